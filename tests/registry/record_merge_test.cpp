// The three-way merge of one record file, byte for byte.
#include "registry/record_merge.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace nodaria {
namespace {

using Outcome = RecordMerge::Outcome;

// Lines joined as the writer ends them.
std::string Lines(std::initializer_list<std::string> lines) {
    std::string bytes;
    for (const auto& line : lines)
        bytes += line + "\r\n";
    return bytes;
}

// The common ancestor of most OID cases. Each line is a four-character tag followed by its value;
// SELF, SUPR and CHLD values start with an eight-digit number, and the two DESC lines form one
// description.
const std::string kBase =
    Lines({"VERS2022", "SELF000000071.3.6.1.4.1.99999", "SUPR000000061.3.6.1.4.1",
           "CHLD000000081.3.6.1.4.1.99999.1", "DESCExample", "DESCsecond line", "RA__ACME", "DRFT0",
           "CDAT2024-03-01", "UDAT2024-03-05"});

struct MergeCase {
    const char* what;
    // Whole files as bytes. An empty base means that both sides created the record, so there is no
    // ancestor to compare with.
    std::string base, ours, theirs;
    Outcome outcome;
    std::string expected;                    // the bytes written, byte for byte
    // The default lets the cases without a conflict leave this member out.
    std::vector<std::string> conflicts = {}; // "field: ours / theirs"
};

// A field changed on one side takes that side's value, and a field changed on both sides to
// different values takes ours and is reported. Children, dates and records without a base follow
// rules of their own, which the cases spell out.
TEST(RecordMergeTest, MergesEachFieldFromTheSideThatChangedIt) {
    // Has neither MAIL nor UDAT, so each side can add one of them and the result must hold both.
    const std::string ra = Lines(
        {"VERS2024", "SELF00000003SAMPLE", "SUPR00000000", "NAMERegistry Desk", "CDAT2024-03-01"});
    // The record with number 0, whose children are RA names and not OIDs, so there is no arc order
    // to sort them by.
    const std::string raRoot =
        Lines({"VERS2024", "SELF00000000", "SUPR00000000", "CHLD00000001ALPHA", "CDAT2024-03-01"});
    // With the tag DESC this makes 4 + 251 = 255 characters, the longest line a merge accepts.
    const std::string longTitle(251, 'x');
    // In the first case both sides use number 00000009 for different OIDs, and both entries stay
    // because number and OID together tell children apart. Their order is numeric by arc, so .2
    // comes before .10, which a text sort would reverse. Some strings are split after \xfc because
    // a hex escape takes in every hex digit that follows, and the b and e of "ber" are hex digits.
    const MergeCase cases[] = {
        {"children added on both sides are both kept, in arc order; the later update date", kBase,
         Lines({"VERS2022", "SELF000000071.3.6.1.4.1.99999", "SUPR000000061.3.6.1.4.1",
                "CHLD000000081.3.6.1.4.1.99999.1", "CHLD000000091.3.6.1.4.1.99999.10",
                "DESCExample", "DESCsecond line", "RA__ACME", "DRFT0", "CDAT2024-03-01",
                "UDAT2024-04-01"}),
         Lines({"VERS2022", "SELF000000071.3.6.1.4.1.99999", "SUPR000000061.3.6.1.4.1",
                "CHLD000000081.3.6.1.4.1.99999.1", "CHLD000000091.3.6.1.4.1.99999.2", "DESCExample",
                "DESCsecond line", "RA__ACME", "DRFT0", "CDAT2024-03-01", "UDAT2024-04-02"}),
         Outcome::Merged,
         Lines({"VERS2022", "SELF000000071.3.6.1.4.1.99999", "SUPR000000061.3.6.1.4.1",
                "CHLD000000081.3.6.1.4.1.99999.1", "CHLD000000091.3.6.1.4.1.99999.2",
                "CHLD000000091.3.6.1.4.1.99999.10", "DESCExample", "DESCsecond line", "RA__ACME",
                "DRFT0", "CDAT2024-03-01", "UDAT2024-04-02"})},
        {"a child removed on one side goes while the other adds one", kBase,
         Lines({"VERS2022", "SELF000000071.3.6.1.4.1.99999", "SUPR000000061.3.6.1.4.1",
                "DESCExample", "DESCsecond line", "RA__ACME", "DRFT0", "CDAT2024-03-01",
                "UDAT2024-03-05"}),
         Lines({"VERS2022", "SELF000000071.3.6.1.4.1.99999", "SUPR000000061.3.6.1.4.1",
                "CHLD000000081.3.6.1.4.1.99999.1", "CHLD000000091.3.6.1.4.1.99999.2", "DESCExample",
                "DESCsecond line", "RA__ACME", "DRFT0", "CDAT2024-03-01", "UDAT2024-03-05"}),
         Outcome::Merged,
         Lines({"VERS2022", "SELF000000071.3.6.1.4.1.99999", "SUPR000000061.3.6.1.4.1",
                "CHLD000000091.3.6.1.4.1.99999.2", "DESCExample", "DESCsecond line", "RA__ACME",
                "DRFT0", "CDAT2024-03-01", "UDAT2024-03-05"})},
        {"the title, the description's later lines, the RA and the draft mark merge apart; "
         "Latin-1 bytes pass unchanged",
         kBase,
         Lines({"VERS2022", "SELF000000071.3.6.1.4.1.99999", "SUPR000000061.3.6.1.4.1",
                "CHLD000000081.3.6.1.4.1.99999.1", "DESCCaf\xe9 na\xefve", "DESCsecond line",
                "RA__ACME", "DRFT1", "CDAT2024-03-01", "UDAT2024-03-05"}),
         Lines({"VERS2022", "SELF000000071.3.6.1.4.1.99999", "SUPR000000061.3.6.1.4.1",
                "CHLD000000081.3.6.1.4.1.99999.1", "DESCExample",
                "DESC\xa7 2 \xfc"
                "ber",
                "DESCthird", "RA__\xc6GIR", "DRFT0", "CDAT2024-03-01", "UDAT2024-03-05"}),
         Outcome::Merged,
         Lines({"VERS2022", "SELF000000071.3.6.1.4.1.99999", "SUPR000000061.3.6.1.4.1",
                "CHLD000000081.3.6.1.4.1.99999.1", "DESCCaf\xe9 na\xefve",
                "DESC\xa7 2 \xfc"
                "ber",
                "DESCthird", "RA__\xc6GIR", "DRFT1", "CDAT2024-03-01", "UDAT2024-03-05"})},
        {"one field changed two ways: ours is written, the field reported with both values",
         kBase,
         Lines({"VERS2022", "SELF000000071.3.6.1.4.1.99999", "SUPR000000061.3.6.1.4.1",
                "CHLD000000081.3.6.1.4.1.99999.1", "DESCOurs", "DESCsecond line", "RA__ACME",
                "DRFT0", "CDAT2024-03-01", "UDAT2024-03-05"}),
         Lines({"VERS2022", "SELF000000071.3.6.1.4.1.99999", "SUPR000000061.3.6.1.4.1",
                "CHLD000000081.3.6.1.4.1.99999.1", "DESCTheirs", "DESCsecond line", "RA__OTHER",
                "DRFT0", "CDAT2024-03-01", "UDAT2024-03-05"}),
         Outcome::Conflict,
         Lines({"VERS2022", "SELF000000071.3.6.1.4.1.99999", "SUPR000000061.3.6.1.4.1",
                "CHLD000000081.3.6.1.4.1.99999.1", "DESCOurs", "DESCsecond line", "RA__OTHER",
                "DRFT0", "CDAT2024-03-01", "UDAT2024-03-05"}),
         {"title: Ours / Theirs"}},
        {"the same change on both sides is no conflict; lines of 255 characters stay whole", kBase,
         Lines({"VERS2022", "SELF000000071.3.6.1.4.1.99999", "SUPR000000061.3.6.1.4.1",
                "CHLD000000081.3.6.1.4.1.99999.1", "DESC" + longTitle, "RA__ACME", "DRFT0",
                "CDAT2024-03-01", "UDAT2024-03-05"}),
         Lines({"VERS2022", "SELF000000071.3.6.1.4.1.99999", "SUPR000000061.3.6.1.4.1",
                "CHLD000000081.3.6.1.4.1.99999.1", "DESC" + longTitle, "RA__ACME", "DRFT0",
                "CDAT2024-03-01", "UDAT2024-03-05"}),
         Outcome::Merged,
         Lines({"VERS2022", "SELF000000071.3.6.1.4.1.99999", "SUPR000000061.3.6.1.4.1",
                "CHLD000000081.3.6.1.4.1.99999.1", "DESC" + longTitle, "RA__ACME", "DRFT0",
                "CDAT2024-03-01", "UDAT2024-03-05"})},
        {"one OID created on both sides (no base): merged, the earlier creation date", "",
         Lines({"VERS2022", "SELF000000081.3.6.1.4.1.99999.1", "SUPR000000071.3.6.1.4.1.99999",
                "DESCFirst", "DRFT0", "CDAT2024-05-02"}),
         Lines({"VERS2022", "SELF000000081.3.6.1.4.1.99999.1", "SUPR000000071.3.6.1.4.1.99999",
                "ASN1first", "DRFT0", "CDAT2024-05-01"}),
         Outcome::Merged,
         Lines({"VERS2022", "SELF000000081.3.6.1.4.1.99999.1", "SUPR000000071.3.6.1.4.1.99999",
                "ASN1first", "DESCFirst", "DRFT0", "CDAT2024-05-01"})},
        {"two OIDs created under one number are two records: ours stays", "",
         Lines({"VERS2022", "SELF000000081.3.6.1.4.1.99999.1", "SUPR000000071.3.6.1.4.1.99999",
                "DRFT0", "CDAT2024-05-02"}),
         Lines({"VERS2022", "SELF000000081.3.6.1.4.1.99999.2", "SUPR000000071.3.6.1.4.1.99999",
                "DRFT0", "CDAT2024-05-01"}),
         Outcome::TwoRecords,
         Lines({"VERS2022", "SELF000000081.3.6.1.4.1.99999.1", "SUPR000000071.3.6.1.4.1.99999",
                "DRFT0", "CDAT2024-05-02"})},
        {"RA contact fields merge apart", ra,
         Lines({"VERS2024", "SELF00000003SAMPLE", "SUPR00000000", "NAMERegistry Desk",
                "MAILdesk@example.org", "CDAT2024-03-01"}),
         Lines({"VERS2024", "SELF00000003SAMPLE", "SUPR00000000", "NAMER\xe9gie", "CDAT2024-03-01",
                "UDAT2024-06-01"}),
         Outcome::Merged,
         Lines({"VERS2024", "SELF00000003SAMPLE", "SUPR00000000", "NAMER\xe9gie",
                "MAILdesk@example.org", "CDAT2024-03-01", "UDAT2024-06-01"})},
        {"the RA root keeps its file order: ours, then the entries theirs added", raRoot,
         Lines({"VERS2024", "SELF00000000", "SUPR00000000", "CHLD00000001ALPHA", "CHLD00000002BETA",
                "CDAT2024-03-01", "UDAT2024-04-01"}),
         Lines({"VERS2024", "SELF00000000", "SUPR00000000", "CHLD00000002GAMMA",
                "CHLD00000001ALPHA", "CDAT2024-03-01", "UDAT2024-04-01"}),
         Outcome::Merged,
         Lines({"VERS2024", "SELF00000000", "SUPR00000000", "CHLD00000001ALPHA", "CHLD00000002BETA",
                "CHLD00000002GAMMA", "CDAT2024-03-01", "UDAT2024-04-01"})},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // The kind is read from our side's version line and decides just the file name passed on.
        // That name need not carry the record's own number: the RA root, number 0, is merged here
        // under 00000003.RA_.
        const bool isRa = c.ours.starts_with("VERS2024");
        const RecordMerge merge =
            MergeRecordFiles(c.base, c.ours, c.theirs, isRa ? "00000003.RA_" : "00000007.OID");
        // Prints the refusal, so a case that is refused unexpectedly shows its reason.
        EXPECT_EQ(merge.outcome, c.outcome) << merge.refusal;
        // Checked for every outcome in the table: a conflict still yields a full record with our
        // value in the disputed field, and two records under one number yield our bytes unchanged.
        EXPECT_EQ(merge.bytes, c.expected);
        // Flattened to text so that a mismatch prints in readable form. The comparison covers the
        // order of the conflicts and, for cases that list none, their absence.
        std::vector<std::string> conflicts;
        for (const auto& conflict : merge.conflicts)
            conflicts.push_back(conflict.field + ": " + conflict.ours + " / " + conflict.theirs);
        EXPECT_EQ(conflicts, c.conflicts);
    }
}

// A side that cannot be read completely stops the merge instead of being merged in part, since
// whatever was not read would look like a deletion.
TEST(RecordMergeTest, RefusesASideThatIsNotReadWhole) {
    // A readable side to set against the faulty one, so the refusal can be pinned to the other
    // input.
    const std::string edited =
        Lines({"VERS2022", "SELF000000071.3.6.1.4.1.99999", "SUPR000000061.3.6.1.4.1", "DESCEdited",
               "DRFT0", "CDAT2024-03-01"});
    // The overlong line has 4 + 252 = 256 characters, one past the limit. The Ctrl-Z goes in after
    // byte 40: ten bytes of version line, the 29 characters of the SELF line and its CR, so most
    // of the record lies behind the mark. A base of "garbage" is refused, whereas an empty base is
    // taken as no base at all; an empty side is refused.
    const struct {
        const char* what;
        std::string base, ours, theirs;
        // The full text, starting with the input it blames: ours, theirs or base.
        std::string refusal;
    } cases[] = {
        {"lines ended in LF", kBase, "VERS2022\nSELF000000071.3\nDRFT0\n", edited,
         "ours: lines end in LF, not CR LF"},
        {"a line over 255 characters", kBase, edited,
         Lines({"VERS2022", "SELF000000071.3.6.1.4.1.99999", "DESC" + std::string(252, 'y')}),
         "theirs: line 3 is longer than 255 characters, which a merge would cut"},
        {"conflict markers left by an earlier merge", kBase, edited,
         Lines({"VERS2022", "SELF000000071.3.6.1.4.1.99999", "<<<<<<< HEAD",
                "CHLD000000081.3.6.1.4.1.99999.1", "=======", "CHLD000000081.3.6.1.4.1.99999.2",
                ">>>>>>> other", "DRFT0"}),
         "theirs: it holds the conflict markers of an unfinished merge"},
        {"bytes after a Ctrl-Z", kBase, kBase.substr(0, 40) + "\x1a" + kBase.substr(40), edited,
         "ours: it holds more after its end-of-file mark (Ctrl-Z)"},
        {"a date that does not parse", kBase, edited,
         Lines({"VERS2022", "SELF000000071.3.6.1.4.1.99999", "CDAT2024-13-01"}),
         "theirs: a date does not parse: Invalid argument to date encode"},
        {"another kind of record", kBase, edited, Lines({"VERS2024", "SELF00000007ACME"}),
         "theirs: no OID record (VERS2022, SELF)"},
        {"a base that is no record", "garbage", edited, edited,
         "base: no OID record (VERS2022, SELF)"},
        {"an empty side", kBase, edited, "", "theirs: empty file"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // The .OID name fixes the kind, which is why a VERS2024 side is refused as no OID record.
        const RecordMerge merge = MergeRecordFiles(c.base, c.ours, c.theirs, "00000007.OID");
        EXPECT_EQ(merge.outcome, Outcome::Refused);
        EXPECT_EQ(merge.refusal, c.refusal);
        // A refused merge hands back no bytes, so there is no partial record a caller could write.
        EXPECT_EQ(merge.bytes, "");
    }
}

TEST(RecordMergeTest, TellsTheKindByNameThenByVersion) {
    // The name wins: the version line says OID, but the .RA_ ending decides.
    EXPECT_EQ(MergeKindOf("a/00000001.RA_", "VERS2022\r\n"), RecordKind::Ra);
    // Without a name the version line decides: VERS2024 for an RA record, VERS2022 for an OID
    // record.
    EXPECT_EQ(MergeKindOf("", "VERS2024\r\n"), RecordKind::Ra);
    EXPECT_EQ(MergeKindOf("", "VERS2022\r\n"), RecordKind::Oid);
    // Neither the name nor the text tells the kind, so the result is empty rather than a default.
    EXPECT_EQ(MergeKindOf("notes.txt", "hello"), std::nullopt);
}

} // namespace
} // namespace nodaria
