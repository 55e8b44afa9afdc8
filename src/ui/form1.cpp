// The main window: the four pages of Notebook1, the tree, the event wiring, start-up,
// shutdown and the key rules of the input fields.
#include "ui/form1.h"

#include "registry/rules.h"
#include "store/directory_lock.h"
#include "tree/loaders.h"
#include "ui/accessibility.h"
#include "ui/elided_label.h"
#include "ui/field_rules.h"
#include "ui/find_bar.h"
#include "ui/latin1.h"
#include "ui/outline_view.h"
#include "ui/ra_choice.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QFontMetrics>
#include <QFrame>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScreen>
#include <QShowEvent>
#include <QSplitter>
#include <QStackedWidget>
#include <QStatusBar>
#include <QVBoxLayout>
#include <QValidator>

#include <algorithm>
#include <functional>
#include <iterator>

namespace nodaria {

namespace {

constexpr int kClientWidth = 770;
constexpr int kClientHeight = 470;
constexpr int kNotebookWidth = 440;
constexpr int kPanel1Height = 169;
constexpr int kPanel2Height = 49;

constexpr char kEnter = 13;
constexpr char kBackspace = 8;

template <class W> W* Make(QWidget* parent, const char* name) {
    auto* w = new W(parent);
    w->setObjectName(QString::fromLatin1(name));
    return w;
}

QLabel* MakeLabel(QWidget* parent, const char* name, const char* text, int x, int y) {
    auto* label = Make<QLabel>(parent, name);
    label->setTextFormat(Qt::PlainText);
    label->setText(QString::fromLatin1(text));
    label->move(x, y);
    label->adjustSize();
    return label;
}

// A label that ends at x + width, above the right end of the field below it. It grows to
// the left when the desktop's font needs more room for a file name.
QLabel* MakeRightLabel(QWidget* parent, const char* name, const char* text, int x, int y,
                       int width) {
    auto* label = MakeLabel(parent, name, text, x, y);
    label->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    const QFontMetrics metrics(label->font());
    const int needed =
        std::max(metrics.horizontalAdvance(ToQString(RecordFileName(RecordKind::Oid, 0))),
                 metrics.horizontalAdvance(ToQString(RecordFileName(RecordKind::Ra, 0)))) +
        4;
    const int w = std::max(width, needed);
    label->setGeometry(x + width - w, y, w, label->height());
    return label;
}

QLineEdit* MakeEdit(QWidget* parent, const char* name, int x, int y, int w, int h) {
    auto* edit = Make<QLineEdit>(parent, name);
    edit->setGeometry(x, y, w, h);
    return edit;
}

// Read-only fields show in the button-face colour and are skipped by Tab.
QLineEdit* MakeShowEdit(QWidget* parent, const char* name, int x, int y, int w, int h) {
    auto* edit = MakeEdit(parent, name, x, y, w, h);
    edit->setReadOnly(true);
    edit->setFocusPolicy(Qt::ClickFocus);
    QPalette pal = edit->palette();
    pal.setColor(QPalette::Base, pal.color(QPalette::Button));
    edit->setPalette(pal);
    return edit;
}

QPushButton* MakeButton(QWidget* parent, const char* name, const char* text, int x, int y, int w,
                        int h) {
    auto* button = Make<QPushButton>(parent, name);
    button->setText(QString::fromLatin1(text));
    // Enter on a focused button clicks it, like Space.
    button->setAutoDefault(true);
    button->setGeometry(x, y, w, h);
    return button;
}

QLabel* MakeHeading(QWidget* parent, const char* name, const char* text, int x, int y, int w,
                    int h) {
    auto* label = MakeLabel(parent, name, text, x, y);
    QFont font = label->font();
    font.setItalic(true);
    font.setBold(true);
    font.setPixelSize(20);
    label->setFont(font);
    label->adjustSize();
    label->setGeometry(x, y, std::max(w, label->width()), std::max(h, label->height()));
    return label;
}

QFrame* MakePanel(QWidget* parent, const char* name, int height) {
    auto* panel = Make<QFrame>(parent, name);
    panel->setFrameShape(QFrame::NoFrame);
    panel->setFixedHeight(height);
    return panel;
}

// Text pasted or dropped into the new RA's name follows the typing rule (RaNameChar);
// whatever it refuses is dropped with one beep.
class RaNameValidator : public QValidator {
public:
    RaNameValidator(std::function<void()> beep, QObject* parent)
        : QValidator(parent), beep_(std::move(beep)) {}

