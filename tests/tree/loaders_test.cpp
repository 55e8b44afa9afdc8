#include "tree/loaders.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "text/text.h"
#include "tree/recording_listener.h"

namespace nodaria {
namespace {

namespace fs = std::filesystem;
using testing::AllLines;
using ::testing::ElementsAre;
using testing::ExpectConsistent;
using ::testing::IsEmpty;
using testing::MirrorListener;

std::string Num(int n) {
    return PadNumber(n, 8);
}

struct OidLines {
    std::string self; // the SELF value: number and OID
    std::vector<std::string> children;
    std::vector<std::string> asn1;
    bool draft = false;
};

// A fresh working directory with ./NODARIA.INI naming ./data/ as the data directory.
class LoaderTest : public ::testing::Test {
protected:
    void SetUp() override {
        oldCwd_ = fs::current_path();
        std::string pattern = (fs::temp_directory_path() / "nodaria-tree-XXXXXX").string();
        ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
        work_ = pattern;
        fs::current_path(work_);
        UseDataDir("data/");
    }
    void TearDown() override {
        fs::current_path(oldCwd_);
        fs::remove_all(work_);
    }

    // An empty path means the working directory itself.
    void UseDataDir(const std::string& path) {
        dataDir_ = path;
        if (!path.empty()) fs::create_directories(work_ / path);
        const std::string value = path.empty() ? "" : (work_ / path).string();
        WriteLines(work_ / "NODARIA.INI", {"[SETTINGS]", "DATAPATH=" + value});
    }
    static void WriteLines(const fs::path& file, const std::vector<std::string>& lines) {
        std::ofstream out(file, std::ios::binary);
        for (const auto& line : lines)
            out << line << "\r\n";
    }
    fs::path DataFile(const std::string& name) const { return work_ / dataDir_ / name; }
    void WriteOid(int number, const OidLines& rec) {
        std::vector<std::string> lines = {"VERS2022", "SELF" + rec.self, "SUPR"};
        for (const auto& child : rec.children)
            lines.push_back("CHLD" + child);
        for (const auto& id : rec.asn1)
            lines.push_back("ASN1" + id);
        lines.push_back(rec.draft ? "DRFT1" : "DRFT0");
        WriteLines(DataFile(Num(number) + ".OID"), lines);
    }
    // The usual file: SELF names the file's own number.
    void WriteOid(int number, const std::string& oid, const std::vector<std::string>& children) {
        WriteOid(number, OidLines{Num(number) + oid, children, {}, false});
    }
    void WriteRaRoot(const std::vector<std::string>& children) {
        std::vector<std::string> lines = {"VERS2024", "SELF00000000", "SUPR"};
        for (const auto& child : children)
            lines.push_back("CHLD" + child);
        WriteLines(DataFile("00000000.RA_"), lines);
    }

