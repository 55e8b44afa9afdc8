/*
 * Sends the form's messages and questions through its Dialogs object and words the detail that
 * Guarded shows with a failure.
 */
#include "ui/dialogs.h"

#include "registry/registry.h"
#include "store/store_error.h"
#include "ui/form1.h"

namespace nodaria {

std::string FailureDetail(const std::exception& e) {
    if (const auto* op = dynamic_cast<const EOperationError*>(&e)) return op->Detail();
    // The store names the file it failed on with the data path before it.
    const std::string file = FailedFileOf(e);
    if (file.empty()) return {};
    // With no slash, rfind's npos + 1 wraps to 0 and keeps the whole name; "data/00000012.OID" is
    // cut to "00000012.OID".
    return file.substr(file.rfind('/') + 1) + " could not be read.";
}

void TForm1::ShowError(const std::string& message) {
    dialogs.ErrorBox(message);
    throw EAbort();
}

void TForm1::ShowInfo(const std::string& message) {
    dialogs.InfoBox(message);
}

// Cancel counts as No.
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
