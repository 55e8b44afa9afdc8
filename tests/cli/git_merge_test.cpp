// Two keepers, one registry: two clones of a repository that holds a data directory change it
// and commit, and one merges the other's work with the real git, set up by git-setup.
#include "cli/run_cli.h"
#include "support/lock_holder.h"
#include "support/registry_dir.h"
#include "text/text.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <stdlib.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace nodaria {
namespace {

using test::CliRun;
using test::RecordBytes;
using test::RunCli;
using test::RunProgram;
using ::testing::HasSubstr;

// The data directory lies below the top of the work tree, and its name has a blank.
const std::string kData = "reg data/";

// A record no scenario touches, its lines not in the order the writer writes them.
const std::string kUntouched = RecordBytes({"VERS2022", "SELF000000052.999.7", "SUPR000000022.999",
                                            "NOTEkept by hand", "DESCSeven", "DRFT0"});

// The fixture behind the merge tests. A test changes the clones A and B through the helpers,
// commits on each side, merges B into A and looks at the result in A. The helpers take the clone's
// name, and record names are relative to its data directory. They are public because Retitle and
// the edits of a scenario call them from outside the class.
class GitMergeTest : public ::testing::Test {
public:
    // The work is in Begin so that a test that loops over cases can start each of them from fresh
    // clones.
    void SetUp() override { Begin(); }

    // Two fresh clones of a registry in a fresh directory.
    void Begin() {
        // A new directory takes the place of the one before, so no commit or setting carries over
        // from an earlier round.
        root = std::make_unique<test::RegistryDir>();
        // git and the hooks find this build's nodaria-cli; no configuration of the machine's.
        const std::string cliDir = std::filesystem::path(NODARIA_CLI).parent_path().string();
        ::setenv("PATH", (cliDir + ":" + ::getenv("PATH")).c_str(), 1);
        ::setenv("HOME", root->Dir().c_str(), 1);
        ::setenv("GIT_CONFIG_NOSYSTEM", "1", 1);
        // git refuses to commit when it knows no author, and with HOME moved to the test's
        // directory no configuration supplies one.
        for (const char* name : {"GIT_AUTHOR_NAME", "GIT_COMMITTER_NAME"})
            ::setenv(name, "Keeper", 1);
        for (const char* name : {"GIT_AUTHOR_EMAIL", "GIT_COMMITTER_EMAIL"})
            ::setenv(name, "keeper@example.org", 1);

        ASSERT_EQ(Git("", {"init", "-q", "origin"}).status, 0);
        std::filesystem::create_directory(root->Path() + "origin/" + kData);
        Write("origin", "00000000.OID",
              RecordBytes({"VERS2022", "SELF00000000", "SUPR00000000", "CHLD000000012", "DRFT0"}));
        Write("origin", "00000001.OID",
              RecordBytes(
                  {"VERS2022", "SELF000000012", "SUPR00000000", "CHLD000000022.999", "DRFT0"}));
        Write("origin", "00000002.OID",
              RecordBytes({"VERS2022", "SELF000000022.999", "SUPR000000012", "CHLD000000032.999.5",
                           "CHLD000000052.999.7", "DESCExample", "DRFT0", "CDAT2024-01-01"}));
        Write("origin", "00000003.OID",
              RecordBytes({"VERS2022", "SELF000000032.999.5", "SUPR000000022.999",
                           "CHLD000000042.999.5.1", "DESCFive", "DRFT0"}));
        Write("origin", "00000004.OID",
              RecordBytes({"VERS2022", "SELF000000042.999.5.1", "SUPR000000032.999.5",
                           "DESCFive one", "DRFT0"}));
        // Later compared byte for byte: a merge that rewrote records it has no business with would
        // put these lines into the writer's order.
        Write("origin", "00000005.OID", kUntouched);
        Write("origin", "00000000.RA_",
              RecordBytes({"VERS2024", "SELF00000000", "SUPR00000000", "CHLD00000001ACME",
                           "CDAT2024-01-01"}));
        Write("origin", "00000001.RA_",
              RecordBytes({"VERS2024", "SELF00000001ACME", "SUPR00000000", "NAMEDesk"}));
        // Runs before the base commit, so the attributes and the ignore entry it writes are
        // committed and reach both clones.
        ASSERT_EQ(Cli("origin", {"git-setup"}).status, 0);
        // A lock file lies there while everything is added. The ignore entry must keep it out of
        // the commit and out of the status output compared later.
        root->Write("origin/reg data/.nodaria.lock", "");
        Commit("origin", "base");
        for (const char* clone : {"A", "B"}) {
            ASSERT_EQ(Git("", {"clone", "-q", "origin", clone}).status, 0);
            // A clone copies neither the configuration nor the hooks of its origin, so the merge
            // driver has to be set up in each clone.
            const CliRun setup = Cli(clone, {"git-setup"});
            ASSERT_EQ(setup.status, 0) << setup.err;
        }
    }

