// Reads that report how they ended: a loader goes on past a bad record and lists its cause.
#include "store/file_ops.h"
#include "store/oid_file.h"
#include "store/ra_file.h"
#include "store/store_error.h"
#include "store_test_support.h"
#include "support/failing_file_ops.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <new>

namespace nodaria {
namespace {

using test::Fixture;
using test::WriteBytes;

class ReadOutcomeTest : public test::StoreTest {};

// Drops every CR, as a tool that converts line ends would, and leaves the LF bytes in place.
std::string LfOnly(std::string bytes) {
    std::erase(bytes, '\r');
    return bytes;
}

// Allocation fails while the file is read.
class ExhaustedFileOps : public FileOps {
public:
    // Stands in for a machine out of memory without using any up: the file opens as usual and the
    // first read throws.
    ssize_t Read(int, void*, std::size_t) override { throw std::bad_alloc(); }
};

// One file and the outcome its reading must give; the cause is empty when the status is Ok.
struct OutcomeCase {
    const char* name;
    std::string bytes; // written to the file unless a directory stands there
    ReadStatus status;
    std::string cause;
};

TEST_F(ReadOutcomeTest, OidFileCauses) {
    // A record made in memory and formatted by the writer, with a description of two blanks, must
    // be accepted by the reader as it stands.
    OidDef written;
    written.FileId = "00000000";
    written.Children = {"000000012", "000000021.3"};
    written.Description = "  ";
    // Dates are read by fixed columns: in 2024-3-1 the two places of the month hold "3-", which
    // the cause quotes. The record number is likewise the first eight characters after SELF, so
    // 0000x0041.2 is reported as 0000x004. Ctrl-Z and CR LF alone count as an empty file and not
    // as lost lines. The literal with \x1a is split before CHLD because the C would otherwise be
    // taken as a further hex digit.
    const OutcomeCase cases[] = {
        {"worked example", Fixture("oid_example.OID"), ReadStatus::Ok, ""},
        {"root as written", FormatOidRecord(written), ReadStatus::Ok, ""},
        {"version line later in the file", "NOTE\r\nSELF00000004\r\nVERS2022\r\n", ReadStatus::Ok,
         ""},
        {"empty file", "", ReadStatus::NotARecord, "empty file"},
        {"only Ctrl-Z", "\x1a\r\n\x1a", ReadStatus::NotARecord, "empty file"},
        // What follows the end-of-file mark would be lost on the next save.
        {"lines after a Ctrl-Z",
         "VERS2022\r\nSELF000000041.2\r\n\x1a"
         "CHLD000000051.2.1\r\n",
         ReadStatus::NotWhole, "it holds more after its end-of-file mark (Ctrl-Z)"},
        // A merge left unresolved: its marker lines would be kept as lines of the record and
        // saved back, with both sides' lines between them.
        {"conflict markers of a merge",
         "VERS2022\r\nSELF000000041.2\r\n<<<<<<< HEAD\r\nCHLD000000051.2.1\r\n=======\r\n"
         "CHLD000000051.2.2\r\n>>>>>>> theirs\r\nDRFT0\r\n",
         ReadStatus::NotWhole, "it holds the conflict markers of an unfinished merge"},
        {"a line of seven '=' and more is no marker", "VERS2022\r\nSELF00000004\r\n========\r\n",
         ReadStatus::Ok, ""},
        {"CR LF converted to LF", LfOnly(Fixture("oid_example.OID")), ReadStatus::NotARecord,
         "lines end in LF, not CR LF"},
        {"RA file", Fixture("ra_example.RA_"), ReadStatus::NotARecord,
         "version line is not VERS2022"},
        {"no version line", "SELF00000004\r\n", ReadStatus::NotARecord, "no VERS2022 line"},
        {"no SELF line", "VERS2022\r\nDRFT0\r\n", ReadStatus::NotARecord,
         "no record number in its SELF line"},
        {"SELF number with a letter", "VERS2022\r\nSELF0000x0041.2\r\n", ReadStatus::BadField,
         "SELF line: '0000x004' is not a record number"},
        {"SELF number too short", "VERS2022\r\nSELF123\r\n", ReadStatus::BadField,
         "SELF line: '123' is not a record number"},
        {"bad creation date", "VERS2022\r\nSELF00000004\r\nCDAT2024-3-1\r\n", ReadStatus::BadField,
         "CDAT line: '3-' is not a valid integer value"},
        {"bad update date", "VERS2022\r\nSELF00000004\r\nUDAT2023-02-29\r\n", ReadStatus::BadField,
         "UDAT line: Invalid argument to date encode"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        WriteBytes("00000004.OID", c.bytes);
        // A new record for each case, so that no field of the case before can help or spoil this
        // one.
        OidDef rec;
        const ReadOutcome got = TryReadOidFile("00000004.OID", rec);
        EXPECT_EQ(got.Status, c.status);
        EXPECT_EQ(got.Cause, c.cause);
        EXPECT_EQ(got.Ok(), c.status == ReadStatus::Ok);
    }
}

TEST_F(ReadOutcomeTest, RaFileCauses) {
    // Unlike an OID file, an RA file without a SELF line is a record. The other causes have the
    // same wording as for OID files, with VERS2024 as the version asked for.
    const OutcomeCase cases[] = {
        {"worked example", Fixture("ra_example.RA_"), ReadStatus::Ok, ""},
        {"root", Fixture("ra_root.RA_"), ReadStatus::Ok, ""},
        {"no SELF line is still a record", "VERS2024\r\n", ReadStatus::Ok, ""},
        {"OID file", Fixture("oid_example.OID"), ReadStatus::NotARecord,
         "version line is not VERS2024"},
        {"CR LF converted to LF", LfOnly(Fixture("ra_root.RA_")), ReadStatus::NotARecord,
         "lines end in LF, not CR LF"},
        {"bad date", "VERS2024\r\nUDAT2024-13-01\r\n", ReadStatus::BadField,
         "UDAT line: Invalid argument to date encode"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        WriteBytes("00000003.RA_", c.bytes);
        RaDef rec;
        const ReadOutcome got = TryReadRaFile("00000003.RA_", rec);
        EXPECT_EQ(got.Status, c.status);
        EXPECT_EQ(got.Cause, c.cause);
    }
}

// The statuses tell a file that could not be opened from one that failed while being read and from
// a lack of memory. None of these reads may throw: each reports its outcome as a value.
TEST_F(ReadOutcomeTest, FilesThatCannotBeReadAndNoMemory) {
    std::filesystem::create_directory("00000005.OID");
    WriteBytes("00000006.OID", Fixture("oid_example.OID"));
    OidDef rec;
    RaDef ra;
    // The reads run while this table is built, and the loop below only compares. The two injected
    // failures sit in lambdas of their own, so each replacement of the file operations covers a
    // single read.
    const struct {
        const char* name;
        ReadOutcome got;
        ReadStatus status;
        const char* cause;
    } cases[] = {
        {"missing", TryReadOidFile("00000009.OID", rec), ReadStatus::CannotOpen, "File not found"},
        {"missing directory", TryReadRaFile("nodir/00000001.RA_", ra), ReadStatus::CannotOpen,
         "Path not found"},
        {"a directory", TryReadOidFile("00000005.OID", rec), ReadStatus::CannotOpen,
         "a directory, not a regular file"},
        {"read error",
         [&] {
             // The failing operations are declared before the scope that installs them and so are
             // destroyed after it; the installed object must outlive its use. EIO is number 5 on
             // Linux, hence the text "I/O error 5".
             FailingFileOps ops(FileCall::Read, EIO);
             ScopedFileOps scoped(ops);
             return TryReadOidFile("00000006.OID", rec);
         }(),
         ReadStatus::ReadError, "I/O error 5"},
        {"no memory",
         [&] {
             ExhaustedFileOps ops;
             ScopedFileOps scoped(ops);
             return TryReadOidFile("00000006.OID", rec);
         }(),
         ReadStatus::OutOfMemory, "Out of memory"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.got.Status, c.status);
        EXPECT_EQ(c.got.Cause, c.cause);
    }
}

// The reads that throw keep their texts and carry the file name beside them.
TEST_F(ReadOutcomeTest, ThrownFailuresNameTheFile) {
    WriteBytes("00000004.OID", "VERS2022\r\nSELF00000004\r\nCDAT2024-02-30\r\n");
    WriteBytes("00000006.OID", Fixture("oid_example.OID"));
    OidDef rec;
    try {
        ReadOidFile("00000004.OID", rec);
        ADD_FAILURE() << "no failure";
    } catch (const EConvertError& e) {
        EXPECT_STREQ(e.what(), "Invalid argument to date encode");
        // The text stays as the date conversion gave it. The file name is a separate part of the
        // exception and is asked for through FailedFileOf.
        EXPECT_EQ(FailedFileOf(e), "00000004.OID");
    }
    {
        ExhaustedFileOps ops;
        ScopedFileOps scoped(ops);
        try {
            ReadOidFile("00000006.OID", rec);
            ADD_FAILURE() << "no failure";
        } catch (const EOutOfMemory& e) {
            // The plain std::bad_alloc from the read has to arrive as EOutOfMemory, or this
            // handler would not catch it and the file name would be lost.
            EXPECT_STREQ(e.what(), "Out of memory");
            EXPECT_EQ(e.File(), "00000006.OID");
        }
    }
    try {
        WriteOidFile("nodir/00000001.OID", rec);
        ADD_FAILURE() << "no failure";
    } catch (const EInOutError& e) {
        EXPECT_STREQ(e.what(), "Path not found");
        EXPECT_EQ(FailedFileOf(e), "nodir/00000001.OID");
    }
    // An exception made without a file answers with an empty name, so a caller may ask without
    // checking first.
    EXPECT_EQ(FailedFileOf(EConvertError("x")), "");
}

// Peak resident memory of this process in bytes.
long PeakRss() {
    rusage usage{};
    ::getrusage(RUSAGE_SELF, &usage);
    // Linux counts ru_maxrss in units of 1024 bytes. Being a peak, it never falls when memory is
    // given back, so even a buffer freed before the measurement shows up in the difference.
    return usage.ru_maxrss * 1024L;
}

constexpr long kBoundBytes = 16L << 20; // far below any file below, far above one line

// A file far larger than its record: only its first 255 bytes of each line may be kept.
// Runs in a child, so that a reader that takes the file whole fails alone.
std::string ReadHugeFile(const std::string& name, const std::string& expectedDescription,
                         std::size_t zeroLines) {
    // The text returned is the child's verdict: empty when all is well, otherwise the first check
    // that failed. The outcome is looked at first, because the fields mean little after a failed
    // read.
    return test::RunInChild([&]() -> std::string {
        // Taken before the read, so that the difference leaves out what the process already used.
        const long before = PeakRss();
        OidDef rec;
        const ReadOutcome got = TryReadOidFile(name, rec);
        const long grown = PeakRss() - before;
        if (!got.Ok()) return "outcome: " + got.Cause;
        if (rec.Description != expectedDescription) return "description: " + rec.Description;
        // Each long run of zeros must have become one extra line of 255 zero bytes, the same cut
        // as for any other line.
        if (rec.ExtraLines != StringList(zeroLines, std::string(255, '\0'))) return "long lines";
        if (grown > kBoundBytes) return "memory grew by " + std::to_string(grown) + " bytes";
        return "";
    });
}

TEST_F(ReadOutcomeTest, SparseFileOfGigabytesIsRefusedUnread) {
    const std::string head = "VERS2022\r\nSELF000000071.2\r\n";
    const std::string tail = "\r\nDESCend\r\n";
    // 9 * 2^30 / 2 is 4,831,838,208, above 2^32 = 4,294,967,296. A size kept in 32 bits would wrap
    // to half a gigabyte and look much smaller.
    const off_t size = (off_t{9} << 30) / 2; // past what 32 bits can count
    WriteBytes("00000007.OID", head);
    {
        const int fd = ::open("00000007.OID", O_WRONLY);
        ASSERT_GE(fd, 0);
        // Extending the file leaves a hole that reads as zeros and takes no room. The tail is
        // written 4096 bytes before the end, so zeros lie on both sides of it. A short write
        // counts as a failure too.
        const bool grown = ::ftruncate(fd, size) == 0 &&
                           ::pwrite(fd, tail.data(), tail.size(), size - off_t{4096}) ==
                               static_cast<ssize_t>(tail.size());
        ::close(fd);
        if (!grown) GTEST_SKIP() << "the file system takes no file of 4.5 GB";
    }
    struct stat st {};
    ASSERT_EQ(::stat("00000007.OID", &st), 0);
    // st_blocks counts units of 512 bytes. If they add up to the full size, the hole was really
    // stored, and the test is skipped there.
    if (static_cast<off_t>(st.st_blocks) * 512 >= size) GTEST_SKIP() << "no sparse files here";
    // No record is that large: refused before a byte is read.
    EXPECT_EQ(ReadHugeFile("00000007.OID", "end", 2), "outcome: too large to be a record");
}

TEST_F(ReadOutcomeTest, LongLinesOfAPlainFileAreNotKept) {
    std::string bytes = "VERS2022\r\nSELF000000071.2\r\n";
    // 48 MiB is three times the bound of 16 MiB, so a reader that keeps the whole line goes over
    // it, while one that keeps 255 bytes stays far below.
    bytes.append(std::size_t{48} << 20, '\0'); // written out, not sparse
    bytes += "\r\nDESCend\r\n";
    WriteBytes("00000007.OID", bytes);
    bytes = {};
    NODARIA_EXPECT_CHILD(ReadHugeFile("00000007.OID", "end", 1));
}

} // namespace
} // namespace nodaria
