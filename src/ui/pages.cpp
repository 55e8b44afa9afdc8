// The OID and RA pages as plain values: what the registry saves is read from the controls
// here, byte for byte.
#include "store/vocabulary.h"
#include "text/text.h"
#include "ui/form1.h"
#include "ui/latin1.h"
#include "ui/ra_choice.h"

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QTextBlock>

namespace nodaria {

OidPage TForm1::ShownOidPage() const {
    OidPage page;
    page.Ra = RaChoiceText(ComboBox1);
    page.Draft = CheckBox1->isChecked();
    page.Title = FromQString(Edit3->text());
    page.MemoLines = Memo1Lines();
    for (int i = 0; i < ListBox1->count(); ++i)
        page.Asn1Ids.push_back(FromQString(ListBox1->item(i)->text()));
    page.Created = FromQString(Edit5->text());
    page.Updated = FromQString(Edit6->text());
    return page;
}

RaPage TForm1::ShownRaPage() const {
    return RaPage{FromQString(Edit11->text()), FromQString(Edit12->text()),
                  FromQString(Edit13->text()), FromQString(Edit10->text()),
                  FromQString(Edit14->text())};
}

namespace {

ShownRecord ShownRecordOf(const QLabel* fileLabel, std::string name) {
    ShownRecord shown{Short(FromQString(fileLabel->text())), std::move(name), std::nullopt};
    const std::string id = FileIdOf(shown.FileName);
    if (id.size() == static_cast<std::size_t>(kFileIdWidth) && IsAllDigits(id))
        shown.Number = StrToInt(id);
    return shown;
}

} // namespace

ShownRecord TForm1::ShownOid() const {
    return ShownRecordOf(Label16, AfterPrefix(Short(FromQString(Edit4->text())), kOidPrefixSize));
}

ShownRecord TForm1::ShownRa() const {
    return ShownRecordOf(Label17, Short(FromQString(Edit9->text())));
}

std::vector<std::string> TForm1::Memo1Lines() const {
    std::vector<std::string> lines;
    // Block texts keep every character as typed; toPlainText() would turn no-break spaces
    // into blanks.
    for (QTextBlock block = Memo1->document()->begin(); block.isValid(); block = block.next())
        lines.push_back(FromQString(block.text().replace(QChar::LineSeparator, QLatin1Char('\n'))));
    if (!lines.empty() && lines.back().empty()) lines.pop_back();
    return lines;
}

void TForm1::SetMemo1Lines(const std::vector<std::string>& lines) {
    QString text;
    for (std::size_t k = 0; k < lines.size(); ++k) {
        if (k > 0) text += QLatin1Char('\n');
        // A lone LF is an ordinary character of a stored line: shown as a line separator it
        // stays inside its line instead of splitting it.
        text += ToQString(lines[k]).replace(QLatin1Char('\n'), QChar::LineSeparator);
    }
    Memo1->setPlainText(text);
}

} // namespace nodaria
