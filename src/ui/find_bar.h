#pragma once
// The find bar over the tree: the field, previous and next, a line that says how the search
// went, and a close button. It only reports what the user did; the window decides.

#include <QWidget>

#include <functional>

class QLabel;
class QLineEdit;
class QToolButton;

namespace nodaria {

class FindBar : public QWidget {
public:
    explicit FindBar(QWidget* parent = nullptr);

    QLineEdit* Edit = nullptr;
    QToolButton* Previous = nullptr;
    QToolButton* Next = nullptr;
    QToolButton* Close = nullptr;
    QLabel* Message = nullptr;

    std::function<void()> OnTextEdited; // every change the user makes to the field
    std::function<void()> OnEnter;
    std::function<void(bool forward)> OnStep; // the buttons; F3 is the window's
    std::function<void()> OnClosed;           // Escape or the close button

    // Shows the bar with the field focused and its text selected.
    void Open();
    void SetMessage(const QString& text, bool problem);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    void Dismiss();
    void ColourMessage();

    bool problem_ = false;
};

} // namespace nodaria
