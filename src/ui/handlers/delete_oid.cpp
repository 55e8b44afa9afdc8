// Deleting the shown OID with every OID below it (Button6).
#include <QLineEdit>

#include "ui/form1.h"
#include "ui/handlers/handler_support.h"
#include "ui/latin1.h"

namespace nodaria {

void TForm1::Button6Click() {
    if (!ActOnShownPage()) return;
    if (!AskConfirmation()) return;
    DeletionGuard guard(Button6Tag);

    const std::string oid = AfterPrefix(Short(FromQString(Edit4->text())), kOidPrefixSize);
    TreeItem& deleted = Outline1.ItemAt(Outline1.SelectedIndex());
    TreeItem& parentItem = *deleted.Parent();
    registry_.DeleteRecordFile(RecordKind::Oid, deleted.Data);
    DeleteDescendantFiles(registry_.DataPath(), oid);
    registry_.UnlinkChild(parentItem.Data, oid);

    Outline1.SetSelectedIndex(parentItem.Index());
    Outline1.DeleteItem(deleted.Index());
}

} // namespace nodaria
