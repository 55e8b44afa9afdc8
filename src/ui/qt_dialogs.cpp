/*
 * Puts the program's questions, messages and choosers on screen as modal Qt dialogs and turns the
 * user's response into plain values. Messages pass through ToQString, while file paths are
 * converted with the local 8-bit encoding in both directions. A dismissed dialog yields a distinct
 * result, such as Cancel, No, an empty string or nullopt, which callers must handle.
 */
#include "ui/qt_dialogs.h"

#include "ui/form1.h"
#include "ui/latin1.h"

#include <QApplication>
#include <QFileDialog>
#include <QInputDialog>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>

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
    // Escape or closing the box also ends here, because Qt treats the Cancel button as the escape
    // button.
    return Answer::Cancel;
}

// Builds the box without running it; the caller owns it and calls exec, as ConfirmDeletion does.
// Enter and Escape both mean No, so a deletion takes a deliberate Yes.
std::unique_ptr<QMessageBox> MakeDeletionBox(QWidget* parent, const std::string& question,
                                             const std::string& details) {
    auto box = std::make_unique<QMessageBox>(
        QMessageBox::Question, Title(), ToQString(question),
        QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel, parent);
    box->setInformativeText(ToQString(details));
    box->setDefaultButton(QMessageBox::No);
    box->setEscapeButton(QMessageBox::No);
    return box;
}

Answer QtDialogs::ConfirmDeletion(const std::string& question, const std::string& details) {
    const auto box = MakeDeletionBox(parent_, question, details);
    box->exec();
    // Read from the clicked button after exec; whatever is neither Yes nor Cancel counts as No.
    const auto button = box->standardButton(box->clickedButton());
    if (button == QMessageBox::Yes) return Answer::Yes;
    if (button == QMessageBox::Cancel) return Answer::Cancel;
    return Answer::No;
}

void QtDialogs::AboutBox(const std::string& text) {
    QMessageBox::about(parent_, QStringLiteral("About ") + Title(), ToQString(text));
}

void QtDialogs::FailureBox(const std::string& message) {
    QMessageBox::critical(parent_, Title(), ToQString(message), QMessageBox::Ok);
}

void QtDialogs::DetailedFailureBox(const std::string& message, const std::string& detail) {
    QMessageBox box(QMessageBox::Critical, Title(), ToQString(message), QMessageBox::Ok, parent_);
    box.setInformativeText(ToQString(detail));
    box.exec();
}

SaveChoice QtDialogs::SaveFailedBox(const std::string& message, const std::string& detail) {
    QMessageBox box(QMessageBox::Critical, Title(), ToQString(message), QMessageBox::NoButton,
                    parent_);
    box.setInformativeText(ToQString(detail));
    QPushButton* retry = box.addButton(QStringLiteral("Retry"), QMessageBox::AcceptRole);
    QPushButton* discard =
        box.addButton(QStringLiteral("Discard my changes"), QMessageBox::DestructiveRole);
    QPushButton* stay = box.addButton(QMessageBox::Cancel);
    // Enter and Escape both stay: nothing is lost without a deliberate choice.
    box.setDefaultButton(stay);
    box.setEscapeButton(stay);
    box.exec();
    // Buttons added with their own text have no standard button value, so the click is recognised
    // by comparing pointers. The box owns the buttons, so this must happen while it still exists.
    if (box.clickedButton() == retry) return SaveChoice::Retry;
    if (box.clickedButton() == discard) return SaveChoice::Discard;
    return SaveChoice::Cancel;
}

void QtDialogs::Beep() {
    QApplication::beep();
}

// Returns an empty string when the user cancels.
std::string QtDialogs::ChooseFolder(const std::string& caption, const std::string& start) {
    return QFileDialog::getExistingDirectory(parent_, ToQString(caption),
                                             QString::fromLocal8Bit(start))
        .toLocal8Bit()
        .toStdString();
}

std::optional<ExportChoice> QtDialogs::ChooseExport(const std::vector<ExportFilter>& filters,
                                                    const std::string& start) {
    QStringList names;
    // One entry per filter, in the same order, so a position in names is also a position in
    // filters. Description "Text" with suffix ".txt" becomes "Text (*.txt)"; a folder format
    // called "Pages" becomes "Pages, a folder (*)".
    for (const ExportFilter& filter : filters)
        names.push_back(ToQString(filter.description) +
                        (filter.folder ? QStringLiteral(", a folder (*)")
                                       : QStringLiteral(" (*") + ToQString(filter.suffix) +
                                             QStringLiteral(")")));
    QString chosen;
    const QString path = QFileDialog::getSaveFileName(parent_, QStringLiteral("Export"),
                                                      QString::fromLocal8Bit(start),
                                                      names.join(QStringLiteral(";;")), &chosen);
    if (path.isEmpty()) return std::nullopt;
    // Qt reports the chosen filter as its text, so the index is found by searching names. No match
    // gives -1, which must be caught before the cast to an unsigned type; the first format is used
    // then.
    const auto format = names.indexOf(chosen);
    return ExportChoice{format < 0 ? 0 : static_cast<std::size_t>(format),
                        path.toLocal8Bit().toStdString()};
}

std::optional<std::string> QtDialogs::AskText(const std::string& caption,
                                              const std::string& label) {
    bool ok = false;
    const QString text = QInputDialog::getText(parent_, ToQString(caption), ToQString(label),
                                               QLineEdit::Normal, {}, &ok);
    // Tells Cancel apart from OK on an empty field: the first gives nullopt, the second an empty
    // string.
    if (!ok) return std::nullopt;
    return FromQString(text);
}

} // namespace nodaria
