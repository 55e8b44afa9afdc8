/*
 * Pins the byte format of OID records in both directions: four-letter tags and their values, one
 * per line, read into an OidDef and written back in a fixed order. Reader tests put raw bytes into
 * a file, call ReadOidFile and inspect the record; writer tests fill a record, call WriteOidFile
 * and compare the bytes. The reader clears the record first, returns false when the version or the
 * record number is missing, and throws on a bad date. The writer also changes its argument, since
 * it sorts the children in place.
 */
#include "store/oid_file.h"
#include "store/store_error.h"
#include "store_test_support.h"

#include <gtest/gtest.h>

#include <functional>

namespace nodaria {
namespace {

using test::Fixture;
using test::ReadBytes;
using test::WriteBytes;

// 1 January 2024 is day 738886; the 31 days of January and 29 of February bring 1 March to 738946.
constexpr double k2024_03_01 = 738946; // day 1 is 1 January of year 1
constexpr double k2024_03_05 = 738950;

class OidFileTest : public test::StoreTest {};

TEST_F(OidFileTest, WorkedExampleReadsAndWritesBack) {
    WriteBytes("00000003.OID", Fixture("oid_example.OID"));
    OidDef rec;
    EXPECT_TRUE(ReadOidFile("00000003.OID", rec));
    EXPECT_EQ(rec.FileId, "00000003");
    EXPECT_EQ(rec.Oid, "2.999");
    EXPECT_EQ(rec.ParentFileId, "00000001");
    EXPECT_EQ(rec.ParentOid, "2");
    // A child is an eight-digit record number followed directly by its OID: 00000005 and 2.999.2.
    // The order is by number within the OID, so 2.999.2 comes before 2.999.10.
    EXPECT_EQ(rec.Children, (StringList{"000000052.999.2", "000000072.999.10"}));
    EXPECT_EQ(rec.Asn1Ids, StringList{"example"});
    EXPECT_TRUE(rec.UnilLines.empty());
    // Several DESC lines are joined with CR LF, and none is left at the end.
    EXPECT_EQ(rec.Description, "Sample arc\r\nUsed for documentation samples");
    EXPECT_EQ(rec.Ra, "SAMPLE-REGISTRY");
    EXPECT_FALSE(rec.Draft);
    EXPECT_EQ(rec.Created, k2024_03_01);
    EXPECT_EQ(rec.Updated, k2024_03_05);
    // A line with an unknown tag is kept whole, tag included, so that writing can give it back.
    EXPECT_EQ(rec.ExtraLines, StringList{"NOTEany other line"});

    EXPECT_TRUE(WriteOidFile("00000003.OID", rec));
    // Writing puts the lines into the writer's own order and form, so the result has its own
    // fixture instead of being compared with the input.
    EXPECT_EQ(ReadBytes("00000003.OID"), Fixture("oid_example_written.OID"));
}

TEST_F(OidFileTest, RootExampleRoundTripsByteForByte) {
    WriteBytes("00000000.OID", Fixture("oid_root.OID"));
    OidDef rec;
    EXPECT_TRUE(ReadOidFile("00000000.OID", rec));
    // Record 00000001 with the OID 2.
    EXPECT_EQ(rec.Children, StringList{"000000012"});
    ASSERT_TRUE(WriteOidFile("00000000.OID", rec));
    EXPECT_EQ(ReadBytes("00000000.OID"), Fixture("oid_root.OID"));
}

// result is what ReadOidFile must return. check looks at the record and may be null where the
// return value says enough.
struct ReadCase {
    const char* name;
    std::string bytes;
    bool result;
    std::function<void(const OidDef&)> check;
};

TEST_F(OidFileTest, ReaderLineRules) {
    // The least that makes a read succeed, a known version and a record number; rows that begin
    // with it test one further rule each.
    const std::string head = "VERS2022\r\nSELF00000001\r\n";
    const ReadCase cases[] = {
        {"version line only", "VERS2022\r\n", false,
         [](const OidDef& r) { EXPECT_EQ(r.FileId, ""); }},
        {"last line without CR", "VERS2022\r\nSELF000000011.3", true,
         [](const OidDef& r) { EXPECT_EQ(r.Oid, "1.3"); }},
        {"300-byte line: first 255 used, rest skipped",
         head + "ASN1" + std::string(251, 'a') + std::string(45, 'b') + "\r\nDRFT1\r\n", true,
         [](const OidDef& r) {
             // The tag's 4 bytes and 251 of the value make 255. The 45 b's are dropped up to the
             // line end, and DRFT1 after them is read as a line of its own.
             EXPECT_EQ(r.Asn1Ids, StringList{std::string(251, 'a')});
             EXPECT_TRUE(r.Draft);
             EXPECT_TRUE(r.ExtraLines.empty());
         }},
        {"LF-only file is one line", "VERS2022\nSELF00000001\n", false,
         [](const OidDef& r) {
             // Without a CR the whole file is one VERS line, whose value is longer than 2022, so
             // neither the version nor SELF is recognised.
             EXPECT_EQ(r.FileId, "");
             EXPECT_TRUE(r.ExtraLines.empty());
         }},
        {"lone CR ends a line, LF inside a line is a byte", head + "ASN1a\rASN1b\nc\r\n", true,
         [](const OidDef& r) {
             // The CR ends the line by itself; the LF before c has no CR in front of it and stays
             // part of the value.
             EXPECT_EQ(r.Asn1Ids, (StringList{"a", "b\nc"}));
         }},
        {"LF after CR LF starts the next line", head + "ASN1a\r\n\nASN1b\r\n", true,
         [](const OidDef& r) {
             EXPECT_EQ(r.Asn1Ids, StringList{"a"});
             // Only the one LF straight after the CR belongs to the line end. The second becomes
             // the first byte of the next line and spoils its tag, so the line is kept as an extra
             // one.
             EXPECT_EQ(r.ExtraLines, StringList{"\nASN1b"});
         }},
        {"Ctrl-Z ends the file", head + "DRFT1\x1a\r\nDRFT0\r\nASN1x\r\n", true,
         [](const OidDef& r) {
             // The part of the line before the Ctrl-Z still counts, but nothing after it does, so
             // DRFT0 cannot reset the flag.
             EXPECT_TRUE(r.Draft);
             EXPECT_TRUE(r.Asn1Ids.empty());
         }},
        {"Ctrl-Z inside the skipped tail of a long line",
         head + "ASN1" + std::string(260, 'a') + "\x1a\r\nDRFT1\r\n", true,
         [](const OidDef& r) { EXPECT_FALSE(r.Draft); }},
        {"NUL and high bytes are ordinary", head + std::string("ASN1a\0\x80\xff", 8) + "\r\n", true,
         [](const OidDef& r) { EXPECT_EQ(r.Asn1Ids, StringList{std::string("a\0\x80\xff", 4)}); }},
        {"DRFT alone is false", head + "DRFT\r\n", true,
         [](const OidDef& r) { EXPECT_FALSE(r.Draft); }},
        {"DRFT10 is false", head + "DRFT10\r\n", true,
         [](const OidDef& r) { EXPECT_FALSE(r.Draft); }},
        {"DRFT blank 1 is false", head + "DRFT 1\r\n", true,
         [](const OidDef& r) { EXPECT_FALSE(r.Draft); }},
        {"last DRFT counts", head + "DRFT1\r\nDRFT0\r\n", true,
         [](const OidDef& r) { EXPECT_FALSE(r.Draft); }},
        {"lower-case tag is an extra line", head + "drft1\r\n", true,
         [](const OidDef& r) {
             EXPECT_FALSE(r.Draft);
             // Tags are matched with their case; the line is not lost but kept as it stands.
             EXPECT_EQ(r.ExtraLines, StringList{"drft1"});
         }},
        {"bare VERS empties the version", "VERS2022\r\nVERS\r\nSELF00000001\r\n", false,
         [](const OidDef& r) { EXPECT_EQ(r.FileId, "00000001"); }},
        {"a later VERS2022 counts", "VERS\r\nSELF00000001\r\nVERS2022\r\n", true, nullptr},
        {"bare SELF leaves FileId empty", "VERS2022\r\nSELF\r\n", false,
         [](const OidDef& r) { EXPECT_EQ(r.Oid, ""); }},
        {"short SELF is all record number", "VERS2022\r\nSELF1234\r\n", true,
         [](const OidDef& r) {
             // The first eight characters are the record number and the rest is the OID, so a
             // shorter value leaves the OID empty.
             EXPECT_EQ(r.FileId, "1234");
             EXPECT_EQ(r.Oid, "");
         }},
        {"second SELF counts", head + "SELF000000022.5\r\n", true,
         [](const OidDef& r) {
             // A later SELF replaces both parts of the earlier one.
             EXPECT_EQ(r.FileId, "00000002");
             EXPECT_EQ(r.Oid, "2.5");
         }},
        {"duplicate and short CHLD entries, sorted",
         head + "CHLD000000031.5\r\nCHLD123\r\nCHLD000000031.5\r\nCHLD000000021.4\r\n", true,
         [](const OidDef& r) {
             // Sorting does not remove duplicates, and the short entry, which has no OID part,
             // comes first.
             EXPECT_EQ(r.Children,
                       (StringList{"123", "000000021.4", "000000031.5", "000000031.5"}));
         }},
        {"short and empty lines are extra lines", head + "abc\r\n\r\nRA__\r\n", true,
         [](const OidDef& r) {
             // A line too short for a tag is an extra line, even an empty one. RA__ is a full tag
             // with an empty value, so it is not among them.
             EXPECT_EQ(r.ExtraLines, (StringList{"abc", ""}));
             EXPECT_EQ(r.Ra, "");
         }},
        {"DESC with an empty middle line", head + "DESCTitle\r\nDESC\r\nDESCBody\r\n", true,
         [](const OidDef& r) { EXPECT_EQ(r.Description, "Title\r\n\r\nBody"); }},
        {"DESC cut at 255, then the last 2 bytes dropped",
         head + "DESC" + std::string(200, 'x') + "\r\nDESC" + std::string(100, 'y') +
             "\r\nDESClost\r\n",
         true,
         [](const OidDef& r) {
             // The first line gives 200 bytes and CR LF, 202 in all. Of the next, only 53 y's fit
             // into 255, and nothing more is added. The last two bytes are then removed as if they
             // were the closing CR LF, which leaves 51 y's.
             EXPECT_EQ(r.Description, std::string(200, 'x') + "\r\n" + std::string(51, 'y'));
         }},
        {"empty file", "", false, [](const OidDef& r) { EXPECT_TRUE(r.ExtraLines.empty()); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        WriteBytes("case.OID", c.bytes);
        OidDef rec;
        rec.Oid = "stale"; // the reader clears first
        EXPECT_EQ(ReadOidFile("case.OID", rec), c.result);
        // Calling an empty std::function would throw, so rows without a check are passed over.
        if (c.check) c.check(rec);
    }
}

TEST_F(OidFileTest, BadDateRaisesConversionFailureAndKeepsWhatWasRead) {
    // The parts of a date are taken from fixed places: in 2024-3-1 the two characters for the
    // month are "3-", which is no number. 2024-02-30 has three good numbers but is no day, so it
    // fails later, with the other text.
    const struct {
        std::string line;
        std::string text;
    } cases[] = {
        {"CDAT2024-3-1", "'3-' is not a valid integer value"},
        {"CDAT2024-02-30", "Invalid argument to date encode"},
        {"UDAT2024-13-01", "Invalid argument to date encode"},
        {"UDAT", "'' is not a valid integer value"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.line);
        WriteBytes("bad.OID", "VERS2022\r\nSELF00000001\r\nCHLD000000031.10\r\nCHLD000000021.9"
                              "\r\nDESCx\r\n" +
                                  c.line + "\r\nRA__LATER\r\n");
        OidDef rec;
        try {
            ReadOidFile("bad.OID", rec);
            ADD_FAILURE() << "no failure";
        } catch (const EConvertError& e) {
            EXPECT_STREQ(e.what(), c.text.c_str());
        }
        // The exception leaves the record half filled: lines before the bad one are in it, and
        // RA__LATER after it was never reached.
        EXPECT_EQ(rec.FileId, "00000001");
        // Sorting happens after the last line, so the children are still in file order.
        EXPECT_EQ(rec.Children, (StringList{"000000031.10", "000000021.9"})); // not sorted
        // The closing CR LF is also taken off only at the end of a full read, so here it is still
        // there.
        EXPECT_EQ(rec.Description, "x\r\n");
        EXPECT_EQ(rec.Ra, "");
    }
}

TEST_F(OidFileTest, MissingFileReadsClearedAndWritesTheMinimalFile) {
    OidDef rec;
    // Leftovers from an earlier use; a missing file must clear them and not just return false.
    rec.Asn1Ids = {"left", "over"};
    rec.Draft = true;
    EXPECT_FALSE(ReadOidFile("00000009.OID", rec));
    EXPECT_TRUE(rec.Asn1Ids.empty());
    EXPECT_FALSE(rec.Draft);
    WriteOidFile("00000009.OID", rec);
    // SELF, SUPR and DRFT are written even with nothing to say; the other tags appear only when
    // they have a value.
    EXPECT_EQ(ReadBytes("00000009.OID"), "VERS2022\r\nSELF\r\nSUPR\r\nDRFT0\r\n");
}

TEST_F(OidFileTest, EveryByteButCrAndCtrlZSurvivesReadAndWrite) {
    std::string bytes;
    // CR ends a line and Ctrl-Z ends the file, so these two cannot be part of a value; 254 byte
    // values remain.
    for (int c = 0; c < 256; ++c)
        if (c != 13 && c != 26) bytes += static_cast<char>(c);
    // The bytes are spread over two lines, and a third with an unknown tag repeats some of them,
    // so none reaches the 255 at which lines are cut. The lines already stand in the writer's
    // order, which lets the output equal the input.
    const std::string file = "VERS2022\r\nSELF00000001\r\nSUPR00000000\r\nASN1" +
                             bytes.substr(0, 200) + "\r\nUNIL" + bytes.substr(200) +
                             "\r\nDRFT1\r\n?" + bytes.substr(100, 150) + "\r\n";
    WriteBytes("00000001.OID", file);
    OidDef rec;
    ASSERT_TRUE(ReadOidFile("00000001.OID", rec));
    WriteOidFile("00000001.OID", rec);
    EXPECT_EQ(ReadBytes("00000001.OID"), file);
}

// setup changes a record that has only its own and its parent's number. tail has a default, so
// rows without draft, dates or extra lines can leave it out.
struct WriteCase {
    const char* name;
    std::function<void(OidDef&)> setup;
    std::string expected; // lines between SUPR and DRFT0
    std::string tail = "DRFT0\r\n";
};

TEST_F(OidFileTest, WriterLineRules) {
    // Blanks and line ends are trimmed from the two ends of the whole description, so the indent
    // before Body stays. A line that is too long is cut, not wrapped: of 255 d's, 251 fit behind
    // the tag and 4 are lost.
    const WriteCase cases[] = {
        {"description trimmed and split at CR LF",
         [](OidDef& r) { r.Description = " \t\r\nTitle\r\n\r\n  Body  \r\n"; },
         "DESCTitle\r\nDESC\r\nDESC  Body\r\n"},
        {"blank description writes no DESC", [](OidDef& r) { r.Description = " \r\n\t "; }, ""},
        {"line cut at 255 bytes, tag included",
         [](OidDef& r) { r.Description = std::string(255, 'd'); },
         "DESC" + std::string(251, 'd') + "\r\n"},
        {"lists in order: CHLD sorted, ASN1 and UNIL as given",
         [](OidDef& r) {
             // Sorted by OID and not by record number: 1.9 comes before 1.10 although its record
             // number is higher.
             r.Children = {"000000021.10", "000000031.9"};
             r.Asn1Ids = {"z", "a"};
             r.UnilLines = {"u2", "u1"};
         },
         "CHLD000000031.9\r\nCHLD000000021.10\r\nASN1z\r\nASN1a\r\nUNILu2\r\nUNILu1\r\n"},
        {"RA only when set", [](OidDef& r) { r.Ra = "X"; }, "RA__X\r\n"},
        {"dates of 1.0 and less are not written",
         [](OidDef& r) {
             // Day 1.0 is the last one left out, so a cleared date of 0 writes no line either.
             r.Created = 1.0;
             r.Updated = -3;
         },
         ""},
        {"day 2 is 0001-01-02, extra lines last",
         [](OidDef& r) {
             r.Draft = true;
             r.Created = 2.0;
             r.Updated = k2024_03_05;
             // An empty extra line is written as a bare CR LF, just as the reader would take it
             // in.
             r.ExtraLines = {"", "abc"};
         },
         "", "DRFT1\r\nCDAT0001-01-02\r\nUDAT2024-03-05\r\n\r\nabc\r\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        OidDef rec;
        rec.FileId = "00000001";
        rec.ParentFileId = "00000000";
        c.setup(rec);
        ASSERT_TRUE(WriteOidFile("out.OID", rec));
        EXPECT_EQ(ReadBytes("out.OID"),
                  "VERS2022\r\nSELF00000001\r\nSUPR00000000\r\n" + c.expected + c.tail);
    }
}

TEST_F(OidFileTest, WriteSortsTheRecordsOwnChildren) {
    OidDef rec;
    // Compared as text 1.3.10 would come first; compared by number it comes after 1.3.9. The
    // caller sees the new order in its own record after the save.
    rec.Children = {"000000051.3.10", "000000041.3.9"};
    WriteOidFile("x.OID", rec);
    EXPECT_EQ(rec.Children, (StringList{"000000041.3.9", "000000051.3.10"}));
}

TEST(OidDefLifecycle, CreateClearFree) {
    std::unique_ptr<OidDef> ref;
    CreateOidDef(ref);
    ASSERT_NE(ref, nullptr);
    EXPECT_TRUE(ref->Children.empty());
    EXPECT_EQ(ref->Created, 0.0);
    ref->Children.push_back("x");
    ref->Description = "d";
    ref->Updated = 5;
    // Clearing empties the fields but keeps the object, so the pointer can be used further.
    ClearOidDef(*ref);
    EXPECT_TRUE(ref->Children.empty());
    EXPECT_EQ(ref->Description, "");
    EXPECT_EQ(ref->Updated, 0.0);
    FreeOidDef(ref);
    EXPECT_EQ(ref, nullptr);
    try {
        // FreeOidDef sets the pointer to null, and a second call on it throws instead of passing
        // silently.
        FreeOidDef(ref);
        ADD_FAILURE() << "no failure";
    } catch (const std::exception& e) {
        EXPECT_STREQ(e.what(), "FreeOidDef failed! (Argument is nil)");
    }
}

} // namespace
} // namespace nodaria
