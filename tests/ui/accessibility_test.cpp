// Every input is named for assistive technology, labels are their fields' buddies, and the
// rules of the input fields are told.
#include "support/form_fixture.h"
#include "ui/accessibility.h"
#include "ui/find_bar.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QAccessible>
#include <QHeaderView>
#include <QLabel>

namespace nodaria::test {
namespace {

using AccessibilityTest = FormTest;

std::string AccessibleName(QWidget* w) {
    QAccessibleInterface* face = QAccessible::queryAccessibleInterface(w);
    return face != nullptr ? face->text(QAccessible::Name).toStdString() : std::string();
}

TEST_F(AccessibilityTest, EveryInputHasAName) {
    TForm1& f = Start();
    int inputs = 0;
    for (QWidget* w : f.findChildren<QWidget*>()) {
        const bool input = qobject_cast<QLineEdit*>(w) || qobject_cast<QComboBox*>(w) ||
                           qobject_cast<QPlainTextEdit*>(w) || qobject_cast<QAbstractButton*>(w) ||
                           qobject_cast<QAbstractItemView*>(w);
        // Qt's own parts of a control (scroll areas, the hidden header) go with the control.
        if (!input || w->objectName().isEmpty() || w->objectName().startsWith("qt_") ||
            qobject_cast<QHeaderView*>(w))
            continue;
        ++inputs;
        const std::string name = AccessibleName(w);
        EXPECT_FALSE(name.empty()) << w->objectName().toStdString();
        // A colon belongs to a label on the screen; read out, it is noise.
        EXPECT_FALSE(name.ends_with(':')) << w->objectName().toStdString() << ": " << name;
    }
    EXPECT_GT(inputs, 30);
    // The find field's clear button is Qt's own; it is named all the same.
    const auto clear = f.FindBar1->Edit->findChildren<QAbstractButton*>();
    ASSERT_FALSE(clear.isEmpty());
    for (QAbstractButton* button : clear)
        EXPECT_EQ(AccessibleName(button), "Clear the find field");
    EXPECT_EQ(AccessibleName(f.Button3), "Delete identifier");
    EXPECT_EQ(AccessibleName(f.Button4), "Create child");
    EXPECT_EQ(AccessibleName(f.Button7), "Create RA");
    EXPECT_EQ(AccessibleName(f.Outline1View), "Registry");
    EXPECT_EQ(AccessibleName(f.Edit3), "Title");
    EXPECT_EQ(AccessibleName(f.Memo1), "Additional information");
    EXPECT_EQ(AccessibleName(f.Edit12), "E-Mail");
    EXPECT_EQ(AccessibleName(f.Edit1), "Create child");
    EXPECT_EQ(AccessibleName(f.Edit8), "Create RA");

    QAccessibleInterface* window = QAccessible::queryAccessibleInterface(&f);
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(window->role(), QAccessible::Window);
    EXPECT_EQ(window->text(QAccessible::Name).toStdString(), "Kestrelworks Nodaria for Windows");
}

TEST_F(AccessibilityTest, EachFieldLabelIsItsFieldsBuddy) {
    TForm1& f = Start();
    const std::pair<QLabel*, QWidget*> pairs[] = {
        {f.Label4, f.Edit4},   {f.Label6, f.Edit5},  {f.Label5, f.ComboBox1},
        {f.Label7, f.Edit6},   {f.Label3, f.Edit3},  {f.Label1, f.ListBox1},
        {f.Label15, f.Memo1},  {f.Label2, f.Edit9},  {f.Label8, f.Edit10},
        {f.Label12, f.Edit14}, {f.Label9, f.Edit11}, {f.Label10, f.Edit12},
        {f.Label11, f.Edit13},
    };
    for (const auto& [label, field] : pairs)
        EXPECT_EQ(label->buddy(), field) << label->objectName().toStdString();
}

TEST_F(AccessibilityTest, TheFieldsWithACharacterRuleTellIt) {
    TForm1& f = Start();
    const std::pair<QLineEdit*, const char*> rules[] = {{f.Edit1, kArcRule},
                                                        {f.Edit2, kArcRule},
                                                        {f.Edit7, kIdentifierRule},
                                                        {f.Edit8, kRaNameRule}};
    for (const auto& [edit, rule] : rules) {
        EXPECT_TRUE(edit->toolTip().startsWith(QString::fromLatin1(rule)))
            << edit->objectName().toStdString() << ": " << edit->toolTip().toStdString();
        EXPECT_EQ(edit->accessibleDescription().toStdString(), rule);
    }
    // The limit's count stays in the tooltip as typing changes it.
    Click(FindItem(f, "Registration Authorities"));
    Focus(f.Edit8);
    QTest::keyClicks(f.Edit8, "ACME");
    EXPECT_TRUE(f.Edit8->toolTip().startsWith(QString::fromLatin1(kRaNameRule)));
}

} // namespace
} // namespace nodaria::test
