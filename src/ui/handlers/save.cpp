// The two Save buttons. The registry compares the page with the file it re-reads and writes
// only when a field differs, so browsing leaves every file as it was.
#include <QLabel>

#include "ui/form1.h"
#include "ui/latin1.h"

namespace nodaria {

void TForm1::Button2Click() {
    registry_.SaveOidPage(FromQString(Label16->text()), ShownOidPage());
}

void TForm1::Button9Click() {
    registry_.SaveRaPage(FromQString(Label17->text()), ShownRaPage());
}

} // namespace nodaria
