// Deleting the shown RA (Button8). OIDs that name it keep the name.
#include "ui/form1.h"
#include "ui/handlers/handler_support.h"
#include "ui/ra_choice.h"
#include "ui/status_text.h"

namespace nodaria {

void TForm1::Button8Click() {
    if (!ActOnShownPage()) return;
    // Which OIDs name the RA only their files tell, so the question does not count them.
    const std::string name =
        AfterPrefix(std::string(Outline1.ItemAt(Outline1.SelectedIndex()).Text()), kRaPrefixSize);
    if (!AskDeletion(DeleteRaText(name))) return;
    DeletionGuard guard(Button8Tag);

    TreeItem& ra = Outline1.ItemAt(Outline1.SelectedIndex());
    Notes notes;
    const Registry::DeletedRa result = OwnWrite(*this, [&] {
        return registry_.DeleteRa({ra.Data, name}, notes);
    });
    const std::string fileName = RecordFileName(RecordKind::Ra, ra.Data);

    Outline1.SetSelectedIndex(ra.Parent()->Index());
    Outline1.DeleteItem(ra.Index());
    // The stored name, not the caption, is what the choice list was filled from.
    if (result.RemovedName) RaChoiceRemove(ComboBox1, *result.RemovedName);
    ShowStatus(result.FileDeleted          ? "Deleted " + fileName
               : result.NotRemoved.empty() ? fileName + " was already gone"
                                           : fileName + " could not be removed");
    ShowNotes(notes);
}

} // namespace nodaria
