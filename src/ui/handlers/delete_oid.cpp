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
    // What goes, as the tree shows it: no file is read to ask.
    if (!AskDeletion(DeleteOidText(oid, ItemsBelow(Outline1.SelectedIndex())))) return;
    DeletionGuard guard(Button6Tag);

    TreeItem& deleted = Outline1.ItemAt(Outline1.SelectedIndex());
    TreeItem& parentItem = *deleted.Parent();
    // The parent lets go of the OID before any file goes; the tree follows.
    Notes notes;
    DeletionProgressWindow progress(this, kOidPrefix + oid, LoadProgressDelayMs);
    int toRemove = 0;
    const int files = OwnWrite(*this, [&] {
        return registry_.DeleteOid(
            OidRefOf(deleted), OidRefOf(parentItem), notes,
            [&progress](int n) { return progress.FilesExamined(n); },
            [&progress, &toRemove](int n, int total) {
                toRemove = total;
                progress.FilesRemoved(n, total);
            });
    });
    if (files < 0) {
        ShowStatus(std::string(kOidPrefix) + oid + " was not deleted");
        return;
    }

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
