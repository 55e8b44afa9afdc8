// The menu bar: every command of the window where it can be found, each with its key. The
// window's keys are the menu entries' own; the tree's keys (Ctrl+C, *, /, Delete) act while
// the tree has the focus, so the fields keep theirs.
#include "tree/find.h"
#include "ui/form1.h"
#include "ui/latin1.h"
#include "ui/notation_text.h"
#include "ui/outline_view.h"

#include <QApplication>
#include <QClipboard>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QShortcut>
#include <QStackedWidget>
#include <QVBoxLayout>

#include <vector>

namespace nodaria {

namespace {

// The text goes out through Latin-1, so each byte becomes one character on the clipboard.
void ToClipboard(const std::string& text) {
    QApplication::clipboard()->setText(ToQString(text));
}

// The items of the subtree, the item first, in tree order.
std::vector<const TreeItem*> Subtree(const TreeItem& item) {
    // Walks with its own stack instead of recursing, so a deep tree costs heap and not call stack.
    // The pointers are borrowed from the tree and are good only until an item is removed.
    std::vector<const TreeItem*> items;
    std::vector<const TreeItem*> pending{&item};
    while (!pending.empty()) {
        const TreeItem* each = pending.back();
        pending.pop_back();
        items.push_back(each);
        // Pushed last child first, because the stack hands back the newest: for children A and B,
        // B goes in before A, so A and all below it come out before B.
        for (auto it = each->Children().rbegin(); it != each->Children().rend(); ++it)
            pending.push_back(it->get());
    }
    return items;
}

} // namespace

// Needs the window's layout and Outline1View to exist already: the bar is hung on the one, and the
// tree's keys on the other.
void TForm1::BuildMenus() {
    MenuBar1 = new QMenuBar(this);
    MenuBar1->setObjectName(QStringLiteral("MenuBar1"));
    // The cast is unchecked: the window's layout must be a QVBoxLayout.
    static_cast<QVBoxLayout*>(layout())->setMenuBar(MenuBar1);
    const auto add = [this](QMenu* menu, const char* name, const char* text,
                            const QKeySequence& keys, void (TForm1::*action)(),
                            bool treeKey = false) {
        // Captions are UTF-8 because some end in U+2026, three bytes that Latin-1 would show as
        // three characters.
        QAction* entry = menu->addAction(QString::fromUtf8(text));
        entry->setObjectName(QString::fromLatin1(name));
        entry->setShortcut(keys);
        if (treeKey) {
            // A widget shortcut fires only while a widget holding the action has the focus. Being
            // in the menu is not enough, so the entry is added to the tree view as well.
            entry->setShortcutContext(Qt::WidgetShortcut);
            Outline1View->addAction(entry);
        } else {
            entry->setShortcutContext(Qt::WindowShortcut);
            addAction(entry);
        }
        // The member pointer is captured by value, since the parameter is gone by the time the
        // entry is triggered.
        connect(entry, &QAction::triggered, this,
                [this, action] { Guarded(dialogs, [&] { (this->*action)(); }); });
        return entry;
    };
    QMenu* file = MenuBar1->addMenu(QStringLiteral("&File"));
    add(file, "ActionOpenFolder", "&Open registry folder\u2026", QKeySequence::Open,
        &TForm1::OpenRegistryFolder);
    RecentMenu = file->addMenu(QStringLiteral("&Recent folders"));
    RecentMenu->setObjectName(QStringLiteral("RecentMenu"));
    add(file, "ActionReload", "Re&load", QKeySequence(Qt::Key_F5), &TForm1::ReloadTree);
    add(file, "ActionExport", "&Export\u2026", QKeySequence(Qt::CTRL | Qt::Key_E),
        &TForm1::ExportRegistry);
    file->addSeparator();
    add(file, "ActionQuit", "&Quit", QKeySequence(Qt::CTRL | Qt::Key_Q), &TForm1::CloseByKey);

    QMenu* edit = MenuBar1->addMenu(QStringLiteral("&Edit"));
    ActionSave = add(edit, "ActionSave", "&Save", QKeySequence::Save, &TForm1::SaveShownPage);
    edit->addSeparator();
    add(edit, "ActionCopy", "&Copy", QKeySequence::Copy, &TForm1::CopySelected, true);
    add(edit, "ActionCopyDotted", "Copy &dotted OID", {}, &TForm1::CopyDotted);
    add(edit, "ActionCopyAsn1", "Copy &ASN.1 notation", {}, &TForm1::CopyAsn1);
    add(edit, "ActionCopyDer", "Copy DER &encoding", {}, &TForm1::CopyDer);
    edit->addSeparator();
    add(edit, "ActionFind", "&Find", QKeySequence::Find, &TForm1::OpenFind);
    add(edit, "ActionFindNext", "Find &next", QKeySequence(Qt::Key_F3), &TForm1::FindNext);
    add(edit, "ActionFindPrevious", "Find &previous", QKeySequence(Qt::SHIFT | Qt::Key_F3),
        &TForm1::FindPrevious);
    edit->addSeparator();
    ActionCreateChild = add(edit, "ActionCreateChild", "Create c&hild\u2026",
                            QKeySequence(Qt::CTRL | Qt::Key_N), &TForm1::CreateChildByMenu);
    ActionDelete = add(edit, "ActionDelete", "De&lete\u2026", QKeySequence(Qt::Key_Delete),
                       &TForm1::DeleteByMenu, true);

    QMenu* view = MenuBar1->addMenu(QStringLiteral("&View"));
    add(view, "ActionExpandBelow", "&Expand all below", QKeySequence(Qt::Key_Asterisk),
        &TForm1::ExpandAllBelow, true);
    add(view, "ActionCollapseBelow", "&Collapse all below", QKeySequence(Qt::Key_Slash),
        &TForm1::CollapseAllBelow, true);
    add(view, "ActionGoToOid", "&Go to OID\u2026", QKeySequence(Qt::CTRL | Qt::Key_L),
        &TForm1::GoToOidByMenu);

    QMenu* help = MenuBar1->addMenu(QStringLiteral("&Help"));
    add(help, "ActionKeys", "&Keyboard shortcuts", {}, &TForm1::ShowKeys);
    add(help, "ActionAbout", "&About", QKeySequence(Qt::Key_F1), &TForm1::ShowAbout);
    // Fills the submenu made above, which is empty until now.
    RefreshRecentMenu();
    // A greyed entry's key does nothing; in a read-only window it beeps, as its button would.
    for (const QAction* entry : {ActionSave, ActionCreateChild}) {
        auto* beep = new QShortcut(entry->shortcut(), this);
        // Starts disabled, since it has the same key as the entry: with both enabled Qt finds the
        // key ambiguous and triggers neither. Enable it only while the entry is disabled.
        beep->setEnabled(false);
        connect(beep, &QShortcut::activated, this,
                [this] { Guarded(dialogs, [this] { Beep(); }); });
        readOnlyKeys_.push_back(beep);
    }
}

void TForm1::RefreshRecentMenu() {
    // OpenFolder calls this too, so it has to do nothing while there is no menu.
    if (RecentMenu == nullptr) return;
    RecentMenu->clear();
    for (const QString& folder : recent_) {
        QAction* entry = RecentMenu->addAction(folder);
        // Back to the local 8-bit encoding, the reverse of what OpenFolder did when it noted the
        // folder. The handler keeps its own copy, as this one ends with the loop's turn.
        const std::string dir = folder.toLocal8Bit().toStdString();
        connect(entry, &QAction::triggered, this,
                [this, dir] { Guarded(dialogs, [&] { OpenFolder(dir); }); });
    }
    RecentMenu->setEnabled(!recent_.isEmpty());
}

void TForm1::CopySelected() {
    // An empty tree copies nothing and does not beep, unlike CopyNotation.
    if (Outline1.Count() > 0) CopyItem(Outline1.ItemAt(Outline1.SelectedIndex()));
}

// The three notation commands share this and differ only in the member they point to. An empty
// tree yields empty notations, so it takes the same way out as an item without that notation: a
// beep, and the clipboard keeps what it held.
void TForm1::CopyNotation(std::string OidNotations::*which) {
    const OidNotations notations = Outline1.Count() > 0
                                       ? NotationsOf(Outline1.ItemAt(Outline1.SelectedIndex()))
                                       : OidNotations{};
    if ((notations.*which).empty()) {
        Beep();
        return;
    }
    ToClipboard(notations.*which);
}

void TForm1::CopyDotted() {
    CopyNotation(&OidNotations::dotted);
}
void TForm1::CopyAsn1() {
    CopyNotation(&OidNotations::asn1);
}
void TForm1::CopyDer() {
    CopyNotation(&OidNotations::der);
}

void TForm1::CreateChildByMenu() {
    // The field the new child's arc or the new RA's name is typed in; Enter creates it.
    QLineEdit* field = Notebook1->currentIndex() == kPageOid        ? Edit1
                       : Notebook1->currentIndex() == kPageOidIntro ? Edit2
                       : Notebook1->currentIndex() == kPageRaIntro  ? Edit8
                                                                    : nullptr;
    // Creates nothing itself, it only leads to the field. A page without such a field, the RA page
    // for one, beeps.
    if (field == nullptr || field->isReadOnly()) {
        Beep();
        return;
    }
    field->setFocus(Qt::ShortcutFocusReason);
    // Selected whole, so typing replaces what was left in the field.
    field->selectAll();
}

void TForm1::DeleteByMenu() {
    // What Delete does in the tree.
    int key = Qt::Key_Delete;
    Outline1KeyDown(key);
}

void TForm1::ExpandAllBelow() {
    if (Outline1.Count() == 0) return;
    // Parents come before their children, so an item's parent has had its turn before the item is
    // expanded. Items without children are skipped.
    for (const TreeItem* each : Subtree(Outline1.ItemAt(Outline1.SelectedIndex())))
        if (!each->Children().empty()) Outline1.UserExpand(each->Index());
}

void TForm1::CollapseAllBelow() {
    if (Outline1.Count() == 0) return;
    // The deepest first, so no collapse runs on an item hidden by one before it.
    const auto items = Subtree(Outline1.ItemAt(Outline1.SelectedIndex()));
    // Reversed tree order puts children before parents: 1, 1.3, 1.3.6 is walked as 1.3.6, 1.3, 1,
    // and the selected item closes last. Items already collapsed are skipped.
    for (auto it = items.rbegin(); it != items.rend(); ++it)
        if (!(*it)->Children().empty() && (*it)->Expanded()) Outline1.UserCollapse((*it)->Index());
}

void TForm1::GoToOidByMenu() {
    const std::optional<std::string> typed = dialogs.AskText("Go to OID", "Dotted OID:");
    // No value means the question was dismissed: leave without a beep or a message.
    if (!typed) return;
    const std::string key = FindKey(*typed);
    if (!IsDottedOid(key)) {
        // Quotes the text as typed, not the key made from it, so the user recognises it.
        ShowStatus("\"" + *typed + "\" is not a dotted OID such as 1.3.6.1");
        Beep();
        return;
    }
    GoToOid(key);
}

std::string TForm1::KeysText() const {
    std::string text;
    // Direct children only: the recent folders' menu belongs to the File menu, so its entries stay
    // out of the list.
    for (const QMenu* menu : MenuBar1->findChildren<QMenu*>(Qt::FindDirectChildrenOnly)) {
        for (const QAction* entry : menu->actions()) {
            // Passes over separators, submenus and entries that have no key.
            if (entry->shortcut().isEmpty()) continue;
            QString caption = entry->text();
            caption.remove(QLatin1Char('&'));
            // The box shows 8-bit text.
            caption.replace(QChar(0x2026), QStringLiteral("..."));
            text += FromQString(entry->shortcut().toString(QKeySequence::NativeText)) + "\t" +
                    FromQString(caption) + "\n";
        }
    }
    // These keys have no menu entry to be read from, so this text must be changed by hand whenever
    // they change.
    return text + "Enter\tin the number field beside \"Create child:\", creates the child OID; in "
                  "the field under \"ASN.1 ID:\", adds the identifier; beside \"Create RA:\", "
                  "creates the RA\n"
                  "Delete\tin the list of identifiers, removes the selected one\n"
                  "Escape\tin the find bar, closes it\n";
}

void TForm1::ShowKeys() {
    dialogs.InfoBox("Keyboard shortcuts\n\n" + KeysText());
}

} // namespace nodaria
