/*
 * Checks the functions that build the status bar's texts and the delete questions, mostly through
 * tables that pair arguments with the exact wording expected. These cases need no window, since
 * the functions take plain numbers and strings and return text. Only the last test touches files:
 * it reads the data path setting from a temporary registry and checks that reading leaves the disk
 * as it was.
 */
#include "support/form_fixture.h"
#include "ui/status_text.h"

#include <gtest/gtest.h>

namespace nodaria::test {
namespace {

// The sign is kept out of the grouping: -1825 becomes -1,825, and 999 gets no comma.
TEST(StatusTextTest, ThousandsAreGroupedByCommas) {
    const std::pair<long long, std::string> cases[] = {
        {0, "0"},         {999, "999"},        {1000, "1,000"},
        {1825, "1,825"},  {100000, "100,000"}, {1234567, "1,234,567"},
        {-1825, "-1,825"}};
    for (const auto& [n, text] : cases)
        EXPECT_EQ(GroupThousands(n), text) << n;
}

// A relative setting is joined to the directory given as second argument and its dot parts are
// resolved, so ./data/../oids/ ends as /home/keeper/oids/. An empty setting gets a note of its own
// instead of the one about the separator.
TEST(StatusTextTest, TheDataDirectoryIsMadeAbsoluteAndAMissingSeparatorIsNamed) {
    const std::pair<std::string, std::string> cases[] = {
        {"/srv/oids/", "Data: /srv/oids/"},
        {"data/", "Data: /home/keeper/data/"},
        {"./data/../oids/", "Data: /home/keeper/oids/"},
        {"", "Data: /home/keeper/ (the working directory)"},
        {"/srv/oids", "Data: /srv/oids; no trailing \"/\", so the files are named "
                      "/srv/oids00000000.OID and so on"},
        {"oids", "Data: /home/keeper/oids; no trailing \"/\", so the files are named "
                 "/home/keeper/oids00000000.OID and so on"},
    };
    for (const auto& [setting, text] : cases)
        EXPECT_EQ(DataDirText(setting, "/home/keeper"), text) << setting;
}

TEST(StatusTextTest, TheDeleteQuestionSaysWhatGoes) {
    struct Case {
        // below leaves out the OID itself while files counts its file too, so 1,824 below go with
        // 1,825 files. unlinked is a part of files, not an addition: of 4 files with 2 OIDs below,
        // 3 belong to the OIDs and 1 is linked by no record.
        int below, files, unlinked;
        const char* text;
    };
    const Case cases[] = {
        {1824, 1825, 0, "OID 1.2 and the 1,824 OIDs below it will be deleted: 1,825 files."},
        {1, 2, 0, "OID 1.2 and the OID below it will be deleted: 2 files."},
        {0, 1, 0, "OID 1.2 will be deleted: 1 file."},
        {2, 4, 1,
         "OID 1.2 and the 2 OIDs below it will be deleted: 4 files, 1 of them linked "
         "by no record."},
        // The own file gone: what lies below it is linked by no record.
        {0, 0, 0, "OID 1.2 will be deleted: it has no file."},
        {0, 1, 1, "OID 1.2 will be deleted: 1 file, linked by no record."},
        {0, 3, 3, "OID 1.2 will be deleted: 3 files, all linked by no record."},
    };
    for (const Case& c : cases)
        EXPECT_EQ(DeleteOidText("1.2", c.below, c.files, c.unlinked), c.text) << c.text;
    EXPECT_EQ(DeleteRaText("ACME"), "RA ACME will be deleted.");
    EXPECT_EQ(CountsText(1, 1), "1 OID, 1 RA");
    EXPECT_EQ(CountsText(100000, 200), "100,000 OIDs, 200 RAs");
}

// The status bar reads the setting as it is: no key is written, no directory made.
TEST(StatusTextTest, ReadingTheSettingWritesNothing) {
    TempRegistry reg;
    // Section and key are in lower case here and must still be found.
    reg.WriteRaw("NODARIA.INI", "[settings]\r\ndatapath=" + reg.Dir() + "sub\r\n");
    EXPECT_EQ(DataPathSetting(), reg.Dir() + "sub");
    EXPECT_FALSE(reg.Exists("sub"));
    // With no such section the setting reads as empty, and the file must keep its exact bytes.
    reg.WriteRaw("NODARIA.INI", "[OTHER]\r\n");
    EXPECT_EQ(DataPathSetting(), "");
    EXPECT_EQ(reg.Read("NODARIA.INI"), "[OTHER]\r\n");
}

} // namespace
} // namespace nodaria::test