    std::string Top(const std::string& clone) const { return root->Path() + clone; }
    std::string DataDir(const std::string& clone) const { return Top(clone) + "/" + kData; }

    // An empty clone name runs git in the directory that holds the repositories, as init and clone
    // need it.
    CliRun Git(const std::string& clone, const std::vector<std::string>& args) const {
        return RunProgram("git", args, clone.empty() ? root->Dir() : Top(clone));
    }
    CliRun Cli(const std::string& clone, std::vector<std::string> args) const {
        // --data comes before the command, and args is a copy, so the caller's list stays as it
        // is.
        args.insert(args.begin(), {"--data", DataDir(clone)});
        return RunCli(args, Top(clone));
    }

    void Write(const std::string& clone, const std::string& name, const std::string& bytes) const {
        root->Write(clone + "/" + kData + name, bytes);
    }
    std::string Read(const std::string& clone, const std::string& name) const {
        return root->Read(clone + "/" + kData + name);
    }
    // Removes the file alone. The CHLD line in its parent stays, and check reports it unless the
    // caller rewrites the parent too.
    void Remove(const std::string& clone, const std::string& name) const {
        std::filesystem::remove(DataDir(clone) + name);
    }
    // Adds OIDs as the window numbers them: one above the highest file.
    void Import(const std::string& clone, const std::string& list) const {
        // The list lies beside the clone and not inside it, or the next commit would take it
        // along.
        root->Write(clone + ".cfg", list);
        const CliRun run = Cli(clone, {"import", root->Path() + clone + ".cfg"});
        ASSERT_EQ(run.status, 0) << run.err;
    }
    // verify: the pre-commit hook runs.
    void Commit(const std::string& clone, const std::string& message, bool verify = true) const {
        // -A stages deletions as well, which a scenario that removes records depends on.
        ASSERT_EQ(Git(clone, {"add", "-A"}).status, 0);
        const CliRun commit =
            Git(clone, {"commit", "-q", verify ? "--verify" : "--no-verify", "-m", message});
        ASSERT_EQ(commit.status, 0) << commit.out << commit.err;
    }
    // A merges B's branch; the post-merge hook runs.
    CliRun MergeBIntoA() const {
        // Fetching HEAD by path needs no remote and no branch name; FETCH_HEAD then stands for B's
        // last commit. The expectation is not fatal because ASSERT macros work only in functions
        // that return nothing.
        EXPECT_EQ(Git("A", {"fetch", "-q", "../B", "HEAD"}).status, 0);
        // --no-edit takes the prepared message, since no one is there to close an editor.
        return Git("A", {"merge", "--no-edit", "FETCH_HEAD"});
    }
    // The registry as export lists it, today's date as TODAY.
    std::vector<std::string> Exported(const std::string& clone) const {
        const CliRun run = Cli(clone, {"export"});
        EXPECT_EQ(run.status, 0) << run.err;
        std::vector<std::string> rows;
        // Rows end in CR LF. For a last row without one, end is the size of the text, and pos then
        // passes it and ends the loop.
        for (std::size_t pos = 0, end; pos < run.out.size(); pos = end + 2) {
            end = std::min(run.out.find("\r\n", pos), run.out.size());
            rows.push_back(run.out.substr(pos, end - pos));
        }
        // Import stamps new records with the current date, which a fixed expected row cannot hold.
        const std::string today = FormatIsoDate(Today());
        for (auto& row : rows)
            for (std::size_t at; (at = row.find(today)) != std::string::npos;)
                row.replace(at, today.size(), "TODAY");
        return rows;
    }

