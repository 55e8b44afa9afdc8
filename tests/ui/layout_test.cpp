// The window's design: control names, read-only fields, the Tab order of each page, and the
// layout growing with the window.
#include "support/form_fixture.h"

#include <QScreen>
#include <QSplitter>
#include <QStatusBar>

namespace nodaria::test {
namespace {

class LayoutTest : public FormTest {
protected:
    void SetUp() override {
        reg.Write("00000000.OID",
                  {"VERS2022", "SELF00000000", "SUPR00000000", "CHLD000000012.999"});
        reg.Write("00000001.OID", {"VERS2022", "SELF000000012.999", "SUPR00000000"});
        reg.Write("00000000.RA_", {"VERS2024", "SELF00000000", "SUPR00000000", "CHLD00000001ACME"});
        Start();
        ASSERT_EQ(form->Outline1.Count(), 4);
    }

    // The widgets Tab visits from the tree until it comes back to it.
    std::vector<std::string> TabChain() {
        Focus(form->Outline1View);
        std::vector<std::string> names;
        for (int k = 0; k < 30; ++k) {
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
            QWidget* w = QApplication::focusWidget();
            if (w == nullptr || w == form->Outline1View) break;
            names.push_back(w->objectName().toStdString());
        }
        return names;
    }
};

TEST_F(LayoutTest, TabVisitsEachPagesFieldsInTheDesignsOrder) {
    const std::vector<std::pair<int, std::vector<std::string>>> pages = {
        {1, {"Button5", "Edit2"}},
        {2,
         {"Edit3", "CheckBox1", "ComboBox1", "ListBox1", "Edit7", "Button1", "Button3", "Memo1",
          "Button2", "Button4", "Edit1", "Button6"}},
        {3, {"Edit8", "Button7"}},
        {4, {"Edit11", "Edit12", "Edit13", "Button9", "Button8"}},
    };
    for (const auto& [item, chain] : pages) {
        Click(item);
        EXPECT_EQ(TabChain(), chain) << "page of item " << item;
    }
}

TEST_F(LayoutTest, ShownValuesAreReadOnly) {
    for (QLineEdit* edit :
         {form->Edit4, form->Edit5, form->Edit6, form->Edit9, form->Edit10, form->Edit14}) {
        EXPECT_TRUE(edit->isReadOnly()) << edit->objectName().toStdString();
    }
    for (QLineEdit* edit : {form->Edit1, form->Edit2, form->Edit3, form->Edit7, form->Edit8,
                            form->Edit11, form->Edit12, form->Edit13}) {
        EXPECT_FALSE(edit->isReadOnly()) << edit->objectName().toStdString();
    }
    EXPECT_FALSE(form->ComboBox1->isEditable());
}

TEST_F(LayoutTest, ControlsCarryTheirDesignNames) {
    for (const char* name : {"Notebook1", "Outline1", "Panel1", "Panel2", "Memo1", "ComboBox1",
                             "ListBox1", "CheckBox1", "Label16", "Label17", "Button7", "Edit8"}) {
        EXPECT_NE(form->findChild<QWidget*>(QString::fromLatin1(name)), nullptr) << name;
    }
}

TEST_F(LayoutTest, WindowOpensCentredAndTheTreeAndMemoTakeTheGrowth) {
    const QRect screen = form->screen()->availableGeometry();
    // Placed before the window manager's frame is known: centred up to the frame's size.
    const QSize frame = form->frameGeometry().size() - form->size();
    EXPECT_LE((form->geometry().center() - screen.center()).manhattanLength(),
              frame.width() + frame.height() + 2);

    form->resize(1000, 700);
    QApplication::processEvents();
    Click(2);
    EXPECT_EQ(form->Notebook1->width(), 440);
    EXPECT_EQ(form->Outline1View->width(), 560 - form->Splitter1->handleWidth());
    // The status bar keeps its height; the pages take the rest.
    const int pages = 700 - form->StatusBar1->height();
    EXPECT_EQ(form->Notebook1->height(), pages);
    EXPECT_EQ(form->Panel1->height(), 169);
    EXPECT_EQ(form->Panel2->height(), 49);
    EXPECT_EQ(form->Panel2->y(), pages - 49);
    EXPECT_EQ(form->Memo1->geometry(), QRect(0, 169, 440, pages - 169 - 49));
}

} // namespace
} // namespace nodaria::test
