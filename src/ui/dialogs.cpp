#include "ui/dialogs.h"

#include "ui/form1.h"

namespace nodaria {

void TForm1::ShowError(const std::string& message) {
    dialogs.ErrorBox(message);
    throw EAbort();
}

void TForm1::ShowInfo(const std::string& message) {
    dialogs.InfoBox(message);
}

bool TForm1::AskConfirmation() {
    return dialogs.Confirm("Are you sure?") == Answer::Yes;
}

bool TForm1::AskDeletion(const std::string& details) {
    return dialogs.ConfirmDeletion("Are you sure?", details) == Answer::Yes;
}

void TForm1::Beep() {
    dialogs.Beep();
}

} // namespace nodaria
