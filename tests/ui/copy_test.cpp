// Copying from the tree and the notations of an OID, named from the captions above it.
#include "ui/notation_text.h"
#include "ui/registry_fixture.h"

#include <QClipboard>
#include <QContextMenuEvent>
#include <QLineEdit>
#include <QMenu>
#include <QTimer>

namespace nodaria::test {
namespace {

class CopyTest : public FormTest {
protected:
    void SetUp() override { WriteSmallRegistry(reg); }
};

TEST_F(CopyTest, CtrlCInTheTreeCopiesTheDottedOidOrTheRaName) {
    TForm1& f = Start();
    // The first row drops both the identifier and the draft mark. The last row is neither an OID
    // nor an RA, so its whole caption is copied.
    const std::pair<std::string, std::string> cases[] = {
        {"OID:1.3.6 dod [DRAFT]", "1.3.6"},
        {"OID:2.999", "2.999"},
        {"RA:ACME", "ACME"},
        {"Registration Authorities", "Registration Authorities"},
    };
    for (const auto& [caption, copied] : cases) {
        Click(FindItem(f, caption));
        Focus(f.Outline1View);
        // Without this, a key press that copies nothing could pass on text left by the previous
        // row.
        QApplication::clipboard()->clear();
        QTest::keyClick(f.Outline1View, Qt::Key_C, Qt::ControlModifier);
        EXPECT_EQ(QApplication::clipboard()->text().toStdString(), copied) << caption;
    }
}

// A right click opens the row's menu without selecting the row; each entry copies one form.
TEST_F(CopyTest, TheRowMenuCopiesEachNotationAndLeavesTheSelection) {
    TForm1& f = Start();
    Click(FindItem(f, "RA:ACME"));
    const int selected = Selected();
    // The rectangle is in viewport coordinates, so the event below goes to the viewport and its
    // global position is mapped from there.
    const QRect row =
        f.Outline1View->visualRect(ModelIndexOf(f, FindItem(f, "OID:1.3.6.1 internet")));
    // Opens the menu, triggers one entry and returns all labels. The timer is set before the event
    // is sent because it has to fire while the menu's own event loop holds up sendEvent; a menu
    // that did not block would leave labels empty.
    const auto menuOf = [&](int entry) {
        std::vector<std::string> labels;
        QTimer::singleShot(0, [&labels, entry] {
            auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
            // With no menu open the labels stay empty, and the comparison in the loop fails
            // instead of a null pointer being used.
            if (menu == nullptr) return;
            for (QAction* action : menu->actions())
                labels.push_back(action->text().toStdString());
            // Separators count as actions with empty text, here at 3 and 6, so an entry added
            // above these three shifts the indexes.
            menu->actions().at(entry)->trigger();
            menu->close();
        });
        QContextMenuEvent event(QContextMenuEvent::Mouse, row.center(),
                                f.Outline1View->viewport()->mapToGlobal(row.center()));
        QApplication::sendEvent(f.Outline1View->viewport(), &event);
        return labels;
    };
    const std::pair<int, std::string> entries[] = {
        {0, "1.3.6.1"},
        {1, "{ iso(1) identified-organization(3) dod(6) internet(1) }"},
        {2, "06 03 2B 06 01"},
    };
    for (const auto& [entry, copied] : entries) {
        QApplication::clipboard()->clear();
        EXPECT_EQ(menuOf(entry), (std::vector<std::string>{
                                     "Copy dotted OID", "Copy ASN.1 notation", "Copy DER encoding",
                                     "", "Create c&hild\u2026", "De&lete\u2026", "",
                                     "&Expand all below", "&Collapse all below"}));
        EXPECT_EQ(QApplication::clipboard()->text().toStdString(), copied);
    }
    EXPECT_EQ(Selected(), selected);
}

TEST_F(CopyTest, TheOidPageShowsTheThreeNotationsOfTheSelectedOid) {
    TForm1& f = Start();
    Click(FindItem(f, "OID:1.3.6.1 internet"));
    EXPECT_EQ(f.NotationEdit->text().toStdString(),
              "1.3.6.1  { iso(1) identified-organization(3) dod(6) internet(1) }  DER: 06 03 2B "
              "06 01");
    EXPECT_TRUE(f.NotationEdit->isReadOnly());
    // A new first identifier shows at once, as in the caption.
    Click(FindItem(f, "OID:2.999"));
    TypeAndEnter(f.Edit7, "example");
    // The first two arcs give 2 * 40 + 999 = 1079 = 8 * 128 + 55, hence the two bytes 88 (8 with
    // the continuation bit) and 37.
    EXPECT_EQ(f.NotationEdit->text().toStdString(),
              "2.999  { joint-iso-itu-t(2) example(999) }  DER: 06 02 88 37");
}

TEST_F(CopyTest, NotationsTakeEachArcsNameFromTheCaptionsAboveIt) {
    // A tree built by hand, with no window or registry, shows that the captions alone are enough.
    TOutline tree;
    const int oids = tree.AddChildItem(0, "Object Identifiers");
    const int one = tree.AddChildItem(oids, "OID:1 iso");
    const int three = tree.AddChildItem(one, "OID:1.3");
    const int six = tree.AddChildItem(three, "OID:1.3.6 dod [DRAFT]");
    const int bad = tree.AddChildItem(six, "OID:1.3.6.7 Not-An-Identifier");
    const int root3 = tree.AddChildItem(oids, "OID:3");

    const OidNotations dod = NotationsOf(tree.ItemAt(six));
    EXPECT_EQ(dod.dotted, "1.3.6");
    // OID:1.3 has no identifier in its caption, so its arc stays a bare 3, and the draft mark adds
    // nothing to dod.
    EXPECT_EQ(dod.asn1, "{ iso(1) 3 dod(6) }");
    EXPECT_EQ(dod.der, "06 02 2B 06");
    // A caption word that is no identifier names nothing.
    EXPECT_EQ(NotationsOf(tree.ItemAt(bad)).asn1, "{ iso(1) 3 dod(6) 7 }");
    const OidNotations noDer = NotationsOf(tree.ItemAt(root3));
    // A first arc of 3 has no DER encoding, so der is empty and derProblem gives the reason.
    EXPECT_EQ(noDer.der, "");
    EXPECT_FALSE(noDer.derProblem.empty());
    // A result of 0 from rfind at position 0 means the line starts with this text; the wording of
    // the reason is left open.
    EXPECT_EQ(NotationLine(noDer).rfind("3  { 3 }  DER: none (", 0), 0U);
    EXPECT_EQ(NotationsOf(tree.ItemAt(oids)).dotted, "");
}

} // namespace
} // namespace nodaria::test
