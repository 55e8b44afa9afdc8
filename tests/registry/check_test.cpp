/*
 * Builds small registries on disk, runs the checker over them and compares what it reports with
 * what is expected. A baseline without findings is written first and a table of cases lays a few
 * files over it, so whatever is reported comes from the overlay. Findings are compared by
 * position, which makes their order part of the test. Separate tests cover a data path that acts
 * as a file name prefix, and the text and JSON forms of a report. The last test gives the same
 * bytes to the scan and to the store's reader, with the reader's result as the reference.
 */
#include "registry/check.h"
#include "registry/record_scan.h"
#include "store/oid_file.h"
#include "support/registry_dir.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

namespace nodaria {
namespace {

using test::RecordBytes;
using test::RegistryDir;

using Files = std::vector<std::pair<std::string, std::string>>;

// Two top arcs, one child, one RA; an RA named in other letter case still names it.
Files CleanRegistry() {
    // SELF, SUPR and CHLD carry an eight-digit file number followed directly by the OID or RA
    // name: CHLD000000031.3 links 00000003.OID as 1.3. Number and name must agree between a
    // parent's CHLD and the child's SELF, and every date must parse, or the baseline itself would
    // yield findings and upset every case laid over it.
    return {
        {"00000000.OID", RecordBytes({"VERS2022", "SELF00000000", "SUPR00000000", "CHLD000000011",
                                      "CHLD000000022", "DRFT0"})},
        {"00000001.OID",
         RecordBytes({"VERS2022", "SELF000000011", "SUPR00000000", "CHLD000000031.3", "ASN1iso",
                      "DESCInternational Organization", "RA__ACME", "DRFT0", "CDAT2024-01-01"})},
        {"00000002.OID",
         RecordBytes({"VERS2022", "SELF000000022", "SUPR00000000", "ASN1joint-iso-itu-t", "DRFT1",
                      "CDAT2024-01-02", "UDAT2024-02-03"})},
        {"00000003.OID", RecordBytes({"VERS2022", "SELF000000031.3", "SUPR000000011",
                                      "ASN1identified-organization", "RA__acme", "DRFT0"})},
        {"00000000.RA_", RecordBytes({"VERS2024", "SELF00000000", "SUPR00000000",
                                      "CHLD00000001ACME", "CDAT2024-01-01"})},
        {"00000001.RA_", RecordBytes({"VERS2024", "SELF00000001ACME", "SUPR00000000",
                                      "NAMEAcme Desk", "CDAT2024-01-01"})},
    };
}

// An overlay can replace a baseline file or add one, but not remove one. A case that needs a
// missing file therefore links a number that has no file, such as 00000009.
CheckReport CheckWith(const Files& overlay) {
    RegistryDir dir;
    for (const auto& [name, bytes] : CleanRegistry())
        dir.Write(name, bytes);
    // Must follow the baseline loop: a file of the same name is written a second time, and the
    // later bytes are the ones checked.
    for (const auto& [name, bytes] : overlay)
        dir.Write(name, bytes);
    return CheckRegistry(CheckOptions{dir.Path(), ""});
}

TEST(Check, CleanRegistryHasNoFindingsAndIsNotWritten) {
    RegistryDir dir;
    for (const auto& [name, bytes] : CleanRegistry())
        dir.Write(name, bytes);
    // Taken before the check runs, so that the comparison below shows the check left the directory
    // as it was.
    const auto before = dir.Snapshot();
    const CheckReport report = CheckRegistry(CheckOptions{dir.Path(), ""});
    // Four .OID files and two .RA_ files; the two root files count as records too.
    EXPECT_EQ(report.records, 6);
    EXPECT_TRUE(report.findings.empty()) << FormatFindings(report);
    EXPECT_EQ(dir.Snapshot(), before);
    EXPECT_EQ(FormatFindings(report), "6 records, 0 findings\n");
}

// File and kind must match exactly, while detail only has to occur somewhere in the reported text.
struct Expected {
    std::string file;
    std::string kind;
    std::string detail; // a part of it
};

// The findings stand in the order in which the report must give them, and they must be complete:
// one finding more or less fails the case.
struct FindingCase {
    const char* name;
    Files overlay;
    std::vector<Expected> findings;
};

const std::string kRoot = "00000000.OID";

std::vector<FindingCase> FindingCases() {
    // Written out with its CR LF line ends so that a case can append a line to it. Adding
    // CHLD000000090 gives the root a third child, file 00000009 with OID 0; 0 is a valid top arc,
    // so the only fault is the missing file.
    const std::string root = "VERS2022\r\nSELF00000000\r\nSUPR00000000\r\nCHLD000000011\r\n"
                             "CHLD000000022\r\nDRFT0\r\n";
    // Record 1 with one more line directly after its child 1.3. Passing that same CHLD line again
    // makes the double listing; passing CHLD000000041.40 adds a child with an arc over 39.
    const auto arcOne = [](const std::string& extra) {
        return RecordBytes({"VERS2022", "SELF000000011", "SUPR00000000", "CHLD000000031.3", extra,
                            "ASN1iso", "RA__ACME", "DRFT0"});
    };
    // A record below OID 1. The first argument is number and OID run together, so 000000031.4 is
    // file 00000003 claiming OID 1.4. The second argument takes the place of the DRFT0 line
    // instead of being added to it.
    const auto leaf = [](const std::string& self, const std::string& extra = "DRFT0") {
        return RecordBytes({"VERS2022", "SELF" + self, "SUPR000000011", extra});
    };
    return {
        {"LinkToAMissingFile",
         {{kRoot, root + "CHLD000000090\r\n"}},
         {{kRoot, "missing-file", "links 00000009.OID (0), which is missing"}}},
        {"LinkToAFileThatIsNoRecord",
         {{kRoot, root + "CHLD000000090\r\n"}, {"00000009.OID", "VERS2022\nSELF000000090\n"}},
         {{kRoot, "missing-file",
           "links 00000009.OID (0), which cannot be read: lines end in LF"}}},
        {"RecordListedTwiceByOneParent",
         {{"00000001.OID", arcOne("CHLD000000031.3")}},
         {{"00000001.OID", "listed-twice", "lists 00000003.OID twice"}}},
        {"RecordListedByTwoParents",
         {{"00000002.OID",
           RecordBytes({"VERS2022", "SELF000000022", "SUPR00000000", "CHLD000000032.1", "DRFT0"})}},
         {{"00000002.OID", "listed-twice", "00000003.OID is listed by 00000001.OID too"}}},
        {"Cycle",
         {{"00000003.OID", leaf("000000031.3", "CHLD000000011.3.1")}},
         {{"00000003.OID", "cycle", "links 00000001.OID (1.3.1), which lies above it"}}},
        // Deleting one would once take the other's subtree.
        {"TwoEntriesOfOneParentWithOneOid",
         {{kRoot, root + "CHLD000000091\r\n"},
          {"00000009.OID", RecordBytes({"VERS2022", "SELF000000091", "SUPR00000000", "DRFT0"})}},
         {{kRoot, "duplicate-oid", "lists 1 twice: as 00000001.OID and as 00000009.OID"},
          {"00000009.OID", "same-oid", "holds OID 1, as 00000001.OID does"}}},
        {"AnOrphanHoldingALinkedRecordsOid",
         {{"00000009.OID", RecordBytes({"VERS2022", "SELF000000091.3", "SUPR000000011"})}},
         {{"00000009.OID", "orphan", "no record links it"},
          {"00000009.OID", "same-oid", "holds OID 1.3, as 00000003.OID does"}}},
        {"ARecordNotReadWhole",
         {{"00000003.OID", "VERS2022\r\nSELF000000031.3\r\nSUPR000000011\r\n\x1a"
                           "CHLD000000091.3.1\r\n"}},
         {{"00000001.OID", "missing-file",
           "links 00000003.OID (1.3), which cannot be read: it holds more after its end-of-file "
           "mark (Ctrl-Z)"},
          {"00000003.OID", "not-whole", "the window shows it read-only and never saves it"}}},
        {"ARecordLeftConflictedByAMerge",
         {{"00000003.OID", "VERS2022\r\nSELF000000031.3\r\nSUPR000000011\r\n<<<<<<< HEAD\r\n"
                           "DESCOurs\r\n=======\r\nDESCTheirs\r\n>>>>>>> theirs\r\n"}},
         {{"00000001.OID", "missing-file",
           "links 00000003.OID (1.3), which cannot be read: it holds the conflict markers of an "
           "unfinished merge"},
          {"00000003.OID", "not-whole", "the window shows it read-only and never saves it"}}},
        {"OrphanThatNothingLinks",
         {{"00000009.OID", RecordBytes({"VERS2022", "SELF000000092.5", "SUPR000000022"})}},
         {{"00000009.OID", "orphan", "no record links it"}}},
        {"OrphansThatOnlyEachOtherLink",
         {{"00000008.OID", RecordBytes({"VERS2022", "SELF000000082.8", "CHLD000000092.8.1"})},
          {"00000009.OID", RecordBytes({"VERS2022", "SELF000000092.8.1", "CHLD000000082.8"})}},
         {{"00000008.OID", "orphan", "only records that the root does not reach link it"},
          {"00000009.OID", "orphan", "only records that the root does not reach link it"}}},
        {"SelfOidIsNotWhatTheParentLists",
         {{"00000003.OID", leaf("000000031.4")}},
         {{"00000003.OID", "wrong-oid", "SELF names \"1.4\", 00000001.OID lists it as \"1.3\""}}},
        {"ListedOidIsNotOneArcBelowItsParent",
         {{"00000001.OID",
           RecordBytes({"VERS2022", "SELF000000011", "SUPR00000000", "CHLD000000032.3", "DRFT0"})},
          {"00000003.OID", leaf("000000032.3")}},
         {{"00000001.OID", "wrong-oid", "lists 00000003.OID as \"2.3\", not one arc below 1"}}},
        {"SelfNumberIsNotTheFileName",
         {{"00000003.OID", leaf("000000071.3")}},
         {{"00000003.OID", "wrong-number", "SELF number 00000007 is not the file's"}}},
        {"DateThatDoesNotParse",
         {{"00000002.OID",
           RecordBytes({"VERS2022", "SELF000000022", "SUPR00000000", "DRFT0", "CDAT2024-13-01"})}},
         {{"00000002.OID", "bad-date", "line 5: CDAT2024-13-01: Invalid argument to date encode"}}},
        {"RaThatNamesNoRa",
         {{"00000002.OID",
           RecordBytes({"VERS2022", "SELF000000022", "SUPR00000000", "RA__NOBODY", "DRFT0"})}},
         {{"00000002.OID", "unknown-ra", "RA NOBODY names no RA"}}},
        {"RaRootEntryWithoutItsFile",
         {{"00000000.RA_", RecordBytes({"VERS2024", "SELF00000000", "SUPR00000000",
                                        "CHLD00000001ACME", "CHLD00000005OTHER"})}},
         {{"00000000.RA_", "missing-ra-file", "lists 00000005.RA_ (OTHER), which is missing"}}},
        {"RaFileTheRootDoesNotList",
         {{"00000002.RA_", RecordBytes({"VERS2024", "SELF00000002LOST", "SUPR00000000"})}},
         {{"00000002.RA_", "orphan", "the RA root does not list it"}}},
        {"ArcWithALeadingZero",
         {{"00000003.OID", leaf("000000031.3", "CHLD000000041.3.06")},
          {"00000004.OID", leaf("000000041.3.06")}},
         {{"00000003.OID", "bad-arc", "lists 1.3.06: arc \"06\" is not digits without"}}},
        {"TopArcOverTwo",
         {{kRoot, root + "CHLD000000043\r\n"},
          {"00000004.OID", RecordBytes({"VERS2022", "SELF000000043", "SUPR00000000"})}},
         {{kRoot, "bad-arc", "lists 3: top arc 3 over 2"}}},
        {"ArcOverThirtyNineUnderOne",
         {{"00000001.OID", arcOne("CHLD000000041.40")}, {"00000004.OID", leaf("000000041.40")}},
         {{"00000001.OID", "bad-arc", "lists 1.40: arc 40 over 39 under 1"}}},
        {"LineOverTheLimit",
         {{"00000002.OID", RecordBytes({"VERS2022", "SELF000000022", "SUPR00000000",
                                        "DESC" + std::string(300, 'x'), "DRFT0"})}},
         {{"00000002.OID", "long-line", "line 4 is over 255 characters"}}},
        {"TemporaryFileOfAnInterruptedSave",
         {{".00000002.OID.Ab3xYz", "VERS2022\r\n"}},
         {{".00000002.OID.Ab3xYz", "temp-file", "left over"}}},
    };
}

TEST(Check, FindsEachKindOfFaultAndNothingElse) {
    for (const auto& c : FindingCases()) {
        // Adds the case name to each failure message; without it a failed comparison would not
        // tell which overlay caused it.
        SCOPED_TRACE(c.name);
        const CheckReport report = CheckWith(c.overlay);
        // Checked before the loop because the loop indexes both lists; a shorter report would be
        // read past its end. A mismatch ends the whole test, so later cases do not run.
        ASSERT_EQ(report.findings.size(), c.findings.size()) << FormatFindings(report);
        for (std::size_t i = 0; i < c.findings.size(); ++i) {
            EXPECT_EQ(report.findings[i].file, c.findings[i].file);
            EXPECT_EQ(report.findings[i].kind, c.findings[i].kind);
            EXPECT_NE(report.findings[i].detail.find(c.findings[i].detail), std::string::npos)
                << report.findings[i].detail;
        }
    }
}

TEST(Check, DataPathWithoutSeparatorIsAFindingOfTheSettingsFile) {
    RegistryDir dir;
    // Without the separator the path is a prefix: these are the files the window reads.
    for (const auto& [name, bytes] : CleanRegistry())
        dir.Write("REG" + name, bytes);
    // The path ends in REG, and file names are appended to it as it stands, so the root is looked
    // up as REG00000000.OID. The count of six below proves that the files were found through the
    // prefix.
    const CheckReport report = CheckRegistry(CheckOptions{dir.Path() + "REG", "NODARIA.INI"});
    EXPECT_EQ(report.records, 6);
    // Stops the test unless there is exactly one finding, as the lines below read element 0.
    ASSERT_EQ(report.findings.size(), 1u) << FormatFindings(report);
    EXPECT_EQ(report.findings[0].file, "NODARIA.INI");
    EXPECT_EQ(report.findings[0].kind, "no-separator");
}

// Uses reports filled in by hand, so the formatting is tested without a directory or a check.
TEST(Check, FindingsFormatAsLinesAndAsJson) {
    CheckReport report;
    report.records = 2;
    // The second detail holds a double quote, a backslash and the single byte E9, the characters
    // that the two formats treat differently or have to convert.
    report.findings = {{"00000001.OID", "orphan", "no record links it"},
                       {"00000002.OID", "unknown-ra", "RA \"Q\\\xE9\" names no RA"}};
    // The text form leaves quote and backslash alone but turns byte E9 into its UTF-8 form C3 A9.
    // The totals come last.
    EXPECT_EQ(FormatFindings(report), "00000001.OID: orphan: no record links it\n"
                                      "00000002.OID: unknown-ra: RA \"Q\\\xC3\xA9\" names no RA\n"
                                      "2 records, 2 findings\n");
    // JSON puts a backslash before the quote and the backslash, and converts E9 to UTF-8 as the
    // text form does.
    EXPECT_EQ(FindingsJson(report),
              "[\n  {\"file\": \"00000001.OID\", \"kind\": \"orphan\", \"detail\": \"no record "
              "links it\"},\n  {\"file\": \"00000002.OID\", \"kind\": \"unknown-ra\", \"detail\": "
              "\"RA \\\"Q\\\\\xC3\xA9\\\" names no RA\"}\n]\n");
    // An empty report is still a valid JSON array, without the line break that otherwise follows
    // the opening bracket.
    EXPECT_EQ(FindingsJson(CheckReport{}), "[]\n");
}

// The scan keeps a few lines of each OID file and reads them itself; it must take from a file
// exactly what the store's reader takes, and fail where it fails.
TEST(Check, ScanReadsAnOidFileAsTheStoreReaderDoes) {
    // 304 characters with its tag, over the limit of 255 for a line.
    const std::string longDesc = "DESC" + std::string(300, 'x');
    // No expected values are given: each input only has to get the same answer from both readers,
    // whether that is success, refusal or an exception.
    const std::vector<std::pair<const char*, std::string>> cases = {
        {"plain", RecordBytes({"VERS2022", "SELF000000031.3", "SUPR000000011", "RA__ACME",
                               "CDAT2024-01-01"})},
        {"children out of order", RecordBytes({"VERS2022", "SELF000000011", "CHLD000000091.10",
                                               "CHLD000000081.9", "CHLD000000071.9.1"})},
        {"wrong version", RecordBytes({"VERS2024", "SELF000000011"})},
        {"no version", RecordBytes({"SELF000000011", "CHLD000000021.1"})},
        {"no SELF", RecordBytes({"VERS2022", "CHLD000000021.1"})},
        {"SELF not digits", RecordBytes({"VERS2022", "SELF0000x0011"})},
        {"line ends LF only", "VERS2022\nSELF000000011\nCHLD000000021.1\n"},
        {"Ctrl-Z ends it", "VERS2022\r\nSELF000000011\r\n\x1a"
                           "CHLD000000021.1\r\n"},
        {"last line without CR LF", "VERS2022\r\nSELF000000011\r\nRA__ACME"},
        {"long lines are cut", RecordBytes({"VERS2022", "SELF000000011" + std::string(300, '9'),
                                            longDesc, "RA__" + std::string(300, 'A')})},
        {"bad date after a child",
         RecordBytes({"VERS2022", "SELF000000011", "CHLD000000021.1", "UDAT2024-02-30"})},
        {"empty date", RecordBytes({"VERS2022", "SELF000000011", "CDAT"})},
    };
    for (const auto& [name, bytes] : cases) {
        SCOPED_TRACE(name);
        // Both results are new for each case, so no field left from an earlier input can make them
        // agree.
        OidDef def;
        ScannedOid scanned;
        bool defOk = false, scannedOk = false, defThrew = false, scannedThrew = false;
        try {
            // The scan is held to a stricter rule than the reader's return value alone: the file
            // number must be eight digits. In SELF0000x0011 the number is 0000x001, so this input
            // counts as refused whatever ParseOidRecord returns.
            defOk = ParseOidRecord(bytes, def) && def.FileId.size() == 8 && IsAllDigits(def.FileId);
        } catch (const EConvertError&) {
            defThrew = true;
        }
        // A separate try block, so that the scan still runs after the reader has thrown and the
        // two outcomes can be compared.
        try {
            scannedOk = ParseScannedOid(bytes, scanned);
        } catch (const EConvertError&) {
            scannedThrew = true;
        }
        EXPECT_EQ(scannedThrew, defThrew);
        EXPECT_EQ(scannedOk, defOk);
        // After an exception the results may be only partly filled, so they are not compared. A
        // plain refusal does not skip the comparison: there too both must have taken the same
        // fields.
        if (defThrew) continue;
        EXPECT_EQ(scanned.FileId, def.FileId);
        EXPECT_EQ(scanned.Oid, def.Oid);
        // One input lists 1.10, 1.9 and 1.9.1 in that order, which shows whether both readers
        // arrange the children alike.
        EXPECT_EQ(scanned.Children, def.Children);
        EXPECT_EQ(scanned.Ra, def.Ra);
    }
}

} // namespace
} // namespace nodaria
