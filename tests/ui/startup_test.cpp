// Start-up and shutdown of the real window.
#include <QCloseEvent>
#include <QComboBox>
#include <QLineEdit>

#include "support/form_fixture.h"

namespace nodaria::test {
namespace {

using StartupTest = FormTest;

TEST_F(StartupTest, EmptyDirectoryShowsIntroWithFirstItemSelectedAndWritesNoRecord) {
    TForm1& f = Start();
    EXPECT_EQ(f.windowTitle().toStdString(), "Kestrelworks Nodaria for Windows");
    EXPECT_EQ(f.Notebook1->currentIndex(), kPageOidIntro);
    ASSERT_EQ(f.Outline1.Count(), 2);
    EXPECT_EQ(f.Outline1.ItemAt(1).Text(), "Object Identifiers");
    EXPECT_EQ(f.Outline1.ItemAt(2).Text(), "Registration Authorities");
    EXPECT_EQ(Selected(), 1);
    EXPECT_EQ(f.Outline1View->currentIndex(), ModelIndexOf(f, 1));
    EXPECT_EQ(f.ComboBox1->count(), 0);
    EXPECT_TRUE(dialogs.boxes.empty());
    EXPECT_EQ(reg.Files(), std::vector<std::string>{"NODARIA.INI"});
}

TEST_F(StartupTest, ClientAreaIsTheDesignSize) {
    TForm1& f = Start();
    EXPECT_EQ(f.size(), QSize(770, 470));
    EXPECT_EQ(f.Notebook1->geometry(), QRect(0, 0, 440, 470));
    EXPECT_EQ(f.Outline1View->geometry(), QRect(440, 0, 330, 470));
}

} // namespace
} // namespace nodaria::test
