// Keys of the whole window: F3 and Shift+F3, Ctrl+Q and F1.
#include "ui/find_bar.h"
#include "ui/form1.h"
#include "ui/latin1.h"
#include "ui/status_text.h"

#include <QLabel>

namespace nodaria {

void TForm1::WireShortcuts() {
    // The keys are the menu entries' own (menus.cpp), so each does what its entry does.
    BuildMenus();
}

void TForm1::FindNext() {
    FindStep(true);
}

void TForm1::FindPrevious() {
    FindStep(false);
}

void TForm1::CloseByKey() {
    // Through the close query, so the shown page is saved first.
    close();
}

void TForm1::ShowAbout() {
    RefreshDataDir();
    dialogs.AboutBox(std::string(kProgramTitle) + " " + NODARIA_VERSION + "\n" +
                     "A registry of Object Identifiers and Registration Authorities.\n\n" +
                     FromQString(StatusDataDir->text()));
}

} // namespace nodaria
