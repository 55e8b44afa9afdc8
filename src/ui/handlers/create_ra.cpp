// Creating an RA from the RAIntro page (Button7).
#include "registry/rules.h"
#include "tree/children.h"
#include "ui/form1.h"
#include "ui/handlers/handler_support.h"
#include "ui/latin1.h"
#include "ui/ra_choice.h"

#include <QLineEdit>

namespace nodaria {

void TForm1::Button7Click() {
    const std::string name = TrimBlanks(Short(FromQString(Edit8->text())));
    if (name.empty()) return;
    const int selected = Outline1.SelectedIndex();
    if (!ActThrough(Outline1.ItemAt(selected))) return;
    if (const auto refusal = NewRaRefusal(name, [&](const std::string& listed) {
            return HasChildRa(Outline1, selected, listed);
        }))
        ShowError(*refusal);

    Notes notes;
    const std::string number =
        OwnWrite(*this, [&] { return registry_.CreateRa(name, loadReport_.LinkedRas, notes); });
    loadReport_.LinkedRas.insert(StrToInt(number));
    TreeItem& newItem = Outline1.ItemAt(Outline1.AddChildItem(selected, kRaPrefix + name));
    newItem.Data = StrToInt(number);
    // RAIntro has nothing to save; this shows the new RA's page.
    Outline1.SetSelectedIndex(newItem.Index());
    Outline1.Repaint();
    RaChoiceAppend(ComboBox1, name);
    Edit8->clear();
    // The new RA is there to be filled in, starting with its name.
    if (Outline1.SelectedIndex() == newItem.Index()) Edit11->setFocus(Qt::OtherFocusReason);
    ShowNotes(notes);
    ShowInfo("Created: " + name);
}

} // namespace nodaria
