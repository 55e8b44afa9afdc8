/*
 * Works out the next free record number from the entries of a directory, and finds, matches, tests
 * and deletes record files by name. Most tests lay out entries with Make and then query them. Two
 * rules for names stand side by side: numbering counts names of exactly eight digits, while the
 * mask functions accept up to eight characters of any kind. The data path is joined to a name as
 * plain text, so it may end in the middle of a file name.
 */
#include "store/numbering.h"
#include "store/store_error.h"
#include "store_test_support.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>

namespace nodaria {
namespace {

namespace fs = std::filesystem;
using test::WriteBytes;

class NumberingTest : public test::StoreTest {};

// Entries ending in "/" are made as directories; parents are made as needed.
void Make(const std::vector<std::string>& entries) {
    for (const auto& e : entries) {
        const fs::path p(e);
        // Tests the last character, so an entry must not be empty.
        if (e.back() == '/') {
            fs::create_directories(p);
            continue;
        }
        // A bare name has no parent, and an empty path cannot be created as a directory.
        if (p.has_parent_path()) fs::create_directories(p.parent_path());
        WriteBytes(e, "x");
    }
}

TEST_F(NumberingTest, NextNumberOfEachKind) {
    // The result is the largest number of that kind plus one, padded to eight digits: 1, 7 and 3
    // give 00000008. In the row of odd names only 00000002.OID counts, so the answer is 00000003.
    const struct {
        const char* name;
        std::vector<std::string> entries;
        std::string oid, ra;
    } cases[] = {
        {"empty directory", {}, "00000000", "00000000"},
        {"root only", {"d/00000000.OID"}, "00000001", "00000000"},
        {"largest plus one",
         {"d/00000001.OID", "d/00000007.OID", "d/00000003.OID"},
         "00000008",
         "00000000"},
        {"kinds count apart", {"d/00000005.RA_"}, "00000000", "00000006"},
        {"names that are not eight digits, other case, temporary files",
         {"d/README.OID", "d/0000012A.OID", "d/0000001.OID", "d/000000001.OID", "d/00000009.oid",
          "d/00000009.OIDX", "d/.00000009.OID.Ab12Cd", "d/00000002.OID"},
         "00000003",
         "00000000"},
        {"a directory counts", {"d/00000050.OID/", "d/00000002.OID"}, "00000051", "00000000"},
        {"gaps are not filled, root absent",
         {"d/00000004.OID", "d/00000001.RA_"},
         "00000005",
         "00000002"},
        {"one below the limit", {"d/99999998.OID"}, "99999999", "00000000"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Starts each row with an empty directory, or the entries of the row before would raise
        // the numbers.
        fs::remove_all("d");
        fs::create_directory("d");
        Make(c.entries);
        EXPECT_EQ(NextFileNumber("d/", "OID"), c.oid);
        EXPECT_EQ(NextFileNumber("d/", "RA_"), c.ra);
    }
}

TEST_F(NumberingTest, DataPathIsATextPrefix) {
    Make({"d/x00000004.OID", "d/00000009.OID", "d/y00000007.OID", "00000002.OID",
          "d/x/00000011.OID"});
    EXPECT_EQ(NextFileNumber("d/", "OID"), "00000010");
    // "d/x" means the directory d and names that start with x: x00000004.OID counts as
    // 00000004.OID, so 5 is next. With a slash, "d/x/" looks inside the directory x, finds 11 and
    // gives 12.
    EXPECT_EQ(NextFileNumber("d/x", "OID"), "00000005");
    EXPECT_EQ(NextFileNumber("d/x/", "OID"), "00000012");
    EXPECT_EQ(NextFileNumber("", "OID"), "00000003");
    // A missing directory counts as an empty one and raises no error.
    EXPECT_EQ(NextFileNumber("missing/", "OID"), "00000000");
    // path + name is the entry found.
    EXPECT_EQ(FindRecordFiles("d/x", "OID"), StringList{"00000004.OID"});
    EXPECT_TRUE(FileExists("d/x" + FindRecordFiles("d/x", "OID").at(0)));
}

TEST_F(NumberingTest, EightNinesMeansNoFreeNumber) {
    // The free numbers between the two do not help, since only the largest counts, and one more
    // than 99999999 would need nine digits.
    Make({"00000001.OID", "99999999.OID"});
    try {
        NextFileNumber("", "OID");
        ADD_FAILURE() << "no failure";
    } catch (const EStoreError& e) {
        EXPECT_STREQ(e.what(), "No free record number");
    }
    // The kinds are numbered apart, so a used-up OID range does not stop RA_ files.
    EXPECT_EQ(NextFileNumber("", "RA_"), "00000000");
}

TEST_F(NumberingTest, FindRecordFilesListsEntriesOfEveryKind) {
    Make({"00000003.OID", "00000001.OID/", "ABCDEFGH.OID", "00000002.RA_", "0000001.OID"});
    StringList found = FindRecordFiles("", "OID");
    // Sorted first, so the test does not depend on the order in which the directory hands out its
    // entries.
    std::sort(found.begin(), found.end());
    // Eight characters are enough here, digits or not, and a directory is listed like a file; the
    // seven-digit name is left out.
    EXPECT_EQ(found, (StringList{"00000001.OID", "00000003.OID", "ABCDEFGH.OID"}));
    EXPECT_TRUE(FindRecordFiles("missing/", "OID").empty());
}

// The part before the dot may be empty and may have up to eight characters, but no further dot, as
// 1.2.OID shows. The extension must match in full and in case.
TEST(MatchesRecordMask, BaseNamesOfUpToEightCharacters) {
    const struct {
        const char* name;
        bool oid;
    } cases[] = {
        {"00000007.OID", true},
        {"7.OID", true},
        {"1234567.OID", true},
        {"ABCDEFGH.OID", true},
        {".OID", true},
        {"123456789.OID", false},
        {"1.2.OID", false},
        {"7.oid", false},
        {"7.OIDX", false},
        {"7OID", false},
        {"OID", false},
        {"7.", false},
        {".00000007.OID.Ab12Cd", false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(MatchesRecordMask(c.name, "OID"), c.oid) << c.name;
        // The extension asked for decides: none of the names above belongs to the other kind.
        EXPECT_FALSE(MatchesRecordMask(c.name, "RA_")) << c.name;
    }
    EXPECT_TRUE(MatchesRecordMask("12.RA_", "RA_"));
}

TEST_F(NumberingTest, MaskSearchFindsShortNamesWhileNumberingCountsOnlyEightDigits) {
    Make({"d/00000003.OID", "d/7.OID", "d/x12.OID/", "d/123456789.OID", "d/5.RA_", "d/p9.OID",
          "d/p.OID"});
    StringList found = SearchRecordMask("d/", "OID");
    std::sort(found.begin(), found.end());
    EXPECT_EQ(found, (StringList{"00000003.OID", "7.OID", "p.OID", "p9.OID", "x12.OID"}));
    // p.OID and p9.OID are found, and the p is taken off the results, which leaves ".OID" and
    // "9.OID". Prefix and result joined give the real name again.
    found = SearchRecordMask("d/p", "OID"); // the data path is a text prefix
    std::sort(found.begin(), found.end());
    EXPECT_EQ(found, (StringList{".OID", "9.OID"}));
    EXPECT_TRUE(SearchRecordMask("missing/", "OID").empty());
    // 7.OID and 123456789.OID do not have eight digits, so 00000003.OID alone sets the next
    // number.
    EXPECT_EQ(NextFileNumber("d/", "OID"), "00000004");
}

TEST_F(NumberingTest, FileExistsAndQuietDeletion) {
    Make({"file.OID", "dir.OID/"});
    EXPECT_TRUE(FileExists("file.OID"));
    // A directory is no existing file here, although numbering and searching do count it.
    EXPECT_FALSE(FileExists("dir.OID"));
    EXPECT_FALSE(FileExists("none.OID"));
    DeleteFileQuietly("file.OID");
    EXPECT_FALSE(FileExists("file.OID"));
    // Neither a missing file nor a directory raises an error, and the directory stays.
    EXPECT_NO_THROW(DeleteFileQuietly("none.OID"));
    EXPECT_NO_THROW(DeleteFileQuietly("dir.OID"));
    EXPECT_TRUE(fs::is_directory("dir.OID"));
}

} // namespace
} // namespace nodaria
