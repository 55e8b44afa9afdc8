// The ASN.1 identifier list, the draft mark and the caption they show in the tree. Nothing is
// written here: the list and the mark reach the file through the page's save.
#include "registry/rules.h"
#include "ui/form1.h"
#include "ui/handlers/handler_support.h"
#include "ui/latin1.h"

#include <QCheckBox>
#include <QLineEdit>
#include <QListWidget>
#include <QStackedWidget>

namespace nodaria {

std::string TForm1::FirstAsn1Id() {
    for (int i = 0; i < ListBox1->count(); ++i) {
        std::string id = FromQString(ListBox1->item(i)->text());
        if (!id.empty()) return id;
    }
    return {};
}

namespace {

std::string OidItemCaption(const std::string& oid, const std::string& firstId, bool draft) {
    // The joined text is a short string before it is trimmed, like every text.
    std::string caption = TrimBlanks(Short(oid + " " + firstId));
    if (draft) caption = Short(caption + kDraftMark);
    return caption;
}

} // namespace

void TForm1::RefreshOidCaption() {
    // A page left over from a failed auto-save must not rename the selected item.
    if (shownLink_ != ItemLink::Bound || !PageShowsSelection()) return;
    Outline1.ItemAt(Outline1.SelectedIndex())
        .SetText(
            OidItemCaption(kOidPrefix + ShownOid().Name, FirstAsn1Id(), CheckBox1->isChecked()));
    ShowNotation();
}

void TForm1::RestoreShownCaption() {
    if (Notebook1->currentIndex() != kPageOid || shownLink_ != ItemLink::Bound) return;
    const ShownRecord shown = ShownOid();
    if (!shown.Number) return;
    const std::string oid = kOidPrefix + shown.Name;
    const std::int32_t number = *shown.Number;
    std::string firstId;
    for (const std::string& id : filledOid_.Asn1Ids) {
        if (id.empty()) continue;
        firstId = id;
        break;
    }
    const std::string caption = OidItemCaption(oid, firstId, filledOid_.Draft);
    // The selection may have moved on already: the page's item is found by its record.
    for (int i = 1; i <= Outline1.Count(); ++i) {
        TreeItem& item = Outline1.ItemAt(i);
        if (item.Data != number || !item.IsBound() || item.Text() == caption) continue;
        if (FirstWord(std::string(item.Text())) == oid) item.SetText(caption);
    }
}

void TForm1::Button1Click() {
    const QString id = Edit7->text();
    if (id.isEmpty()) return;
    StringList ids;
    for (int i = 0; i < ListBox1->count(); ++i)
        ids.push_back(FromQString(ListBox1->item(i)->text()));
    if (const auto refusal = NewAsn1IdRefusal(ids, FromQString(id))) ShowError(*refusal);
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
