// The two Save buttons. The registry compares the page with the file it re-reads and writes
// only when a field differs, so browsing leaves every file as it was. A save that wrote says
// so in the status bar and shows the new update date.
#include "ui/form1.h"
#include "ui/latin1.h"

#include <QLabel>
#include <QLineEdit>

namespace nodaria {

void TForm1::Button2Click() {
    const std::string fileName = FromQString(Label16->text());
    if (!MayActOn(shownLink_, fileName)) return;
    if (!registry_.SaveOidPage(fileName, ShownOidPage())) return;
    // The page shows the update date the file now holds.
    Edit6->setText(ToQString(registry_.ReadOidPage(fileName).Updated));
    NoteSaved(fileName);
}

void TForm1::Button9Click() {
    const std::string fileName = FromQString(Label17->text());
    if (!MayActOn(shownLink_, fileName)) return;
    if (!registry_.SaveRaPage(fileName, ShownRaPage())) return;
    Edit14->setText(ToQString(registry_.ReadRaPage(fileName).Updated));
    NoteSaved(fileName);
}

} // namespace nodaria
