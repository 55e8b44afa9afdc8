// Deleting the shown OID with every OID below it (Button6).
#include "ui/form1.h"
#include "ui/handlers/handler_support.h"
#include "ui/latin1.h"
#include "ui/load_progress.h"
#include "ui/status_text.h"

namespace nodaria {

void TForm1::Button6Click() {
    if (!ActOnShownPage()) return;
    const std::string oid = ShownOid().Name;
    DeletionGuard guard(Button6Tag);

    TreeItem& deleted = Outline1.ItemAt(Outline1.SelectedIndex());
    TreeItem& parentItem = *deleted.Parent();
    // The search comes first, so that the question can say which files go; it changes
    // nothing, and Cancel during it ends the deletion.
    DeletionProgressWindow progress(this, kOidPrefix + oid, LoadProgressDelayMs);
    const std::optional<OidDeletion> found =
        registry_.FindOidDeletion(OidRefOf(deleted), OidRefOf(parentItem),
                                  [&progress](int n) { return progress.FilesExamined(n); });
    progress.SearchDone();
    if (!found) {
        ShowStatus(std::string(kOidPrefix) + oid + " was not deleted");
        return;
    }
    if (!AskDeletion(DeleteOidText(oid, ItemsBelow(Outline1.SelectedIndex()), found->Files(),
                                   found->Unlinked())))
        return;

    // The parent lets go of the OID before any file goes; the tree follows.
    Notes notes;
    int toRemove = 0;
    const int files = OwnWrite(*this, [&] {
        return registry_.DeleteOid(*found, notes, [&progress, &toRemove](int n, int total) {
            toRemove = total;
            progress.FilesRemoved(n, total);
        });
    });

    Outline1.SetSelectedIndex(parentItem.Index());
    Outline1.DeleteItem(deleted.Index());
    // A file that could not be removed is not counted as gone; the notes name it.
    if (files < toRemove)
        ShowStatus("Deleted " + GroupThousands(files) + " of " + GroupThousands(toRemove) +
                   " files; " + GroupThousands(toRemove - files) + " could not be removed");
    else
        ShowStatus("Deleted " + GroupThousands(files) + (files == 1 ? " file" : " files"));
    ShowNotes(notes);
}

} // namespace nodaria
