#pragma once
// The message boxes and the beep of the running program.

#include "ui/dialogs.h"

#include <QMessageBox>

#include <memory>

class QWidget;

namespace nodaria {

class QtDialogs : public Dialogs {
public:
    // The boxes are modal to the main window once it exists.
    void SetParent(QWidget* parent) { parent_ = parent; }

    void ErrorBox(const std::string& message) override;
    void InfoBox(const std::string& message) override;
    Answer Confirm(const std::string& message) override;
    Answer ConfirmDeletion(const std::string& question, const std::string& details) override;
    void AboutBox(const std::string& text) override;
    void FailureBox(const std::string& message) override;
    void DetailedFailureBox(const std::string& message, const std::string& detail) override;
    SaveChoice SaveFailedBox(const std::string& message, const std::string& detail) override;
    void Beep() override;
    std::string ChooseFolder(const std::string& caption, const std::string& start) override;
    std::optional<ExportChoice> ChooseExport(const std::vector<ExportFilter>& filters,
                                             const std::string& start) override;
    std::optional<std::string> AskText(const std::string& caption,
                                       const std::string& label) override;

private:
    QWidget* parent_ = nullptr;
};

// The box ConfirmDeletion shows: the question, what goes as its informative text, Yes, No and
// Cancel with No the default and the escape button, so Enter alone never deletes.
std::unique_ptr<QMessageBox> MakeDeletionBox(QWidget* parent, const std::string& question,
                                             const std::string& details);

} // namespace nodaria
