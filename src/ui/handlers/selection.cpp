// Showing the selected tree item on its page, and the auto-save before the page changes.
#include "registry/rules.h"
#include "ui/form1.h"
#include "ui/handlers/handler_support.h"
#include "ui/latin1.h"
#include "ui/ra_choice.h"

#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QStackedWidget>

namespace nodaria {

namespace {

// The pages of a record that holds nothing, dates included.
OidPage EmptyOidPage() {
    OidPage page;
    page.Created = page.Updated = FormatIsoDate(0.0);
    return page;
}

RaPage EmptyRaPage() {
    RaPage page;
    page.Created = page.Updated = FormatIsoDate(0.0);
    return page;
}

// Long texts show from their start, as they read.
void SetField(QLineEdit* edit, const std::string& text) {
    edit->setText(ToQString(text));
    edit->setCursorPosition(0);
}

} // namespace

bool TForm1::PageShowsSelection() {
    const int selected = Outline1.SelectedIndex();
    if (selected <= 0) return false;
    const TreeItem& item = Outline1.ItemAt(selected);
    // A record listed under two parents has two items with one file: the shown OID or name
    // must match as well.
    const std::string text(item.Text());
    switch (Notebook1->currentIndex()) {
    case kPageOid: {
        const ShownRecord shown = ShownOid();
        return text.starts_with(kOidPrefix) &&
               shown.FileName == RecordFileName(RecordKind::Oid, item.Data) &&
               shown.Name == AfterPrefix(FirstWord(text), kOidPrefixSize);
    }
    case kPageRa: {
        const ShownRecord shown = ShownRa();
        return text.starts_with(kRaPrefix) &&
               shown.FileName == RecordFileName(RecordKind::Ra, item.Data) &&
               shown.Name == text.substr(kRaPrefixSize);
    }
    default:
        return false;
    }
}

bool TForm1::MayActOn(ItemLink link, const std::string& fileName) {
    if (link == ItemLink::Bound) return true;
    if (link == ItemLink::Missing) {
        Beep();
        return false;
    }
    ShowError(UnreadRecordRefusal(fileName));
}

bool TForm1::ActThrough(const TreeItem& item) {
    const bool ra = item.Text().starts_with(kRaPrefix) || item.Text() == kRaBranchCaption;
    return MayActOn(item.Link(), RecordFileName(ra ? RecordKind::Ra : RecordKind::Oid, item.Data));
}

bool TForm1::ActOnShownPage() {
    const int selected = Outline1.SelectedIndex();
    if (selected > 0 && !ActThrough(Outline1.ItemAt(selected))) return false;
    if (PageShowsSelection()) return true;
    Beep();
    return false;
}

void TForm1::SaveCurrentRecord() {
    if (Button6Tag == 1 || Button8Tag == 1) return;
    // A page shown without its record has nothing to save.
    if (shownLink_ != ItemLink::Bound || pageDiscarded_) return;
    // A failing save must not trap the user on the page: retry it, leave without it, or stay.
    for (;;) {
        try {
            if (Notebook1->currentIndex() == kPageOid) PerformClick(Button2);
            if (Notebook1->currentIndex() == kPageRa) PerformClick(Button9);
            return;
        } catch (const EAbort&) {
            throw;
        } catch (const std::exception& e) {
            switch (dialogs.SaveFailedBox(e.what(), FailureDetail(e))) {
            case SaveChoice::Retry:
                continue;
            case SaveChoice::Discard:
                pageDiscarded_ = true;
                RestoreShownCaption();
                return;
            case SaveChoice::Cancel:
                throw EAbort();
            }
        }
    }
}

void TForm1::Outline1Change(int) {
    SaveCurrentRecord();
    // The selection is read anew at every step: a handler run on the way may change it.
    auto caption = [this]() -> std::string {
        const int selected = Outline1.SelectedIndex();
        return selected > 0 ? std::string(Outline1.ItemAt(selected).Text()) : std::string();
    };
    auto fileNumber = [this] { return Outline1.ItemAt(Outline1.SelectedIndex()).Data; };
    // An item bound to no readable record shows its page empty: reading the file would show
    // another record, or fail again.
    auto link = [this] { return Outline1.ItemAt(Outline1.SelectedIndex()).Link(); };
    auto fileName = [&](RecordKind kind) {
        return link() == ItemLink::Missing ? std::string() : RecordFileName(kind, fileNumber());
    };

    if (caption().starts_with(kOidPrefix)) {
        Notebook1->setCurrentIndex(kPageOid);
        const std::string name = fileName(RecordKind::Oid);
        const OidPage page =
            link() == ItemLink::Bound ? registry_.ReadOidPage(name) : EmptyOidPage();
        shownLink_ = link();
        filledOid_ = page;
        pageDiscarded_ = false;
        Label16->setText(ToQString(name));
        SetField(Edit4, FirstWord(caption()));
        ListBox1->clear();
        for (const std::string& id : page.Asn1Ids)
            ListBox1->addItem(ToQString(id));
        SetCheckBox1(page.Draft);
        SetField(Edit3, page.Title);
        SetMemo1Lines(page.MemoLines);
        RaChoiceShow(ComboBox1, page.Ra);
        SetField(Edit5, page.Created);
        SetField(Edit6, page.Updated);
        Edit7->clear();
        Edit1->clear();
        ShowNotation();
    }
    if (caption().starts_with(kRaPrefix)) {
        Notebook1->setCurrentIndex(kPageRa);
        const std::string name = fileName(RecordKind::Ra);
        const RaPage page = link() == ItemLink::Bound ? registry_.ReadRaPage(name) : EmptyRaPage();
        shownLink_ = link();
        filledRa_ = page;
        pageDiscarded_ = false;
        Label17->setText(ToQString(name));
        SetField(Edit9, caption().substr(kRaPrefixSize));
        SetField(Edit10, page.Created);
        SetField(Edit11, page.ContactName);
        SetField(Edit12, page.ContactEmail);
        SetField(Edit13, page.ContactPhone);
        SetField(Edit14, page.Updated);
    }
    if (caption() == kOidBranchCaption) {
        Notebook1->setCurrentIndex(kPageOidIntro);
        Edit2->clear();
    }
    if (caption() == kRaBranchCaption) {
        Notebook1->setCurrentIndex(kPageRaIntro);
        Edit8->clear();
    }
}

} // namespace nodaria