    State validate(QString& input, int& pos) const override {
        QString fixed;
        fixed.reserve(input.size());
        int newPos = pos;
        bool dropped = false;
        for (qsizetype k = 0; k < input.size(); ++k) {
            const char16_t c = input[k].unicode();
            const char kept = c > 0xff ? '\0' : RaNameChar(static_cast<char>(c));
            if (kept != '\0') {
                fixed.append(QChar::fromLatin1(kept));
            } else {
                dropped = true;
                if (k < pos) --newPos;
            }
        }
        if (fixed != input) {
            input = fixed;
            pos = newPos;
        }
        if (dropped) beep_();
        return Acceptable;
    }

private:
    std::function<void()> beep_;
};

// The character a key press types, as a key-press handler sees it; -1 when the key types
// none (moves, function keys, Tab, shortcuts with Ctrl, Alt or Meta).
int TypedChar(const QKeyEvent* event) {
    const int key = event->key();
    if (key == Qt::Key_Tab || key == Qt::Key_Backtab) return -1;
    // With Ctrl, Alt or Meta a key is a shortcut, Enter and Backspace included.
    if (event->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier)) return -1;
    if (key == Qt::Key_Return || key == Qt::Key_Enter) return kEnter;
    if (key == Qt::Key_Backspace) return kBackspace;
    const QString text = event->text();
    if (text.size() != 1) return -1;
    const char16_t c = text[0].unicode();
    if (c == 0x7f) return -1; // the Delete key
    // Characters outside the 8-bit set are refused like any other foreign character.
    if (c > 0xff) return 0x7f;
    return c;
}

} // namespace

TForm1::TForm1(Dialogs& dialogsRef, QWidget* parent) : QWidget(parent), dialogs(dialogsRef) {
    setWindowTitle(QString::fromLatin1(kFormCaption));
    BuildControls();
    WireEvents();
    resize(kClientWidth, kClientHeight);
    FormCreate();
    ApplyFieldRules(*this);
    ApplyAccessibility(*this);
}

TForm1::~TForm1() {
    Outline1.OnClick = nullptr;
    // The controls go before the tree model they show and the filters they report to.
    delete Outline1View;
    Outline1View = nullptr;
    delete Notebook1;
    Notebook1 = nullptr;
}

