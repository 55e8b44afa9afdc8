// Showing the selected tree item on its page, and the auto-save before the page changes.
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QStackedWidget>
#include <QTextBlock>
#include <memory>

#include "ops/form1.h"
#include "ops/latin1.h"
#include "ops/ra_choice.h"
#include "store/oid_file.h"
#include "store/ra_file.h"
#include "store/settings.h"
#include "text/text.h"

namespace nodaria {

namespace {

const char* const kLineBreak = "\r\n";

// Releases the record on every path out of the display step.
template <class Def, void (*Free)(std::unique_ptr<Def>&)> class Released {
public:
    explicit Released(std::unique_ptr<Def>& ref) : ref_(ref) {}
    ~Released() {
        try {
            if (ref_) Free(ref_);
        } catch (...) {
        }
    }
    Released(const Released&) = delete;
    Released& operator=(const Released&) = delete;

private:
    std::unique_ptr<Def>& ref_;
};

// Long texts show from their start, as they read.
void SetField(QLineEdit* edit, const std::string& text) {
    edit->setText(Q(text));
    edit->setCursorPosition(0);
}

bool StartsWith(const std::string& s, const char* prefix) {
    return s.rfind(prefix, 0) == 0;
}

} // namespace

bool TForm1::PageShowsSelection() {
    const int selected = Outline1.SelectedIndex();
    if (selected <= 0) return false;
    const TreeItem& item = Outline1.ItemAt(selected);
    const std::string number = PadNumber(item.Data, 8);
    // A record listed under two parents has two items with one file: the shown OID or name
    // must match as well.
    const std::string& text = item.Text();
    switch (Notebook1->currentIndex()) {
    case kPageOid:
        return StartsWith(text, "OID:") && S(Label16->text()) == number + ".OID" &&
               S(Edit4->text()) == text.substr(0, text.find(' '));
    case kPageRa:
        return StartsWith(text, "RA:") && S(Label17->text()) == number + ".RA_" &&
               S(Edit9->text()) == text.substr(3);
    default:
        return false;
    }
}

bool TForm1::ActOnShownPage() {
    if (PageShowsSelection()) return true;
    Beep();
    return false;
}

void TForm1::SaveCurrentRecord() {
    if (Button6Tag == 1 || Button8Tag == 1) return;
    if (Notebook1->currentIndex() == kPageOid) PerformClick(Button2);
    if (Notebook1->currentIndex() == kPageRa) PerformClick(Button9);
}

void TForm1::Outline1Change(int) {
    SaveCurrentRecord();
    // The selection is read anew at every step: a handler run on the way may change it.
    auto caption = [this]() -> std::string {
        const int selected = Outline1.SelectedIndex();
        return selected > 0 ? Outline1.ItemAt(selected).Text() : std::string();
    };
    auto fileNumber = [this] { return Outline1.ItemAt(Outline1.SelectedIndex()).Data; };

    if (StartsWith(caption(), "OID:")) {
        Notebook1->setCurrentIndex(kPageOid);
        std::unique_ptr<OidDef> rec;
        CreateOidDef(rec);
        Released<OidDef, FreeOidDef> release(rec);
        const std::string name = PadNumber(fileNumber(), 8) + ".OID";
        ReadOidFile(GetDataPath() + name, *rec);
        Label16->setText(Q(name));
        const std::string text = caption();
        SetField(Edit4, text.substr(0, text.find(' ')));
        ListBox1->clear();
        for (const std::string& id : rec->Asn1Ids)
            ListBox1->addItem(Q(id));
        SetCheckBox1(rec->Draft);
        // The title is the first stored line; the memo holds the lines after it.
        StringList lines;
        if (!rec->Description.empty()) SplitText(rec->Description, lines, kLineBreak);
        SetField(Edit3, lines.empty() ? std::string() : lines.front());
        SetMemo1Lines(lines.empty() ? StringList() : StringList(lines.begin() + 1, lines.end()));
        RaChoiceShow(ComboBox1, rec->Ra);
        SetField(Edit5, FormatIsoDate(rec->Created));
        SetField(Edit6, FormatIsoDate(rec->Updated));
        FreeOidDef(rec);
        Edit7->clear();
        Edit1->clear();
    }
    if (StartsWith(caption(), "RA:")) {
        Notebook1->setCurrentIndex(kPageRa);
        std::unique_ptr<RaDef> rec;
        CreateRaDef(rec);
        Released<RaDef, FreeRaDef> release(rec);
        const std::string name = PadNumber(fileNumber(), 8) + ".RA_";
        ReadRaFile(GetDataPath() + name, *rec);
        Label17->setText(Q(name));
        SetField(Edit9, caption().substr(3));
        SetField(Edit10, FormatIsoDate(rec->Created));
        SetField(Edit11, rec->ContactName);
        SetField(Edit12, rec->ContactEmail);
        SetField(Edit13, rec->ContactPhone);
        SetField(Edit14, FormatIsoDate(rec->Updated));
        FreeRaDef(rec);
    }
    if (caption() == "Object Identifiers") {
        Notebook1->setCurrentIndex(kPageOidIntro);
        Edit2->clear();
    }
    if (caption() == "Registration Authorities") {
        Notebook1->setCurrentIndex(kPageRaIntro);
        Edit8->clear();
    }
}

std::vector<std::string> TForm1::Memo1Lines() const {
    std::vector<std::string> lines;
    // Block texts keep every character as typed; toPlainText() would turn no-break spaces
    // into blanks.
    for (QTextBlock block = Memo1->document()->begin(); block.isValid(); block = block.next())
        lines.push_back(S(block.text().replace(QChar::LineSeparator, QLatin1Char('\n'))));
    if (!lines.empty() && lines.back().empty()) lines.pop_back();
    return lines;
}

void TForm1::SetMemo1Lines(const std::vector<std::string>& lines) {
    QString text;
    for (std::size_t k = 0; k < lines.size(); ++k) {
        if (k > 0) text += QLatin1Char('\n');
        // A lone LF is an ordinary character of a stored line: shown as a line separator it
        // stays inside its line instead of splitting it.
        text += Q(lines[k]).replace(QLatin1Char('\n'), QChar::LineSeparator);
    }
    Memo1->setPlainText(text);
}

} // namespace nodaria
