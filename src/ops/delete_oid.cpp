// Deleting the shown OID with every OID below it (Button6).
#include <QLineEdit>
#include <memory>

#include "ops/form1.h"
#include "ops/latin1.h"
#include "ops/ops_support.h"
#include "store/numbering.h"
#include "store/oid_file.h"
#include "store/settings.h"
#include "text/text.h"

namespace nodaria {

// Removes the files first, then the parent's entry, then the tree item. The guard stays set to the
// end, because selecting the parent below triggers the auto-save, which could otherwise write the
// deleted record's file again.
void TForm1::Button6Click() {
    if (!ActOnShownPage()) return;
    if (!AskConfirmation()) return;
    DeletionGuard guard(Button6Tag);

    const std::string deletedText = Short(S(Edit4->text()));
    TreeItem& deleted = Outline1.ItemAt(Outline1.SelectedIndex());
    TreeItem& parentItem = *deleted.Parent();

    DeleteFileQuietly(OidFileOf(GetDataPath(), deleted));
    DeleteDescendantFiles(deletedText.size() > 4 ? deletedText.substr(4) : std::string());

    {
        std::unique_ptr<OidDef> parent;
        CreateOidDef(parent);
        const std::string parentFile = OidFileOf(GetDataPath(), parentItem);
        ReadOidFile(parentFile, *parent);
        StringList& children = parent->Children;
        for (auto it = children.begin(); it != children.end(); ++it) {
            // Matches on the dotted OID behind the 8-digit number: "000000121.3.6" has the tail
            // "1.3.6". The loop has to end after erase, which invalidates the iterator.
            if ("OID:" + TailOf(*it) == deletedText) {
                children.erase(it);
                break;
            }
        }
        WriteOidFile(parentFile, *parent);
        FreeOidDef(parent);
    }

    // The selection moves to the parent first, so the item being deleted is not the selected one.
    Outline1.SetSelectedIndex(parentItem.Index());
    Outline1.DeleteItem(deleted.Index());
}

// Finds descendants by the OID each file carries, so files no parent lists go too.
void TForm1::DeleteDescendantFiles(const std::string& oid) {
    // The closing dot keeps the match to true descendants: "1.3." fits 1.3.6 but neither 1.3
    // itself nor 1.30.
    const std::string prefix = Short(oid + ".");
    const std::string path = GetDataPath();
    for (const std::string& name : FindRecordFiles(path, "OID")) {
        std::unique_ptr<OidDef> rec;
        CreateOidDef(rec);
        ReadOidFile(GetDataPath() + name, *rec);
        if (rec->Oid.starts_with(prefix)) DeleteFileQuietly(GetDataPath() + name);
        FreeOidDef(rec);
    }
}

} // namespace nodaria