void TForm1::BuildControls() {
    // The pages and the tree, split where the design puts them, above the status bar, all
    // within the design's client area. The tree takes what the window grows; the pages can be
    // widened but never narrowed below their design.
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(0);
    Splitter1 = Make<QSplitter>(this, "Splitter1");
    Splitter1->setChildrenCollapsible(false);
    outer->addWidget(Splitter1, 1);

    Notebook1 = Make<QStackedWidget>(Splitter1, "Notebook1");
    Notebook1->setMinimumWidth(kNotebookWidth);
    auto* treePane = Make<QWidget>(Splitter1, "TreePane");
    auto* treeLayout = new QVBoxLayout(treePane);
    treeLayout->setContentsMargins(0, 0, 0, 0);
    treeLayout->setSpacing(0);
    Outline1View = new TOutlineView(Outline1, dialogs, treePane);
    Outline1View->setObjectName(QStringLiteral("Outline1"));
    treeLayout->addWidget(Outline1View, 1);
    Splitter1->addWidget(Notebook1);
    Splitter1->addWidget(treePane);
    Splitter1->setStretchFactor(0, 0);
    Splitter1->setStretchFactor(1, 1);
    Splitter1->setSizes({kNotebookWidth, kClientWidth - kNotebookWidth});

    // Page 0 "OID": Panel1 on top, Panel2 at the bottom, Memo1 between them.
    auto* oidPage = Make<QWidget>(Notebook1, "OID");
    auto* oidLayout = new QVBoxLayout(oidPage);
    oidLayout->setContentsMargins(0, 0, 0, 0);
    oidLayout->setSpacing(0);
    Panel1 = MakePanel(oidPage, "Panel1", kPanel1Height);
    Memo1 = Make<QPlainTextEdit>(oidPage, "Memo1");
    Memo1->setLineWrapMode(QPlainTextEdit::WidgetWidth);
    Memo1->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    Memo1->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    Memo1->setTabChangesFocus(true);
    Panel2 = MakePanel(oidPage, "Panel2", kPanel2Height);
    oidLayout->addWidget(Panel1);
    oidLayout->addWidget(Memo1, 1);
    oidLayout->addWidget(Panel2);

    Label4 = MakeLabel(Panel1, "Label4", kOidPrefix, 0, 8);
    Edit4 = MakeShowEdit(Panel1, "Edit4", 0, 24, 177, 24);
    Label16 = MakeRightLabel(Panel1, "Label16", "Filename", 117, 8, 60);
    Label6 = MakeLabel(Panel1, "Label6", "Created:", 184, 8);
    Edit5 = MakeShowEdit(Panel1, "Edit5", 184, 24, 81, 24);
    Label5 = MakeLabel(Panel1, "Label5", kRaPrefix, 0, 48);
    ComboBox1 = Make<QComboBox>(Panel1, "ComboBox1");
    ComboBox1->setEditable(false);
    ComboBox1->setInsertPolicy(QComboBox::NoInsert);
    ComboBox1->setGeometry(0, 64, 177, 24);
    Label7 = MakeLabel(Panel1, "Label7", "Updated:", 184, 48);
    Edit6 = MakeShowEdit(Panel1, "Edit6", 184, 64, 81, 24);
    CheckBox1 = Make<QCheckBox>(Panel1, "CheckBox1");
    CheckBox1->setText(QStringLiteral("Draft OID"));
    CheckBox1->setGeometry(0, 88, 97, 17);
    Label3 = MakeLabel(Panel1, "Label3", "Title:", 0, 112);
    Edit3 = MakeEdit(Panel1, "Edit3", 0, 128, 425, 24);
    Label1 = MakeLabel(Panel1, "Label1", "ASN.1 ID:", 272, 0);
    ListBox1 = Make<QListWidget>(Panel1, "ListBox1");
    ListBox1->setGeometry(272, 16, 153, 73);
    ListBox1->setSelectionMode(QAbstractItemView::SingleSelection);
    ListBox1->setUniformItemSizes(true);
    Edit7 = MakeEdit(Panel1, "Edit7", 272, 96, 73, 24);
    Button1 = MakeButton(Panel1, "Button1", "Add", 344, 96, 41, 25);
    Button3 = MakeButton(Panel1, "Button3", "Del", 384, 96, 41, 25);
    Label15 = MakeLabel(Panel1, "Label15", "Additional information:", 0, 152);

    Button2 = MakeButton(Panel2, "Button2", "Save", 6, 14, 75, 25);
    Button6 = MakeButton(Panel2, "Button6", "Delete", 126, 14, 75, 25);
    Button4 = MakeButton(Panel2, "Button4", "Create child:", 248, 14, 99, 25);
    Edit1 = MakeEdit(Panel2, "Edit1", 352, 16, 73, 24);

    // Page 1 "RA".
    auto* raPage = Make<QWidget>(Notebook1, "RA");
    Label2 = MakeLabel(raPage, "Label2", kRaPrefix, 24, 16);
    Edit9 = MakeShowEdit(raPage, "Edit9", 24, 32, 177, 24);
    Label17 = MakeRightLabel(raPage, "Label17", "Filename", 141, 16, 60);
    Label8 = MakeLabel(raPage, "Label8", "Created:", 216, 16);
    Edit10 = MakeShowEdit(raPage, "Edit10", 216, 32, 89, 24);
    Label12 = MakeLabel(raPage, "Label12", "Updated:", 312, 16);
    Edit14 = MakeShowEdit(raPage, "Edit14", 312, 32, 89, 24);
    Label9 = MakeLabel(raPage, "Label9", "Name:", 24, 80);
    Edit11 = MakeEdit(raPage, "Edit11", 88, 80, 313, 24);
    Label10 = MakeLabel(raPage, "Label10", "E-Mail:", 24, 115);
    Edit12 = MakeEdit(raPage, "Edit12", 88, 112, 313, 24);
    Label11 = MakeLabel(raPage, "Label11", "Phone:", 24, 152);
    Edit13 = MakeEdit(raPage, "Edit13", 88, 144, 313, 24);
    Button9 = MakeButton(raPage, "Button9", "Save", 22, 200, 75, 25);
    Button8 = MakeButton(raPage, "Button8", "Delete", 128, 200, 75, 25);

    // Page 2 "OIDIntro".
    auto* oidIntro = Make<QWidget>(Notebook1, "OIDIntro");
    Label13 = MakeHeading(oidIntro, "Label13", kOidBranchCaption, 16, 16, 191, 28);
    Button5 = MakeButton(oidIntro, "Button5", "Create child:", 17, 64, 105, 25);
    Edit2 = MakeEdit(oidIntro, "Edit2", 128, 64, 73, 24);

    // Page 3 "RAIntro".
    auto* raIntro = Make<QWidget>(Notebook1, "RAIntro");
    Label14 = MakeHeading(raIntro, "Label14", kRaBranchCaption, 16, 16, 262, 28);
    Button7 = MakeButton(raIntro, "Button7", "Create RA:", 16, 64, 89, 25);
    Edit8 = MakeEdit(raIntro, "Edit8", 112, 64, 233, 24);
    Edit8->setValidator(
        new RaNameValidator([this] { Guarded(dialogs, [this] { Beep(); }); }, Edit8));

    Notebook1->insertWidget(kPageOid, oidPage);
    Notebook1->insertWidget(kPageRa, raPage);
    Notebook1->insertWidget(kPageOidIntro, oidIntro);
    Notebook1->insertWidget(kPageRaIntro, raIntro);

    // Tab order: the tree, then each page's controls in the design's order. Hidden pages
    // and fields without a tab stop are passed over by Qt. The RA page starts at Name, as the
    // OID page starts at Title, and ends at Delete.
    QWidget* order[] = {Outline1View, Edit3,   CheckBox1, ComboBox1, ListBox1, Edit7,
                        Button1,      Button3, Memo1,     Button2,   Button4,  Edit1,
                        Button6,      Edit11,  Edit12,    Edit13,    Button9,  Button8,
                        Button5,      Edit2,   Edit8,     Button7};
    for (std::size_t k = 1; k < std::size(order); ++k)
        setTabOrder(order[k - 1], order[k]);
    Outline1View->setFocus();

    BuildFindBar(treePane);
    BuildStatusBar(outer);
    BuildNotationLine();
}

