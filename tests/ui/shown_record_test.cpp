// Which record a page shows, read back from its file-name label and its read-only name field:
// what the save, the create, the delete and the caption go by.
#include "support/form_fixture.h"
#include "ui/latin1.h"

namespace nodaria::test {
namespace {

struct ShownCase {
    const char* what;
    bool ra;
    std::string label; // Label16 or Label17
    std::string field; // Edit4 or Edit9
    std::string fileName;
    std::string name;
    std::optional<std::int32_t> number;
};

void PrintTo(const ShownCase& c, std::ostream* os) {
    *os << c.what;
}

class ShownRecordTest : public ::testing::TestWithParam<ShownCase> {
protected:
    TempRegistry reg;
    FakeDialogs dialogs;
    TForm1 form{dialogs}; // never shown: the labels hold what the test puts there
};

TEST_P(ShownRecordTest, ReadsTheLabelAndTheNameField) {
    const ShownCase& c = GetParam();
    (c.ra ? form.Label17 : form.Label16)->setText(ToQString(c.label));
    (c.ra ? form.Edit9 : form.Edit4)->setText(ToQString(c.field));
    const ShownRecord shown = c.ra ? form.ShownRa() : form.ShownOid();
    EXPECT_EQ(shown.FileName, c.fileName);
    EXPECT_EQ(shown.Name, c.name);
    EXPECT_EQ(shown.Number, c.number);
}

const std::string kLongArcs = "1." + std::string(300, '2');

INSTANTIATE_TEST_SUITE_P(
    Pages, ShownRecordTest,
    ::testing::Values(
        ShownCase{"OidShown", false, "00000012.OID", "OID:1.3.6", "00000012.OID", "1.3.6", 12},
        ShownCase{"RaShown", true, "00000003.RA_", "ACME", "00000003.RA_", "ACME", 3},
        // An item bound to no record shows its page with no file name.
        ShownCase{"EmptyOidPage", false, "", "OID:1.3.6", "", "1.3.6", std::nullopt},
        ShownCase{"EmptyRaPage", true, "", "", "", "", std::nullopt},
        // Before any record was shown the label holds its design caption.
        ShownCase{"DesignCaption", false, "Filename", "", "Filename", "", std::nullopt},
        ShownCase{"NumberWithALetter", false, "0000001x.OID", "OID:2", "0000001x.OID", "2",
                  std::nullopt},
        ShownCase{"PrefixAlone", false, "00000001.OID", "OID:", "00000001.OID", "", 1},
        ShownCase{"ShorterThanThePrefix", false, "00000001.OID", "OI", "00000001.OID", "", 1},
        // Cut to 255 first, then the prefix comes off: 251 bytes of the OID are left.
        ShownCase{"LongOidCutBeforeThePrefixGoes", false, "00000001.OID", "OID:" + kLongArcs,
                  "00000001.OID", kLongArcs.substr(0, 251), 1},
        ShownCase{"LongRaNameCut", true, "00000001.RA_", std::string(300, 'N'), "00000001.RA_",
                  std::string(255, 'N'), 1},
        ShownCase{"Latin1BytesKept", true, "00000002.RA_", "Caf\xE9 \xA7\xFF", "00000002.RA_",
                  "Caf\xE9 \xA7\xFF", 2},
        ShownCase{"Latin1OidName", false, "00000002.OID", "OID:\xE9.1", "00000002.OID", "\xE9.1",
                  2}),
    [](const ::testing::TestParamInfo<ShownCase>& p) { return std::string(p.param.what); });

} // namespace
} // namespace nodaria::test
