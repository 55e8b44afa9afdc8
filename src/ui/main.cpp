#include <QApplication>

#include "ops/form1.h"
#include "ui/qt_dialogs.h"

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    // The display name is left unset: Qt would append it to the window caption.
    QApplication::setApplicationName(QString::fromLatin1(nodaria::kProgramTitle));
    nodaria::QtDialogs dialogs;
    nodaria::TForm1 form(dialogs);
    dialogs.SetParent(&form);
    form.show();
    QApplication::exec();
    return 0;
}