void TForm1::BuildNotationLine() {
    // In the band above the OID page's buttons, so no control of the page moves; selectable,
    // but not a Tab stop.
    NotationEdit = Make<QLineEdit>(Panel2, "NotationEdit");
    NotationEdit->setReadOnly(true);
    NotationEdit->setFrame(false);
    NotationEdit->setFocusPolicy(Qt::ClickFocus);
    NotationEdit->setAccessibleName(QStringLiteral("Notation"));
    QFont font = NotationEdit->font();
    font.setPixelSize(10);
    NotationEdit->setFont(font);
    NotationEdit->setStyleSheet(QStringLiteral("QLineEdit { background: transparent; }"));
    NotationEdit->setGeometry(6, 0, 419, 14);
    NotationEdit->setTextMargins(0, 0, 0, 0);
    Outline1View->OnCopy = [this](const TreeItem& item) { CopyItem(item); };
    Outline1View->OnItemMenu = [this](const TreeItem& item, const QPoint& at) {
        ShowItemMenu(item, at);
    };
}

void TForm1::BuildFindBar(QWidget* pane) {
    FindBar1 = new FindBar(pane);
    static_cast<QVBoxLayout*>(pane->layout())->insertWidget(0, FindBar1);
    // Outside the design's chain: after its last control, before the tree again.
    setTabOrder(Button7, FindBar1->Edit);
    const auto guarded = [this](void (TForm1::*action)()) {
        return [this, action] { Guarded(dialogs, [&] { (this->*action)(); }); };
    };
    FindBar1->OnTextEdited = guarded(&TForm1::FindTextEdited);
    FindBar1->OnEnter = guarded(&TForm1::FindEnter);
    FindBar1->OnStep = [this](bool forward) { Guarded(dialogs, [&] { FindStep(forward); }); };
    FindBar1->OnClosed = [this] { Outline1View->setFocus(Qt::ShortcutFocusReason); };
}

