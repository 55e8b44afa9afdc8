// Deleting OID subtrees through the real window: the confirmation, the files, the parent's
// entry and the tree.
#include "support/form_fixture.h"
#include "text/text.h"

#include <QLabel>
#include <QLineEdit>
#include <QProgressDialog>
#include <QPushButton>

#include <algorithm>

namespace nodaria::test {
namespace {

class DeleteOidTest : public FormTest {
protected:
    // Selects the item, leaves an unsaved title on its page and presses Delete with Yes.
    void DeleteWithPendingTitle(const std::string& caption) {
        Click(FindItem(*form, caption));
        ASSERT_EQ(Page(), kPageOid);
        Focus(form->Edit3);
        QTest::keyClicks(form->Edit3, "Unsaved");
        dialogs.answers = {Answer::Yes};
        QTest::mouseClick(form->Button6, Qt::LeftButton);
    }
};

// 1.3.6.9 is listed by no parent; 1.4 is listed by 1.3.6 but does not lie below it.
TEST_F(DeleteOidTest, DeletesTheSubtreeByStoredOidAndOnlyTheParentsEntry) {
    reg.Write("00000000.OID", {"VERS2022", "SELF00000000", "SUPR00000000", "CHLD000000011.3"});
    const std::string parentHead[] = {"VERS2022", "SELF000000011.3", "SUPR00000000"};
    reg.Write("00000001.OID",
              {parentHead[0], parentHead[1], parentHead[2], "CHLD000000021.3.6",
               "CHLD000000051.3.60", "DESCInternet", "DRFT0", "CDAT2020-01-01", "UDAT2021-02-03"});
    reg.Write("00000002.OID", {"VERS2022", "SELF000000021.3.6", "SUPR000000011.3",
                               "CHLD000000031.3.6.1", "CHLD000000071.4", "DRFT0"});
    reg.Write("00000003.OID", {"VERS2022", "SELF000000031.3.6.1", "SUPR000000021.3.6",
                               "CHLD000000041.3.6.1.4", "DRFT0"});
    reg.Write("00000004.OID", {"VERS2022", "SELF000000041.3.6.1.4", "SUPR000000031.3.6.1"});
    reg.Write("00000005.OID", {"VERS2022", "SELF000000051.3.60", "SUPR000000011.3"});
    reg.Write("00000006.OID", {"VERS2022", "SELF000000061.3.6.9", "SUPR000000021.3.6"});
    reg.Write("00000007.OID", {"VERS2022", "SELF000000071.4", "SUPR00000000"});
    TForm1& f = Start();
    ASSERT_NE(FindItem(f, "OID:1.3.6.1.4"), 0);

    DeleteWithPendingTitle("OID:1.3.6");

    EXPECT_EQ(dialogs.boxes, (std::vector<Box>{{Box::Confirm, "Are you sure?"}}));
    EXPECT_EQ(reg.Files(), (std::vector<std::string>{"00000000.OID", "00000001.OID", "00000005.OID",
                                                     "00000007.OID", "NODARIA.INI"}));
    EXPECT_EQ(reg.Read("00000001.OID"),
              Crlf({parentHead[0], parentHead[1], parentHead[2], "CHLD000000051.3.60",
                    "DESCInternet", "DRFT0", "CDAT2020-01-01", "UDAT2021-02-03"}));
    for (const char* gone : {"OID:1.3.6", "OID:1.3.6.1", "OID:1.3.6.1.4", "OID:1.4"})
        EXPECT_EQ(FindItem(f, gone), 0) << gone;
    EXPECT_NE(FindItem(f, "OID:1.3.60"), 0);
    EXPECT_EQ(Selected(), FindItem(f, "OID:1.3"));
    EXPECT_EQ(Page(), kPageOid);
    EXPECT_EQ(f.Edit4->text(), "OID:1.3");
    EXPECT_EQ(f.Button6Tag, 0);
}

// The search for descendants finds every name the mask ????????.OID matches, short ones too.
TEST_F(DeleteOidTest, DescendantFilesWithShortNamesAreDeletedToo) {
    reg.Write("00000000.OID", {"VERS2022", "SELF00000000", "SUPR00000000", "CHLD000000012"});
    reg.Write("00000001.OID", {"VERS2022", "SELF000000012", "SUPR00000000"});
    reg.Write("7.OID", {"VERS2022", "SELF000000072.7", "SUPR000000012"});
    reg.Write("1234567.OID", {"VERS2022", "SELF000000082.8.1", "SUPR000000012"});
    reg.Write("123456789.OID", {"VERS2022", "SELF000000092.9", "SUPR000000012"});
    Start();

    DeleteWithPendingTitle("OID:2");

    EXPECT_EQ(reg.Files(),
              (std::vector<std::string>{"00000000.OID", "123456789.OID", "NODARIA.INI"}));
}

// The root lists 2 twice: one entry goes, and the OIDIntro page is shown.
TEST_F(DeleteOidTest, TopLevelOidListedTwiceLosesOneRootEntry) {
    reg.Write("00000000.OID", {"VERS2022", "SELF00000000", "SUPR00000000", "CHLD000000012",
                               "CHLD000000012", "CHLD000000023", "DRFT0"});
    reg.Write("00000001.OID", {"VERS2022", "SELF000000012", "SUPR00000000"});
    reg.Write("00000002.OID", {"VERS2022", "SELF000000023", "SUPR00000000"});
    TForm1& f = Start();

    DeleteWithPendingTitle("OID:2");

    EXPECT_EQ(reg.Read("00000000.OID"), Crlf({"VERS2022", "SELF00000000", "SUPR00000000",
                                              "CHLD000000012", "CHLD000000023", "DRFT0"}));
    EXPECT_FALSE(reg.Exists("00000001.OID"));
    EXPECT_TRUE(reg.Exists("00000002.OID"));
    EXPECT_EQ(Selected(), 1);
    EXPECT_EQ(Page(), kPageOidIntro);
    EXPECT_EQ(f.Button6Tag, 0);
}

// The parent's file cannot be read: the failure is reported, the guard is down again, the
// tree still shows the item, and no file is deleted, for the parent would still link it.
TEST_F(DeleteOidTest, FailureWritingTheParentLeavesTheTreeAndClearsTheGuard) {
    reg.Write("00000000.OID", {"VERS2022", "SELF00000000", "SUPR00000000", "CHLD000000011"});
    reg.Write("00000001.OID", {"VERS2022", "SELF000000011", "SUPR00000000", "CHLD000000021.5"});
    reg.Write("00000002.OID", {"VERS2022", "SELF000000021.5", "SUPR000000011"});
    TForm1& f = Start();
    std::filesystem::remove(reg.Path("00000001.OID"));
    std::filesystem::create_directory(reg.Path("00000001.OID"));

    DeleteWithPendingTitle("OID:1.5");

    // The parent does not read: refused before anything is asked.
    ASSERT_EQ(dialogs.boxes.size(), 1u);
    EXPECT_EQ(dialogs.boxes[0].kind, Box::Failure);
    EXPECT_EQ(dialogs.details, std::vector<std::string>{});
    EXPECT_EQ(f.Button6Tag, 0);
    EXPECT_EQ(Selected(), FindItem(f, "OID:1.5"));
    EXPECT_TRUE(reg.Exists("00000002.OID"));
}

// The deletion's search reads every OID file; on a large registry it shows the OID and the
// files examined, and Cancel during it leaves everything as it was.
class DeletionProgressTest : public FormTest, public ::testing::WithParamInterface<bool> {
protected:
    void SetUp() override {
        std::vector<std::string> root = {"VERS2022", "SELF00000000", "SUPR00000000",
                                         "CHLD000000012"};
        reg.Write("00000001.OID",
                  {"VERS2022", "SELF000000012", "SUPR00000000", "CHLD000000022.1", "DRFT0"});
        reg.Write("00000002.OID", {"VERS2022", "SELF000000022.1", "SUPR000000012", "DRFT0"});
        for (int n = 10; n < 110; ++n) {
            const std::string number = PadNumber(n, 8);
            root.push_back("CHLD" + number + "3." + std::to_string(n));
            reg.Write(number + ".OID", {"VERS2022", "SELF" + number + "3." + std::to_string(n),
                                        "SUPR00000000", "DRFT0"});
        }
        reg.Write("00000000.OID", root);
        Start();
        form->LoadProgressDelayMs = 0; // every search counts as a long one
    }
};

// Presses Cancel as soon as the progress shows its first count, and keeps each text it
// showed, with whether a Cancel button was on screen beside it.
class ProgressWatch : public QObject {
public:
    explicit ProgressWatch(bool cancel) : cancel_(cancel) {}
    bool eventFilter(QObject* watched, QEvent* event) override {
        auto* dialog = qobject_cast<QProgressDialog*>(watched);
        if (dialog == nullptr && watched->parent() != nullptr)
            dialog = qobject_cast<QProgressDialog*>(watched->parent());
        if (dialog == nullptr || dialog->objectName() != "DeleteProgress") return false;
        if (watched == dialog && event->type() == QEvent::Show) ++shown;
        const std::string text = dialog->labelText().toStdString();
        if (!text.empty() && (labels.empty() || labels.back().first != text)) {
            bool cancelShown = false;
            for (const QPushButton* button : dialog->findChildren<QPushButton*>())
                cancelShown = cancelShown || button->isVisible();
            labels.emplace_back(text, cancelShown);
            if (cancel_ && !dialog->wasCanceled()) dialog->cancel();
        }
        return false;
    }
    int shown = 0;
    std::vector<std::pair<std::string, bool>> labels;

private:
    bool cancel_;
};

TEST_P(DeletionProgressTest, NamesTheOidCountsTheFilesAndCancelChangesNothing) {
    const bool cancel = GetParam();
    const auto before = Snapshot(reg);
    Click(FindItem(*form, "OID:2"));
    ProgressWatch watch(cancel);
    qApp->installEventFilter(&watch);
    dialogs.answers = {Answer::Yes};
    QTest::mouseClick(form->Button6, Qt::LeftButton);
    qApp->removeEventFilter(&watch);
    // Once for the search and, after the question, once more for the removal.
    EXPECT_EQ(watch.shown, cancel ? 1 : 2);
    EXPECT_EQ(form->findChild<QProgressDialog*>("DeleteProgress"), nullptr);
    EXPECT_EQ(dialogs.Texts(Box::Error), std::vector<std::string>{});
    using Shown = std::vector<std::pair<std::string, bool>>;
    if (cancel) {
        EXPECT_EQ(watch.labels, (Shown{{"Deleting OID:2: 64 files examined", true}}));
        EXPECT_EQ(Snapshot(reg), before);
        EXPECT_GT(FindItem(*form, "OID:2"), 0);
    } else {
        // Once the parent lets go, the removal is counted and Cancel is off the screen. A slow
        // machine may show more counts between the first and the last of each stage.
        const auto removal = std::find_if(watch.labels.begin(), watch.labels.end(), [](auto& l) {
            return l.first.find("files removed") != std::string::npos;
        });
        ASSERT_NE(removal, watch.labels.begin());
        ASSERT_GE(watch.labels.end() - removal, 2);
        EXPECT_EQ(watch.labels.front(),
                  Shown::value_type("Deleting OID:2: 64 files examined", true));
        for (auto it = watch.labels.begin(); it != removal; ++it)
            EXPECT_TRUE(it->first.find("files examined") != std::string::npos && it->second)
                << it->first;
        EXPECT_EQ(*removal, Shown::value_type("Deleting OID:2: 0 of 2 files removed", false));
        EXPECT_EQ(watch.labels.back(),
                  Shown::value_type("Deleting OID:2: 2 of 2 files removed", false));
        for (auto it = removal; it != watch.labels.end(); ++it)
            EXPECT_FALSE(it->second) << it->first;
        EXPECT_FALSE(reg.Exists("00000001.OID"));
        EXPECT_FALSE(reg.Exists("00000002.OID"));
        EXPECT_EQ(FindItem(*form, "OID:2"), 0);
    }
}

INSTANTIATE_TEST_SUITE_P(Cancel, DeletionProgressTest, ::testing::Bool(),
                         [](const auto& p) { return p.param ? "Cancelled" : "RunToTheEnd"; });

} // namespace
} // namespace nodaria::test
