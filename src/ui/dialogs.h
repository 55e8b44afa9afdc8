#pragma once
// Message boxes and the beep, behind one interface so tests can script the answers.

#include <cstddef>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

namespace nodaria {

enum class Answer { Yes, No, Cancel };

// The way out of a save that failed while the page was left or the window closed.
enum class SaveChoice { Retry, Discard, Cancel };

// One format of the export dialog's list.
struct ExportFilter {
    std::string description;
    std::string suffix; // the file's ending; "" for a folder
    bool folder = false;
};

// The format chosen, by its place in the list, and the file or folder named.
struct ExportChoice {
    std::size_t format = 0;
    std::string path;
};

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
    // A failure whose file and what was not done are known: the failure's own text, and
    // detail ("00000012.OID was not saved.") as the box's informative text.
    virtual void DetailedFailureBox(const std::string& message, const std::string& detail) {
        (void)detail;
        FailureBox(message);
    }
    // A save that failed on leaving the page or closing: Retry, Discard my changes (nothing is
    // written), or Cancel to stay.
    virtual SaveChoice SaveFailedBox(const std::string& message, const std::string& detail) {
        DetailedFailureBox(message, detail);
        return SaveChoice::Cancel;
    }
    virtual void Beep() = 0;
    // A folder the user chose, starting at start; "" when cancelled.
    virtual std::string ChooseFolder(const std::string& caption, const std::string& start) {
        (void)caption;
        (void)start;
        return {};
    }
    // A format and the file or folder to export to; nothing when cancelled.
    virtual std::optional<ExportChoice> ChooseExport(const std::vector<ExportFilter>& filters,
                                                     const std::string& start) {
        (void)filters;
        (void)start;
        return std::nullopt;
    }
    // A line the user typed; nothing when cancelled.
    virtual std::optional<std::string> AskText(const std::string& caption,
                                               const std::string& label) {
        (void)caption;
        (void)label;
        return std::nullopt;
    }
};

// Ends the running handler after ShowError without a further message.
class EAbort : public std::exception {
public:
    const char* what() const noexcept override { return ""; }
};

// The file a failure was about and what was not done, for a box's informative text; empty
// when the failure names no file.
std::string FailureDetail(const std::exception& e);

// Runs f as one entry point from Qt: EAbort ends it silently, any other failure is
// reported with its own text. Nothing escapes into Qt.
template <class F> void Guarded(Dialogs& dialogs, F&& f) noexcept {
    try {
        f();
    } catch (const EAbort&) {
    } catch (const std::exception& e) {
        try {
            const std::string detail = FailureDetail(e);
            if (detail.empty())
                dialogs.FailureBox(e.what());
            else
                dialogs.DetailedFailureBox(e.what(), detail);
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
