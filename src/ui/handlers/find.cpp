// The find bar over the tree: captions at every keystroke, titles and descriptions from the
// files on Enter, "go to" a dotted OID. A match is shown through the ordinary selection, so the
// page that was shown is auto-saved first.
#include "store/vocabulary.h"
#include "ui/find_bar.h"
#include "ui/form1.h"
#include "ui/latin1.h"
#include "ui/outline_view.h"
#include "ui/status_text.h"

#include <QLineEdit>
#include <QProgressDialog>

#include <algorithm>

namespace nodaria {

namespace {

// "3 of 20 matches" when the item shown is the third, "20 matches" when it is none of them.
std::string Matches(const std::vector<int>& items, int shown) {
    // A lone match gets no position, whether or not it is the selected item.
    if (items.size() == 1) return "1 match";
    std::string total = GroupThousands(static_cast<long long>(items.size())) + " matches";
    // The binary search needs the indexes in ascending order. With items 4, 9, 15 and item 9
    // shown, the text is "2 of 3 matches"; with item 10 shown, the search stops at 15, which
    // differs, so only the total is given.
    const auto at = std::lower_bound(items.begin(), items.end(), shown);
    if (at == items.end() || *at != shown) return total;
    return GroupThousands(at - items.begin() + 1) + " of " + total;
}

} // namespace

// The position comes from the current selection, so callers move the selection first. If it did
// not land on a match, the bar gives the total alone.
void TForm1::ShowFindPosition(const std::vector<int>& items, bool described) {
    std::string text = Matches(items, Outline1.SelectedIndex());
    if (described) text += ", titles and descriptions included";
    FindBar1->SetMessage(ToQString(text), false);
    // The rows marked as matches follow what the bar now says.
    Outline1View->viewport()->update();
}

// The match list is kept between calls and searched for again only when the key, the use of
// described_ or the tree's version changes. Asking about many rows in turn thus costs one search
// and a binary search for each row.
bool TForm1::MarkedAsMatch(const TreeItem& item) {
    if (FindBar1 == nullptr || !FindBar1->isVisible()) return false;
    const std::string key = FindKeyShown();
    if (key.empty()) return false;
    // The results from the files count only for the key they were found with; once the text is
    // edited, captions alone decide until Enter.
    const bool described = describedKey_ == key;
    if (key != marked_.key || described != marked_.described ||
        Outline1.Version() != marked_.version) {
        marked_.items = findIndex_.Find(Outline1, key, described ? &described_ : nullptr).items;
        marked_.key = key;
        marked_.described = described;
        marked_.version = Outline1.Version();
    }
    return std::binary_search(marked_.items.begin(), marked_.items.end(), item.Index());
}

void TForm1::FindClosed() {
    Outline1View->viewport()->update();
    Outline1View->setFocus(Qt::ShortcutFocusReason);
}

std::string TForm1::FindKeyShown() const {
    return FindKey(FromQString(FindBar1->Edit->text()));
}

void TForm1::OpenFind() {
    FindBar1->Open();
}

void TForm1::GoToItem(int index) {
    TreeItem& item = Outline1.ItemAt(index);
    // Only the ancestors are expanded, not the item itself. An item directly under the top has
    // none to expand.
    if (item.Parent() != Outline1.Top()) ExpandToRoot(Outline1, *item.Parent());
    Outline1.SetSelectedIndex(index);
}

void TForm1::FindTextEdited() {
    const std::string key = FindKeyShown();
    // This comes before the early returns, because the marks of the previous key must go even when
    // the new key is empty or matches nothing.
    Outline1View->viewport()->update();
    if (key.empty()) {
        FindBar1->SetMessage({}, false);
        return;
    }
    const FindResult found = findIndex_.Find(Outline1, key);
    // Item indexes start at 1, so 0 stands for no match, and the selection stays where it was.
    if (found.best == 0) {
        FindBar1->SetMessage(QStringLiteral("No match in the captions; Enter searches titles"),
                             true);
        return;
    }
    GoToItem(found.best);
    ShowFindPosition(found.items, false);
}

void TForm1::FindEnter() {
    const std::string key = FindKeyShown();
    if (key.empty()) return;
    if (IsDottedOid(key)) {
        GoToOid(key);
        return;
    }
    // The files are searched once for a key; pressing Enter again reuses the result and moves
    // through the matches.
    if (describedKey_ != key) {
        const auto described = SearchDescriptions(key);
        if (!described) {
            FindBar1->SetMessage(QStringLiteral("Search of titles and descriptions cancelled"),
                                 true);
            return;
        }
        // Set and key are replaced together, and only after a completed search, so a cancelled one
        // leaves the earlier pair matching.
        described_ = *described;
        describedKey_ = key;
    }
    const FindResult found = findIndex_.Find(Outline1, key, &described_);
    if (found.items.empty()) {
        FindBar1->SetMessage(QStringLiteral("No match in captions, titles or descriptions"), true);
        Beep();
        return;
    }
    const int selected = Outline1.SelectedIndex();
    const bool onMatch =
        std::find(found.items.begin(), found.items.end(), selected) != found.items.end();
    // The best match comes first only if the selection is not yet on a match. Typing may already
    // have selected one, and then the first Enter moves on to the next.
    GoToItem(onMatch ? NextMatch(found.items, selected, true) : found.best);
    ShowFindPosition(found.items, true);
}

void TForm1::GoToOid(const std::string& dotted) {
    if (const int item = FindOidItem(Outline1, dotted)) {
        FindBar1->SetMessage({}, false);
        GoToItem(item);
        return;
    }
    const int ancestor = NearestOidAncestor(Outline1, dotted);
    std::string message = "OID " + dotted + " is not in the registry";
    if (ancestor != 0) {
        message += "; nearest ancestor: " +
                   std::string(SplitCaption(Outline1.ItemAt(ancestor).Text()).dotted);
        GoToItem(ancestor);
    } else {
        // With no ancestor to show, the selection goes to the OID branch, if there is one.
        for (const auto& branch : Outline1.Top()->Children())
            if (branch->Text() == kOidBranchCaption) {
                GoToItem(branch->Index());
                break;
            }
    }
    FindBar1->SetMessage(ToQString(message), true);
    ShowStatus(message);
}

void TForm1::FindStep(bool forward) {
    const std::string key = FindKeyShown();
    if (key.empty()) {
        OpenFind();
        return;
    }
    // Stepping never reads files; it includes titles and descriptions only if Enter has searched
    // them for this same key.
    const bool described = describedKey_ == key;
    const FindResult found = findIndex_.Find(Outline1, key, described ? &described_ : nullptr);
    const int next = NextMatch(found.items, Outline1.SelectedIndex(), forward);
    if (next == 0) {
        FindBar1->SetMessage(QStringLiteral("No match"), true);
        Beep();
        return;
    }
    GoToItem(next);
    ShowFindPosition(found.items, described);
}

// An empty optional means the user cancelled, while an empty set means that nothing was found.
std::optional<std::unordered_set<std::int32_t>> TForm1::SearchDescriptions(const std::string& key) {
    // Shown only when the search takes longer than half a second.
    QProgressDialog progress(QStringLiteral("Searching titles and descriptions..."),
                             QStringLiteral("Cancel"), 0, 1, this);
    progress.setObjectName(QStringLiteral("FindProgress"));
    progress.setWindowModality(Qt::WindowModal);
    progress.setMinimumDuration(500);
    progress.setAutoReset(false);
    progress.setAutoClose(false);
    return FindInDescriptions(Outline1, DataPathSetting(), key, [&](int done, int total) {
        // Updating on every 64th file keeps the dialog cheap: for 150 files it moves at 64, 128
        // and 150. As the dialog is modal, setValue also handles pending events, which is how a
        // click on Cancel gets noticed.
        if (done % 64 == 0 || done == total) {
            progress.setMaximum(total);
            progress.setValue(done);
        }
        return !progress.wasCanceled();
    });
}

} // namespace nodaria
