// The two Save buttons. The registry compares the page with the file it re-reads and writes
// only when a field differs, so browsing leaves every file as it was. A save that wrote says
// so in the status bar and shows the new update date.
#include "ui/form1.h"
#include "ui/handlers/handler_support.h"
#include "ui/latin1.h"

#include <QLineEdit>

namespace nodaria {

void TForm1::Button2Click() {
    const ShownRecord shown = ShownOid();
    if (!MayActOn(shownLink_, shown.FileName) || !shown.Number) return;
    const std::string& fileName = shown.FileName;
    const OidPage edited = ShownOidPage();
    const OidRef ref{*shown.Number, shown.Name};
    Notes notes;
    const Registry::SavedPage saved =
        OwnWrite(*this, [&] { return registry_.SaveOidPage(ref, filledOid_, edited, notes); });
    // What the file holds now: a second save of the same page writes nothing.
    filledOid_ = edited;
    if (!saved.Written) return;
    // The page shows the update date the file now holds.
    Edit6->setText(ToQString(registry_.ReadOidPage(fileName).Updated));
    NoteSaved(fileName, saved.Overruled, notes);
}

void TForm1::Button9Click() {
    const ShownRecord shown = ShownRa();
    if (!MayActOn(shownLink_, shown.FileName) || !shown.Number) return;
    const std::string& fileName = shown.FileName;
    const RaPage edited = ShownRaPage();
    const RaRef ref{*shown.Number, shown.Name};
    Notes notes;
    const Registry::SavedPage saved =
        OwnWrite(*this, [&] { return registry_.SaveRaPage(ref, filledRa_, edited, notes); });
    filledRa_ = edited;
    if (!saved.Written) return;
    Edit14->setText(ToQString(registry_.ReadRaPage(fileName).Updated));
    NoteSaved(fileName, saved.Overruled, notes);
}

} // namespace nodaria
