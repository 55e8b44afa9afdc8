// The two Save buttons. A save re-reads the shown record's file, replaces only the fields the
// page changed, and writes the file (with today's update date) only when one of them differed,
// so browsing leaves every file as it was.
#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <algorithm>

#include "ops/form1.h"
#include "ops/latin1.h"
#include "ops/ra_choice.h"
#include "store/oid_file.h"
#include "store/ra_file.h"
#include "store/settings.h"
#include "text/text.h"

namespace nodaria {

namespace {

// The identifiers joined as JoinLines joins them, trimmed as TrimBlanks trims, but uncut:
// an identifier added or removed beyond the first 255 characters must still count.
std::string TrimmedJoin(const StringList& list) {
    std::string joined;
    for (const std::string& entry : list)
        joined += entry + "\r\n";
    const auto blank = [](char c) { return static_cast<unsigned char>(c) <= 32; };
    const auto first = std::find_if_not(joined.begin(), joined.end(), blank);
    const auto last = std::find_if_not(joined.rbegin(), joined.rend(), blank).base();
    return first < last ? std::string(first, last) : std::string();
}

} // namespace

void TForm1::Button2Click() {
    std::unique_ptr<OidDef> rec;
    CreateOidDef(rec);
    const std::string fileName = S(Label16->text());
    ReadOidFile(GetDataPath() + fileName, *rec);
    bool changed = false;

    const std::string ra = Short(RaChoiceText(ComboBox1));
    if (rec->Ra != ra) {
        changed = true;
        rec->Ra = ra;
    }

    const bool draft = CheckBox1->isChecked();
    if (rec->Draft != draft) {
        changed = true;
        rec->Draft = draft;
    }

    StringList lines = Memo1Lines();
    lines.insert(lines.begin(), S(Edit3->text()));
    const std::string description = JoinLines(lines);
    if (TrimBlanks(rec->Description) != TrimBlanks(description)) {
        changed = true;
        rec->Description = description;
    }

    StringList ids;
    for (int i = 0; i < ListBox1->count(); ++i)
        ids.push_back(Short(S(ListBox1->item(i)->text())));
    if (TrimmedJoin(rec->Asn1Ids) != TrimmedJoin(ids)) {
        changed = true;
        rec->Asn1Ids = ids;
    }

    if (changed) {
        rec->Updated = Today();
        WriteOidFile(GetDataPath() + fileName, *rec);
    }
    FreeOidDef(rec);
}

void TForm1::Button9Click() {
    std::unique_ptr<RaDef> rec;
    CreateRaDef(rec);
    const std::string fileName = S(Label17->text());
    ReadRaFile(GetDataPath() + fileName, *rec);
    bool changed = false;

    // No trimming on this page: a blank typed at an end is an edit too.
    const auto take = [&changed](std::string& field, const QLineEdit& edit) {
        const std::string value = Short(S(edit.text()));
        if (field != value) {
            changed = true;
            field = value;
        }
    };
    take(rec->ContactName, *Edit11);
    take(rec->ContactEmail, *Edit12);
    take(rec->ContactPhone, *Edit13);

    if (changed) {
        rec->Updated = Today();
        WriteRaFile(GetDataPath() + fileName, *rec);
    }
    FreeRaDef(rec);
}

} // namespace nodaria
