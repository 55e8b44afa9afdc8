#include "ui/accessibility.h"

#include "ui/form1.h"
#include "ui/outline_view.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>

namespace nodaria {

namespace {

constexpr const char* kFormName = "Form1";

// A plain top-level widget is a "client" to assistive technology; the main window is a window.
QAccessibleInterface* FormAccessible(const QString& className, QObject* object) {
    auto* widget = qobject_cast<QWidget*>(object);
    if (widget == nullptr || className != QLatin1String("QWidget") || !widget->isWindow() ||
        widget->objectName() != QLatin1String(kFormName))
        return nullptr;
    return new QAccessibleWidget(widget, QAccessible::Window);
}

// "Created:" names its field "Created".
QString NameOf(const QString& caption) {
    QString name = caption.trimmed();
    if (name.endsWith(QLatin1Char(':'))) name.chop(1);
    return name;
}

void Label(QLabel* label, QWidget* field) {
    label->setBuddy(field);
    field->setAccessibleName(NameOf(label->text()));
}

// Inputs without a label of their own are named after the button they serve.
void NameAfter(QWidget* field, const QPushButton* button) {
    field->setAccessibleName(NameOf(button->text()));
}

void Rule(QWidget* field, const char* rule) {
    field->setAccessibleDescription(QString::fromLatin1(rule));
}

} // namespace

void ApplyAccessibility(TForm1& f) {
    static const bool installed = [] {
        QAccessible::installFactory(FormAccessible);
        return true;
    }();
    (void)installed;
    f.setObjectName(QString::fromLatin1(kFormName));
    f.setAccessibleName(f.windowTitle());
    f.Outline1View->setAccessibleName(QStringLiteral("Registry"));

    Label(f.Label4, f.Edit4);
    Label(f.Label6, f.Edit5);
    Label(f.Label5, f.ComboBox1);
    Label(f.Label7, f.Edit6);
    Label(f.Label3, f.Edit3);
    Label(f.Label1, f.ListBox1);
    Label(f.Label15, f.Memo1);
    Label(f.Label2, f.Edit9);
    Label(f.Label8, f.Edit10);
    Label(f.Label12, f.Edit14);
    Label(f.Label9, f.Edit11);
    Label(f.Label10, f.Edit12);
    Label(f.Label11, f.Edit13);
    f.Edit7->setAccessibleName(QStringLiteral("New ASN.1 ID"));
    NameAfter(f.Edit1, f.Button4);
    NameAfter(f.Edit2, f.Button5);
    NameAfter(f.Edit8, f.Button7);
    // A button is named by its caption, which for these ends in the colon of a label.
    for (QPushButton* button : {f.Button4, f.Button5, f.Button7})
        button->setAccessibleName(NameOf(button->text()));
    f.Button3->setAccessibleName(QStringLiteral("Delete identifier"));

    for (QLineEdit* arc : {f.Edit1, f.Edit2}) {
        Rule(arc, kArcRule);
        arc->setToolTip(QString::fromLatin1(kArcRule));
    }
    Rule(f.Edit7, kIdentifierRule);
    Rule(f.Edit8, kRaNameRule);
}

} // namespace nodaria
