// Where the focus goes: the first Tab from the tree on each page lands on the field one fills
// in first, and so does creating a record, on the new record's page.
#include "ui/registry_fixture.h"

namespace nodaria::test {
namespace {

// Real clicks and key presses move the focus, and the application's focused widget is compared
// with the expected one. One test tabs out of the tree, the other creates records with Enter. The
// case tables sit inside the test bodies because they hold widgets of the form, which SetUp starts
// first.
class FocusTest : public FormTest {
protected:
    void SetUp() override {
        WriteSmallRegistry(reg);
        Start();
    }
    QWidget* Focused() const { return QApplication::focusWidget(); }
};

TEST_F(FocusTest, TheFirstTabFromTheTreeLandsOnThePagesFirstField) {
    const std::pair<const char*, QWidget*> cases[] = {
        {"OID:1 iso", form->Edit3},
        {"RA:ACME", form->Edit11},
        {"Object Identifiers", form->Button5},
        {"Registration Authorities", form->Edit8},
    };
    for (const auto& [caption, first] : cases) {
        Click(FindItem(*form, caption));
        // The previous case left the focus on a page field, so each Tab has to start from the tree
        // again.
        Focus(form->Outline1View);
        QTest::keyClick(form->Outline1View, Qt::Key_Tab);
        EXPECT_EQ(Focused(), first) << caption << ": " << Focused()->objectName().toStdString();
    }
}

TEST_F(FocusTest, ANewRecordsPageOpensAtItsFirstField) {
    struct Case {
        const char* parent;
        QLineEdit* field;
        const char* typed;
        const char* created;
        QWidget* focused;
    };
    const Case cases[] = {
        {"OID:1.3.6 dod [DRAFT]", form->Edit1, "3", "OID:1.3.6.3", form->Edit3},
        {"Object Identifiers", form->Edit2, "0", "OID:0", form->Edit3},
        {"Registration Authorities", form->Edit8, "GAMMA", "RA:GAMMA", form->Edit11},
    };
    // The cases share one form and its records stay, so the info boxes pile up and are compared
    // once after the loop.
    for (const Case& c : cases) {
        Click(FindItem(*form, c.parent));
        TypeAndEnter(c.field, c.typed);
        // Fatal, since the focus says nothing if another record's page is showing.
        ASSERT_EQ(Selected(), FindItem(*form, c.created)) << c.created;
        EXPECT_EQ(Focused(), c.focused)
            << c.created << ": " << Focused()->objectName().toStdString();
    }
    EXPECT_EQ(
        dialogs.Texts(Box::Info),
        (std::vector<std::string>{"Created: OID:1.3.6.3", "Created: OID:0", "Created: GAMMA"}));
}

} // namespace
} // namespace nodaria::test
