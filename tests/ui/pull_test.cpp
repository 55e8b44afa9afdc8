// A registry kept in git, with the window open on it while the keeper pulls another clone's
// work: F5 shows what the pull brought, and the record the pull left conflicted is named
// among the records that could not be read, never saved over.
#include "support/form_fixture.h"

#include <QElapsedTimer>
#include <QLabel>
#include <QLineEdit>
#include <QProcess>
#include <QStandardPaths>

namespace nodaria::test {
namespace {

struct GitRun {
    int status = -1;
    std::string output;
};

class PullTest : public FormTest {
protected:
    void SetUp() override {
        if (QStandardPaths::findExecutable("git").isEmpty()) GTEST_SKIP() << "no git";
        reg.Write("00000000.OID",
                  {"VERS2022", "SELF00000000", "SUPR00000000", "CHLD000000012", "DRFT0"});
        reg.Write("00000001.OID",
                  {"VERS2022", "SELF000000012", "SUPR00000000", "DESCTitle", "DRFT0"});
        reg.Write("00000000.RA_", {"VERS2024", "SELF00000000", "SUPR00000000"});
        // The settings file and the lock belong to this machine, not to the registry.
        reg.WriteRaw(".gitignore", "NODARIA.INI\n.nodaria.lock\n");
        ASSERT_EQ(Git(reg.Dir(), {"init", "-q"}).status, 0);
        Commit(reg.Dir(), "base");
        ASSERT_EQ(
            Git(other.Dir(), {"clone", "-q", QString::fromStdString(reg.Dir()), "clone"}).status,
            0);
    }

    // git with no configuration of the machine's or the user's.
    GitRun Git(const std::string& dir, const QStringList& args) const {
        QProcess git;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("HOME", QString::fromStdString(other.Dir()));
        env.insert("GIT_CONFIG_NOSYSTEM", "1");
        for (const char* name : {"GIT_AUTHOR_NAME", "GIT_COMMITTER_NAME"})
            env.insert(name, "Keeper");
        for (const char* name : {"GIT_AUTHOR_EMAIL", "GIT_COMMITTER_EMAIL"})
            env.insert(name, "keeper@example.org");
        git.setProcessEnvironment(env);
        git.setWorkingDirectory(QString::fromStdString(dir));
        git.setProcessChannelMode(QProcess::MergedChannels);
        git.start("git", args);
        if (!git.waitForFinished(60000)) return {};
        return {git.exitStatus() == QProcess::NormalExit ? git.exitCode() : -1,
                git.readAll().toStdString()};
    }
    void Commit(const std::string& dir, const std::string& message) const {
        ASSERT_EQ(Git(dir, {"add", "-A"}).status, 0);
        const GitRun commit = Git(dir, {"commit", "-q", "-m", QString::fromStdString(message)});
        ASSERT_EQ(commit.status, 0) << commit.output;
    }
    std::string Clone() const { return other.Dir() + "clone/"; }
    void WriteInClone(const std::string& name, const std::vector<std::string>& lines) const {
        other.Write("clone/" + name, lines);
    }
    std::string Status() const { return form->StatusMessage->text().toStdString(); }

    TempDir other; // HOME of git, and the other keeper's clone
};

TEST_F(PullTest, F5AfterAPullShowsWhatItBroughtAndNamesTheRecordLeftConflicted) {
    // The other keeper adds OID:2.2 and retitles OID:2; this keeper retitles OID:2 too.
    WriteInClone("00000000.OID", {"VERS2022", "SELF00000000", "SUPR00000000", "CHLD000000012",
                                  "CHLD000000022.2", "DRFT0"});
    WriteInClone("00000001.OID",
                 {"VERS2022", "SELF000000012", "SUPR00000000", "DESCTheir title", "DRFT0"});
    WriteInClone("00000002.OID",
                 {"VERS2022", "SELF000000022.2", "SUPR00000000", "DESCBrought", "DRFT0"});
    Commit(Clone(), "theirs");
    reg.Write("00000001.OID",
              {"VERS2022", "SELF000000012", "SUPR00000000", "DESCOur title", "DRFT0"});
    Commit(reg.Dir(), "ours");

    TForm1& f = Start();
    ASSERT_EQ(FindItem(f, "OID:2.2"), 0);
    Click(FindItem(f, "OID:2"));
    ASSERT_EQ(f.Edit3->text(), "Our title");

    // While the window holds the directory, as a keeper pulls with it open.
    const GitRun pull = Git(
        reg.Dir(), {"pull", "--no-rebase", "--no-edit", QString::fromStdString(Clone()), "HEAD"});
    ASSERT_EQ(pull.status, 1) << pull.output;
    ASSERT_NE(pull.output.find("CONFLICT (content): Merge conflict in 00000001.OID"),
              std::string::npos)
        << pull.output;
    const std::string conflicted = reg.Read("00000001.OID");

    QElapsedTimer waited;
    waited.start();
    while (Status() != "The data directory changed on disk: F5 loads the tree anew" &&
           waited.elapsed() < 10000)
        QTest::qWait(20);
    EXPECT_EQ(Status(), "The data directory changed on disk: F5 loads the tree anew");

    dialogs.Reset();
    QTest::keyClick(&f, Qt::Key_F5);
    EXPECT_EQ(dialogs.Texts(Box::Failure),
              std::vector<std::string>{"These records could not be read:\n00000001.OID: it "
                                       "holds the conflict markers of an unfinished merge"});
    const int brought = FindItem(f, "OID:2.2");
    ASSERT_NE(brought, 0);
    Click(brought);
    EXPECT_EQ(f.Edit3->text(), "Brought");
    EXPECT_EQ(f.Label16->text(), "00000002.OID");

    // The conflicted record shows, but nothing done in the window writes it.
    dialogs.saveAnswers = {SaveChoice::Discard};
    Click(FindItem(f, "OID:2"));
    f.Edit3->setText("Typed over the conflict");
    Click(brought);
    EXPECT_EQ(reg.Read("00000001.OID"), conflicted);
}

} // namespace
} // namespace nodaria::test
