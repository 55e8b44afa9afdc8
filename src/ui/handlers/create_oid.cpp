// Creating a child OID below the shown OID (Button4) or below the root (Button5).
#include "registry/rules.h"
#include "tree/children.h"
#include "ui/form1.h"
#include "ui/handlers/handler_support.h"
#include "ui/latin1.h"

#include <QLineEdit>
#include <QStackedWidget>

namespace nodaria {

void TForm1::Button4Click() {
    const int page = Notebook1->currentIndex();
    // Only the two pages with a "Create child:" field can create.
    QLineEdit* field = page == kPageOid ? Edit1 : page == kPageOidIntro ? Edit2 : nullptr;
    if (field == nullptr || (page == kPageOid && !ActOnShownPage())) return;
    if (page == kPageOidIntro && !ActThrough(Outline1.ItemAt(Outline1.SelectedIndex()))) return;
    const std::string arc = TrimBlanks(Short(FromQString(field->text())));
    if (arc.empty()) return;
    const std::string parentOid = page == kPageOid ? ShownOid().Name : "";
    const std::string oid = ChildOid(parentOid, arc);
    const int selected = Outline1.SelectedIndex();
    if (const auto refusal = NewArcRefusal(parentOid, arc, [&](const std::string& dotted) {
            return HasChildOid(Outline1, selected, dotted);
        }))
        ShowError(*refusal);

    TreeItem& parentItem = Outline1.ItemAt(selected);
    // The new file is written before the parent lists it; the tree follows once both are.
    // The page may hold an unsaved RA choice; the child inherits what is stored.
    Notes notes;
    const CreatedOid created = OwnWrite(*this, [&] {
        return registry_.CreateOid(OidRefOf(parentItem), oid, loadReport_.LinkedOids, notes);
    });
    loadReport_.LinkedOids.insert(StrToInt(created.Number));
    TreeItem& newItem = Outline1.ItemAt(Outline1.AddChildItem(selected, kOidPrefix + oid));
    newItem.Data = StrToInt(created.Number);
    ExpandToRoot(Outline1, parentItem);
    Outline1.Repaint();
    field->clear();
    Outline1.ExpandItem(parentItem.Index());
    // Saves the parent's page (pending edits included) and shows the new OID, to be filled in
    // from its title.
    Outline1.SetSelectedIndex(newItem.Index());
    if (Outline1.SelectedIndex() == newItem.Index()) Edit3->setFocus(Qt::OtherFocusReason);
    ShowNotes(notes);
    ShowInfo("Created: " + std::string(kOidPrefix) + oid);
}

} // namespace nodaria
