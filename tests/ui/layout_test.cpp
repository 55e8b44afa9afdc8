// The window's design: control names, read-only fields, the Tab order of each page, and the
// layout growing with the window.
#include "support/form_fixture.h"

#include <QScreen>
#include <QSplitter>
#include <QStatusBar>

namespace nodaria::test {
namespace {

// Checks the form's widgets against fixed expectations: which ones exist by name, which take
// typing, the order Tab reaches them, and where they stand at several window sizes. The fixture
// writes a small registry and opens the form on it, so that tree items 1 to 4 each bring up a
// different page. Most checks click an item, let Qt process the pending layout, then read
// geometry. Positions go through InForm, which puts widgets with different parents into one
// coordinate system, and ArrangementOf turns them into row and column relations that can be
// compared across sizes.
class LayoutTest : public FormTest {
protected:
    void SetUp() override {
        // In a CHLD or SELF line the eight digits are the number in a record's file name and the
        // rest is its identifier: CHLD000000012.999 points to 00000001.OID, which holds 2.999.
        reg.Write("00000000.OID",
                  {"VERS2022", "SELF00000000", "SUPR00000000", "CHLD000000012.999"});
        reg.Write("00000001.OID", {"VERS2022", "SELF000000012.999", "SUPR00000000"});
        reg.Write("00000000.RA_", {"VERS2024", "SELF00000000", "SUPR00000000", "CHLD00000001ACME"});
        Start();
        // The tests address items by number, so a different count would send them to the wrong
        // pages; a failed assertion here keeps the test body from running.
        ASSERT_EQ(form->Outline1.Count(), 4);
    }

