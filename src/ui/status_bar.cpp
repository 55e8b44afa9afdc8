// The status bar: the last action, the data directory in use and the size of the registry.
#include "store/vocabulary.h"
#include "ui/form1.h"
#include "ui/latin1.h"
#include "ui/status_text.h"

#include <QLabel>
#include <QPushButton>
#include <QStackedWidget>

#include <filesystem>

namespace nodaria {

namespace {

// Items in the subtree below an item, from the pre-order indices: no walk over the items.
int CountBelow(const TreeItem& item) {
    // In pre-order a subtree's items have consecutive indices, and following the last child down
    // reaches the highest of them. An item at 4 whose last descendant is at 9 has 9 - 4 = 5 below
    // it; a leaf skips the loop and gives 0.
    const TreeItem* last = &item;
    while (!last->Children().empty())
        last = last->Children().back().get();
    return last->Index() - item.Index();
}

} // namespace

void TForm1::ShowStatus(const std::string& text) {
    StatusMessage->setText(ToQString(text));
    StatusMessage->setToolTip(StatusMessage->text());
    RefreshDataDir();
}

void TForm1::RefreshDataDir() {
    // With an error code passed in, current_path does not throw; if it fails, cwd is empty.
    std::error_code ec;
    const std::string cwd = std::filesystem::current_path(ec).string();
    StatusDataDir->setText(
        ToQString(DataDirText(dataDir_.empty() ? DataPathSetting() : dataDir_, cwd)));
    StatusDataDir->setToolTip(StatusDataDir->text());
}

void TForm1::RefreshCounts() {
    int oids = 0, ras = 0;
    // Branches are matched by caption, and the branch itself is not counted.
    for (const auto& branch : Outline1.Top()->Children()) {
        if (branch->Text() == kOidBranchCaption) oids += CountBelow(*branch);
        if (branch->Text() == kRaBranchCaption) ras += CountBelow(*branch);
    }
    StatusCounts->setText(ToQString(CountsText(oids, ras)));
}

void TForm1::SaveByUser(QPushButton* save) {
    // Cleared first so that it tells whether the click saved: NoteSaved sets it, and if it is
    // still empty when PerformClick returns, no save was noted.
    savedFile_.clear();
    PerformClick(save);
    if (savedFile_.empty()) ShowStatus("No changes to save");
}

void TForm1::SaveShownPage() {
    // Pages other than these two give null, which beeps just as a disabled button does.
    QPushButton* save = Notebook1->currentIndex() == kPageOid  ? Button2
                        : Notebook1->currentIndex() == kPageRa ? Button9
                                                               : nullptr;
    if (save != nullptr && save->isEnabled())
        SaveByUser(save);
    else
        Beep();
}

void TForm1::NoteSaved(const std::string& fileName, const std::vector<std::string>& overruled,
                       const Notes& notes) {
    savedFile_ = fileName;
    std::string text = "Saved " + fileName;
    // The user's edit won over another writer's change of the same field: say so.
    if (!overruled.empty()) {
        text += "; it had been changed meanwhile, and your ";
        // Two fields join as "a and b", three as "a, b and c".
        for (std::size_t k = 0; k < overruled.size(); ++k)
            text += (k == 0 ? "" : k + 1 == overruled.size() ? " and " : ", ") + overruled[k];
        text += " replaced that change";
    }
    ShowStatus(text);
    // ShowNotes sets the whole label again, so notes replace the text above; without notes it
    // stays.
    ShowNotes(notes);
}

void TForm1::ShowNotes(const Notes& notes) {
    if (notes.empty()) return;
    std::string text;
    for (const std::string& note : notes)
        text += (text.empty() ? "" : "; ") + note;
    ShowStatus(text);
}

int TForm1::ItemsBelow(int index) const {
    return CountBelow(Outline1.ItemAt(index));
}

} // namespace nodaria