    TOutline tree;
    MirrorListener mirror{tree};
    fs::path work_;

private:
    fs::path oldCwd_;
    std::string dataDir_;
};

TEST_F(LoaderTest, WithoutRootFilesBothBranchesAreSingleExpandedItems) {
    UseDataDir(""); // bare file names in the working directory
    std::vector<std::string> names;
    LoadOidBranch(tree);
    LoadRaBranch(tree, [&](const std::string& name) { names.push_back(name); });
    EXPECT_THAT(AllLines(tree), ElementsAre("Object Identifiers", "Registration Authorities"));
    for (int i : {1, 2}) {
        EXPECT_EQ(tree.ItemAt(i).Data, 0);
        EXPECT_TRUE(tree.ItemAt(i).Expanded());
    }
    EXPECT_THAT(names, IsEmpty());
    mirror.ExpectMatches();
}

struct CaptionCase {
    const char* name;
    std::vector<std::string> asn1;
    bool draft;
    const char* caption;
};

class CaptionTest : public LoaderTest, public ::testing::WithParamInterface<CaptionCase> {};

TEST_P(CaptionTest, CaptionComesFromTheEntryDataFromTheChildFile) {
    const CaptionCase& c = GetParam();
    WriteOid(0, "", {"000000052.999"});
    // The child's own OID and number differ from the entry: neither the OID nor the file
    // name may leak into the item.
    WriteOid(5, OidLines{"000000429.9.9", {}, c.asn1, c.draft});
    LoadOidBranch(tree);
    ASSERT_EQ(tree.Count(), 2);
    EXPECT_EQ(tree.ItemAt(2).Text(), c.caption);
    EXPECT_EQ(tree.ItemAt(2).Data, 42);
    EXPECT_EQ(tree.FirstChildIndex(1), 2);
}

INSTANTIATE_TEST_SUITE_P(
    Forms, CaptionTest,
    ::testing::Values(
        CaptionCase{"IdentifierAndDraft", {"example", "other"}, true, "OID:2.999 example [DRAFT]"},
        CaptionCase{"Bare", {}, false, "OID:2.999"},
        CaptionCase{"DraftOnly", {}, true, "OID:2.999 [DRAFT]"},
        CaptionCase{"IdentifierOnly", {"example"}, false, "OID:2.999 example"}),
    [](const auto& p) { return std::string(p.param.name); });

TEST_F(LoaderTest, ChildrenInArcOrderEachWithItsWholeSubtree) {
    WriteOid(0, "", {"000000032.5", "000000012.10", "000000062.9"});
    WriteOid(1, "2.10", {"000000022.10.7"});
    WriteOid(2, "2.10.7", {"000000042.10.7.1"});
    WriteOid(4, "2.10.7.1", {});
    WriteOid(3, "2.5", {});
    WriteOid(6, "2.9", {"000000072.9.1"});
    WriteOid(7, "2.9.1", {});
    LoadOidBranch(tree);
    EXPECT_THAT(AllLines(tree),
                ElementsAre("Object Identifiers", "\tOID:2.5", "\tOID:2.9", "\t\tOID:2.9.1",
                            "\tOID:2.10", "\t\tOID:2.10.7", "\t\t\tOID:2.10.7.1"));
    std::vector<std::int32_t> data;
    for (int i = 1; i <= tree.Count(); ++i)
        data.push_back(tree.ItemAt(i).Data);
    EXPECT_THAT(data, ElementsAre(0, 3, 6, 7, 1, 2, 4));
    ExpectConsistent(tree);
    mirror.ExpectMatches();
}

TEST_F(LoaderTest, NumberOnlyEntryIsMadeLikeTheBranchRoot) {
    WriteOid(0, "", {"00000005"});
    WriteOid(5, "2.999", {"000000062.999.1"});
    WriteOid(6, "2.999.1", {});
    LoadOidBranch(tree);
    EXPECT_THAT(AllLines(tree),
                ElementsAre("Object Identifiers", "\tObject Identifiers", "\t\tOID:2.999.1"));
    EXPECT_EQ(tree.ItemAt(2).Data, 0);
    EXPECT_TRUE(tree.ItemAt(2).Expanded());
}

TEST_F(LoaderTest, RecordUnderTwoParentsIsShownUnderBoth) {
    WriteOid(0, "", {"000000012.1", "000000022.2"});
    WriteOid(1, "2.1", {"000000032.1.3"});
    WriteOid(2, "2.2", {"000000032.2.3"});
    WriteOid(3, "2.1.3", {});
    LoadOidBranch(tree);
    EXPECT_THAT(AllLines(tree), ElementsAre("Object Identifiers", "\tOID:2.1", "\t\tOID:2.1.3",
                                            "\tOID:2.2", "\t\tOID:2.2.3"));
    EXPECT_EQ(tree.ItemAt(3).Data, 3);
    EXPECT_EQ(tree.ItemAt(5).Data, 3);
}

struct WideCase {
    const char* name;
    int children;
    bool present;
    bool expanded;
};

class WideTest : public LoaderTest, public ::testing::WithParamInterface<WideCase> {};

// A record with 125 or more children stays collapsed unless one of its children expands.
TEST_P(WideTest, ManyChildrenCollapseUnlessAChildExpands) {
    const WideCase& c = GetParam();
    WriteOid(0, "", {"000000012.1"});
    std::vector<std::string> entries;
    for (int k = 0; k < c.children; ++k) {
        entries.push_back(Num(100 + k) + "2.1." + std::to_string(k));
        if (c.present) WriteOid(100 + k, "2.1." + std::to_string(k), {});
    }
    WriteOid(1, "2.1", entries);
    LoadOidBranch(tree);
    EXPECT_EQ(tree.Count(), 2 + (c.present ? c.children : 0));
    EXPECT_EQ(tree.ItemAt(2).Expanded(), c.expanded);
    EXPECT_TRUE(tree.ItemAt(1).Expanded());
    mirror.ExpectMatches();
}

INSTANTIATE_TEST_SUITE_P(Rule, WideTest,
                         ::testing::Values(WideCase{"Present130", 130, true, true},
                                           WideCase{"Missing130", 130, false, false},
                                           WideCase{"Missing125", 125, false, false},
                                           WideCase{"Missing124", 124, false, true}),
                         [](const auto& p) { return std::string(p.param.name); });

TEST_F(LoaderTest, CyclesEndAtTheFirstRepeatOnTheChain) {
    // 0 lists itself; 5 lists itself and 6; 6 lists 5 back. Under 7, 6 and then 5 are new
    // to the chain, so both are made there once more.
    WriteOid(0, "", {"000000001", "000000052.5", "000000072.7"});
    WriteOid(5, "2.5", {"000000052.5.5", "000000062.5.6"});
    WriteOid(6, "2.5.6", {"000000052.5.6.5"});
    WriteOid(7, "2.7", {"000000062.7.6"});
    LoadOidBranch(tree);
    EXPECT_THAT(AllLines(tree), ElementsAre("Object Identifiers", "\tOID:2.5", "\t\tOID:2.5.6",
                                            "\tOID:2.7", "\t\tOID:2.7.6", "\t\t\tOID:2.5.6.5"));
    mirror.ExpectMatches();
}

TEST_F(LoaderTest, EntriesThatNameNoRecordNumberOpenNothing) {
    // Each would name a readable file if the entry were taken as a file name.
    WriteLines(work_ / "x0000.OID", {"VERS2022", "SELF000000082.8", "SUPR", "DRFT0"});
    WriteLines(DataFile(" 0000008.OID"), {"VERS2022", "SELF000000082.8", "SUPR", "DRFT0"});
    WriteLines(DataFile("0008.OID"), {"VERS2022", "SELF000000082.8", "SUPR", "DRFT0"});
    WriteOid(0, "", {"../x00002.8", " 00000082.8", "0008"});
    LoadOidBranch(tree);
    EXPECT_THAT(AllLines(tree), ElementsAre("Object Identifiers"));
}

TEST_F(LoaderTest, BadFileIdEndsTheLoadKeepingWhatWasMade) {
    WriteOid(0, "", {"000000012.1", "000000022.2", "000000032.3"});
    WriteOid(1, "2.1", {"000000042.1.4"});
    WriteOid(4, "2.1.4", {});
    WriteOid(2, OidLines{"0000002X2.2", {"000000052.2.5"}, {}, false});
    WriteOid(5, "2.2.5", {});
    WriteOid(3, "2.3", {});
    try {
        LoadOidBranch(tree);
        ADD_FAILURE() << "load did not fail";
    } catch (const EConvertError& e) {
        EXPECT_STREQ(e.what(), "'0000002X' is not a valid integer value");
    }
    EXPECT_THAT(AllLines(tree),
                ElementsAre("Object Identifiers", "\tOID:2.1", "\t\tOID:2.1.4", "\tOID:2.2"));
    EXPECT_EQ(tree.ItemAt(4).Data, 0);
    EXPECT_FALSE(tree.ItemAt(4).Expanded());
    mirror.ExpectMatches();
    // The records still waiting (2.3) were released: the leak checker sees to that.
}

TEST_F(LoaderTest, RecordsThatEachListTheNextTwiceEndTheLoadAtTheItemCap) {
    // Not a cycle: every level doubles the tree. 12 records would make 8,191 items.
    WriteOid(0, "", {"000000012"});
    for (int n = 1; n <= 12; ++n) {
        WriteOid(n, "2." + std::to_string(n),
                 {Num(n + 1) + "2." + std::to_string(n) + ".1",
                  Num(n + 1) + "2." + std::to_string(n) + ".2"});
    }
    TOutline small(1000);
    try {
        LoadOidBranch(small);
        ADD_FAILURE() << "load did not fail";
    } catch (const EOutlineError& e) {
        EXPECT_STREQ(e.what(), "The tree holds at most 1000 items");
    }
    EXPECT_EQ(small.Count(), 1000);
}

TEST_F(LoaderTest, RaBranchInNaturalOrderOfNameThenNumber) {
    WriteRaRoot({"00000003RA10", "00000007RA2", "00000001ABC", "00000008", "00000012XY",
                 "00000009XY", "00000004ABCD"});
    std::vector<std::string> names;
    LoadOidBranch(tree);
    LoadRaBranch(tree, [&](const std::string& name) { names.push_back(name); });
    EXPECT_THAT(AllLines(tree),
                ElementsAre("Object Identifiers", "Registration Authorities", "\tRA:ABC",
                            "\tRA:ABCD", "\tRA:RA2", "\tRA:RA10", "\tRA:XY", "\tRA:XY"));
    std::vector<std::int32_t> data;
    for (int i = 3; i <= tree.Count(); ++i)
        data.push_back(tree.ItemAt(i).Data);
    EXPECT_THAT(data, ElementsAre(1, 4, 7, 3, 9, 12));
    EXPECT_THAT(names, ElementsAre("ABC", "ABCD", "RA2", "RA10", "XY", "XY"));
    EXPECT_TRUE(tree.ItemAt(2).Expanded());
    mirror.ExpectMatches();
}

TEST_F(LoaderTest, RaEntryWithBadNumberEndsTheLoadBeforeItsItem) {
    WriteRaRoot({"00000003ZZ", "0000000XRA2", "00000001ABC"});
    std::vector<std::string> names;
    try {
        LoadRaBranch(tree, [&](const std::string& name) { names.push_back(name); });
        ADD_FAILURE() << "load did not fail";
    } catch (const EConvertError& e) {
        EXPECT_STREQ(e.what(), "'0000000X' is not a valid integer value");
    }
    EXPECT_THAT(AllLines(tree), ElementsAre("Registration Authorities", "\tRA:ABC"));
    EXPECT_THAT(names, ElementsAre("ABC"));
    EXPECT_FALSE(tree.ItemAt(1).Expanded());
}

} // namespace
} // namespace nodaria
