// The window's own keys: Ctrl+Q through the close query, F1, Ctrl+S where nothing can be
// saved; and the splitter between the pages and the tree.
#include <QLineEdit>
#include <QSplitter>

#include "ui/registry_fixture.h"

namespace nodaria::test {
namespace {

class WindowKeysTest : public FormTest {
protected:
    void SetUp() override {
        WriteSmallRegistry(reg);
        Start();
    }
};

TEST_F(WindowKeysTest, CtrlQClosesThroughTheCloseQuerySoThePageIsSaved) {
    Click(FindItem(*form, "RA:BETA"));
    Focus(form->Edit11);
    QTest::keyClicks(form->Edit11, "Bo");
    QTest::keyClick(form->Edit11, Qt::Key_Q, Qt::ControlModifier);
    EXPECT_FALSE(form->isVisible());
    EXPECT_NE(reg.Read("00000002.RA_").find("NAMEBo\r\n"), std::string::npos);
}

TEST_F(WindowKeysTest, F1ShowsTheVersionAndTheDataDirectory) {
    QTest::keyClick(form->Outline1View, Qt::Key_F1);
    const auto infos = dialogs.Texts(Box::Info);
    ASSERT_EQ(infos.size(), 1U);
    EXPECT_NE(infos[0].find(std::string("Nodaria ") + NODARIA_VERSION), std::string::npos);
    EXPECT_NE(infos[0].find("Data: " + reg.Dir()), std::string::npos);
}

TEST_F(WindowKeysTest, CtrlSOnABranchPageOnlyBeeps) {
    const auto before = Snapshot(reg);
    QTest::keyClick(form->Outline1View, Qt::Key_S, Qt::ControlModifier);
    EXPECT_EQ(dialogs.beeps, 1);
    EXPECT_EQ(Snapshot(reg), before);
}

TEST_F(WindowKeysTest, TheSplitterOpensAtTheDesignPlaceAndKeepsThePagesWidth) {
    QSplitter* splitter = form->Splitter1;
    ASSERT_NE(splitter, nullptr);
    EXPECT_EQ(form->Notebook1->width(), 440);
    EXPECT_EQ(form->Notebook1->minimumWidth(), 440);
    EXPECT_EQ(form->width(), 770);
    splitter->setSizes({200, 570});
    QApplication::processEvents();
    EXPECT_EQ(form->Notebook1->width(), 440);
    splitter->setSizes({600, 170});
    QApplication::processEvents();
    EXPECT_EQ(form->Notebook1->width(), 600);
}

} // namespace
} // namespace nodaria::test
