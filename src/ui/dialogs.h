#pragma once
// Message boxes and the beep, behind one interface so tests can script the answers.

#include <stdexcept>
#include <string>

namespace nodaria {

enum class Answer { Yes, No, Cancel };

class Dialogs {
public:
    virtual ~Dialogs() = default;
    virtual void ErrorBox(const std::string& message) = 0;  // ShowError's box
    virtual void InfoBox(const std::string& message) = 0;   // ShowInfo
    virtual Answer Confirm(const std::string& message) = 0; // Yes, No, Cancel
    // The question before a deletion, with what goes; No is the default, Escape answers No.
    virtual Answer ConfirmDeletion(const std::string& question, const std::string& details) {
        (void)details;
        return Confirm(question);
    }
    // The About box; an information box unless the platform has its own.
    virtual void AboutBox(const std::string& text) { InfoBox(text); }
    virtual void FailureBox(const std::string& message) = 0; // any other failure, its own text
    virtual void Beep() = 0;
};

// Ends the running handler after ShowError without a further message.
class EAbort : public std::exception {
public:
    const char* what() const noexcept override { return ""; }
};

// Runs f as one entry point from Qt: EAbort ends it silently, any other failure is
// reported with its own text. Nothing escapes into Qt.
template <class F> void Guarded(Dialogs& dialogs, F&& f) noexcept {
    try {
        f();
    } catch (const EAbort&) {
    } catch (const std::exception& e) {
        try {
            dialogs.FailureBox(e.what());
        } catch (...) {
        }
    } catch (...) {
        try {
            dialogs.FailureBox("Unknown failure");
        } catch (...) {
        }
    }
}

} // namespace nodaria
