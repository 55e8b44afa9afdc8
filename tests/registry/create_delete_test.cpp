// Creating and deleting OIDs and RAs on a registry reached by its data path alone: the exact
// bytes of every file the operations write, and the files they leave alone.
#include "registry/registry.h"
#include "store/ra_file.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>

namespace nodaria::test {
namespace {

// Each test starts in its own empty directory. The registry asks for the path through a callback,
// and dir is declared first so that it outlives the registry reading it.
class CreateDeleteTest : public ::testing::Test {
protected:
    TempDir dir;
    Registry registry{[this] { return dir.Dir(); }};
    Notes notes;
};

TEST_F(CreateDeleteTest, FirstChildGivesTheMissingRootItsIdentity) {
    // Number 0 with an empty OID stands for the root as parent. Nothing is on disk yet, so this
    // one call has to write two files: the new child and the root that lists it.
    const CreatedOid created = registry.CreateOid({0, ""}, "2", {}, notes);

    EXPECT_EQ(created.Number, "00000001");
    // A CHLD line is the eight-digit file number followed directly by the OID: CHLD000000012 is
    // file 00000001 holding OID 2. The root's own OID is empty, so its SELF line ends after the
    // digits.
    EXPECT_EQ(dir.Read("00000000.OID"),
              Crlf({"VERS2022", "SELF00000000", "SUPR00000000", "CHLD000000012", "DRFT0"}));
    EXPECT_EQ(dir.Read("00000001.OID"),
              Crlf({"VERS2022", "SELF000000012", "SUPR00000000", "DRFT0", "CDAT" + TodayText()}));
    EXPECT_EQ(dir.Files(), (std::vector<std::string>{"00000000.OID", "00000001.OID"}));
    EXPECT_TRUE(notes.empty());
}

// The parent's other lines stay as they are (its children in the order of their arcs), and
// no update date is added to it; the child takes the RA the parent has stored.
TEST_F(CreateDeleteTest, ChildIsListedInItsParentAndInheritsItsStoredRa) {
    dir.Write("00000001.OID", {"VERS2022", "SELF000000012", "SUPR00000000", "CHLD000000032.9",
                               "DESCOld title", "RA__ACME", "DRFT0", "CDAT2020-01-01"});

    // Only file 1 is on disk, and 3 is passed in as a number already in use. The new file becomes
    // 00000004 and not the free 00000002, because numbering goes on above the highest number. In
    // the parent, 2.5 comes before 2.9 although its file number is higher.
    const CreatedOid created = registry.CreateOid({1, "2"}, "2.5", {3}, notes);

    EXPECT_EQ(created.Number, "00000004");
    EXPECT_EQ(created.Ra, "ACME");
    EXPECT_EQ(dir.Read("00000001.OID"),
              Crlf({"VERS2022", "SELF000000012", "SUPR00000000", "CHLD000000042.5",
                    "CHLD000000032.9", "DESCOld title", "RA__ACME", "DRFT0", "CDAT2020-01-01"}));
    EXPECT_EQ(dir.Read("00000004.OID"), Crlf({"VERS2022", "SELF000000042.5", "SUPR000000012",
                                              "RA__ACME", "DRFT0", "CDAT" + TodayText()}));
}

TEST_F(CreateDeleteTest, FirstRaCreatesTheRootWithoutUpdateDate) {
    EXPECT_EQ(registry.CreateRa("ACME", {}, notes), "00000001");

    EXPECT_EQ(dir.Read("00000001.RA_"),
              Crlf({"VERS2024", "SELF00000001ACME", "SUPR00000000", "CDAT" + TodayText()}));
    // A new RA root carries its creation date, which the new OID root above does not. UDAT appears
    // when a root that already existed is changed, as in the next test.
    EXPECT_EQ(dir.Read("00000000.RA_"), Crlf({"VERS2024", "SELF00000000", "SUPR00000000",
                                              "CHLD00000001ACME", "CDAT" + TodayText()}));
}

TEST_F(CreateDeleteTest, LaterRaIsAddedToTheRootWithTodaysUpdate) {
    dir.Write("00000000.RA_", {"VERS2024", "SELF00000000", "SUPR00000000", "CHLD00000001ACME-EAST",
                               "CDAT2020-01-01"});
    dir.Write("00000001.RA_", {"VERS2024", "SELF00000001ACME-EAST", "SUPR00000000"});

    // ACME counts as new although ACME-EAST begins with it. Its entry goes after the existing one,
    // not in alphabetical order.
    EXPECT_EQ(registry.CreateRa("ACME", {1}, notes), "00000002");

    EXPECT_EQ(dir.Read("00000000.RA_"),
              Crlf({"VERS2024", "SELF00000000", "SUPR00000000", "CHLD00000001ACME-EAST",
                    "CHLD00000002ACME", "CDAT2020-01-01", "UDAT" + TodayText()}));
}

// 1.3.6.9 is listed by no parent; 1.4 is listed by 1.3.6 but does not lie below it, and
// 1.3.60 only starts with the same characters; an RA file is no OID file.
TEST_F(CreateDeleteTest, DescendantsAreFoundByTheOidTheirFilesCarry) {
    const std::pair<const char*, const char*> files[] = {
        {"00000001.OID", "1.3"},       {"00000002.OID", "1.3.6"},  {"00000003.OID", "1.3.6.1"},
        {"00000004.OID", "1.3.6.1.4"}, {"00000005.OID", "1.3.60"}, {"00000006.OID", "1.3.6.9"},
        {"00000007.OID", "1.4"}};
    // The first eight characters of the file name become the number in SELF, so 00000002.OID with
    // 1.3.6 gets SELF000000021.3.6. Each file names the root as parent and has no CHLD line, which
    // leaves the OID in SELF to tell what lies below 1.3.6.
    for (const auto& [name, oid] : files)
        dir.Write(name, {"VERS2022", "SELF" + std::string(name, 8) + oid, "SUPR00000000"});
    dir.Write("00000008.RA_", {"VERS2024", "SELF000000081.3.6.2", "SUPR00000000"});

    EXPECT_EQ(DeleteDescendantFiles(registry.DataPath(), {2, "1.3.6"}), 3);

    EXPECT_EQ(dir.Files(), (std::vector<std::string>{"00000001.OID", "00000002.OID", "00000005.OID",
                                                     "00000007.OID", "00000008.RA_"}));
}

// The root lists 2 twice: one entry goes with the file.
TEST_F(CreateDeleteTest, DeletingTakesOneEntryOutOfTheParentAndTheFile) {
    dir.Write("00000000.OID", {"VERS2022", "SELF00000000", "SUPR00000000", "CHLD000000012",
                               "CHLD000000012", "CHLD000000023", "DRFT0"});
    dir.Write("00000001.OID", {"VERS2022", "SELF000000012", "SUPR00000000"});
    dir.Write("00000002.OID", {"VERS2022", "SELF000000023", "SUPR00000000"});

    EXPECT_EQ(registry.DeleteOid({1, "2"}, {0, ""}, notes), 1);

    // The entry left for 2 names a file that is now gone: the parent edit takes out a single line,
    // and adds no date.
    EXPECT_EQ(dir.Read("00000000.OID"), Crlf({"VERS2022", "SELF00000000", "SUPR00000000",
                                              "CHLD000000012", "CHLD000000023", "DRFT0"}));
    EXPECT_EQ(dir.Files(), (std::vector<std::string>{"00000000.OID", "00000002.OID"}));
}

TEST_F(CreateDeleteTest, DeletingAnRaTakesItsRootEntryAndGivesItsStoredName) {
    dir.Write("00000000.RA_", {"VERS2024", "SELF00000000", "SUPR00000000", "CHLD00000001ACME",
                               "CHLD00000002Acme", "CHLD00000003BETA", "CDAT2020-01-01"});
    dir.Write("00000002.RA_", {"VERS2024", "SELF00000002Acme", "SUPR00000000"});
    // This OID file has the same number as the RA. The two kinds are numbered separately, so
    // deleting RA 2 must not touch it.
    dir.Write("00000002.OID", {"VERS2022", "SELF000000022", "SUPR00000000", "RA__Acme"});
    const std::string oid = dir.Read("00000002.OID");

    const Registry::DeletedRa deleted = registry.DeleteRa({2, "Acme"}, notes);

    EXPECT_EQ(deleted.RemovedName, "Acme");
    EXPECT_TRUE(deleted.FileDeleted);
    EXPECT_EQ(dir.Read("00000000.RA_"),
              Crlf({"VERS2024", "SELF00000000", "SUPR00000000", "CHLD00000001ACME",
                    "CHLD00000003BETA", "CDAT2020-01-01", "UDAT" + TodayText()}));
    // OIDs that name the RA keep the name.
    EXPECT_EQ(dir.Files(), (std::vector<std::string>{"00000000.RA_", "00000002.OID"}));
    EXPECT_EQ(dir.Read("00000002.OID"), oid);
}

TEST_F(CreateDeleteTest, DeletingAnRaNoEntryListsLeavesTheRootAlone) {
    const std::string root = Crlf({"VERS2024", "SELF00000000", "SUPR00000000", "CHLD00000002BETA"});
    dir.WriteRaw("00000000.RA_", root);
    dir.Write("00000001.RA_", {"VERS2024", "SELF00000001ACME", "SUPR00000000"});

    const Registry::DeletedRa deleted = registry.DeleteRa({1, "ACME"}, notes);

    // The root lists only number 2 as BETA, so neither number nor name fits and no removed name is
    // returned. The RA's file goes all the same, and the root gets no UDAT because nothing in it
    // changed.
    EXPECT_EQ(deleted.RemovedName, std::nullopt);
    EXPECT_TRUE(deleted.FileDeleted);
    EXPECT_EQ(dir.Read("00000000.RA_"), root);
    EXPECT_FALSE(dir.Exists("00000001.RA_"));
}

// The root is changed on its bytes when they are as the writer writes them, and read and
// formatted when not: both ways give the same file and the same result.
TEST(RaRootChange, SameWhetherOrNotTheRootIsAsTheWriterWritesIt) {
    // Lines of no field before the children: the writer puts them last.
    const std::vector<std::string> handMade = {
        "VERS2024",         "SELF00000000",  "SUPR00000000",     "XTRAkept",
        "CHLD00000001ACME", "CHLD00000003x", "CHLD00000002Acme", "CHLD00000003Other",
        "CHLD  BLANK",      "NAMEDesk",      "CDAT2020-01-01"};
    struct Change {
        const char* label;
        std::function<std::string(const Registry&, Notes&)> run;
        bool rewritesRoot = true;
    };
    // Turns the result into text so that deletions and creations can be compared through one
    // signature: a removed Acme entry whose file went gives "Acme deleted".
    const auto deleting = [](std::int32_t number, const char* name) {
        return [=](const Registry& r, Notes& n) {
            const Registry::DeletedRa d = r.DeleteRa({number, name}, n);
            return d.RemovedName.value_or("(none)") + (d.FileDeleted ? " deleted" : " kept");
        };
    };
    // Numbers 1 and 2 have names that differ only in case, and number 3 is listed twice, as x and
    // as Other. So 2 with Acme has its exact entry behind a near match, 3 with Gone has only the
    // number to go by, and 3 with Other must pass over x.
    const std::vector<Change> changes = {
        {"its own entry after one of another case", deleting(2, "Acme")},
        {"the first of its number when none is its own", deleting(3, "  Gone  ")},
        {"its own entry, blanks around the name", deleting(3, " Other ")},
        {"listed nowhere", deleting(9, "NONE"), false},
        {"a new RA", [](const Registry& r, Notes& n) { return r.CreateRa("NEW", {}, n); }},
    };
    for (const Change& change : changes) {
        SCOPED_TRACE(change.label);
        TempDir hand, written;
        hand.Write("00000000.RA_", handMade);
        for (TempDir* dir : {&hand, &written})
            for (const char* own : {"00000001.RA_", "00000002.RA_", "00000003.RA_"})
                dir->Write(own, {"VERS2024", "SUPR00000000"});
        {
            // Parsing and formatting the hand-made root gives the second directory the same
            // content in the writer's own layout.
            RaDef rec;
            ParseRaRecord(hand.Read("00000000.RA_"), rec);
            written.WriteRaw("00000000.RA_", FormatRaRecord(rec));
        }
        const std::string handBefore = hand.Read("00000000.RA_");
        const std::string writtenBefore = written.Read("00000000.RA_");
        Notes handNotes, writtenNotes;
        const Registry byHand{[&] { return hand.Dir(); }};
        const Registry byWriter{[&] { return written.Dir(); }};
        EXPECT_EQ(change.run(byHand, handNotes), change.run(byWriter, writtenNotes));
        if (change.rewritesRoot) {
            EXPECT_EQ(written.Read("00000000.RA_"), hand.Read("00000000.RA_"));
        } else {
            // With nothing to change, each root keeps its own layout, so each can only be compared
            // with its own earlier bytes, not with the other.
            EXPECT_EQ(hand.Read("00000000.RA_"), handBefore);
            EXPECT_EQ(written.Read("00000000.RA_"), writtenBefore);
        }
        EXPECT_EQ(written.Files(), hand.Files());
        EXPECT_EQ(writtenNotes, handNotes);
    }
}

} // namespace
} // namespace nodaria::test
