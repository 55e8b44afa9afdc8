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
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScreen>
#include <QShortcut>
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
// Narrower, the tree shows too little of its captions to choose from.
constexpr int kTreeMinimumWidth = 160;
constexpr int kFieldHeight = 24;
constexpr int kButtonHeight = 25;

constexpr char kEnter = 13;
constexpr char kBackspace = 8;

template <class W> W* Make(QWidget* parent, const char* name) {
    auto* w = new W(parent);
    w->setObjectName(QString::fromLatin1(name));
    return w;
}

QLabel* MakeLabel(QWidget* parent, const char* name, const char* text) {
    auto* label = Make<QLabel>(parent, name);
    label->setTextFormat(Qt::PlainText);
    label->setText(QString::fromLatin1(text));
    return label;
}

// A label right-aligned above the right end of the field below it, wide enough for a file
// name in the desktop's font.
QLabel* MakeRightLabel(QWidget* parent, const char* name, const char* text) {
    auto* label = MakeLabel(parent, name, text);
    label->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    const QFontMetrics metrics(label->font());
    label->setMinimumWidth(
        std::max(metrics.horizontalAdvance(ToQString(RecordFileName(RecordKind::Oid, 0))),
                 metrics.horizontalAdvance(ToQString(RecordFileName(RecordKind::Ra, 0)))) +
        4);
    return label;
}

// A field of the design's width: a text field grows with the window from there, a field of
// a date or a number keeps it.
QLineEdit* MakeEdit(QWidget* parent, const char* name, int width, bool grows) {
    auto* edit = Make<QLineEdit>(parent, name);
    edit->setMinimumSize(width, kFieldHeight);
    edit->setSizePolicy(grows ? QSizePolicy::Expanding : QSizePolicy::Fixed, QSizePolicy::Fixed);
    if (!grows) edit->setMaximumWidth(width);
    return edit;
}

// Read-only fields show in the button-face colour and are skipped by Tab.
QLineEdit* MakeShowEdit(QWidget* parent, const char* name, int width, bool grows) {
    auto* edit = MakeEdit(parent, name, width, grows);
    edit->setReadOnly(true);
    edit->setFocusPolicy(Qt::ClickFocus);
    QPalette pal = edit->palette();
    pal.setColor(QPalette::Base, pal.color(QPalette::Button));
    edit->setPalette(pal);
    return edit;
}

// A button at least as large as the design's, larger where its caption needs it.
QPushButton* MakeButton(QWidget* parent, const char* name, const char* text, int width) {
    auto* button = Make<QPushButton>(parent, name);
    button->setText(QString::fromLatin1(text));
    // Enter on a focused button clicks it, like Space.
    button->setAutoDefault(true);
    button->setMinimumSize(width, kButtonHeight);
    button->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    return button;
}

QLabel* MakeHeading(QWidget* parent, const char* name, const char* text) {
    auto* label = MakeLabel(parent, name, text);
    QFont font = label->font();
    font.setItalic(true);
    font.setBold(true);
    font.setPixelSize(20);
    label->setFont(font);
    label->setMinimumHeight(28);
    return label;
}

QFrame* MakePanel(QWidget* parent, const char* name) {
    auto* panel = Make<QFrame>(parent, name);
    panel->setFrameShape(QFrame::NoFrame);
    panel->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    return panel;
}

