// One writer at a time: a second lock on the same data directory is refused and names the
// holder; a holder that died blocks nobody.
#include "store/directory_lock.h"
#include "store/numbering.h"
#include "store_test_support.h"
#include "support/lock_holder.h"

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <climits>
#include <csignal>
#include <filesystem>

namespace nodaria {
namespace {

namespace fs = std::filesystem;

class DirectoryLockTest : public test::StoreTest {};

// The buffer starts zeroed and has one byte more than HOST_NAME_MAX, and gethostname is not given
// that last byte, so even a name cut short ends in a NUL.
std::string ThisHost() {
    char host[HOST_NAME_MAX + 1] = {};
    ::gethostname(host, sizeof host - 1);
    return host;
}

using test::ChildHoldingTheLock;

TEST_F(DirectoryLockTest, AnotherProcessHoldingTheLockIsNamedAndItsDeathFreesTheLock) {
    fs::create_directory("d");
    ChildHoldingTheLock holder;
    ASSERT_TRUE(holder.Locked()) << "the child could not lock";

    // The path keeps its slash because the lock file's name is put straight after it; an empty
    // path, as in the later tests, means the current directory.
    DirectoryLock second("d/");
    EXPECT_EQ(second.GetStatus(), DirectoryLock::Status::HeldByOther);
    EXPECT_EQ(second.HolderPid(), holder.Pid());
    EXPECT_EQ(second.HolderHost(), ThisHost());
    EXPECT_EQ(second.FileName(), "d/.nodaria.lock");

    // Killed, the holder leaves its file behind, which must not block.
    holder.Kill();
    ASSERT_TRUE(fs::exists("d/.nodaria.lock"));
    DirectoryLock third("d/");
    EXPECT_TRUE(third.Locked());
    // The whole content is compared, so nothing of the killed child's line may remain beside the
    // new holder's pid and host.
    EXPECT_EQ(test::ReadBytes("d/.nodaria.lock"),
              std::to_string(::getpid()) + " " + ThisHost() + "\n");
}

TEST_F(DirectoryLockTest, TwoLocksInOneProcessExcludeEachOtherUntilReleased) {
    DirectoryLock first("");
    ASSERT_TRUE(first.Locked());
    {
        // Classic POSIX record locks would let one process take the lock twice; this one must
        // refuse. The inner scope destroys the refused object before first is checked again.
        DirectoryLock second("");
        EXPECT_EQ(second.GetStatus(), DirectoryLock::Status::HeldByOther);
        EXPECT_EQ(second.HolderPid(), ::getpid());
    }
    EXPECT_TRUE(first.Locked()); // the refused one took nothing away
    first.Release();
    EXPECT_EQ(first.GetStatus(), DirectoryLock::Status::Released);
    // first still exists here, so it is Release and not its destructor that lets a new lock
    // succeed.
    EXPECT_TRUE(DirectoryLock("").Locked());
}

TEST_F(DirectoryLockTest, HolderThatHasNotWrittenYetOrWroteNonsenseIsUnknown) {
    // In turn: nothing, a pid without a host, a pid with a stray letter, no pid, and a number too
    // large for a pid.
    for (const char* content : {"", "12", "x12 host\n", " host\n", "99999999999999999999 h\n"}) {
        SCOPED_TRACE(content);
        DirectoryLock first("");
        ASSERT_TRUE(first.Locked());
        test::WriteBytes(".nodaria.lock", content); // same file, the lock stays
        DirectoryLock second("");
        // The lock alone decides that the second is refused; the content only says by whom, and a
        // bad line gives pid 0 and no host.
        EXPECT_EQ(second.GetStatus(), DirectoryLock::Status::HeldByOther);
        EXPECT_EQ(second.HolderPid(), 0);
        EXPECT_EQ(second.HolderHost(), "");
    }
}

TEST_F(DirectoryLockTest, LockFileThatCannotBeOpenedFailsWithItsCause) {
    fs::create_directory("d");
    // The target is relative to the link's own directory, so it leads to the file victim beside d,
    // which exists and could be opened if the link were followed.
    fs::create_symlink("../victim", "d/.nodaria.lock");
    test::WriteBytes("victim", "keep");
    const struct {
        const char* path;
        const char* cause;
    } cases[] = {{"missing/", "Path not found"},
                 {"d/", "a symbolic link; the lock is never taken through one"}};
    for (const auto& c : cases) {
        DirectoryLock lock(c.path);
        EXPECT_EQ(lock.GetStatus(), DirectoryLock::Status::Failed) << c.path;
        EXPECT_EQ(lock.Cause(), c.cause) << c.path;
    }
    EXPECT_EQ(test::ReadBytes("victim"), "keep"); // a link is never followed
}

TEST_F(DirectoryLockTest, LockFileIsNoRecordFile) {
    DirectoryLock lock("");
    ASSERT_TRUE(lock.Locked());
    // The lock file sits among the records, so its name must fail both masks; otherwise a locked
    // but empty directory would show a record.
    EXPECT_FALSE(MatchesRecordMask(kLockFileName, "OID"));
    EXPECT_FALSE(MatchesRecordMask(kLockFileName, "RA_"));
    EXPECT_TRUE(SearchRecordMask("", "OID").empty());
    EXPECT_EQ(NextFileNumber("", "OID"), "00000000");
}

} // namespace
} // namespace nodaria