    // Empty until Begin has run, and it owns the directory with the origin and both clones.
    std::unique_ptr<test::RegistryDir> root;
};

using Edit = std::function<void(const GitMergeTest&, const std::string& clone)>;

// One pair of edits and the export expected after the merge. A row that starts with "-" means the
// opposite: no exported row may begin with the rest of it. Who makes which edit is swapped in a
// second round, so neither the edits nor the rows may depend on the clone.
struct Scenario {
    const char* what;
    Edit first, second;
    // Rows of the export after the merge (header and the rows that do not change left out).
    std::vector<std::string> rows;
    // The merge stops, and merge-resolve with a commit finishes it; its output names this.
    std::string resolveSays = "";
};

// The columns of each expected row. An RA's row leaves the OID columns empty, so ",,,,ALPHA,," has
// its name in the fifth.
const char* const kHeader = "oid,identifiers,title,description,ra,draft,created,updated,contact,"
                            "email,phone";

TEST_F(GitMergeTest, MergesWhatEachSideMadeWithNothingLost) {
    const Scenario scenarios[] = {
        {"both create children under one parent",
         [](const GitMergeTest& t, const std::string& c) {
             // Both sides get number 00000006 for different OIDs and both add a link to
             // 00000002.OID, so a record file and its parent collide at once.
             t.Import(c, "OID = 2 999 1\nDescription = One\n");
         },
         [](const GitMergeTest& t, const std::string& c) {
             t.Import(c, "OID = 2 999 2\nDescription = Two\n");
         },
         {"2.999.1,,One,,,0,TODAY,0000-00-00,,,", "2.999.2,,Two,,,0,TODAY,0000-00-00,,,"}},
        {"both create subtrees, under one parent and under two",
         [](const GitMergeTest& t, const std::string& c) {
             // Three new records here and four on the other side both count up from 00000006.
             // Several numbers collide, and links between the new records must follow when one
             // side is renumbered.
             t.Import(c, "OID = 2 999 1\nDescription = One\nOID = 2 999 1 1\nDescription = "
                         "One one\nOID = 2 999 5 3\nDescription = Five three\n");
         },
         [](const GitMergeTest& t, const std::string& c) {
             t.Import(c, "OID = 2 999 2\nDescription = Two\nOID = 2 999 2 1\nDescription = "
                         "Two one\nOID = 2 999 2 1 1\nDescription = Deep\nOID = 2 999 5 4\n"
                         "Description = Five four\n");
         },
         {"2.999.1,,One,,,0,TODAY,0000-00-00,,,", "2.999.1.1,,One one,,,0,TODAY,0000-00-00,,,",
          "2.999.2,,Two,,,0,TODAY,0000-00-00,,,", "2.999.2.1,,Two one,,,0,TODAY,0000-00-00,,,",
          "2.999.2.1.1,,Deep,,,0,TODAY,0000-00-00,,,",
          "2.999.5.3,,Five three,,,0,TODAY,0000-00-00,,,",
          "2.999.5.4,,Five four,,,0,TODAY,0000-00-00,,,"}},
        {"both create RAs",
         [](const GitMergeTest& t, const std::string& c) {
             // The RA files are written by hand, with the number 00000002 on both sides.
             t.Write(c, "00000002.RA_",
                     RecordBytes({"VERS2024", "SELF00000002ALPHA", "SUPR00000000", "NAMEAl"}));
             // The link list and the update date of the RA root differ on the two sides, and the
             // merge must still go through without stopping.
             t.Write(c, "00000000.RA_",
                     RecordBytes({"VERS2024", "SELF00000000", "SUPR00000000", "CHLD00000001ACME",
                                  "CHLD00000002ALPHA", "CDAT2024-01-01", "UDAT2024-02-01"}));
         },
         [](const GitMergeTest& t, const std::string& c) {
             t.Write(c, "00000002.RA_",
                     RecordBytes({"VERS2024", "SELF00000002BETA", "SUPR00000000", "NAMEBe"}));
             t.Write(c, "00000000.RA_",
                     RecordBytes({"VERS2024", "SELF00000000", "SUPR00000000", "CHLD00000001ACME",
                                  "CHLD00000002BETA", "CDAT2024-01-01", "UDAT2024-02-02"}));
         },
         {",,,,ALPHA,,0000-00-00,0000-00-00,Al,,", ",,,,BETA,,0000-00-00,0000-00-00,Be,,"}},
        {"one deletes a subtree while the other edits a record inside it and adds below it",
         [](const GitMergeTest& t, const std::string& c) {
             t.Remove(c, "00000003.OID");
             t.Remove(c, "00000004.OID");
             // The parent loses its link to 2.999.5 together with the files. Otherwise the
             // pre-commit hook would find a missing file and refuse the commit.
             t.Write(
                 c, "00000002.OID",
                 RecordBytes({"VERS2022", "SELF000000022.999", "SUPR000000012",
                              "CHLD000000052.999.7", "DESCExample", "DRFT0", "CDAT2024-01-01"}));
         },
         [](const GitMergeTest& t, const std::string& c) {
             t.Import(c, "OID = 2 999 5 1 9\nDescription = Below\n");
             // Read after the import, which has added the link to 2.999.5.1.9 to this record. An
             // edit of the earlier text would lose that link.
             const std::string edited = t.Read(c, "00000004.OID");
             t.Write(c, "00000004.OID",
                     edited.substr(0, edited.find("DESCFive one")) + "DESCEdited" +
                         edited.substr(edited.find("DESCFive one") + 12));
         },
         {"-2.999.5,", "-2.999.5.1,", "-2.999.5.1.9,"},
         "00000004.OID (2.999.5.1): edited on "},
        {"both create one OID, each with its own part of its record",
         [](const GitMergeTest& t, const std::string& c) {
             t.Import(c, "OID = 2 999 1\nDescription = One\n");
         },
         [](const GitMergeTest& t, const std::string& c) {
             // The OID and title are the same as on the other side and only the comment is extra.
             // The result must be one record with that comment and not two records for 2.999.1.
             t.Import(c, "OID = 2 999 1\nDescription = One\nComment = told apart\n");
         },
         {"2.999.1,,One,told apart,,0,TODAY,0000-00-00,,,"}},
        {"both edit different fields of one record",
         [](const GitMergeTest& t, const std::string& c) {
             // This side changes the title, the other the identifier, RA and draft mark. Both also
             // set an update date, 2024-02-01 and 2024-02-03, and the later one stands in the
             // expected row.
             t.Write(c, "00000002.OID",
                     RecordBytes({"VERS2022", "SELF000000022.999", "SUPR000000012",
                                  "CHLD000000032.999.5", "CHLD000000052.999.7", "DESCRetitled",
                                  "DRFT0", "CDAT2024-01-01", "UDAT2024-02-01"}));
         },
         [](const GitMergeTest& t, const std::string& c) {
             t.Write(c, "00000002.OID",
                     RecordBytes({"VERS2022", "SELF000000022.999", "SUPR000000012",
                                  "CHLD000000032.999.5", "CHLD000000052.999.7", "ASN1example",
                                  "DESCExample", "RA__ACME", "DRFT1", "CDAT2024-01-01",
                                  "UDAT2024-02-03"}));
         },
         {"2.999,example,Retitled,,ACME,1,2024-01-01,2024-02-03,,,"}},
    };
    // The driver sees the sides as ours and theirs, and the outcome must not depend on which of
    // them made which edit.
    for (const bool swapped : {false, true}) {
        for (const auto& s : scenarios) {
            SCOPED_TRACE(std::string(s.what) + (swapped ? ", roles swapped" : ""));
            Begin();
            (swapped ? s.second : s.first)(*this, "A");
            Commit("A", "A's work");
            (swapped ? s.first : s.second)(*this, "B");
            Commit("B", "B's work");
            // What A has after its own work, kept to show below that the merge dropped none of it.
            const std::vector<std::string> before = Exported("A");

            const CliRun merge = MergeBIntoA();
            if (s.resolveSays.empty()) {
                EXPECT_EQ(merge.status, 0) << merge.out << merge.err;
            } else {
                EXPECT_NE(merge.status, 0) << merge.out << merge.err;
                // merge-resolve settles what the driver left open, but the merge is still under
                // way afterwards and needs the commit below.
                const CliRun resolve = Cli("A", {"merge-resolve"});
                EXPECT_EQ(resolve.status, 0) << resolve.out << resolve.err;
                // The edit is the second function of the scenario. B makes it in the first round,
                // so it is theirs, and A makes it when the roles are swapped, so it is ours.
                EXPECT_THAT(resolve.out, HasSubstr(s.resolveSays + (swapped ? "ours" : "theirs")));
                EXPECT_EQ(Git("A", {"commit", "-q", "--no-edit"}).status, 0);
            }

            const CliRun check = Cli("A", {"check"});
            EXPECT_EQ(check.status, 0) << check.out;
            // No output means that nothing is left uncommitted, the renumbered files included.
            EXPECT_EQ(Git("A", {"status", "--porcelain"}).out, "");
            EXPECT_EQ(Read("A", "00000005.OID"), kUntouched);
            const std::vector<std::string> after = Exported("A");
            // front() below needs at least one row.
            ASSERT_FALSE(after.empty());
            EXPECT_EQ(after.front(), kHeader);
            for (const auto& row : s.rows) {
                if (row.starts_with("-")) {
                    // The comma in the prefix makes it exact: "2.999.5," does not match the row of
                    // 2.999.5.1.
                    const std::string gone = row.substr(1);
                    for (const auto& line : after)
                        EXPECT_FALSE(line.starts_with(gone)) << line;
                } else {
                    EXPECT_THAT(after, ::testing::Contains(row));
                }
            }
            // Every row A had is still there, but the ones a scenario changed or removed.
            for (const auto& line : before) {
                // The text before the first comma is the OID, which says whether the scenario
                // expects something else of this row. A row that no expectation names must be
                // unchanged.
                const std::string key = line.substr(0, line.find(','));
                bool named = false;
                for (const auto& row : s.rows)
                    named = named || row.starts_with(key + ",") || row.starts_with("-" + key + ",");
                if (!named) {
                    EXPECT_THAT(after, ::testing::Contains(line));
                }
            }
        }
    }
}

// The title of 2.999 as each side retitled it.
void Retitle(const GitMergeTest& t, const std::string& clone, const std::string& title) {
    // Writes the base record with another title and no update date, so that two retitled sides
    // differ in the title and nothing else.
    t.Write(clone, "00000002.OID",
            RecordBytes({"VERS2022", "SELF000000022.999", "SUPR000000012", "CHLD000000032.999.5",
                         "CHLD000000052.999.7", "DESC" + title, "DRFT0", "CDAT2024-01-01"}));
}

// The window open on A's directory holds its lock while git merges: the merge goes through,
// the hook says what waits and how to finish, and nothing is renumbered under the window.
// Once the window is closed, merge-resolve finishes.
TEST_F(GitMergeTest, WaitsForTheWindowToCloseBeforeItRenumbers) {
    Import("A", "OID = 2 999 1\nDescription = One\n");
    Commit("A", "A's work");
    Import("B", "OID = 2 999 2\nDescription = Two\n");
    Commit("B", "B's work");
    // Taken after both commits and before the merge, so that it is the post-merge hook that meets
    // the lock.
    test::ChildHoldingTheLock window(DataDir("A"));
    ASSERT_TRUE(window.Locked());

    const CliRun merge = MergeBIntoA();

    // git runs post-merge when the merge is already made, so the hook can report the wait but not
    // fail the merge.
    EXPECT_EQ(merge.status, 0) << merge.err;
    EXPECT_THAT(merge.err,
                HasSubstr("another program writes there (process " + std::to_string(window.Pid())));
    EXPECT_THAT(merge.err, HasSubstr("nothing was written, and 2 record files wait for "
                                     "'nodaria-cli merge-resolve' to be run again"));
    // HEAD^2 exists only if HEAD has a second parent, so the merge commit is there and nothing was
    // committed on top of it.
    EXPECT_EQ(Git("A", {"rev-parse", "-q", "--verify", "HEAD^2"}).status, 0);
    // The pending renumbering shows neither as a change nor as a stray file, so the user's work
    // tree stays tidy while it waits.
    EXPECT_EQ(Git("A", {"status", "--porcelain"}).out, "");
    const CliRun held = Cli("A", {"merge-resolve"});
    EXPECT_EQ(held.status, 2);
    EXPECT_THAT(held.err, HasSubstr("another program writes there"));
    // The merged registry is not yet in order: check fails until the numbers are settled.
    EXPECT_NE(Cli("A", {"check"}).status, 0);

    window.Kill();
    const CliRun resolve = Cli("A", {"merge-resolve"});
    EXPECT_EQ(resolve.status, 0) << resolve.err;
    EXPECT_EQ(Cli("A", {"check"}).status, 0);
    // No commit is made by the test here. After a finished merge, merge-resolve has to commit the
    // renumbering itself, unlike the case of a merge that stopped.
    EXPECT_EQ(Git("A", {"status", "--porcelain"}).out, "");
    EXPECT_THAT(Exported("A"), ::testing::IsSupersetOf({"2.999.1,,One,,,0,TODAY,0000-00-00,,,",
                                                        "2.999.2,,Two,,,0,TODAY,0000-00-00,,,"}));
}

// A rebase replays A's commit onto B's, where "ours" is B's: the driver keeps the record
// both made under one number in conflict instead of dropping A's, and merge-resolve says it
// does not cover a rebase. Aborted, a plain git pull merges, whatever the user's own
// configuration says, and nothing is lost.
TEST_F(GitMergeTest, ARebaseStopsAtNumbersBothSidesUsedAndAPullMergesInstead) {
    Import("A", "OID = 2 999 1\nDescription = One\n");
    Commit("A", "A's work");
    Import("B", "OID = 2 999 2\nDescription = Two\n");
    Commit("B", "B's work");
    // Begin moved HOME into the test's directory, so this global setting does not touch the
    // machine's own.
    ASSERT_EQ(Git("", {"config", "--global", "pull.rebase", "true"}).status, 0);

    // --rebase asks for the rebase outright and so overrides the setting that git-setup made in
    // the clone.
    const CliRun rebase = Git("A", {"pull", "--rebase", "../B", "HEAD"});

    EXPECT_NE(rebase.status, 0);
    EXPECT_THAT(rebase.out + rebase.err, HasSubstr("00000006.OID: both sides made a record under "
                                                   "this number, and only after a merge"));
    // AA is git's mark for a file both sides added. It is still there, so the collision waits for
    // a decision instead of being settled in silence.
    EXPECT_THAT(Git("A", {"status", "--porcelain"}).out,
                HasSubstr("AA \"" + kData + "00000006.OID\"\n"));
    const CliRun resolve = Cli("A", {"merge-resolve"});
    // The status is 1, with the state of the repository as the reason; a lock held by another
    // process gives 2.
    EXPECT_EQ(resolve.status, 1);
    EXPECT_THAT(resolve.err, HasSubstr("a rebase is under way, and merge-resolve covers merges "
                                       "only"));
    // Puts A back on its own commit, from which the pull starts afresh.
    ASSERT_EQ(Git("A", {"rebase", "--abort"}).status, 0);

    // The clone's own pull.rebase, set by git-setup, wins over the global one, so this pull
    // merges.
    const CliRun pull = Git("A", {"pull", "--no-edit", "../B", "HEAD"});

    EXPECT_EQ(pull.status, 0) << pull.out << pull.err;
    // The merge, and the renumbering on it.
    EXPECT_EQ(Git("A", {"rev-parse", "-q", "--verify", "HEAD^^2"}).status, 0);
    EXPECT_EQ(Cli("A", {"check"}).status, 0);
    EXPECT_EQ(Git("A", {"status", "--porcelain"}).out, "");
    EXPECT_THAT(Exported("A"), ::testing::IsSupersetOf({"2.999.1,,One,,,0,TODAY,0000-00-00,,,",
                                                        "2.999.2,,Two,,,0,TODAY,0000-00-00,,,"}));
}

// A merge with nothing to renumber needs no lock: the hook stays quiet with the window open.
TEST_F(GitMergeTest, AMergeWithNothingToRenumberGoesThroughWithTheWindowOpen) {
    Import("B", "OID = 2 999 2\nDescription = Two\n");
    Commit("B", "B's work");
    // A and B both change 00000002.OID, A its title and B its links. The driver has work to do,
    // but no number is used twice.
    Retitle(*this, "A", "Ours");
    Commit("A", "A's title");
    test::ChildHoldingTheLock window(DataDir("A"));
    ASSERT_TRUE(window.Locked());

    const CliRun merge = MergeBIntoA();

    EXPECT_EQ(merge.status, 0) << merge.err;
    // The merge would succeed even if the hook complained, so the message has to be looked for as
    // well as the status.
    EXPECT_THAT(merge.err, ::testing::Not(HasSubstr("another program")));
    EXPECT_EQ(Cli("A", {"check"}).status, 0);
}

TEST_F(GitMergeTest, ReportsOneFieldChangedTwoWaysAsAConflictThatStillReads) {
    for (const bool swapped : {false, true}) {
        SCOPED_TRACE(swapped ? "roles swapped" : "");
        // Fresh clones are needed because the first round leaves A in the middle of a merge.
        Begin();
        const std::string ours = swapped ? "Second" : "First";
        const std::string theirs = swapped ? "First" : "Second";
        Retitle(*this, "A", ours);
        Commit("A", "A's title");
        Retitle(*this, "B", theirs);
        Commit("B", "B's title");

        const CliRun merge = MergeBIntoA();

        EXPECT_NE(merge.status, 0);
        EXPECT_THAT(merge.out + merge.err,
                    HasSubstr("00000002.OID: title changed on both sides: ours '" + ours +
                              "', theirs '" + theirs + "'; ours is kept"));
        // UU means changed on both sides and unresolved. It is the single line, so nothing else is
        // left open, and git quotes the path because of its blank.
        EXPECT_EQ(Git("A", {"status", "--porcelain"}).out, "UU \"" + kData + "00000002.OID\"\n");
        // The file in conflict is still a proper record with A's title. Conflict markers inside it
        // would make it unreadable to the program.
        EXPECT_EQ(Cli("A", {"check"}).status, 0);
        EXPECT_THAT(Exported("A"),
                    ::testing::Contains("2.999,," + ours + ",,,0,2024-01-01,0000-00-00,,,"));
        EXPECT_EQ(Read("A", "00000005.OID"), kUntouched);
    }
}

// A side that is no record the driver can merge: git keeps the conflict, the file is ours.
TEST_F(GitMergeTest, KeepsTheConflictWhenASideCannotBeMerged) {
    // The lines end in LF alone, and the record has lost its links and date.
    const std::string lfOnly = "VERS2022\nSELF000000022.999\nSUPR000000012\nDESCBy hand\nDRFT0\n";
    Write("A", "00000002.OID", lfOnly);
    // Without the hook, so that the commit goes through whatever check says of such a record.
    Commit("A", "A's hand edit", false);
    Retitle(*this, "B", "Second");
    Commit("B", "B's title");

    const CliRun merge = MergeBIntoA();

    EXPECT_NE(merge.status, 0);
    EXPECT_THAT(merge.err, HasSubstr("00000002.OID: not merged, ours: lines end in LF, not CR LF"));
    // Byte for byte A's file: the driver neither mends the line ends nor puts in markers.
    EXPECT_EQ(Read("A", "00000002.OID"), lfOnly);
    EXPECT_EQ(Git("A", {"status", "--porcelain"}).out, "UU \"" + kData + "00000002.OID\"\n");
}

TEST_F(GitMergeTest, SetsUpOnceAndLeavesAForeignHookAlone) {
    // Begin has already set this clone up, so the second run finds each item in place, and that
    // counts as success.
    const CliRun again = Cli("A", {"git-setup"});
    EXPECT_EQ(again.status, 0);
    EXPECT_EQ(again.out, ".gitattributes: *.OID merge=nodaria (already there)\n"
                         ".gitattributes: *.RA_ merge=nodaria (already there)\n"
                         ".gitignore: .nodaria.lock (already there)\n"
                         "git config merge.nodaria.name (already set)\n"
                         "git config merge.nodaria.driver (already set)\n"
                         "git config merge.renames (already set)\n"
                         "git config pull.rebase (already set)\n"
                         "git config nodaria.data (already set)\n"
                         "hook pre-commit (already there)\n"
                         "hook post-merge (already there)\n");
    // git fills in %O with the common ancestor, %A with ours, %B with theirs and %P with the path.
    // It reads the result back from the file of %A.
    EXPECT_EQ(Git("A", {"config", "merge.nodaria.driver"}).out,
              "nodaria-cli merge-file %O %A %B %P\n");
    // The path is relative to the top of the work tree and keeps its blank. The line feed is added
    // by git config when it prints the value.
    EXPECT_EQ(Git("A", {"config", "nodaria.data"}).out, kData + "\n");

    // Replaces the hook from git-setup with one that it did not write.
    root->Write("A/.git/hooks/post-merge", "#!/bin/sh\necho mine\n");
    const CliRun foreign = Cli("A", {"git-setup"});
    // Leaving the hook out makes the setup incomplete, hence 1 and not 0.
    EXPECT_EQ(foreign.status, 1);
    EXPECT_THAT(foreign.out, HasSubstr("hook post-merge left alone: "));
    EXPECT_EQ(root->Read("A/.git/hooks/post-merge"), "#!/bin/sh\necho mine\n");
}

// The pre-commit hook refuses a commit of a registry that check finds faults in.
TEST_F(GitMergeTest, ChecksTheRegistryBeforeACommit) {
    // 00000003.OID still links the removed record, and that link is what check finds.
    Remove("A", "00000004.OID");
    // The git commands are given one by one because the Commit helper asserts that the commit
    // succeeds.
    ASSERT_EQ(Git("A", {"add", "-A"}).status, 0);
    const CliRun commit = Git("A", {"commit", "-q", "-m", "a dangling link"});
    EXPECT_NE(commit.status, 0);
    // The hook passes on what check found, so the user sees which record to look at. The finding
    // names the file with the link, not the one that is gone.
    EXPECT_THAT(commit.err, HasSubstr("00000003.OID: missing-file"));
}

} // namespace
} // namespace nodaria
