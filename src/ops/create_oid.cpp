// Creating a child OID below the shown OID (Button4) or below the root (Button5).
#include <QLineEdit>
#include <QStackedWidget>
#include <memory>

#include "ops/form1.h"
#include "ops/latin1.h"
#include "ops/ops_support.h"
#include "store/numbering.h"
#include "store/oid_file.h"
#include "store/settings.h"
#include "text/text.h"

namespace nodaria {

namespace {

// SELF and CHLD lines hold tag + 8-digit number + dotted OID within 255 characters.
constexpr std::size_t kMaxDottedOid = kShortMax - 4 - 8;

std::string WithoutPrefix(const std::string& s, std::size_t n) {
    return s.size() > n ? s.substr(n) : std::string();
}

std::string FirstWord(const std::string& s) {
    return s.substr(0, s.find(' '));
}

} // namespace

bool IsValidArcNumber(const std::string& s) {
    if (s.empty()) return false;
    for (char c : s)
        if (c < '0' || c > '9') return false;
    return s[0] != '0' || s == "0";
}

void TForm1::Button4Click() {
    const int page = Notebook1->currentIndex();
    // Only the two pages with a "Create child:" field can create.
    QLineEdit* field = page == kPageOid ? Edit1 : page == kPageOidIntro ? Edit2 : nullptr;
    if (field == nullptr) return;
    if (page == kPageOid && !ActOnShownPage()) return;

    const std::string number = TrimBlanks(Short(S(field->text())));
    if (number.empty()) return;
    if (!IsValidArcNumber(number)) ShowError("Not a valid number");

    const std::string parentText = page == kPageOid ? Short(S(Edit4->text())) : "OID:";
    const std::string newText = page == kPageOid ? parentText + "." + number : "OID:" + number;
    const std::string newOid = WithoutPrefix(newText, 4);
    // Cutting it would silently create a different OID.
    if (newOid.size() > kMaxDottedOid) ShowError("OID too long");

    const int selected = Outline1.SelectedIndex();
    if (Outline1.HasChildItems(selected)) {
        const int last = Outline1.LastChildIndex(selected);
        for (int i = Outline1.FirstChildIndex(selected); i <= last; ++i)
            if (FirstWord(TrimBlanks(Outline1.ItemAt(i).Text())) == newText)
                ShowError("Item already exists");
    }

    if (parentText == "OID:" && StrToInt(number) > 2) ShowError("Number must not exceed 2");
    if ((parentText == "OID:0" || parentText == "OID:1") && StrToInt(number) > 39)
        ShowError("Number must not exceed 39");

    std::string newNumber = NextFileNumber(GetDataPath(), "OID");
    if (newNumber == "00000000") newNumber = "00000001";

    TreeItem& parentItem = Outline1.ItemAt(selected);
    std::string parentRa;
    {
        std::unique_ptr<OidDef> parent;
        CreateOidDef(parent);
        const std::string parentFile = OidFileOf(GetDataPath(), parentItem);
        ReadOidFile(parentFile, *parent);
        // The root file gets its identity the first time it is written.
        if (parent->FileId.empty()) parent->FileId = "00000000";
        if (parent->ParentFileId.empty()) parent->ParentFileId = "00000000";
        parent->Children.push_back(Short(newNumber + newOid));
        WriteOidFile(parentFile, *parent);
        // The page may hold an unsaved RA choice; the child inherits what is stored.
        parentRa = parent->Ra;
        FreeOidDef(parent);
    }

    TreeItem& newItem = Outline1.ItemAt(Outline1.AddChildItem(selected, newText));
    newItem.Data = StrToInt(newNumber);
    ExpandToRoot(Outline1, parentItem);
    Outline1.Repaint();

    {
        std::unique_ptr<OidDef> child;
        CreateOidDef(child);
        const std::string childFile = OidFileOf(GetDataPath(), newItem);
        ReadOidFile(childFile, *child);
        child->FileId = PadNumber(newItem.Data, 8);
        child->Oid = newOid;
        child->Created = Today();
        child->Ra = parentRa;
        child->ParentFileId = PadNumber(parentItem.Data, 8);
        child->ParentOid = WithoutPrefix(parentText, 4);
        WriteOidFile(childFile, *child);
        FreeOidDef(child);
    }

    field->clear();
    Outline1.ExpandItem(parentItem.Index());
    // Saves the parent's page (pending edits included) and shows the new OID.
    Outline1.SetSelectedIndex(newItem.Index());
    ShowInfo("Created: " + newText);
}

} // namespace nodaria
