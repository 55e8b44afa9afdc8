#include "support/form_fixture.h"
#include "ui/status_text.h"

#include <gtest/gtest.h>

namespace nodaria::test {
namespace {

TEST(StatusTextTest, ThousandsAreGroupedByCommas) {
    const std::pair<long long, std::string> cases[] = {
        {0, "0"},         {999, "999"},        {1000, "1,000"},
        {1825, "1,825"},  {100000, "100,000"}, {1234567, "1,234,567"},
        {-1825, "-1,825"}};
    for (const auto& [n, text] : cases)
        EXPECT_EQ(GroupThousands(n), text) << n;
}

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
    EXPECT_EQ(DeleteOidText("1.3.6.1.4.1", 1824),
              "OID 1.3.6.1.4.1 and the 1,824 OIDs below it will be deleted.");
    EXPECT_EQ(DeleteOidText("2.999", 1), "OID 2.999 and the OID below it will be deleted.");
    EXPECT_EQ(DeleteOidText("2.999", 0), "OID 2.999 will be deleted.");
    EXPECT_EQ(DeleteRaText("ACME"), "RA ACME will be deleted.");
    EXPECT_EQ(CountsText(1, 1), "1 OID, 1 RA");
    EXPECT_EQ(CountsText(100000, 200), "100,000 OIDs, 200 RAs");
}

// The status bar reads the setting as it is: no key is written, no directory made.
TEST(StatusTextTest, ReadingTheSettingWritesNothing) {
    TempRegistry reg;
    reg.WriteRaw("NODARIA.INI", "[settings]\r\ndatapath=" + reg.Dir() + "sub\r\n");
    EXPECT_EQ(DataPathSetting(), reg.Dir() + "sub");
    EXPECT_FALSE(reg.Exists("sub"));
    reg.WriteRaw("NODARIA.INI", "[OTHER]\r\n");
    EXPECT_EQ(DataPathSetting(), "");
    EXPECT_EQ(reg.Read("NODARIA.INI"), "[OTHER]\r\n");
}

} // namespace
} // namespace nodaria::test
