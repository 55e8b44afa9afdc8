#pragma once
// The message boxes and the beep of the running program.

#include "ui/dialogs.h"

class QWidget;

namespace nodaria {

class QtDialogs : public Dialogs {
public:
    // The boxes are modal to the main window once it exists.
    void SetParent(QWidget* parent) { parent_ = parent; }

    void ErrorBox(const std::string& message) override;
    void InfoBox(const std::string& message) override;
    Answer Confirm(const std::string& message) override;
    void FailureBox(const std::string& message) override;
    void Beep() override;

private:
    QWidget* parent_ = nullptr;
};

} // namespace nodaria
