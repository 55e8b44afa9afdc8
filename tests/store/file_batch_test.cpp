// Many files put in place with one flush: each new or old, never a part, and no temporary file
// left, whichever call fails.
#include "store/file_batch.h"
#include "store/store_error.h"
#include "support/failing_file_ops.h"
#include "support/temp_dir.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>

namespace nodaria::test {
namespace {

using ::testing::ElementsAre;

TEST(FileBatchTest, PutsEveryFileInPlaceKeepingTheModeOfOnesThatWereThere) {
    TempDir dir;
    dir.WriteRaw("00000001.OID", "old");
    ::chmod(dir.Path("00000001.OID").c_str(), 0600);

    // The files are given out of name order and the last one has no bytes; it must still be
    // created, not passed over.
    SaveFilesAtomically({{dir.Path("00000002.OID"), "two\r\n"},
                         {dir.Path("00000001.OID"), "one\r\n"},
                         {dir.Path("00000003.OID"), ""}});

    // The exact list also rules out temporary files.
    EXPECT_THAT(dir.Files(), ElementsAre("00000001.OID", "00000002.OID", "00000003.OID"));
    EXPECT_EQ(dir.Read("00000001.OID"), "one\r\n");
    EXPECT_EQ(dir.Read("00000002.OID"), "two\r\n");
    struct stat st {};
    ASSERT_EQ(::stat(dir.Path("00000001.OID").c_str(), &st), 0);
    // The 0600 set on the old file outlives its replacement by a new one.
    EXPECT_EQ(st.st_mode & 0777, 0600u);
}

// In each row the nth call of one kind fails while three files are saved, the third of them new. A
// failure in opening, writing, closing or flushing leaves all of them old, so the renames start
// only when every file is complete. A failing rename keeps those before it: with Rename and 3,
// files 1 and 2 are new and the third is missing.
TEST(FileBatchTest, LeavesNoPartAndNoTemporaryFileWhenACallFails) {
    const struct {
        FileCall call;
        int nth;
        std::vector<std::string> after; // the bytes of 1, 2 and 3 afterwards
    } cases[] = {
        {FileCall::Open, 2, {"old 1", "old 2", ""}},
        {FileCall::Write, 3, {"old 1", "old 2", ""}},
        {FileCall::Close, 1, {"old 1", "old 2", ""}},
        {FileCall::Fsync, 2, {"old 1", "old 2", ""}},
        {FileCall::Rename, 2, {"new 1", "old 2", ""}},
        {FileCall::Rename, 3, {"new 1", "new 2", ""}},
    };
    for (const auto& c : cases) {
        // Names the row in one number: the last digit is nth, the digits before it are the call's
        // enum value.
        SCOPED_TRACE(static_cast<int>(c.call) * 10 + c.nth);
        TempDir dir;
        dir.WriteRaw("00000001.OID", "old 1");
        dir.WriteRaw("00000002.OID", "old 2");
        FailingFileOps ops(c.call, EIO, c.nth);
        {
            ScopedFileOps scoped(ops);
            EXPECT_THROW(SaveFilesAtomically({{dir.Path("00000001.OID"), "new 1"},
                                              {dir.Path("00000002.OID"), "new 2"},
                                              {dir.Path("00000003.OID"), "new 3"}}),
                         EInOutError);
        }
        EXPECT_EQ(dir.Read("00000001.OID"), c.after[0]);
        EXPECT_EQ(dir.Read("00000002.OID"), c.after[1]);
        // File 3 did not exist before and reads as "" while it is missing.
        EXPECT_EQ(dir.Read("00000003.OID"), c.after[2]);
        const auto files = dir.Files();
        // Temporary names start with a dot, so they are counted by that; the full list would
        // differ between rows.
        EXPECT_EQ(std::count_if(files.begin(), files.end(),
                                [](const std::string& f) { return f.starts_with("."); }),
                  0);
    }
}

} // namespace
} // namespace nodaria::test
