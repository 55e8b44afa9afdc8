// The data path is read once for every file name formed and never kept, so an edit of the
// settings file while the program runs takes effect at the next file access.
#include "registry/registry.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>

#include <functional>

namespace nodaria::test {
namespace {

class DataPathTest : public ::testing::Test {
protected:
    void SetUp() override {
        dir.Write("00000000.OID", {"VERS2022", "SELF00000000", "SUPR00000000", "CHLD000000012"});
        dir.Write("00000001.OID", {"VERS2022", "SELF000000012", "SUPR00000000", "DRFT0"});
        dir.Write("00000002.OID", {"VERS2022", "SELF000000022.1", "SUPR000000012"});
        dir.Write("00000000.RA_", {"VERS2024", "SELF00000000", "SUPR00000000", "CHLD00000001ACME"});
        dir.Write("00000001.RA_", {"VERS2024", "SELF00000001ACME", "SUPR00000000"});
    }
    TempDir dir;
    int reads = 0;
    Registry registry{[this] {
        ++reads;
        return dir.Dir();
    }};
};

struct PathCase {
    const char* name;
    std::function<void(Registry&)> call;
    int reads;
};

std::ostream& operator<<(std::ostream& os, const PathCase& c) {
    return os << c.name;
}

class DataPathCountTest : public DataPathTest, public ::testing::WithParamInterface<PathCase> {};

TEST_P(DataPathCountTest, ReadsThePathOnceForEachFileName) {
    GetParam().call(registry);
    EXPECT_EQ(reads, GetParam().reads);
}

OidPage Edited(OidPage page) {
    page.Title = "changed";
    return page;
}

INSTANTIATE_TEST_SUITE_P(
    Calls, DataPathCountTest,
    ::testing::Values(
        PathCase{"ReadOidPage", [](Registry& r) { r.ReadOidPage("00000001.OID"); }, 1},
        PathCase{"ReadRaPage", [](Registry& r) { r.ReadRaPage("00000001.RA_"); }, 1},
        // An unedited page is read to be shown, and that is all.
        PathCase{"SaveUnchanged",
                 [](Registry& r) {
                     Notes notes;
                     const OidPage shown = r.ReadOidPage("00000001.OID");
                     r.SaveOidPage({1, "2"}, shown, shown, notes);
                 },
                 1},
        // Show, compare, write.
        PathCase{"SaveChanged",
                 [](Registry& r) {
                     Notes notes;
                     const OidPage shown = r.ReadOidPage("00000001.OID");
                     r.SaveOidPage({1, "2"}, shown, Edited(shown), notes);
                 },
                 3},
        PathCase{"SaveRaUnchanged",
                 [](Registry& r) {
                     Notes notes;
                     const RaPage shown = r.ReadRaPage("00000001.RA_");
                     r.SaveRaPage({1, "ACME"}, shown, shown, notes);
                 },
                 1},
        PathCase{"NewNumber", [](Registry& r) { r.NewNumber(RecordKind::Oid, {}); }, 1},
        // The number, the parent, the child.
        PathCase{"CreateOid",
                 [](Registry& r) {
                     Notes notes;
                     r.CreateOid({1, "2"}, "2.2", {}, notes);
                 },
                 3},
        PathCase{"CreateRa",
                 [](Registry& r) {
                     Notes notes;
                     r.CreateRa("BETA", {}, notes);
                 },
                 3},
        // Its own file, the parent; then the search, each of the 3 OID files read; its own
        // file and the parent once more, checked anew after the search, and the one below it
        // deleted.
        PathCase{"DeleteOid",
                 [](Registry& r) {
                     Notes notes;
                     r.DeleteOid({1, "2"}, {0, ""}, notes);
                 },
                 2 + 1 + 3 + 2 + 1},
        PathCase{"DeleteRa",
                 [](Registry& r) {
                     Notes notes;
                     r.DeleteRa({1, "ACME"}, notes);
                 },
                 2},
        PathCase{"DeleteRaNotListed",
                 [](Registry& r) {
                     Notes notes;
                     r.DeleteRa({5, "NONE"}, notes);
                 },
                 2}),
    [](const ::testing::TestParamInfo<PathCase>& p) { return std::string(p.param.name); });

// The path changes while an OID is created: each file name uses the path of its moment. The
// number comes from the first directory, the root and the new file go to the second.
TEST_F(DataPathTest, APathChangedWhileAnOperationRunsTakesEffectAtTheNextFileName) {
    TempDir other;
    int calls = 0;
    Registry moving([&] { return ++calls == 1 ? dir.Dir() : other.Dir(); });
    Notes notes;

    EXPECT_EQ(moving.CreateOid({0, ""}, "2.5", {}, notes).Number, "00000003");

    EXPECT_EQ(dir.Read("00000000.OID"),
              Crlf({"VERS2022", "SELF00000000", "SUPR00000000", "CHLD000000012"}));
    EXPECT_EQ(other.Files(), (std::vector<std::string>{"00000000.OID", "00000003.OID"}));
    EXPECT_EQ(other.Read("00000000.OID"),
              Crlf({"VERS2022", "SELF00000000", "SUPR00000000", "CHLD000000032.5", "DRFT0"}));
}

} // namespace
} // namespace nodaria::test
