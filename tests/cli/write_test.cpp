// The commands that write: what they refuse, and the lock they take. That they write what the
// window writes is shown beside the window, in tests/ui/cli_identity_test.cpp.
#include "cli/run_cli.h"
#include "store/directory_lock.h"
#include "support/lock_holder.h"
#include "support/registry_dir.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>
#include <vector>

namespace nodaria {
namespace {

using test::CliRun;
using test::RecordBytes;
using test::RegistryDir;
using test::RunCli;

// 1 / 1.3 org / 1.3.6, and 1.3.6.1 that no parent lists / 1.9 / 1.30; 2 / 2.5, whose file
// does not read; RAs RA2 and ACME.
void WriteRegistry(const RegistryDir& dir) {
    dir.Write("00000000.OID", RecordBytes({"VERS2022", "SELF00000000", "SUPR00000000",
                                           "CHLD000000011", "CHLD000000022"}));
    dir.Write("00000001.OID",
              RecordBytes({"VERS2022", "SELF000000011", "SUPR00000000", "CHLD000000031.3",
                           "CHLD000000041.9", "CHLD000000071.30", "DRFT0"}));
    dir.Write("00000002.OID", RecordBytes({"VERS2022", "SELF000000022", "SUPR00000000",
                                           "CHLD000000082.5", "DRFT0"}));
    dir.Write("00000003.OID",
              RecordBytes({"VERS2022", "SELF000000031.3", "SUPR000000011", "CHLD000000051.3.6",
                           "ASN1org", "DESCOrganisations", "DRFT0"}));
    dir.Write("00000004.OID", RecordBytes({"VERS2022", "SELF000000041.9", "SUPR000000011"}));
    dir.Write("00000005.OID", RecordBytes({"VERS2022", "SELF000000051.3.6", "SUPR000000031.3"}));
    dir.Write("00000006.OID",
              RecordBytes({"VERS2022", "SELF000000061.3.6.1", "SUPR000000051.3.6"}));
    dir.Write("00000007.OID", RecordBytes({"VERS2022", "SELF000000071.30", "SUPR000000011"}));
    dir.Write("00000008.OID",
              RecordBytes({"VERS2022", "SELF000000082.5", "SUPR000000022", "CDATnot a date"}));
    dir.Write("00000000.RA_", RecordBytes({"VERS2024", "SELF00000000", "SUPR00000000",
                                           "CHLD00000001RA2", "CHLD00000002ACME"}));
    dir.Write("00000001.RA_", RecordBytes({"VERS2024", "SELF00000001RA2", "SUPR00000000"}));
    dir.Write("00000002.RA_", RecordBytes({"VERS2024", "SELF00000002ACME", "SUPR00000000"}));
}

CliRun RunOn(const RegistryDir& dir, std::vector<std::string> args) {
    args.insert(args.begin(), {"--data", dir.Dir()});
    return RunCli(args);
}

// Every refusal comes before the first write: the directory is as it was, and the message is
// the one the window shows for the same refusal.
TEST(CliWrite, RefusesWithTheWindowsMessageAndWritesNothing) {
    const struct {
        std::vector<std::string> args;
        std::string message;
    } cases[] = {
        {{"add", "1.3.06"}, "Not a valid number"},
        {{"add", "1.3.x"}, "Not a valid number"},
        {{"add", "1.3."}, "Not a valid number"},
        {{"add", "3"}, "Number must not exceed 2"},
        {{"add", "--next", ""}, "Number must not exceed 2"},
        {{"add", "1.40"}, "Number must not exceed 39"},
        {{"add", "OID:1.3"}, "Item already exists"},
        {{"add", "1.30"}, "Item already exists"},
        {{"add", "1.3.7", "--asn1", "Bad"}, "Invalid alphanumeric identifier"},
        {{"add", "1.3.7", "--asn1", "a", "--asn1", "a"}, "Item already exists"},
        {{"add", "1.3.7", "--title", "two\nlines"}, "Control characters cannot be stored"},
        {{"add", "1.3.7", "--title", std::string(200, 't'), "--description-line",
          std::string(60, 'l')},
         "Title and additional information hold at most 253 characters"},
        {{"add", "1.3.7", "--ra", "NOPE"}, "RA:NOPE is not in the registry"},
        // No OID above the new one is made.
        {{"add", "1.5.1"}, "OID:1.5 is not in the registry"},
        {{"add", "--next", "1.5"}, "OID:1.5 is not in the registry"},
        {{"add", "2.5.1"}, "00000008.OID could not be read and was not changed."},
        {{"set", "1.3", "asn1+=org"}, "Item already exists"},
        {{"set", "1.3", "asn1+=Org"}, "Invalid alphanumeric identifier"},
        {{"set", "1.3", "title=New", "asn1-=nope"}, "No ASN.1 identifier nope"},
        {{"set", "1.3", "ra=NOPE"}, "RA:NOPE is not in the registry"},
        {{"set", "9.9", "title=x"}, "OID:9.9 is not in the registry"},
        {{"set", "2.5", "title=x"}, "00000008.OID could not be read and was not changed."},
        {{"set", "RA:RA2", "phone=1\t2"}, "Control characters cannot be stored"},
        {{"set", "RA:NOPE", "phone=1"}, "RA:NOPE is not in the registry"},
        {{"rm", "9.9"}, "OID:9.9 is not in the registry"},
        {{"rm", "2.5"}, "00000008.OID could not be read and was not changed."},
        {{"rm", "RA:NOPE"}, "RA:NOPE is not in the registry"},
        {{"ra-add", "ACME"}, "Item already exists"},
        {{"ra-add", "acme"}, "Item already exists"},
        // The window's field takes no digit: RA2 came from a file.
        {{"ra-add", "RA2"}, "Not a valid RA name: capital letters and hyphens"},
        {{"ra-add", "RA 2"}, "Not a valid RA name: capital letters and hyphens"},
        {{"ra-add", "CAF\xC3\x89"}, "Not a valid RA name: capital letters and hyphens"},
    };
    RegistryDir dir;
    WriteRegistry(dir);
    const auto before = dir.Snapshot();
    for (const auto& c : cases) {
        const CliRun run = RunOn(dir, c.args);
        const std::string what = c.args[0] + " " + c.args[1];
        EXPECT_EQ(run.status, 1) << what << ": " << run.err;
        // After what the load skipped, as every command names it.
        EXPECT_TRUE(run.err.ends_with("\nnodaria-cli " + c.args[0] + ": " + c.message + "\n") ||
                    run.err == "nodaria-cli " + c.args[0] + ": " + c.message + "\n")
            << what << ": " << run.err;
        EXPECT_EQ(run.out, "") << what;
        EXPECT_EQ(dir.Snapshot(), before) << what;
    }
}

// A link whose file is missing shows no item, so the tree alone would let the OID be made
// again under a second number; the registry reads the parent and refuses as the window does.
TEST(CliWrite, AChildItsParentListsWithoutAFileIsNotMadeAgain) {
    RegistryDir dir;
    WriteRegistry(dir);
    dir.Write("00000004.OID",
              RecordBytes({"VERS2022", "SELF000000041.9", "SUPR000000011", "CHLD000000091.9.1"}));
    const auto before = dir.Snapshot();
    for (const std::vector<std::string>& args :
         {std::vector<std::string>{"add", "1.9.1"}, {"add", "--next", "1.9"}}) {
        const CliRun run = RunOn(dir, args);
        EXPECT_EQ(run.status, 1) << args[1] << ": " << run.err;
        EXPECT_NE(run.err.find("nodaria-cli add: Item already exists (00000004.OID lists "
                               "OID:1.9.1 already. OID:1.9.1 was not created.)\n"),
                  std::string::npos)
            << run.err;
        EXPECT_EQ(dir.Snapshot(), before) << args[1];
    }
}

TEST(CliWrite, UsageErrorsExitTwoWithTheCommandsUsage) {
    const std::vector<std::vector<std::string>> cases = {
        {"add"},
        {"add", "1.3.7", "1.3.8"},
        {"add", "--next", "1", "1.3.7"},
        {"add", "1.3.7", "--colour", "red"},
        {"set", "1.3"},
        {"set", "1.3", "title"},
        {"set", "1.3", "colour=red"},
        {"set", "1.3", "draft=maybe"},
        {"set", "RA:RA2", "title=x"},
        {"rm"},
        {"ra-add"},
        {"ra-add", "  "},
    };
    RegistryDir dir;
    WriteRegistry(dir);
    const auto before = dir.Snapshot();
    for (const auto& args : cases) {
        const CliRun run = RunOn(dir, args);
        EXPECT_EQ(run.status, 2) << args[0] << ": " << run.err;
        EXPECT_NE(run.err.find("\nUsage: nodaria-cli [--data DIR] " + args[0]), std::string::npos)
            << run.err;
        EXPECT_EQ(dir.Snapshot(), before) << args[0];
    }
}

// The next arc is one above the largest, compared as numbers however long.
TEST(CliWrite, AddNextTakesTheArcAboveTheLargestAndPrintsTheOid) {
    RegistryDir dir;
    WriteRegistry(dir);
    dir.Write("00000009.OID",
              RecordBytes({"VERS2022", "SELF000000092.99999999999999999999", "SUPR000000022"}));
    dir.Write("00000002.OID",
              RecordBytes({"VERS2022", "SELF000000022", "SUPR00000000", "CHLD000000082.5",
                           "CHLD000000092.99999999999999999999", "DRFT0"}));
    const struct {
        std::string parent;
        std::string made;
    } cases[] = {
        {"1", "1.31"},        {"OID:1", "1.32"},
        {"1.3.6", "1.3.6.1"}, // the file no parent lists is not in the tree
        {"1.9", "1.9.1"},     {"2", "2.100000000000000000000"},
    };
    for (const auto& c : cases) {
        const CliRun run = RunOn(dir, {"add", "--next", c.parent});
        EXPECT_EQ(run.status, 0) << c.parent << ": " << run.err;
        EXPECT_EQ(run.out, c.made + "\n");
    }
    const CliRun tree = RunOn(dir, {"tree"});
    EXPECT_NE(tree.out.find("\t\tOID:1.31\n\t\tOID:1.32\n"), std::string::npos) << tree.out;
}

// The deletion's search, as the window makes it: every file whose OID lies below, listed by a
// parent or not, upper levels first; 1.30 is not below 1.3.
TEST(CliWrite, RemoveDryRunListsTheFilesTheDeletionRemovesAndDeletesNothing) {
    RegistryDir dir;
    WriteRegistry(dir);
    const auto before = dir.Snapshot();
    const CliRun dry = RunOn(dir, {"rm", "--dry-run", "1.3"});
    EXPECT_EQ(dry.status, 0) << dry.err;
    EXPECT_EQ(dry.out, "00000003.OID\n00000005.OID\n00000006.OID\n");
    EXPECT_EQ(dir.Snapshot(), before);

    const CliRun run = RunOn(dir, {"rm", "1.3"});
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.out, "Deleted 3 files\n");
    for (const char* name : {"00000003.OID", "00000005.OID", "00000006.OID"})
        EXPECT_FALSE(dir.Exists(name)) << name;
    EXPECT_TRUE(dir.Exists("00000007.OID"));
    EXPECT_EQ(RunOn(dir, {"rm", "--dry-run", "RA:ACME"}).out, "00000002.RA_\n");
}

// The window holds the data directory's lock for as long as it is open; here another process
// holds it the same way. Every command that writes refuses before it reads a record; a dry
// run writes nothing and needs no lock.
TEST(CliWrite, RefusesWhileAnotherProcessHoldsTheDirectory) {
    RegistryDir dir;
    WriteRegistry(dir);
    test::ChildHoldingTheLock holder(dir.Path());
    ASSERT_TRUE(holder.Locked()) << "the child could not lock";
    const auto before = dir.Snapshot();
    const std::vector<std::vector<std::string>> writes = {
        {"add", "1.3.7"},
        {"add", "--next", "1"},
        {"set", "1.3", "title=x"},
        {"set", "RA:RA2", "name=x"},
        {"rm", "1.3"},
        {"rm", "RA:RA2"},
        {"ra-add", "NEW"},
    };
    for (const auto& args : writes) {
        const CliRun run = RunOn(dir, args);
        EXPECT_EQ(run.status, 2) << args[0];
        EXPECT_NE(
            run.err.find("another program writes there (process " + std::to_string(holder.Pid())),
            std::string::npos)
            << run.err;
        EXPECT_EQ(dir.Snapshot(), before) << args[0];
    }
    EXPECT_EQ(RunOn(dir, {"rm", "--dry-run", "1.3"}).status, 0);
    holder.Kill();
    EXPECT_EQ(RunOn(dir, {"add", "1.3.7"}).status, 0);
}

// A directory this user may read but not write: no lock can be taken, and the window opens
// such a directory read-only. The command runs as an unprivileged user, and refuses before it
// reads a record.
TEST(CliWrite, RefusesADirectoryItCannotLock) {
    RegistryDir dir;
    WriteRegistry(dir);
    ASSERT_EQ(::chmod(dir.Dir().c_str(), 0555), 0);
    const auto before = dir.Snapshot();
    char errName[] = "/tmp/nodaria-cli-err-XXXXXX";
    const int err = ::mkstemp(errName);
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        if (::setresgid(65534, 65534, 65534) != 0 || ::setresuid(65534, 65534, 65534) != 0)
            ::_exit(77);
        if (::access(dir.Dir().c_str(), W_OK) == 0) ::_exit(77);
        ::dup2(err, 2);
        const std::string data = dir.Dir();
        const char* argv[] = {NODARIA_CLI, "--data", data.c_str(), "add", "1.3.7", nullptr};
        ::execv(NODARIA_CLI, const_cast<char* const*>(argv));
        ::_exit(127);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ::lseek(err, 0, SEEK_SET);
    const std::string message = test::Drain(err);
    ::unlink(errName);
    ASSERT_EQ(::chmod(dir.Dir().c_str(), 0700), 0);
    ASSERT_TRUE(WIFEXITED(status));
    if (WEXITSTATUS(status) == 77) GTEST_SKIP() << "cannot run as an unprivileged user";
    EXPECT_EQ(WEXITSTATUS(status), 2) << message;
    EXPECT_NE(message.find(".nodaria.lock: "), std::string::npos) << message;
    EXPECT_EQ(dir.Snapshot(), before);
}

} // namespace
} // namespace nodaria