void TForm1::BuildStatusBar(QVBoxLayout* outer) {
    StatusBar1 = Make<QStatusBar>(this, "StatusBar1");
    StatusBar1->setSizeGripEnabled(false);
    // Texts of any length: the window keeps its size, a label shows what fits and "…".
    const auto label = [this](const char* name, int stretch) {
        QLabel* l = Make<ElidedLabel>(StatusBar1, name);
        l->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
        l->setMinimumWidth(1);
        StatusBar1->addPermanentWidget(l, stretch);
        return l;
    };
    StatusMessage = label("StatusMessage", 2);
    StatusDataDir = label("StatusDataDir", 3);
    StatusCounts = label("StatusCounts", 0);
    StatusCounts->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    StatusCounts->setContentsMargins(0, 0, 4, 0); // clear of the window's edge
    outer->addWidget(StatusBar1);
    Outline1View->Model().OnRowsChanged = [this] { RefreshCounts(); };
    RefreshCounts();
}

void TForm1::WireEvents() {
    Outline1.OnClick = [this] { Outline1Click(); };
    for (QPushButton* button :
         {Button1, Button2, Button3, Button4, Button5, Button6, Button7, Button8, Button9}) {
        connect(button, &QPushButton::clicked, this, [this, button] {
            Guarded(dialogs, [&] {
                if (button == Button2 || button == Button9)
                    SaveByUser(button);
                else
                    PerformClick(button);
            });
        });
    }
    connect(CheckBox1, &QCheckBox::clicked, this,
            [this] { Guarded(dialogs, [this] { CheckBox1Click(); }); });
    for (QObject* watched :
         std::initializer_list<QObject*>{Edit1, Edit2, Edit7, Edit8, ListBox1, Outline1View})
        watched->installEventFilter(this);
    WireShortcuts();
}

void TForm1::FormCreate() {
    Notebook1->setCurrentIndex(kPageOidIntro);
}

void TForm1::FormShow() {
    const std::string dataPath = registry_.DataPath()();
    LockDataDirectory(dataPath);
    LoadBranches(dataPath);
    Outline1Click();
}

bool TForm1::FormCloseQuery() {
    SaveCurrentRecord();
    return true;
}

void TForm1::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    if (shown_ || event->spontaneous()) return;
    shown_ = true;
    if (const QScreen* s = screen()) {
        QRect frame = geometry();
        frame.moveCenter(s->availableGeometry().center());
        move(frame.topLeft());
    }
    Guarded(dialogs, [this] { FormShow(); });
    // One message for every record the load skipped, once the window is up.
    QMetaObject::invokeMethod(
        this,
        [this] {
            Guarded(dialogs, [this] {
                const std::string message = LoadFailureMessage(loadReport_);
                if (!message.empty()) dialogs.FailureBox(message);
                const std::string& readOnly = registry_.ReadOnlyReason();
                if (!readOnly.empty()) {
                    ShowStatus(readOnly);
                    dialogs.InfoBox(readOnly);
                }
            });
        },
        Qt::QueuedConnection);
}

void TForm1::closeEvent(QCloseEvent* event) {
    bool mayClose = false;
    Guarded(dialogs, [&] { mayClose = FormCloseQuery(); });
    if (mayClose)
        event->accept();
    else
        event->ignore();
}

void TForm1::Outline1Click() {
    Outline1Change(Outline1.SelectedIndex());
}

void TForm1::PerformClick(QPushButton* button) {
    if (button == Button2)
        Button2Click();
    else if (button == Button9)
        Button9Click();
    else if (button == Button4 || button == Button5)
        Button4Click();
    else if (button == Button6)
        Button6Click();
    else if (button == Button8)
        Button8Click();
    else if (button == Button7)
        Button7Click();
    else if (button == Button1)
        Button1Click();
    else if (button == Button3)
        Button3Click();
}

void TForm1::ClickByKey(QPushButton* button) {
    if (!button->isEnabled()) {
        Beep();
        return;
    }
    PerformClick(button);
}

