// The find bar over the tree, driven by keys like a user: captions as you type, titles on
// Enter, F3 and Shift+F3, "go to" a missing OID, and the auto-save of the ordinary selection.
#include "ui/find_bar.h"
#include "ui/registry_fixture.h"

#include <QAbstractButton>
#include <QLabel>
#include <QLineEdit>

#include <algorithm>
#include <cmath>

namespace nodaria::test {
namespace {

class FindBarTest : public FormTest {
protected:
    void SetUp() override {
        WriteSmallRegistry(reg);
        Start();
    }
    // Ctrl+F from the tree, then the text typed key by key.
    void Find(const QString& text) {
        Focus(form->Outline1View);
        QTest::keyClick(form->Outline1View, Qt::Key_F, Qt::ControlModifier);
        QLineEdit* edit = form->FindBar1->Edit;
        EXPECT_TRUE(edit->isVisible());
        EXPECT_EQ(QApplication::focusWidget(), edit);
        QTest::keyClick(edit, Qt::Key_A, Qt::ControlModifier);
        QTest::keyClick(edit, Qt::Key_Delete);
        QTest::keyClicks(edit, text);
    }
    std::string SelectedText() const {
        return std::string(form->Outline1.ItemAt(Selected()).Text());
    }
    std::string Message() const { return form->FindBar1->Message->text().toStdString(); }
};

TEST_F(FindBarTest, TypingADottedOidIdentifierOrNameSelectsTheBestCaption) {
    const std::pair<QString, std::string> cases[] = {
        {"OID:1.3.6.1", "OID:1.3.6.1 internet"},
        {"1.3.6", "OID:1.3.6 dod [DRAFT]"},
        {"2.999", "OID:2.999"},
        {"Intern", "OID:1.3.6.1 internet"},
        {"joint", "OID:2 joint-iso-itu-t"},
        {"beta", "RA:BETA"},
    };
    for (const auto& [typed, caption] : cases) {
        Find(typed);
        EXPECT_EQ(SelectedText(), caption) << typed.toStdString();
        // Shown through the ordinary selection: the page is the match's.
        EXPECT_EQ(Page(), caption.starts_with("RA:") ? kPageRa : kPageOid);
    }
    EXPECT_TRUE(dialogs.boxes.empty());
}

TEST_F(FindBarTest, EveryKeystrokeMovesToTheBestMatchSoFar) {
    Find("1");
    EXPECT_EQ(SelectedText(), "OID:1 iso");
    QTest::keyClicks(form->FindBar1->Edit, ".3.6.2");
    EXPECT_EQ(SelectedText(), "OID:1.3.6.2");
    EXPECT_EQ(Message(), "1 match");
}

TEST_F(FindBarTest, EnterSearchesTitlesAndDescriptionsFromTheFiles) {
    Find("defense");
    EXPECT_EQ(Message(), "No match in the captions; Enter searches titles");
    const int before = Selected();
    QTest::keyClick(form->FindBar1->Edit, Qt::Key_Return);
    EXPECT_EQ(SelectedText(), "OID:1.3.6 dod [DRAFT]");
    EXPECT_NE(Selected(), before);
    EXPECT_EQ(Message(), "1 of 2 matches, titles and descriptions included");
    // F3 goes on to the other record that holds the word, then round again.
    QTest::keyClick(form->FindBar1->Edit, Qt::Key_F3);
    EXPECT_EQ(SelectedText(), "OID:1.3.6.2");
    EXPECT_EQ(Message(), "2 of 2 matches, titles and descriptions included");
    QTest::keyClick(form->FindBar1->Edit, Qt::Key_F3);
    EXPECT_EQ(SelectedText(), "OID:1.3.6 dod [DRAFT]");
    QTest::keyClick(form->FindBar1->Edit, Qt::Key_F3, Qt::ShiftModifier);
    EXPECT_EQ(SelectedText(), "OID:1.3.6.2");
    // Every word must be there, on any line of the description.
    Find("internet all");
    QTest::keyClick(form->FindBar1->Edit, Qt::Key_Return);
    EXPECT_EQ(SelectedText(), "OID:1.3.6.1 internet");
    Find("nothing like this");
    QTest::keyClick(form->FindBar1->Edit, Qt::Key_Return);
    EXPECT_EQ(Message(), "No match in captions, titles or descriptions");
    EXPECT_EQ(dialogs.beeps, 1);
}

TEST_F(FindBarTest, GoingToAMissingOidSaysSoAndShowsItsNearestAncestor) {
    Find("1.3.6.1.4.1");
    QTest::keyClick(form->FindBar1->Edit, Qt::Key_Return);
    EXPECT_EQ(SelectedText(), "OID:1.3.6.1 internet");
    const std::string said = "OID 1.3.6.1.4.1 is not in the registry; nearest ancestor: 1.3.6.1";
    EXPECT_EQ(Message(), said);
    EXPECT_EQ(form->StatusMessage->text().toStdString(), said);

    Find("3.5");
    QTest::keyClick(form->FindBar1->Edit, Qt::Key_Return);
    EXPECT_EQ(SelectedText(), "Object Identifiers");
    EXPECT_EQ(Message(), "OID 3.5 is not in the registry");
    EXPECT_TRUE(dialogs.boxes.empty());
}

TEST_F(FindBarTest, ALongMessageLeavesTheWindowItsSize) {
    const QSize before = form->size();
    Find("1.3.6.1.4.1.123456789.123456789.123456789.123456789.123456789");
    QTest::keyClick(form->FindBar1->Edit, Qt::Key_Return);
    QApplication::processEvents();
    EXPECT_EQ(SelectedText(), "OID:1.3.6.1 internet");
    EXPECT_EQ(form->size(), before);
    EXPECT_LE(form->minimumSizeHint().width(), before.width());
}

TEST_F(FindBarTest, AMatchInsideACollapsedItemIsExpandedTo) {
    Click(FindItem(*form, "OID:1.3.6 dod [DRAFT]"));
    Focus(form->Outline1View);
    QTest::keyClick(form->Outline1View, Qt::Key_Left); // collapses 1.3.6
    ASSERT_FALSE(form->Outline1.IsShown(FindItem(*form, "OID:1.3.6.1 internet")));
    Find("internet");
    const int item = FindItem(*form, "OID:1.3.6.1 internet");
    EXPECT_TRUE(form->Outline1.IsShown(item));
    EXPECT_EQ(Selected(), item);
    EXPECT_EQ(form->Outline1View->currentIndex(), ModelIndexOf(*form, item));
}

TEST_F(FindBarTest, LeavingAnEditedPageThroughTheFindBarSavesIt) {
    Click(FindItem(*form, "OID:2.999"));
    Focus(form->Edit3);
    QTest::keyClicks(form->Edit3, "Example arc");
    Find("internet");
    EXPECT_EQ(SelectedText(), "OID:1.3.6.1 internet");
    EXPECT_NE(reg.Read("00000007.OID").find("DESCExample arc\r\n"), std::string::npos);
}

TEST_F(FindBarTest, EscapeClosesTheBarAndF3WithoutTextOpensIt) {
    Find("iso");
    QTest::keyClick(form->FindBar1->Edit, Qt::Key_Escape);
    EXPECT_FALSE(form->FindBar1->isVisible());
    EXPECT_EQ(QApplication::focusWidget(), form->Outline1View);
    form->FindBar1->Edit->clear();
    QTest::keyClick(form->Outline1View, Qt::Key_F3);
    EXPECT_TRUE(form->FindBar1->isVisible());
}

// The contrast of two colours as the web's accessibility guidelines reckon it, 1 to 21.
double Contrast(const QColor& a, const QColor& b) {
    const auto luminance = [](const QColor& c) {
        const auto lin = [](double v) {
            return v <= 0.03928 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4);
        };
        return 0.2126 * lin(c.redF()) + 0.7152 * lin(c.greenF()) + 0.0722 * lin(c.blueF());
    };
    const double la = luminance(a), lb = luminance(b);
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

// "No match" is told in red that reads on the palette in use, light or dark, also when the
// palette changes while the message is up; an ordinary message has the palette's own colour.
TEST_F(FindBarTest, AProblemReadsOnALightAndADarkPalette) {
    QPalette dark;
    dark.setColor(QPalette::Window, QColor(0x2b, 0x2b, 0x2b));
    dark.setColor(QPalette::WindowText, QColor(0xee, 0xee, 0xee));
    QPalette light;
    light.setColor(QPalette::Window, QColor(0xf0, 0xf0, 0xf0));
    light.setColor(QPalette::WindowText, Qt::black);
    const auto shown = [this](QPalette::ColorRole role) {
        return form->FindBar1->Message->palette().color(role);
    };
    for (const QPalette* first : {&dark, &light}) {
        const QPalette* second = first == &dark ? &light : &dark;
        form->setPalette(*first);
        Find("no such thing");
        ASSERT_EQ(Message(), "No match in the captions; Enter searches titles");
        EXPECT_GE(Contrast(shown(QPalette::WindowText), shown(QPalette::Window)), 4.5);
        EXPECT_NE(shown(QPalette::WindowText), first->color(QPalette::WindowText));
        form->setPalette(*second);
        EXPECT_GE(Contrast(shown(QPalette::WindowText), shown(QPalette::Window)), 4.5);
        Find("iso");
        EXPECT_EQ(shown(QPalette::WindowText), second->color(QPalette::WindowText));
    }
}

// "1.3" matches the four OIDs from 1.3 down; the message says which of them is shown, and
// the rows that match are bold while the bar is open, and only then.
TEST_F(FindBarTest, TheMessageSaysWhichMatchIsShownAndTheMatchesAreBold) {
    Find("1.3");
    const int matches[] = {FindItem(*form, "OID:1.3 identified-organization"),
                           FindItem(*form, "OID:1.3.6 dod [DRAFT]"),
                           FindItem(*form, "OID:1.3.6.1 internet"), FindItem(*form, "OID:1.3.6.2")};
    EXPECT_EQ(Selected(), matches[0]);
    EXPECT_EQ(Message(), "1 of 4 matches");
    QTest::keyClick(form->FindBar1->Edit, Qt::Key_F3);
    EXPECT_EQ(Message(), "2 of 4 matches");
    QTest::keyClick(form->FindBar1->Edit, Qt::Key_F3, Qt::ShiftModifier);
    QTest::keyClick(form->FindBar1->Edit, Qt::Key_F3, Qt::ShiftModifier);
    EXPECT_EQ(Selected(), matches[3]);
    EXPECT_EQ(Message(), "4 of 4 matches");

    const auto bold = [this](int item) {
        const QVariant font = ModelIndexOf(*form, item).data(Qt::FontRole);
        return font.isValid() && font.value<QFont>().bold();
    };
    for (int i = 1; i <= form->Outline1.Count(); ++i)
        EXPECT_EQ(bold(i),
                  std::find(std::begin(matches), std::end(matches), i) != std::end(matches))
            << form->Outline1.ItemAt(i).Text();
    // A new item that matches is marked as soon as it is made.
    Click(matches[1]);
    TypeAndEnter(form->Edit1, "3");
    EXPECT_EQ(dialogs.Texts(Box::Info), std::vector<std::string>{"Created: OID:1.3.6.3"});
    EXPECT_TRUE(form->FindBar1->isVisible());
    EXPECT_TRUE(bold(FindItem(*form, "OID:1.3.6.3")));
    EXPECT_FALSE(bold(FindItem(*form, "OID:2.999")));

    QTest::keyClick(form->FindBar1->Edit, Qt::Key_Escape);
    for (int i = 1; i <= form->Outline1.Count(); ++i)
        EXPECT_FALSE(bold(i)) << form->Outline1.ItemAt(i).Text();
}

// The hint in the empty field is shown whole at the window's design size.
TEST_F(FindBarTest, ThePlaceholderIsNotCut) {
    form->resize(770, 470);
    QTest::keyClick(form->Outline1View, Qt::Key_F, Qt::ControlModifier);
    QApplication::processEvents();
    QLineEdit* edit = form->FindBar1->Edit;
    // The hint as typed text: shown whole, nothing scrolls out on the left, nothing reaches
    // under the clear button on the right.
    edit->setText(edit->placeholderText());
    edit->end(false);
    QApplication::processEvents();
    EXPECT_EQ(edit->cursorPositionAt(QPoint(4, edit->height() / 2)), 0);
    const auto clear = edit->findChildren<QAbstractButton*>();
    ASSERT_FALSE(clear.isEmpty());
    const QRect cursor = edit->inputMethodQuery(Qt::ImCursorRectangle).toRect();
    EXPECT_LE(cursor.center().x(), clear.front()->geometry().left());
}

// Finding, stepping, searching the files and going to OIDs read files and write none.
TEST_F(FindBarTest, FindingWritesNothing) {
    const auto before = Snapshot(reg);
    for (const QString& text : {QString("1.3"), QString("internet"), QString("defense"),
                                QString("1.3.6.1.4.1"), QString("acme")}) {
        Find(text);
        QTest::keyClick(form->FindBar1->Edit, Qt::Key_Return);
        QTest::keyClick(form->FindBar1->Edit, Qt::Key_F3);
        QTest::keyClick(form->FindBar1->Edit, Qt::Key_F3, Qt::ShiftModifier);
    }
    EXPECT_TRUE(form->close());
    EXPECT_EQ(Snapshot(reg), before);
    EXPECT_TRUE(dialogs.boxes.empty());
}

} // namespace
} // namespace nodaria::test