template <class L> L* MakeLayout(QWidget* owner, QMargins margins, int spacing) {
    auto* layout = new L(owner);
    layout->setContentsMargins(margins);
    layout->setSpacing(spacing);
    return layout;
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

TForm1::TForm1(Dialogs& dialogsRef, QWidget* parent) : TForm1(dialogsRef, WindowStart{}, parent) {}

TForm1::TForm1(Dialogs& dialogsRef, WindowStart start, QWidget* parent)
    : QWidget(parent), dialogs(dialogsRef), dataDir_(std::move(start.dataDir)),
      stateFile_(std::move(start.stateFile)), registry_([this] { return DataPathInUse(); }) {
    setWindowTitle(QString::fromLatin1(kFormCaption));
    BuildControls();
    WireEvents();
    resize(DesignSize());
    FormCreate();
    ApplyFieldRules(*this);
    ApplyAccessibility(*this);
}

QSize TForm1::DesignSize() const {
    return {kClientWidth,
            kClientHeight + (MenuBar1 != nullptr ? MenuBar1->sizeHint().height() : 0)};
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
    // The menu bar over the pages and the tree, split where the design puts them, above the
    // status bar. Each page keeps the design's arrangement in layouts: at the design size its
    // controls stand where the design puts them, larger the text fields widen and the memo
    // grows. The tree takes what the window grows; the pages can be widened through the
    // splitter but never narrowed below their design.
    auto* outer = MakeLayout<QVBoxLayout>(this, {}, 0);
    Splitter1 = Make<QSplitter>(this, "Splitter1");
    Splitter1->setChildrenCollapsible(false);
    outer->addWidget(Splitter1, 1);

    Notebook1 = Make<QStackedWidget>(Splitter1, "Notebook1");
    Notebook1->setMinimumWidth(kNotebookWidth);
    auto* treePane = Make<QWidget>(Splitter1, "TreePane");
    auto* treeLayout = MakeLayout<QVBoxLayout>(treePane, {}, 0);
    Outline1View = new TOutlineView(Outline1, dialogs, treePane);
    Outline1View->setObjectName(QStringLiteral("Outline1"));
    treePane->setMinimumWidth(kTreeMinimumWidth);
    treeLayout->addWidget(Outline1View, 1);
    Splitter1->addWidget(Notebook1);
    Splitter1->addWidget(treePane);
    // Both halves take a share of what the window grows.
    Splitter1->setStretchFactor(0, 1);
    Splitter1->setStretchFactor(1, 1);
    Splitter1->setSizes({kNotebookWidth, kClientWidth - kNotebookWidth});

    auto* oidPage = BuildOidPage();
    auto* raPage = BuildRaPage();

    // Pages 2 "OIDIntro" and 3 "RAIntro": the branch's heading, a button and its field.
    const auto intro = [this](const char* page, QLabel*& heading, const char* headingName,
                              const char* caption, QPushButton*& button, const char* buttonName,
                              const char* buttonText, int buttonWidth, QLineEdit*& edit,
                              const char* editName, int editWidth) {
        auto* widget = Make<QWidget>(Notebook1, page);
        auto* layout = MakeLayout<QVBoxLayout>(widget, {16, 16, 16, 0}, 0);
        heading = MakeHeading(widget, headingName, caption);
        layout->addWidget(heading);
        layout->addSpacing(20);
        auto* line = new QHBoxLayout;
        line->setSpacing(6);
        button = MakeButton(widget, buttonName, buttonText, buttonWidth);
        edit = MakeEdit(widget, editName, editWidth, false);
        line->addWidget(button);
        line->addWidget(edit);
        line->addStretch(1);
        layout->addLayout(line);
        layout->addStretch(1);
        return widget;
    };
    auto* oidIntro = intro("OIDIntro", Label13, "Label13", kOidBranchCaption, Button5, "Button5",
                           "Create child:", 105, Edit2, "Edit2", 73);
    auto* raIntro = intro("RAIntro", Label14, "Label14", kRaBranchCaption, Button7, "Button7",
                          "Create RA:", 89, Edit8, "Edit8", 233);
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
}

// Page 0 "OID": Panel1 on top, Panel2 at the bottom, Memo1 between them.
QWidget* TForm1::BuildOidPage() {
    auto* oidPage = Make<QWidget>(Notebook1, "OID");
    auto* oidLayout = MakeLayout<QVBoxLayout>(oidPage, {}, 0);
    Panel1 = MakePanel(oidPage, "Panel1");
    Memo1 = Make<QPlainTextEdit>(oidPage, "Memo1");
    Memo1->setLineWrapMode(QPlainTextEdit::WidgetWidth);
    Memo1->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    Memo1->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    Memo1->setTabChangesFocus(true);
    Memo1->setMinimumHeight(3 * Memo1->fontMetrics().lineSpacing());
    Panel2 = MakePanel(oidPage, "Panel2");
    oidLayout->addWidget(Panel1);
    oidLayout->addWidget(Memo1, 1);
    oidLayout->addWidget(Panel2);
    BuildOidFields();
    BuildOidButtons();
    return oidPage;
}

// Three columns: the OID and RA, their dates, the ASN.1 identifiers; Title spans them.
void TForm1::BuildOidFields() {
    auto* grid = MakeLayout<QGridLayout>(Panel1, {6, 0, 9, 0}, 0);
    grid->setHorizontalSpacing(7);
    Label4 = MakeLabel(Panel1, "Label4", kOidPrefix);
    Edit4 = MakeShowEdit(Panel1, "Edit4", 177, true);
    Label16 = MakeRightLabel(Panel1, "Label16", "Filename");
    Label6 = MakeLabel(Panel1, "Label6", "Created:");
    Edit5 = MakeShowEdit(Panel1, "Edit5", 81, false);
    Label5 = MakeLabel(Panel1, "Label5", kRaPrefix);
    ComboBox1 = Make<QComboBox>(Panel1, "ComboBox1");
    ComboBox1->setEditable(false);
    ComboBox1->setInsertPolicy(QComboBox::NoInsert);
    ComboBox1->setMinimumSize(177, kFieldHeight);
    ComboBox1->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    // The list's longest name must not widen the page.
    ComboBox1->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    Label7 = MakeLabel(Panel1, "Label7", "Updated:");
    Edit6 = MakeShowEdit(Panel1, "Edit6", 81, false);
    CheckBox1 = Make<QCheckBox>(Panel1, "CheckBox1");
    CheckBox1->setText(QStringLiteral("Draft OID"));
    Label3 = MakeLabel(Panel1, "Label3", "Title:");
    Edit3 = MakeEdit(Panel1, "Edit3", 425, true);
    Edit3->setMinimumWidth(0);
    Label1 = MakeLabel(Panel1, "Label1", "ASN.1 ID:");
    ListBox1 = Make<QListWidget>(Panel1, "ListBox1");
    ListBox1->setMinimumSize(153, 73);
    ListBox1->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    ListBox1->setSelectionMode(QAbstractItemView::SingleSelection);
    ListBox1->setUniformItemSizes(true);
    Edit7 = MakeEdit(Panel1, "Edit7", 73, true);
    Button1 = MakeButton(Panel1, "Button1", "Add", 41);
    Button3 = MakeButton(Panel1, "Button3", "Del", 41);
    Label15 = MakeLabel(Panel1, "Label15", "Additional information:");
    grid->addWidget(Label4, 0, 0, Qt::AlignLeft | Qt::AlignBottom);
    grid->addWidget(Label16, 0, 0, Qt::AlignRight | Qt::AlignBottom);
    grid->addWidget(Label6, 0, 1, Qt::AlignBottom);
    grid->addWidget(Label1, 0, 2, Qt::AlignBottom);
    grid->addWidget(Edit4, 1, 0);
    grid->addWidget(Edit5, 1, 1);
    grid->addWidget(ListBox1, 1, 2, 3, 1);
    grid->addWidget(Label5, 2, 0, Qt::AlignBottom);
    grid->addWidget(Label7, 2, 1, Qt::AlignBottom);
    grid->addWidget(ComboBox1, 3, 0);
    grid->addWidget(Edit6, 3, 1);
    grid->addWidget(CheckBox1, 4, 0, Qt::AlignLeft);
    auto* asn1Row = new QHBoxLayout;
    asn1Row->setSpacing(0);
    asn1Row->addWidget(Edit7, 1);
    asn1Row->addWidget(Button1);
    asn1Row->addWidget(Button3);
    grid->addLayout(asn1Row, 4, 2);
    grid->addWidget(Label3, 5, 0, Qt::AlignBottom);
    grid->addWidget(Edit3, 6, 0, 1, 3);
    grid->addWidget(Label15, 7, 0, 1, 3, Qt::AlignBottom);
    grid->setRowMinimumHeight(0, 16);
    grid->setRowMinimumHeight(2, 16);
    // The identifiers' column matches the OID's; the dates keep their width.
    grid->setColumnStretch(0, 177);
    grid->setColumnStretch(2, 153);
}

// The notation line over the buttons; the number field keeps its width at the right end.
void TForm1::BuildOidButtons() {
    auto* panel2 = MakeLayout<QVBoxLayout>(Panel2, {6, 0, 9, 9}, 0);
    BuildNotationLine(panel2);
    auto* buttons = new QHBoxLayout;
    buttons->setSpacing(0);
    Button2 = MakeButton(Panel2, "Button2", "Save", 75);
    Button6 = MakeButton(Panel2, "Button6", "Delete", 75);
    Button4 = MakeButton(Panel2, "Button4", "Create child:", 99);
    Edit1 = MakeEdit(Panel2, "Edit1", 73, false);
    buttons->addWidget(Button2);
    buttons->addSpacing(45);
    buttons->addWidget(Button6);
    buttons->addStretch(1);
    buttons->addWidget(Button4);
    buttons->addSpacing(5);
    buttons->addWidget(Edit1);
    panel2->addLayout(buttons);
}

// Page 1 "RA": the RA and its dates on top, the contact below, the buttons at the foot.
QWidget* TForm1::BuildRaPage() {
    auto* raPage = Make<QWidget>(Notebook1, "RA");
    auto* raLayout = MakeLayout<QVBoxLayout>(raPage, {24, 16, 39, 0}, 0);
    auto* raTop = new QGridLayout;
    raTop->setHorizontalSpacing(7);
    raTop->setVerticalSpacing(0);
    Label2 = MakeLabel(raPage, "Label2", kRaPrefix);
    Edit9 = MakeShowEdit(raPage, "Edit9", 177, true);
    Label17 = MakeRightLabel(raPage, "Label17", "Filename");
    Label8 = MakeLabel(raPage, "Label8", "Created:");
    Edit10 = MakeShowEdit(raPage, "Edit10", 89, false);
    Label12 = MakeLabel(raPage, "Label12", "Updated:");
    Edit14 = MakeShowEdit(raPage, "Edit14", 89, false);
    raTop->addWidget(Label2, 0, 0, Qt::AlignLeft);
    raTop->addWidget(Label17, 0, 0, Qt::AlignRight);
    raTop->addWidget(Label8, 0, 1);
    raTop->addWidget(Label12, 0, 2);
    raTop->addWidget(Edit9, 1, 0);
    raTop->addWidget(Edit10, 1, 1);
    raTop->addWidget(Edit14, 1, 2);
    raLayout->addLayout(raTop);
    raLayout->addSpacing(24);
    auto* contact = new QGridLayout;
    contact->setHorizontalSpacing(0);
    contact->setVerticalSpacing(8);
    contact->setColumnMinimumWidth(0, 64);
    Label9 = MakeLabel(raPage, "Label9", "Name:");
    Edit11 = MakeEdit(raPage, "Edit11", 313, true);
    Label10 = MakeLabel(raPage, "Label10", "E-Mail:");
    Edit12 = MakeEdit(raPage, "Edit12", 313, true);
    Label11 = MakeLabel(raPage, "Label11", "Phone:");
    Edit13 = MakeEdit(raPage, "Edit13", 313, true);
    int row = 0;
    for (auto [label, edit] : {std::pair{Label9, Edit11}, {Label10, Edit12}, {Label11, Edit13}}) {
        contact->addWidget(label, row, 0);
        contact->addWidget(edit, row++, 1);
    }
    raLayout->addLayout(contact);
    raLayout->addSpacing(32);
    auto* raButtons = new QHBoxLayout;
    raButtons->setContentsMargins(-2, 0, 0, 0);
    raButtons->setSpacing(31);
    Button9 = MakeButton(raPage, "Button9", "Save", 75);
    Button8 = MakeButton(raPage, "Button8", "Delete", 75);
    raButtons->addWidget(Button9);
    raButtons->addWidget(Button8);
    raButtons->addStretch(1);
    raLayout->addLayout(raButtons);
    raLayout->addStretch(1);
    return raPage;
}
void TForm1::BuildNotationLine(QVBoxLayout* panel2) {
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
    NotationEdit->setFixedHeight(14);
    NotationEdit->setMinimumWidth(0);
    NotationEdit->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
    NotationEdit->setTextMargins(0, 0, 0, 0);
    panel2->addWidget(NotationEdit);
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
    FindBar1->OnClosed = [this] { FindClosed(); };
    Outline1View->Model().IsMarked = [this](const TreeItem& item) { return MarkedAsMatch(item); };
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
    Guarded(dialogs, [this] { RestoreState(); });
    Guarded(dialogs, [this] {
        FormShow();
        ReselectLastItem();
    });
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
    if (mayClose) Guarded(dialogs, [this] { SaveState(); });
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
    for (QAction* entry : {ActionSave, ActionCreateChild, ActionDelete})
        if (entry != nullptr) entry->setEnabled(writable);
    for (QShortcut* key : readOnlyKeys_)
        key->setEnabled(!writable);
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
