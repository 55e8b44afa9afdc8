#include "ui/qt_dialogs.h"

#include <QApplication>
#include <QMessageBox>

#include "ui/form1.h"
#include "ui/latin1.h"

namespace nodaria {

namespace {

QString Title() {
    return QString::fromLatin1(kProgramTitle);
}

} // namespace

void QtDialogs::ErrorBox(const std::string& message) {
    QMessageBox::critical(parent_, Title(), ToQString(message), QMessageBox::Ok);
}

void QtDialogs::InfoBox(const std::string& message) {
    QMessageBox::information(parent_, Title(), ToQString(message), QMessageBox::Ok);
}

Answer QtDialogs::Confirm(const std::string& message) {
    const auto button = QMessageBox::question(
        parent_, Title(), ToQString(message),
        QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel, QMessageBox::Yes);
    if (button == QMessageBox::Yes) return Answer::Yes;
    if (button == QMessageBox::No) return Answer::No;
    return Answer::Cancel;
}

void QtDialogs::FailureBox(const std::string& message) {
    QMessageBox::critical(parent_, Title(), ToQString(message), QMessageBox::Ok);
}

void QtDialogs::Beep() {
    QApplication::beep();
}

} // namespace nodaria
