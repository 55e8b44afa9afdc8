// After a merge of two branches of a data directory: the plan that gives every record of
// theirs a number of its own and keeps every link, from the files the merge left.
#include "registry/merge_resolve.h"
#include "support/temp_dir.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

namespace nodaria::test {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;

const std::string kParent = "1.3.6.1.4.1.99999";

std::string OidRecord(const std::string& number, const std::string& oid, const std::string& parent,
                      const std::string& parentOid, std::vector<std::string> more = {}) {
    std::vector<std::string> lines = {"VERS2022", "SELF" + number + oid,
                                      "SUPR" + parent + parentOid};
    lines.insert(lines.end(), more.begin(), more.end());
    return Crlf(lines);
}

class MergeResolveTest : public ::testing::Test {
protected:
    // The working tree as the merge left it, and the records as each side committed them.
    void Merged(const std::string& name, const std::string& bytes) { dir.WriteRaw(name, bytes); }

    ResolvePlan Plan() {
        return PlanMergeResolve([this] { return dir.Dir(); }, sides);
    }

    TempDir dir;
    MergeSides sides;
};

// Both sides created a child of one parent, and both took number 8: ours keeps 8, theirs'
// gets 9, and the parent's entry follows it.
TEST_F(MergeResolveTest, GivesTheirChildUnderTheSameParentTheNextFreeNumber) {
    const std::string ours =
        OidRecord("00000008", kParent + ".1", "00000007", kParent, {"DRFT0", "CDAT2024-05-01"});
    const std::string theirs = OidRecord("00000008", kParent + ".2", "00000007", kParent,
                                         {"DESCTheirs", "DRFT0", "CDAT2024-05-02"});
    Merged("00000007.OID",
           OidRecord("00000007", kParent, "00000006", "1.3.6.1.4.1",
                     {"CHLD00000008" + kParent + ".1", "CHLD00000008" + kParent + ".2", "DRFT0"}));
    Merged("00000008.OID", ours);
    sides.oursOids = {{8, ours}};
    sides.theirsOids = {{8, theirs}};

    const ResolvePlan plan = Plan();

    EXPECT_THAT(plan.conflicts, IsEmpty());
    EXPECT_THAT(plan.removes, IsEmpty());
    ASSERT_EQ(plan.writes.size(), 2u);
    EXPECT_EQ(
        plan.writes.at("00000007.OID"),
        OidRecord("00000007", kParent, "00000006", "1.3.6.1.4.1",
                  {"CHLD00000008" + kParent + ".1", "CHLD00000009" + kParent + ".2", "DRFT0"}));
    EXPECT_EQ(plan.writes.at("00000009.OID"),
              OidRecord("00000009", kParent + ".2", "00000007", kParent,
                        {"DESCTheirs", "DRFT0", "CDAT2024-05-02"}));
    EXPECT_THAT(plan.notes,
                ElementsAre("00000008.OID: theirs' " + kParent + ".2 is now 00000009.OID (ours' " +
                            kParent + ".1 keeps the number)"));
}

// Subtrees on both sides: theirs' 8 and 9 collide with ours', theirs' 10 does not. Every
// link inside theirs' subtree, and from the record that keeps its number, follows.
TEST_F(MergeResolveTest, MovesTheirSubtreeWithEveryLinkInsideIt) {
    const std::string a = kParent + ".1", b = kParent + ".2";
    sides.oursOids = {
        {8, OidRecord("00000008", a, "00000007", kParent, {"CHLD00000009" + a + ".1", "DRFT0"})},
        {9, OidRecord("00000009", a + ".1", "00000008", a, {"DRFT0"})}};
    sides.theirsOids = {
        {8, OidRecord("00000008", b, "00000007", kParent,
                      {"CHLD00000009" + b + ".1", "CHLD00000010" + b + ".2", "DRFT0"})},
        {9, OidRecord("00000009", b + ".1", "00000008", b, {"DRFT0"})},
        {10, OidRecord("00000010", b + ".2", "00000008", b, {"DRFT0"})}};
    Merged("00000007.OID", OidRecord("00000007", kParent, "00000006", "1.3.6.1.4.1",
                                     {"CHLD00000008" + a, "CHLD00000008" + b, "DRFT0"}));
    Merged("00000008.OID", sides.oursOids.at(8));
    Merged("00000009.OID", sides.oursOids.at(9));
    Merged("00000010.OID", sides.theirsOids.at(10));

    const ResolvePlan plan = Plan();

    EXPECT_THAT(plan.conflicts, IsEmpty());
    ASSERT_EQ(plan.writes.size(), 4u);
    EXPECT_EQ(plan.writes.at("00000007.OID"),
              OidRecord("00000007", kParent, "00000006", "1.3.6.1.4.1",
                        {"CHLD00000008" + a, "CHLD00000011" + b, "DRFT0"}));
    EXPECT_EQ(plan.writes.at("00000011.OID"),
              OidRecord("00000011", b, "00000007", kParent,
                        {"CHLD00000012" + b + ".1", "CHLD00000010" + b + ".2", "DRFT0"}));
    EXPECT_EQ(plan.writes.at("00000012.OID"),
              OidRecord("00000012", b + ".1", "00000011", b, {"DRFT0"}));
    EXPECT_EQ(plan.writes.at("00000010.OID"),
              OidRecord("00000010", b + ".2", "00000011", b, {"DRFT0"}));

    // Run again on what it wrote, it finds nothing left to do.
    ApplyResolvePlan([this] { return dir.Dir(); }, plan);
    const ResolvePlan again = Plan();
    EXPECT_THAT(again.writes, IsEmpty());
    EXPECT_THAT(again.notes, IsEmpty());
}

// A new number is free on both sides and in the directory: neither a number a side deleted
// nor a file in the way is taken.
TEST_F(MergeResolveTest, PassesOverNumbersUsedAnywhere) {
    const std::string ours = OidRecord("00000008", "2.1", "00000001", "2", {"DRFT0"});
    const std::string theirs = OidRecord("00000008", "2.2", "00000001", "2", {"DRFT0"});
    Merged("00000001.OID", OidRecord("00000001", "2", "00000000", "",
                                     {"CHLD000000082.1", "CHLD000000082.2", "DRFT0"}));
    Merged("00000008.OID", ours);
    Merged("00000010.OID", OidRecord("00000010", "2.5", "00000001", "2", {"DRFT0"}));
    sides.oursOids = {{8, ours}};
    sides.theirsOids = {{8, theirs}};
    sides.deletedOids = {9};

    const ResolvePlan plan = Plan();

    EXPECT_TRUE(plan.writes.count("00000011.OID"));
    EXPECT_EQ(plan.writes.at("00000001.OID"),
              OidRecord("00000001", "2", "00000000", "",
                        {"CHLD000000082.1", "CHLD000000112.2", "DRFT0"}));
}

// The same OID created on both sides under two numbers is one record: merged by field into
// ours' number, theirs' number dropped; a second record of theirs under ours' other number
// moves as usual.
TEST_F(MergeResolveTest, MergesOneOidThatBothCreatedIntoOursNumber) {
    const std::string one = kParent + ".1", five = kParent + ".5";
    sides.oursOids = {{8, OidRecord("00000008", one, "00000007", kParent,
                                    {"DESCTitle", "DRFT0", "CDAT2024-05-02"})}};
    sides.theirsOids = {{8, OidRecord("00000008", five, "00000007", kParent, {"DRFT0"})},
                        {9, OidRecord("00000009", one, "00000007", kParent,
                                      {"ASN1first", "DRFT0", "CDAT2024-05-01"})}};
    Merged("00000007.OID",
           OidRecord("00000007", kParent, "00000006", "1.3.6.1.4.1",
                     {"CHLD00000008" + one, "CHLD00000009" + one, "CHLD00000008" + five, "DRFT0"}));
    Merged("00000008.OID", sides.oursOids.at(8));
    Merged("00000009.OID", sides.theirsOids.at(9));

    const ResolvePlan plan = Plan();

    EXPECT_THAT(plan.conflicts, IsEmpty());
    EXPECT_THAT(plan.removes, ElementsAre("00000009.OID"));
    EXPECT_EQ(plan.writes.at("00000008.OID"),
              OidRecord("00000008", one, "00000007", kParent,
                        {"ASN1first", "DESCTitle", "DRFT0", "CDAT2024-05-01"}));
    EXPECT_EQ(plan.writes.at("00000010.OID"),
              OidRecord("00000010", five, "00000007", kParent, {"DRFT0"}));
    EXPECT_EQ(plan.writes.at("00000007.OID"),
              OidRecord("00000007", kParent, "00000006", "1.3.6.1.4.1",
                        {"CHLD00000008" + one, "CHLD00000010" + five, "DRFT0"}));
}

TEST_F(MergeResolveTest, ReportsAFieldThatBothCreatedTwoWays) {
    sides.oursOids = {{8, OidRecord("00000008", "2.1", "00000001", "2", {"DESCOurs", "DRFT0"})}};
    sides.theirsOids = {
        {9, OidRecord("00000009", "2.1", "00000001", "2", {"DESCTheirs", "DRFT0"})}};
    Merged("00000001.OID", OidRecord("00000001", "2", "00000000", "",
                                     {"CHLD000000082.1", "CHLD000000092.1", "DRFT0"}));
    Merged("00000008.OID", sides.oursOids.at(8));
    Merged("00000009.OID", sides.theirsOids.at(9));

    const ResolvePlan plan = Plan();

    EXPECT_THAT(plan.conflicts,
                ElementsAre("00000008.OID: title created two ways: ours 'Ours', theirs 'Theirs'"));
    EXPECT_EQ(plan.writes.at("00000008.OID"),
              OidRecord("00000008", "2.1", "00000001", "2", {"DESCOurs", "DRFT0"}));
}

// Two RAs under one number: theirs' moves, and the RA root's entry with it, in its place.
TEST_F(MergeResolveTest, GivesTheirRaANumberOfItsOwn) {
    sides.oursRas = {{1, Crlf({"VERS2024", "SELF00000001ALPHA", "SUPR00000000"})},
                     {2, Crlf({"VERS2024", "SELF00000002GAMMA", "SUPR00000000"})}};
    sides.theirsRas = {{1, Crlf({"VERS2024", "SELF00000001BETA", "SUPR00000000", "NAMEDesk"})},
                       {2, Crlf({"VERS2024", "SELF00000002GAMMA", "SUPR00000000"})}};
    Merged("00000000.RA_", Crlf({"VERS2024", "SELF00000000", "SUPR00000000", "CHLD00000001ALPHA",
                                 "CHLD00000002GAMMA", "CHLD00000001BETA", "CDAT2024-03-01"}));
    Merged("00000001.RA_", sides.oursRas.at(1));
    Merged("00000002.RA_", sides.oursRas.at(2));

    const ResolvePlan plan = Plan();

    EXPECT_THAT(plan.conflicts, IsEmpty());
    ASSERT_EQ(plan.writes.size(), 2u);
    EXPECT_EQ(plan.writes.at("00000003.RA_"),
              Crlf({"VERS2024", "SELF00000003BETA", "SUPR00000000", "NAMEDesk"}));
    EXPECT_EQ(plan.writes.at("00000000.RA_"),
              Crlf({"VERS2024", "SELF00000000", "SUPR00000000", "CHLD00000001ALPHA",
                    "CHLD00000002GAMMA", "CHLD00000003BETA", "CDAT2024-03-01"}));
}

// A record one side deleted and the other edited goes, and so does what the editing side
// created below it; each is reported.
TEST_F(MergeResolveTest, LetsADeletionWinOverAnEditAndTakesNewChildrenAlong) {
    const std::string edited = OidRecord("00000009", "2.1.1", "00000008", "2.1",
                                         {"CHLD000000122.1.1.1", "DESCEdited", "DRFT0"});
    Merged("00000009.OID", edited);
    Merged("00000012.OID", OidRecord("00000012", "2.1.1.1", "00000009", "2.1.1", {"DRFT0"}));
    Merged("00000013.OID", OidRecord("00000013", "2.1.1.1.1", "00000012", "2.1.1.1", {"DRFT0"}));
    sides.theirsOids = {{12, dir.Read("00000012.OID")}, {13, dir.Read("00000013.OID")}};
    sides.deletedEdits = {{"00000009.OID", "theirs", edited}};

    const ResolvePlan plan = Plan();

    EXPECT_THAT(plan.removes, ElementsAre("00000009.OID", "00000012.OID", "00000013.OID"));
    EXPECT_THAT(plan.writes, IsEmpty());
    EXPECT_THAT(plan.notes,
                ElementsAre("00000009.OID (2.1.1): edited on theirs, deleted on ours: the "
                            "deletion is kept, the edit dropped",
                            "00000012.OID (2.1.1.1): created below a deleted record, deleted "
                            "with it",
                            "00000013.OID (2.1.1.1.1): created below a deleted record, deleted "
                            "with it"));

    ApplyResolvePlan([this] { return dir.Dir(); }, plan);
    EXPECT_THAT(dir.Files(), IsEmpty());
}

} // namespace
} // namespace nodaria::test