    // The widgets Tab visits from the tree until it comes back to it.
    std::vector<std::string> TabChain() {
        Focus(form->Outline1View);
        std::vector<std::string> names;
        // The bound ends the walk if focus never returns to the tree. The longest expected chain
        // has 12 names, so a runaway list of 30 cannot match one by accident.
        for (int k = 0; k < 30; ++k) {
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
            QWidget* w = QApplication::focusWidget();
            // The null check comes first because w is dereferenced below and the next round sends
            // its key to the focused widget. The tree itself is not listed.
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
    // The item is clicked before the walk, since the page it shows decides which fields Tab can
    // reach.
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
        // The lookup goes by Qt object name through the whole widget tree, so a control that
        // exists as a member but has lost its object name fails here. TabChain and the failure
        // messages depend on the same names.
        EXPECT_NE(form->findChild<QWidget*>(QString::fromLatin1(name)), nullptr) << name;
    }
}

TEST_F(LayoutTest, WindowOpensCentredAtTwoThirdsOfTheScreenButNeverBelowTheDesignSize) {
    const QRect screen = form->screen()->availableGeometry();
    // The pixel sizes below hold only on this screen: 800 * 2 / 3 is 533, which is used for the
    // height, while the width stays at the design's 770.
    ASSERT_EQ(screen.size(), QSize(800, 800)); // the test platform's screen
    // Two thirds of its width are less than the design's, two thirds of its height more.
    EXPECT_EQ(form->size(), QSize(770, 533));
    EXPECT_TRUE(screen.contains(form->frameGeometry()));
    // Placed before the window manager's frame is known: centred up to the frame's size.
    const QSize frame = form->frameGeometry().size() - form->size();
    // The Manhattan length adds the horizontal and vertical offsets, so the limit adds the frame's
    // width and height too; the extra 2 leaves room for whole-pixel rounding of the centres.
    EXPECT_LE((form->geometry().center() - screen.center()).manhattanLength(),
              frame.width() + frame.height() + 2);
}

// The design's controls of each page, as the tree's items show them.
struct PageControls {
    // Number of the tree item to click, counted from 1.
    int item;
    std::vector<QWidget*> controls;
    std::vector<QWidget*> growing; // the fields that hold text, wider in a wider window
};

// The pointers belong to the form and are valid only while it lives. An empty growing list means
// that no width is compared for that page.
std::vector<PageControls> Pages(TForm1& f) {
    return {
        {1, {f.Label13, f.Button5, f.Edit2}, {}},
        {2,
         {f.Label4,    f.Edit4,        f.Label16, f.Label6,    f.Edit5,   f.Label5,
          f.ComboBox1, f.Label7,       f.Edit6,   f.CheckBox1, f.Label3,  f.Edit3,
          f.Label1,    f.ListBox1,     f.Edit7,   f.Button1,   f.Button3, f.Label15,
          f.Memo1,     f.NotationEdit, f.Button2, f.Button6,   f.Button4, f.Edit1},
         {f.Edit4, f.ComboBox1, f.Edit3, f.ListBox1, f.Edit7, f.Memo1, f.NotationEdit}},
        {3, {f.Label14, f.Button7, f.Edit8}, {}},
        {4,
         {f.Label2, f.Edit9, f.Label17, f.Label8, f.Edit10, f.Label12, f.Edit14, f.Label9, f.Edit11,
          f.Label10, f.Edit12, f.Label11, f.Edit13, f.Button9, f.Button8},
         {f.Edit9, f.Edit11, f.Edit12, f.Edit13}},
    };
}

QRect InForm(TForm1& f, QWidget* w) {
    return QRect(w->mapTo(&f, QPoint(0, 0)), w->size());
}

// How two controls stand to each other: side by side in one row, the order from left to right;
// one above the other in one column, the order from top to bottom.
struct Arrangement {
    // Keys are ordered pairs, so two controls in one row give both {a, b} and {b, a}. A missing
    // key means that they share no row or column, which differs from a stored false.
    std::map<std::pair<QWidget*, QWidget*>, bool> leftOf, above;
};

Arrangement ArrangementOf(TForm1& f, const std::vector<QWidget*>& controls) {
    Arrangement arrangement;
    for (QWidget* a : controls) {
        for (QWidget* b : controls) {
            const QRect ra = InForm(f, a), rb = InForm(f, b);
            if (a == b) continue;
            // Two controls form a row when their vertical extents overlap, even by one pixel line.
            // With tops and bottoms of 10 to 30 and 25 to 45, 10 <= 45 and 25 <= 30, so they do.
            // The column test below does the same with left and right.
            if (ra.top() <= rb.bottom() && rb.top() <= ra.bottom())
                arrangement.leftOf[{a, b}] = ra.center().x() < rb.center().x();
            if (ra.left() <= rb.right() && rb.left() <= ra.right())
                arrangement.above[{a, b}] = ra.center().y() < rb.center().y();
        }
    }
    return arrangement;
}

std::string Names(const std::pair<QWidget*, QWidget*>& pair) {
    return pair.first->objectName().toStdString() + " and " +
           pair.second->objectName().toStdString();
}

TEST_F(LayoutTest, EachPageKeepsItsArrangementAtTwiceTheDesignSizeAndItsTextFieldsGrow) {
    const QSize design = form->DesignSize();
    for (const PageControls& page : Pages(*form)) {
        SCOPED_TRACE("page of item " + std::to_string(page.item));
        Arrangement designed;
        std::map<QWidget*, int> widths;
        // The design size has to come first: its pass fills designed and widths, which the doubled
        // pass compares against.
        for (const QSize size : {design, design * 2}) {
            form->resize(size);
            QApplication::processEvents();
            Click(page.item);
            // Events are processed again after the click, because the page just shown may still
            // have to be laid out at the new size.
            QApplication::processEvents();
            // Stops if the window did not take the requested size, as the comparisons below would
            // then describe some other size.
            ASSERT_EQ(form->size(), size);
            for (std::size_t a = 0; a < page.controls.size(); ++a) {
                QWidget* w = page.controls[a];
                const std::string name = w->objectName().toStdString();
                ASSERT_TRUE(w->isVisible()) << name;
                EXPECT_TRUE(InForm(*form, form->Notebook1).contains(InForm(*form, w))) << name;
                // Starting at a + 1 tests each pair once and never a control against itself.
                for (std::size_t b = a + 1; b < page.controls.size(); ++b)
                    EXPECT_FALSE(InForm(*form, w).intersects(InForm(*form, page.controls[b])))
                        << name << " and " << page.controls[b]->objectName().toStdString();
            }
            if (size == design) {
                designed = ArrangementOf(*form, page.controls);
                for (QWidget* w : page.growing)
                    widths[w] = w->width();
            } else {
                // A row keeps its order and stays a row; a column keeps its order.
                const Arrangement now = ArrangementOf(*form, page.controls);
                for (const auto& [pair, left] : designed.leftOf) {
                    // A fatal assertion, because at() on the next line throws when the pair is
                    // missing.
                    ASSERT_TRUE(now.leftOf.count(pair)) << Names(pair) << " left their row";
                    EXPECT_EQ(now.leftOf.at(pair), left) << Names(pair);
                }
                // Vertical centres are compared directly instead of looking the pair up in
                // now.above: controls that shared a column may drift apart sideways in a wide
                // window, and only their order from top to bottom has to last.
                for (const auto& [pair, above] : designed.above) {
                    const QRect ra = InForm(*form, pair.first), rb = InForm(*form, pair.second);
                    EXPECT_EQ(ra.center().y() < rb.center().y(), above) << Names(pair);
                }
                // Doubling adds 770 pixels of window width, and each of these fields must take
                // more than 100 of them: one that was 177 wide has to reach at least 278.
                for (QWidget* w : page.growing)
                    EXPECT_GT(w->width(), widths[w] + 100) << w->objectName().toStdString();
            }
        }
    }
}

TEST_F(LayoutTest, AtTheDesignSizeTheOidPageStandsAsDesigned) {
    // No resize is needed, as the window opens at the design's width and only widths and
    // horizontal edges are checked here.
    Click(2);
    QApplication::processEvents();
    // Edges of the design that a user knows the page by.
    EXPECT_EQ(form->Notebook1->width(), 440);
    EXPECT_GE(form->Edit4->width(), 177);
    EXPECT_GE(form->ListBox1->width(), 153);
    EXPECT_EQ(form->Edit5->width(), 81);
    // Edit3 is compared with Button3 and then Edit1 with Edit3, so all three end at one right
    // edge.
    EXPECT_EQ(InForm(*form, form->Edit3).right(), InForm(*form, form->Button3).right());
    EXPECT_EQ(InForm(*form, form->Edit1).right(), InForm(*form, form->Edit3).right());
    EXPECT_EQ(InForm(*form, form->ListBox1).left(), InForm(*form, form->Edit7).left());
    EXPECT_EQ(InForm(*form, form->Edit4).left(), InForm(*form, form->Edit3).left());
}

TEST_F(LayoutTest, TheSmallestWindowKeepsBothHalvesUsable) {
    // The request is far too small on purpose: Qt holds the window at its minimum size, which is
    // then read back as the least size.
    form->resize(100, 100);
    QApplication::processEvents();
    const QSize least = form->size();
    EXPECT_GE(least.width(), 600);
    EXPECT_LE(least.width(), 640);
    EXPECT_LE(least.height(), 440);
    EXPECT_GE(form->Outline1View->width(), 160);
    EXPECT_GE(form->Outline1View->height(), 200);
    for (int item : {2, 4}) {
        Click(item);
        QApplication::processEvents();
        EXPECT_GE(form->Memo1->height(), 3 * form->Memo1->fontMetrics().lineSpacing());
        // The element type is spelled out because a braced list of pointers to different widget
        // classes has none that could be deduced.
        for (QWidget* w : std::initializer_list<QWidget*>{form->Button2, form->Edit1, form->Button8,
                                                          form->Edit13}) {
            // Two of these controls are on the page of item 2 and two on that of item 4, so each
            // pass checks those on the page being shown.
            if (w->isVisible()) {
                EXPECT_TRUE(InForm(*form, form->Notebook1).contains(InForm(*form, w)))
                    << w->objectName().toStdString();
            }
        }
    }
}

} // namespace
} // namespace nodaria::test