void TForm1::SetWritable(bool writable) {
    for (QLineEdit* edit : {Edit3, Edit7, Edit1, Edit11, Edit12, Edit13, Edit2, Edit8})
        edit->setReadOnly(!writable);
    Memo1->setReadOnly(!writable);
    // Read-only, the memo's text can still be selected and copied with the keyboard.
    if (!writable)
        Memo1->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    for (QWidget* control :
         std::initializer_list<QWidget*>{CheckBox1, ComboBox1, Button1, Button3, Button2, Button6,
                                         Button4, Button9, Button8, Button5, Button7})
        control->setEnabled(writable);
}

void TForm1::SetCheckBox1(bool checked) {
    if (CheckBox1->isChecked() == checked) return;
    {
        const QSignalBlocker block(CheckBox1);
        CheckBox1->setChecked(checked);
    }
    CheckBox1Click();
}

void TForm1::Edit8KeyPress(char& key) {
    if (key == kEnter) {
        ClickByKey(Button7);
        key = 0;
        return;
    }
    if (key == kBackspace) return;
    key = RaNameChar(key);
    if (key == 0) Beep();
}

void TForm1::Edit7KeyPress(char& key) {
    if (key != kEnter) return;
    ClickByKey(Button1);
    key = 0;
}

void TForm1::Edit2KeyPress(char& key) {
    if (key != kEnter) return;
    ClickByKey(Button5);
    key = 0;
}

void TForm1::Edit1KeyPress(char& key) {
    if (key != kEnter) return;
    ClickByKey(Button4);
    key = 0;
}

void TForm1::ListBox1KeyDown(int& key) {
    if (key != Qt::Key_Delete) return;
    ClickByKey(Button3);
    key = 0;
}

void TForm1::Outline1KeyDown(int& key) {
    if (key != Qt::Key_Delete) return;
    const std::string text = Outline1.Count() > 0
                                 ? std::string(Outline1.ItemAt(Outline1.SelectedIndex()).Text())
                                 : std::string();
    if (text.starts_with(kOidPrefix))
        ClickByKey(Button6);
    else if (text.starts_with(kRaPrefix))
        ClickByKey(Button8);
    else
        Beep();
    key = 0;
}

bool TForm1::eventFilter(QObject* watched, QEvent* event) {
    const QEvent::Type type = event->type();
    if (type != QEvent::KeyPress && type != QEvent::ShortcutOverride)
        return QWidget::eventFilter(watched, event);
    auto* key = static_cast<QKeyEvent*>(event);
    if (watched == ListBox1 || watched == Outline1View) {
        if (type == QEvent::ShortcutOverride) {
            // Delete belongs to the key-down handler, never to a shortcut.
            if (key->key() == Qt::Key_Delete) event->accept();
            return false;
        }
        return FilterKeyDown(
            watched == ListBox1 ? &TForm1::ListBox1KeyDown : &TForm1::Outline1KeyDown, key);
    }
    if (type != QEvent::KeyPress) return QWidget::eventFilter(watched, event);
    if (watched == Edit8) return FilterKeyPress(Edit8, &TForm1::Edit8KeyPress, key);
    if (watched == Edit7) return FilterKeyPress(Edit7, &TForm1::Edit7KeyPress, key);
    if (watched == Edit2) return FilterKeyPress(Edit2, &TForm1::Edit2KeyPress, key);
    if (watched == Edit1) return FilterKeyPress(Edit1, &TForm1::Edit1KeyPress, key);
    return QWidget::eventFilter(watched, event);
}

// A cleared character goes no further; a replaced one is typed instead of the original.
// A handler that fails takes the character with it.
bool TForm1::FilterKeyPress(QLineEdit* edit, void (TForm1::*handler)(char&), QKeyEvent* event) {
    const int typed = TypedChar(event);
    if (typed < 0) return false;
    const char original = static_cast<char>(typed);
    char key = original;
    bool done = false;
    Guarded(dialogs, [&] {
        (this->*handler)(key);
        done = true;
    });
    if (!done || key == 0) return true;
    if (key == original) return false;
    edit->insert(QString(QChar::fromLatin1(key)));
    return true;
}

// A cleared key goes no further; a handler that fails takes the key with it.
bool TForm1::FilterKeyDown(void (TForm1::*handler)(int&), QKeyEvent* event) {
    int key = event->key();
    bool done = false;
    Guarded(dialogs, [&] {
        (this->*handler)(key);
        done = true;
    });
    return !done || key == 0;
}

} // namespace nodaria
