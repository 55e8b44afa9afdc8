// Saves that fail part-way must leave the old file whole and say why.
#include "store/file_ops.h"
#include "store/oid_file.h"
#include "store/ra_file.h"
#include "store/store_error.h"
#include "store_test_support.h"
#include "support/failing_file_ops.h"

#include <fcntl.h>
#include <grp.h>
#include <gtest/gtest.h>
#include <sched.h>
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <filesystem>

namespace nodaria {
namespace {

namespace fs = std::filesystem;
using test::DirEntries;
using test::Fixture;
using test::ReadBytes;
using test::WriteBytes;

class FaultTest : public test::StoreTest {
protected:
    // The record the failed saves try to write: different from the file on disk.
    static OidDef NewRecord(std::size_t extraLines = 1) {
        OidDef rec;
        rec.FileId = "00000003";
        rec.Oid = "2.999";
        rec.Description = "changed";
        // Each line is 4 + 240 = 244 bytes, below the 255 at which the writer cuts, and takes 246
        // with CR LF. With extraLines = 100 the record passes 24,600 bytes, more than the 16,384
        // the disk-full tests allow.
        for (std::size_t i = 0; i < extraLines; ++i)
            rec.ExtraLines.push_back("NOTE" + std::string(240, static_cast<char>('a' + i % 26)));
        return rec;
    }
};

// Returns the failure's text, or "" when there was none.
template <class F> std::string FailureOf(F&& f) {
    try {
        f();
    } catch (const std::exception& e) {
        return e.what();
    }
    return "";
}

// Each row lets one kind of call fail with one errno during an otherwise ordinary save. Errors
// without a text of their own show their number, such as 24 for EMFILE, while EDQUOT shares the
// text of ENOSPC.
TEST_F(FaultTest, EachCallOfASaveFailingInTurn) {
    const struct {
        FileCall call;
        int err;
        const char* text;
        bool replaced; // the rename had already happened
    } cases[] = {
        {FileCall::Open, EACCES, "File access denied", false},
        {FileCall::Open, EMFILE, "I/O error 24", false},
        {FileCall::Write, ENOSPC, "Disk full", false},
        {FileCall::Write, EIO, "I/O error 5", false},
        {FileCall::Fsync, ENOSPC, "Disk full", false},
        {FileCall::Fsync, EIO, "I/O error 5", false},
        {FileCall::Close, EDQUOT, "Disk full", false},
        {FileCall::Rename, EXDEV, "I/O error 18", false},
        {FileCall::Rename, EBUSY, "File access denied", false},
        {FileCall::FsyncDir, EIO, "I/O error 5", true},
    };
    const std::string old = Fixture("oid_example_written.OID");
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        // Every round starts from the old bytes again, since a round that fails after the rename
        // leaves the new ones.
        WriteBytes("00000003.OID", old);
        // Declared outside the inner scope, so that the call counts can still be read once the
        // ScopedFileOps is gone.
        FailingFileOps ops(c.call, c.err);
        OidDef rec = NewRecord();
        {
            ScopedFileOps scoped(ops);
            try {
                WriteOidFile("00000003.OID", rec);
                ADD_FAILURE() << "no failure";
            } catch (const EInOutError& e) {
                EXPECT_STREQ(e.what(), c.text);
                EXPECT_EQ(e.ErrorCode, c.err);
                // Only a failure after the rename says the file was replaced.
                EXPECT_EQ(dynamic_cast<const EDirectorySyncError*>(&e) != nullptr, c.replaced);
                // The error names the record the caller asked for, not the temporary file the
                // failing call may have worked on.
                EXPECT_EQ(e.File(), "00000003.OID");
            }
        }
        // The failing call was reached, and it was not tried a second time.
        EXPECT_EQ(ops.Calls(c.call), 1);
        EXPECT_LE(ops.Calls(FileCall::Fsync), 1); // a failed fsync is not retried
        // The exact set also shows that no temporary file is left, whichever step failed.
        EXPECT_EQ(DirEntries(), std::set<std::string>{"00000003.OID"});
        // A failed directory sync comes too late to undo the rename: the save throws although the
        // new bytes are in place, which is why that error has its own type.
        if (c.replaced)
            EXPECT_EQ(ReadBytes("00000003.OID"), FormatOidRecord(rec));
        else
            EXPECT_EQ(ReadBytes("00000003.OID"), old);
    }
}

TEST_F(FaultTest, RaAndNewFilesAreSavedTheSameWay) {
    WriteBytes("00000003.RA_", Fixture("ra_example.RA_"));
    RaDef ra;
    ra.RaName = "NEW";
    // Only one fsync fails. The first save uses that failure up, so the second, which creates a
    // file, succeeds under the same ops.
    FailingFileOps ops(FileCall::Fsync, ENOSPC);
    ScopedFileOps scoped(ops);
    EXPECT_EQ(FailureOf([&] { WriteRaFile("00000003.RA_", ra); }), "Disk full");
    EXPECT_EQ(FailureOf([&] { WriteRaFile("00000004.RA_", ra); }), "");
    EXPECT_EQ(ReadBytes("00000003.RA_"), Fixture("ra_example.RA_"));
    EXPECT_EQ(DirEntries(), (std::set<std::string>{"00000003.RA_", "00000004.RA_"}));
}

// Writes at most 7 bytes a call and is interrupted before every other call.
class ChoppyFileOps : public FileOps {
public:
    ssize_t Write(int fd, const void* buf, std::size_t count) override {
        // Odd calls write nothing and report EINTR, so the caller must offer the same bytes again.
        // Even calls return a short count, and the caller must go on from there. A 20-byte buffer
        // thus takes six calls: three interruptions and writes of 7, 7 and 6 bytes.
        if (++calls_ % 2 == 1) {
            errno = EINTR;
            return -1;
        }
        return FileOps::Write(fd, buf, std::min<std::size_t>(count, 7));
    }

private:
    // Runs on across all writes of this object, so the alternation does not start anew with each
    // buffer.
    int calls_ = 0;
};

TEST_F(FaultTest, ShortAndInterruptedWritesStillWriteEverything) {
    ChoppyFileOps ops;
    ScopedFileOps scoped(ops);
    // Three extra lines make 738 bytes, more than a hundred writes of 7, so a slip in the caller's
    // position would show in the bytes.
    OidDef rec = NewRecord(3);
    WriteOidFile("00000003.OID", rec);
    EXPECT_EQ(ReadBytes("00000003.OID"), FormatOidRecord(rec));
}

TEST_F(FaultTest, PermissionBitsAreKeptAndNewFilesRespectTheUmask) {
    WriteBytes("00000003.OID", "old");
    // A new file under umask 022 gets 0644, so 0604 afterwards can only have been taken over from
    // the old file.
    ASSERT_EQ(::chmod("00000003.OID", 0604), 0);
    // The umask belongs to the whole process; it is put back before the assertions, which may
    // leave the test early.
    const mode_t oldMask = ::umask(022);
    OidDef rec = NewRecord();
    WriteOidFile("00000003.OID", rec);
    WriteOidFile("00000004.OID", rec);
    ::umask(oldMask);
    struct stat st {};
    ASSERT_EQ(::stat("00000003.OID", &st), 0);
    // 07777 drops the file type but keeps the set-id and sticky bits, so a stray one of those
    // would fail the test too.
    EXPECT_EQ(st.st_mode & 07777, 0604u);
    ASSERT_EQ(::stat("00000004.OID", &st), 0);
    // 0666 without the bits of 022 is 0644.
    EXPECT_EQ(st.st_mode & 07777, 0644u);
}

TEST_F(FaultTest, FailuresNameTheirRealCause) {
    // A regular file, used below as if it were a directory in the path.
    WriteBytes("plain", "x");
    fs::create_directory("00000005.OID");
    OidDef rec = NewRecord();
    EXPECT_EQ(FailureOf([&] { WriteOidFile("missing/00000001.OID", rec); }), "Path not found");
    EXPECT_EQ(FailureOf([&] { WriteOidFile("plain/00000001.OID", rec); }), "Path not found");
    // The name has 304 bytes, more than the 255 a Linux file name may have, and is reported like a
    // bad path.
    EXPECT_EQ(FailureOf([&] { WriteOidFile(std::string(300, 'n') + ".OID", rec); }),
              "Path not found");
    // A directory already has the record's name. The save must fail without removing it, and the
    // listing below shows that no temporary file stays either.
    EXPECT_EQ(FailureOf([&] { WriteOidFile("00000005.OID", rec); }), "File access denied");
    EXPECT_EQ(DirEntries(), (std::set<std::string>{"00000005.OID", "plain"}));

    WriteBytes("00000006.OID", Fixture("oid_example.OID"));
    // A file that opens but fails while being read throws. It must not pass for a missing file,
    // for which the reader only returns false.
    FailingFileOps ops(FileCall::Read, EIO);
    ScopedFileOps scoped(ops);
    EXPECT_EQ(FailureOf([&] { ReadOidFile("00000006.OID", rec); }), "I/O error 5");
}

TEST_F(FaultTest, OnlyARegularFileIsReadAsARecord) {
    // A directory or a FIFO of a record's name reads as a file that cannot be opened; the
    // FIFO must not block the reader.
    fs::create_directory("00000005.OID");
    // Nothing ever opens the FIFO for writing, so an ordinary blocking open for reading would hang
    // the test here.
    ASSERT_EQ(::mkfifo("00000006.OID", 0644), 0);
    for (const char* name : {"00000005.OID", "00000006.OID"}) {
        // The record starts filled and result starts true, so a reader that returned early without
        // touching them would be noticed.
        OidDef rec = NewRecord();
        bool result = true;
        EXPECT_EQ(FailureOf([&] { result = ReadOidFile(name, rec); }), "") << name;
        EXPECT_FALSE(result) << name;
        EXPECT_TRUE(rec.FileId.empty()) << name;
    }
}

TEST(IoErrorText, MapsErrnoToTheUsersText) {
    const struct {
        int err;
        const char* text;
    } cases[] = {
        {ENOENT, "File not found"},    {ENOTDIR, "Path not found"},
        {ELOOP, "Path not found"},     {EPERM, "File access denied"},
        {EROFS, "File access denied"}, {EISDIR, "File access denied"},
        {EFBIG, "Disk full"},          {EDQUOT, "Disk full"},
        {EINVAL, "I/O error 22"},
    };
    // /tmp exists, so ENOENT for a file in it means that the file is missing. Other codes do not
    // depend on the path here, and one without its own text shows its number, 22 for EINVAL.
    for (const auto& c : cases)
        EXPECT_EQ(IoErrorText(c.err, "/tmp/x.OID"), c.text) << c.err;
    // The same errno with a directory that does not exist blames the path instead.
    EXPECT_EQ(IoErrorText(ENOENT, "/no/such/dir/x.OID"), "Path not found");
}

// The verdict of a save that is expected to fail with text, leaving the old file whole.
std::string CheckFailedSave(const std::string& dir, const OidDef& recIn, const std::string& old,
                            const std::string& text) {
    // WriteOidFile sorts the children of the record it is given, so it gets a copy and the
    // caller's record stays as it was.
    OidDef rec = recIn;
    const std::string file = dir + "/00000003.OID";
    const std::string got = FailureOf([&] { WriteOidFile(file, rec); });
    // The first mismatch is returned as text instead of being asserted, because the callers run
    // this in a child process and hand the verdict back as a string; an empty one means that all
    // held.
    if (got != text) return "expected '" + text + "', got '" + got + "'";
    if (ReadBytes(file) != old) return "old file changed";
    // Expects dir to have held nothing but the record before the save.
    if (DirEntries(dir) != std::set<std::string>{"00000003.OID"})
        return "temporary file left behind";
    return "";
}

TEST_F(FaultTest, DiskFullOnASmallTmpfs) {
    const std::string old = Fixture("oid_example_written.OID");
    fs::create_directory("small");
    NODARIA_EXPECT_CHILD(test::RunInChild([&]() -> std::string {
        // The child leaves the shared mount namespace first, so the tmpfs is seen by it alone and
        // goes away with it.
        if (::unshare(CLONE_NEWNS) != 0) return "SKIP: no mount namespace here";
        // Mounts may be shared between namespaces; making the whole tree private keeps the new
        // mount from spreading back to the parent.
        if (::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0 ||
            ::mount("tmpfs", "small", "tmpfs", 0, "size=16k") != 0)
            return "SKIP: cannot mount a tmpfs here";
        // Written only after the mount, which would hide anything put into the directory earlier.
        // The old file fits into the 16 KiB, but the 24,600 bytes of the new record do not.
        WriteBytes("small/00000003.OID", old);
        return CheckFailedSave("small", NewRecord(100), old, "Disk full");
    }));
}

TEST_F(FaultTest, FileSizeLimitReadsAsDiskFull) {
    const std::string old = Fixture("oid_example_written.OID");
    fs::create_directory("d");
    WriteBytes("d/00000003.OID", old);
    NODARIA_EXPECT_CHILD(test::RunInChild([&]() -> std::string {
        // Going past the limit raises SIGXFSZ, which ends the process by default. Once it is
        // ignored, the write fails with EFBIG instead, and that reads as a full disk.
        std::signal(SIGXFSZ, SIG_IGN);
        // Soft and hard limit are both 16,384 bytes, below the size of the new record. They are
        // set in the child, so the other tests keep their own limits.
        const rlimit limit{16384, 16384};
        if (::setrlimit(RLIMIT_FSIZE, &limit) != 0) return "SKIP: cannot limit the file size";
        return CheckFailedSave("d", NewRecord(100), old, "Disk full");
    }));
}

TEST_F(FaultTest, UnprivilegedUserCannotReplaceOrReadWhatIsNotTheirs) {
    const std::string old = Fixture("oid_example_written.OID");
    // The child gives up its user below and must still be able to enter this directory.
    ASSERT_EQ(::chmod(".", 0755), 0);
    fs::create_directory("root");
    WriteBytes("root/00000003.OID", old);
    // A save puts a new file in place by a rename, which needs write permission on the directory;
    // the file's own 0666 does not help.
    ASSERT_EQ(::chmod("root/00000003.OID", 0666), 0); // the file is writable, its directory not
    WriteBytes("secret.OID", old);
    ASSERT_EQ(::chmod("secret.OID", 0600), 0);
    fs::create_directory("mine");
    WriteBytes("mine/00000003.OID", old);
    // The opposite case: the user owns the directory, so a rename alone would succeed. The save
    // must be refused because the file itself is read-only.
    ASSERT_EQ(::chmod("mine/00000003.OID", 0444), 0);
    if (::chown("mine", 65534, 65534) != 0 || ::chown("mine/00000003.OID", 65534, 65534) != 0)
        GTEST_SKIP() << "cannot give files to uid 65534";

    NODARIA_EXPECT_CHILD(test::RunInChild([&]() -> std::string {
        // The order matters: once the user id is dropped, the process may no longer change its
        // groups. The supplementary groups are emptied so that none of them still grants access.
        if (::setgroups(0, nullptr) != 0 || ::setresgid(65534, 65534, 65534) != 0 ||
            ::setresuid(65534, 65534, 65534) != 0)
            return "SKIP: cannot drop to uid 65534";
        // If this user can still write there, the refusals expected below would not come and would
        // say nothing about the store.
        if (::access("root", W_OK) == 0) return "SKIP: permissions are not enforced here";
        OidDef rec = NewRecord();
        if (ReadOidFile("secret.OID", rec) || !rec.FileId.empty())
            return "unreadable file did not read as a cleared record";
        // The read above cleared the record, so it is filled again before the saves.
        rec = NewRecord();
        if (auto v = CheckFailedSave("root", rec, old, "File access denied"); !v.empty())
            return "directory not writable: " + v;
        if (auto v = CheckFailedSave("mine", rec, old, "File access denied"); !v.empty())
            return "read-only file: " + v;
        return "";
    }));
}

TEST_F(FaultTest, DirectoryThatCannotBeReadIsSavedInWithoutAFailure) {
    // Write and search, no read: the directory cannot be opened for its sync.
    ASSERT_EQ(::chmod(".", 0755), 0);
    fs::create_directory("d");
    WriteBytes("d/00000003.OID", Fixture("oid_example_written.OID"));
    if (::chown("d", 65534, 65534) != 0 || ::chown("d/00000003.OID", 65534, 65534) != 0)
        GTEST_SKIP() << "cannot give files to uid 65534";
    // 0311 gives the owner write and search but no read: names in d can be opened, created and
    // renamed, but d itself cannot be opened for reading.
    ASSERT_EQ(::chmod("d", 0311), 0);
    NODARIA_EXPECT_CHILD(test::RunInChild([&]() -> std::string {
        if (::setgroups(0, nullptr) != 0 || ::setresgid(65534, 65534, 65534) != 0 ||
            ::setresuid(65534, 65534, 65534) != 0)
            return "SKIP: cannot drop to uid 65534";
        // Opening the directory has to fail; if it works, the case cannot be set up on this
        // machine.
        const int probe = ::open("d", O_RDONLY | O_DIRECTORY);
        if (probe >= 0) {
            ::close(probe);
            return "SKIP: permissions are not enforced here";
        }
        OidDef rec = NewRecord();
        if (auto got = FailureOf([&] { WriteOidFile("d/00000003.OID", rec); }); !got.empty())
            return "replace failed: " + got;
        // The same holds for a name that was not there before.
        if (auto got = FailureOf([&] { WriteOidFile("d/00000004.OID", rec); }); !got.empty())
            return "create failed: " + got;
        // The file is read by its name, which needs only search permission; d cannot be listed, so
        // no check for leftover files is made.
        if (ReadBytes("d/00000003.OID") != FormatOidRecord(rec)) return "file not replaced";
        return "";
    }));
}

} // namespace
} // namespace nodaria
