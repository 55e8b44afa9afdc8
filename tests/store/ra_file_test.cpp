/*
 * Puts exact bytes on disk, reads them into a RaDef, writes the record back and compares bytes,
 * which holds reader and writer to one layout. A false result from the reader need not mean an
 * empty record: a file of another version is still taken apart into fields, and lines that fit no
 * field go to ExtraLines. The last test leaves files aside and follows a RaDef through creation,
 * clearing and freeing.
 */
#include "store/ra_file.h"
#include "store_test_support.h"

#include <gtest/gtest.h>

namespace nodaria {
namespace {

using test::Fixture;
using test::ReadBytes;
using test::WriteBytes;

class RaFileTest : public test::StoreTest {};

TEST_F(RaFileTest, WorkedExamplesRoundTripByteForByte) {
    for (const char* name : {"ra_example.RA_", "ra_root.RA_"}) {
        SCOPED_TRACE(name);
        WriteBytes("00000003.RA_", Fixture(name));
        RaDef rec;
        EXPECT_TRUE(ReadRaFile("00000003.RA_", rec));
        ASSERT_TRUE(WriteRaFile("00000003.RA_", rec));
        EXPECT_EQ(ReadBytes("00000003.RA_"), Fixture(name));
    }
}

TEST_F(RaFileTest, WorkedExampleFields) {
    WriteBytes("00000003.RA_", Fixture("ra_example.RA_"));
    RaDef rec;
    ASSERT_TRUE(ReadRaFile("00000003.RA_", rec));
    EXPECT_EQ(rec.FileId, "00000003");
    EXPECT_EQ(rec.RaName, "SAMPLE-REGISTRY");
    EXPECT_EQ(rec.ParentFileId, "00000000");
    EXPECT_EQ(rec.ParentName, "");
    EXPECT_TRUE(rec.Children.empty());
    EXPECT_EQ(rec.ContactName, "Registry Desk");
    EXPECT_EQ(rec.ContactEmail, "");
    EXPECT_EQ(rec.ContactPhone, "+00 0000 000000");
    EXPECT_EQ(rec.Created, 738946);
    EXPECT_EQ(rec.Updated, 738950);
    EXPECT_TRUE(rec.ExtraLines.empty());

    WriteBytes("00000000.RA_", Fixture("ra_root.RA_"));
    // The record is used again, so this also shows that a read replaces the old Children. A child
    // is one string: eight digits, then the name.
    ASSERT_TRUE(ReadRaFile("00000000.RA_", rec));
    EXPECT_EQ(rec.Children, (StringList{"00000001OTHER-RA", "00000003SAMPLE-REGISTRY"}));
}

TEST_F(RaFileTest, OidVersionFileReadsFalseWithOidTagsAsExtraLines) {
    // The version decides the result but does not stop the reading: NAMEn, the last line, still
    // reaches ContactName.
    WriteBytes("x.RA_", "VERS2022\r\nSELF00000004A\r\nASN1a\r\nUNILu\r\nDESCd\r\nRA__R\r\n"
                        "DRFT1\r\nNAMEn\r\n");
    RaDef rec;
    EXPECT_FALSE(ReadRaFile("x.RA_", rec));
    EXPECT_EQ(rec.RaName, "A");
    EXPECT_EQ(rec.ContactName, "n");
    EXPECT_EQ(rec.ExtraLines, (StringList{"ASN1a", "UNILu", "DESCd", "RA__R", "DRFT1"}));
    // The writer puts its own version first and extra lines last, so NAMEn moves ahead of the five
    // unknown tags.
    WriteRaFile("x.RA_", rec);
    EXPECT_EQ(ReadBytes("x.RA_"), "VERS2024\r\nSELF00000004A\r\nSUPR\r\nNAMEn\r\nASN1a\r\nUNILu\r\n"
                                  "DESCd\r\nRA__R\r\nDRFT1\r\n");
}

TEST_F(RaFileTest, ReaderAndWriterRules) {
    // A repeated NAME overwrites the earlier one, even with blanks. The MAIL line is cut at 255
    // bytes, tag included, which leaves 255 - 4 = 251 of the 260 letters.
    WriteBytes("x.RA_", "VERS2024\r\nCHLD00000002B-RA\r\nCHLD00000001A-RA\r\nCHLD00000001A-RA\r\n"
                        "NAMEfirst\r\nNAME   \r\nabc\r\n\r\nSELF12\r\n"
                        "MAIL" +
                            std::string(260, 'm') + "\r\n");
    RaDef rec;
    EXPECT_TRUE(ReadRaFile("x.RA_", rec)); // no SELF check for RA files
    EXPECT_EQ(rec.FileId, "12");
    EXPECT_EQ(rec.Children,
              (StringList{"00000002B-RA", "00000001A-RA", "00000001A-RA"})); // file order
    EXPECT_EQ(rec.ContactName, "   ");
    EXPECT_EQ(rec.ContactEmail, std::string(251, 'm'));
    EXPECT_EQ(rec.ExtraLines, (StringList{"abc", ""}));
    WriteRaFile("x.RA_", rec);
    EXPECT_EQ(ReadBytes("x.RA_"), "VERS2024\r\nSELF12\r\nSUPR\r\nCHLD00000002B-RA\r\n"
                                  "CHLD00000001A-RA\r\nCHLD00000001A-RA\r\nNAME   \r\nMAIL" +
                                      std::string(251, 'm') + "\r\nabc\r\n\r\n");
}

TEST_F(RaFileTest, MissingFileAndBadDate) {
    RaDef rec;
    rec.ContactName = "stale";
    EXPECT_FALSE(ReadRaFile("missing.RA_", rec));
    EXPECT_EQ(rec.ContactName, "");
    // The missing file left the record cleared, so this shows the least a record can give: SELF
    // and SUPR are written even without a value, other empty fields are not.
    WriteRaFile("new.RA_", rec);
    EXPECT_EQ(ReadBytes("new.RA_"), "VERS2024\r\nSELF\r\nSUPR\r\n");

    // Month 13 throws in the middle of the file. Fields read before that line stay in the record,
    // and PHON after it is never reached.
    WriteBytes("bad.RA_", "VERS2024\r\nNAMEkept\r\nUDAT2024-13-01\r\nPHONlost\r\n");
    try {
        ReadRaFile("bad.RA_", rec);
        ADD_FAILURE() << "no failure";
    } catch (const EConvertError& e) {
        EXPECT_STREQ(e.what(), "Invalid argument to date encode");
    }
    EXPECT_EQ(rec.ContactName, "kept");
    EXPECT_EQ(rec.ContactPhone, "");
}

TEST(RaDefLifecycle, CreateAndFreeNil) {
    std::unique_ptr<RaDef> ref;
    CreateRaDef(ref);
    ASSERT_NE(ref, nullptr);
    ref->Children.push_back("x");
    ClearRaDef(*ref);
    EXPECT_TRUE(ref->Children.empty());
    // Freeing also resets the pointer, which is why the second call finds nil and throws.
    FreeRaDef(ref);
    try {
        FreeRaDef(ref);
        ADD_FAILURE() << "no failure";
    } catch (const std::exception& e) {
        EXPECT_STREQ(e.what(), "FreeRaDef failed! (Argument is nil)");
    }
}

} // namespace
} // namespace nodaria
