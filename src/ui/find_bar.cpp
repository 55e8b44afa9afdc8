#include "ui/find_bar.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QStyle>
#include <QToolButton>

namespace nodaria {

namespace {

QToolButton* MakeToolButton(QWidget* parent, const char* name, const QString& text,
                            const QString& tip, QStyle::StandardPixmap icon) {
    auto* button = new QToolButton(parent);
    button->setObjectName(QString::fromLatin1(name));
    button->setText(text);
    button->setToolTip(tip);
    button->setAccessibleName(tip);
    button->setIcon(parent->style()->standardIcon(icon));
    button->setAutoRaise(true);
    // Kept out of the Tab chain: F3, Shift+F3 and Escape do the same from the field.
    button->setFocusPolicy(Qt::NoFocus);
    return button;
}

// The colour of a message that says the search failed: a red that stands out from the
// palette's window, dark on a light one, light on a dark one.
QColor ProblemColour(const QPalette& palette) {
    return palette.color(QPalette::Window).lightness() < 128 ? QColor(0xff, 0x8a, 0x80)
                                                             : QColor(0xb0, 0x00, 0x20);
}

} // namespace

FindBar::FindBar(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("FindBar"));
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(2, 2, 2, 2);
    layout->setSpacing(2);

    Edit = new QLineEdit(this);
    Edit->setObjectName(QStringLiteral("FindEdit"));
    // Short enough for the tree's side at the design size; the tooltip tells the rest.
    Edit->setPlaceholderText(QStringLiteral("OID, identifier, RA or title"));
    Edit->setAccessibleName(QStringLiteral("Find"));
    Edit->setToolTip(QStringLiteral(
        "Captions are searched as you type; Enter also searches titles and descriptions. "
        "F3 and Shift+F3 go to the next and previous match."));
    Edit->setClearButtonEnabled(true);
    int clearWidth = 0;
    for (QToolButton* clear : Edit->findChildren<QToolButton*>()) {
        clear->setObjectName(QStringLiteral("FindClear"));
        clear->setAccessibleName(QStringLiteral("Clear the find field"));
        clearWidth += clear->sizeHint().width();
    }
    // Never so narrow that the hint is cut: its text, the clear button, the frame and margins.
    Edit->setMinimumWidth(Edit->fontMetrics().horizontalAdvance(Edit->placeholderText()) +
                          clearWidth + 2 * style()->pixelMetric(QStyle::PM_DefaultFrameWidth) + 8);
    Previous = MakeToolButton(this, "FindPrevious", QStringLiteral("Previous"),
                              QStringLiteral("Previous match (Shift+F3)"), QStyle::SP_ArrowUp);
    Next = MakeToolButton(this, "FindNext", QStringLiteral("Next"),
                          QStringLiteral("Next match (F3)"), QStyle::SP_ArrowDown);
    Close =
        MakeToolButton(this, "FindClose", QStringLiteral("Close"),
                       QStringLiteral("Close the find bar (Escape)"), QStyle::SP_DialogCloseButton);
    Message = new QLabel(this);
    Message->setObjectName(QStringLiteral("FindMessage"));
    Message->setTextFormat(Qt::PlainText);
    Message->setTextInteractionFlags(Qt::TextSelectableByMouse);
    // A long message wraps; it must never widen the window.
    Message->setWordWrap(true);
    Message->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);

    auto* row = new QHBoxLayout;
    row->setSpacing(2);
    row->addWidget(Edit, 1);
    row->addWidget(Previous);
    row->addWidget(Next);
    row->addWidget(Close);
    auto* column = new QVBoxLayout;
    column->setSpacing(0);
    column->addLayout(row);
    column->addWidget(Message);
    layout->addLayout(column);

    connect(Edit, &QLineEdit::textEdited, this, [this] {
        if (OnTextEdited) OnTextEdited();
    });
    // The clear button changes the text without textEdited.
    connect(Edit, &QLineEdit::textChanged, this, [this](const QString& text) {
        if (text.isEmpty() && OnTextEdited) OnTextEdited();
    });
    connect(Edit, &QLineEdit::returnPressed, this, [this] {
        if (OnEnter) OnEnter();
    });
    connect(Previous, &QToolButton::clicked, this, [this] {
        if (OnStep) OnStep(false);
    });
    connect(Next, &QToolButton::clicked, this, [this] {
        if (OnStep) OnStep(true);
    });
    connect(Close, &QToolButton::clicked, this, [this] { Dismiss(); });
    Edit->installEventFilter(this);
    hide();
}

void FindBar::Open() {
    show();
    Edit->setFocus(Qt::ShortcutFocusReason);
    Edit->selectAll();
}

void FindBar::SetMessage(const QString& text, bool problem) {
    Message->setText(text);
    problem_ = problem;
    ColourMessage();
}

void FindBar::ColourMessage() {
    QPalette pal = palette();
    if (problem_) pal.setColor(QPalette::WindowText, ProblemColour(pal));
    Message->setPalette(pal);
}

void FindBar::changeEvent(QEvent* event) {
    // A palette chosen while the bar is up (a dark one, say) colours the message anew.
    if (event->type() == QEvent::PaletteChange) ColourMessage();
    QWidget::changeEvent(event);
}

void FindBar::Dismiss() {
    hide();
    if (OnClosed) OnClosed();
}

bool FindBar::eventFilter(QObject* watched, QEvent* event) {
    if (watched == Edit && event->type() == QEvent::KeyPress &&
        static_cast<QKeyEvent*>(event)->key() == Qt::Key_Escape) {
        Dismiss();
        return true;
    }
    return QWidget::eventFilter(watched, event);
}

} // namespace nodaria
