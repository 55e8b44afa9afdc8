// Keys of the whole window: Ctrl+F, F3 and Shift+F3, Ctrl+S, Ctrl+Q and F1.
#include "ui/find_bar.h"
#include "ui/form1.h"
#include "ui/latin1.h"
#include "ui/status_text.h"

#include <QLabel>
#include <QShortcut>

namespace nodaria {

void TForm1::WireShortcuts() {
    const auto add = [this](const QKeySequence& keys, void (TForm1::*action)()) {
        auto* shortcut = new QShortcut(keys, this);
        shortcut->setContext(Qt::WindowShortcut);
        connect(shortcut, &QShortcut::activated, this,
                [this, action] { Guarded(dialogs, [&] { (this->*action)(); }); });
    };
    add(QKeySequence::Find, &TForm1::OpenFind);
    add(QKeySequence(Qt::Key_F3), &TForm1::FindNext);
    add(QKeySequence(Qt::SHIFT | Qt::Key_F3), &TForm1::FindPrevious);
    add(QKeySequence::Save, &TForm1::SaveShownPage);
    add(QKeySequence(Qt::CTRL | Qt::Key_Q), &TForm1::CloseByKey);
    add(QKeySequence(Qt::Key_F1), &TForm1::ShowAbout);
    add(QKeySequence(Qt::Key_F5), &TForm1::ReloadTree);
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
