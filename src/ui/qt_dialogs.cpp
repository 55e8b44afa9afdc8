#include "ui/qt_dialogs.h"

#include <QApplication>
#include <QMessageBox>

#include "ops/form1.h"
#include "ops/latin1.h"

namespace nodaria {

namespace {

QString Title() {
    return QString::fromLatin1(kProgramTitle);
}

} // namespace

void QtDialogs::ErrorBox(const std::string& message) {
    QMessageBox::critical(parent_, Title(), Q(message), QMessageBox::Ok);
}

void QtDialogs::InfoBox(const std::string& message) {
    QMessageBox::information(parent_, Title(), Q(message), QMessageBox::Ok);
}

Answer QtDialogs::Confirm(const std::string& message) {
    const auto button = QMessageBox::question(
        parent_, Title(), Q(message), QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel,
        QMessageBox::Yes);
    if (button == QMessageBox::Yes) return Answer::Yes;
    if (button == QMessageBox::No) return Answer::No;
    return Answer::Cancel;
}

void QtDialogs::FailureBox(const std::string& message) {
    QMessageBox::critical(parent_, Title(), Q(message), QMessageBox::Ok);
}

void QtDialogs::Beep() {
    QApplication::beep();
}

} // namespace nodaria
