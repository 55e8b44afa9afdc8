// The ASN.1 identifier list, the draft mark and the caption they show in the tree. Nothing is
// written here: the list and the mark reach the file through the page's save.
#include <QCheckBox>
#include <QLineEdit>
#include <QListWidget>

#include "ops/form1.h"
#include "ops/latin1.h"
#include "text/text.h"

namespace nodaria {

namespace {

bool IsLower(char c) {
    return c >= 'a' && c <= 'z';
}
bool IsUpper(char c) {
    return c >= 'A' && c <= 'Z';
}
bool IsDigit(char c) {
    return c >= '0' && c <= '9';
}

} // namespace

bool IsValidAsn1Identifier(const std::string& s) {
    if (s.empty() || !IsLower(s[0])) return false;
    for (std::size_t i = 1; i < s.size(); ++i) {
        const char c = s[i];
        if (c != '-' && !IsDigit(c) && !IsUpper(c) && !IsLower(c)) return false;
    }
    return true;
}

std::string TForm1::FirstAsn1Id() {
    for (int i = 0; i < ListBox1->count(); ++i) {
        const std::string id = S(ListBox1->item(i)->text());
        if (!id.empty()) return id;
    }
    return {};
}

void TForm1::RefreshOidCaption() {
    // A page left over from a failed auto-save must not rename the selected item.
    if (!PageShowsSelection()) return;
    // The joined text is a short string before it is trimmed, like every text.
    std::string caption = TrimBlanks(Short(S(Edit4->text()) + " " + FirstAsn1Id()));
    if (CheckBox1->isChecked()) caption = Short(caption + " [DRAFT]");
    Outline1.ItemAt(Outline1.SelectedIndex()).SetText(caption);
}

void TForm1::Button1Click() {
    const QString id = Edit7->text();
    if (id.isEmpty()) return;
    // Duplicates first: a text that fails both tests is reported as a duplicate.
    for (int i = 0; i < ListBox1->count(); ++i)
        if (ListBox1->item(i)->text() == id) ShowError("Item already exists");
    if (!IsValidAsn1Identifier(S(id))) ShowError("Invalid alphanumeric identifier");
    ListBox1->addItem(id);
    RefreshOidCaption();
    Edit7->clear();
}

void TForm1::Button3Click() {
    const QList<QListWidgetItem*> selected = ListBox1->selectedItems();
    if (ListBox1->count() > 0 && !selected.isEmpty()) {
        delete ListBox1->takeItem(ListBox1->row(selected.front()));
        // Qt would select the next entry; after a removal nothing is selected.
        ListBox1->setCurrentRow(-1);
        ListBox1->clearSelection();
    }
    RefreshOidCaption();
}

void TForm1::CheckBox1Click() {
    RefreshOidCaption();
}

} // namespace nodaria
