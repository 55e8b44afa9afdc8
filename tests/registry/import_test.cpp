/*
 * Imports OID and RA lists into throwaway registry directories and then reads the files back to
 * see what was linked, numbered, skipped or left byte for byte as it was. Most registry tests
 * start from the same small registry, run parser and importer through one helper, then walk the
 * links from the root, run the registry check or compare directory snapshots. The write-order and
 * kill tests swap in their own file operations for a scope, so the replacement of files can be
 * recorded or cut short. The parser tests need no directory: they look at the parsed list or at
 * the text of the error thrown.
 */
#include "asn1_module.h"
#include "registry/check.h"
#include "registry/export.h"
#include "registry/import.h"
#include "store/directory_lock.h"
#include "store/file_ops.h"
#include "store/oid_file.h"
#include "store/ra_file.h"
#include "support/registry_dir.h"
#include "text/text.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <set>
#include <string>
#include <vector>

namespace nodaria {
namespace {

using test::RecordBytes;
using test::RegistryDir;

// Reads in binary so that CR LF and bytes above 0x7F reach the parser unchanged. A file that does
// not open gives an empty string and no error, so a wrong name shows up later, as a list that
// cannot be parsed or lacks its OIDs.
std::string FixtureText(const std::string& name) {
    std::ifstream in(std::string(NODARIA_FIXTURES) + "/registry/" + name, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// Every OID reached from the root, by the dotted form its parent lists.
std::map<std::string, OidDef> OidsByDotted(const std::string& path) {
    std::map<std::string, OidDef> oids;
    std::vector<std::string> todo{"00000000"};
    std::set<std::string> seen;
    while (!todo.empty()) {
        OidDef rec;
        // The result of the read is ignored: a record that cannot be read has no children here,
        // and the walk goes on with the rest.
        ReadOidFile(path + todo.back() + ".OID", rec);
        todo.pop_back();
        for (const auto& entry : rec.Children) {
            // Numbers already seen are passed over, which ends the walk on a circle of links and
            // skips a second link to the same file. A doubled entry in a parent therefore does not
            // show in the map; tests that care count the parent's Children themselves.
            if (!seen.insert(FileIdOf(entry)).second) continue;
            // The key comes from the parent's link and the value from the child's file. A missing
            // file still leaves a default record under its key, so a count() alone proves the link
            // and not the file.
            ReadOidFile(path + FileIdOf(entry) + ".OID", oids[TailOf(entry)]);
            todo.push_back(FileIdOf(entry));
        }
    }
    return oids;
}

// A registry with 2 and 2.999; 2 names the RA ACME.
void WriteSmallRegistry(const RegistryDir& dir) {
    // A CHLD line is the tag, an eight-digit file number and then the child's name: CHLD000000022
    // is file 00000002 holding OID 2, and CHLD000000052.999 in the next record is file 00000005
    // holding 2.999. FileIdOf and TailOf split an entry at that point.
    dir.Write("00000000.OID",
              RecordBytes({"VERS2022", "SELF00000000", "SUPR00000000", "CHLD000000022", "DRFT0"}));
    dir.Write("00000002.OID",
              RecordBytes({"VERS2022", "SELF000000022", "SUPR00000000", "CHLD000000052.999",
                           "ASN1joint-iso-itu-t", "RA__ACME", "DRFT0", "CDAT2024-01-02"}));
    dir.Write("00000005.OID",
              RecordBytes({"VERS2022", "SELF000000052.999", "SUPR000000022", "DESCAlready here",
                           "RA__ACME", "DRFT0", "CDAT2024-01-03", "UNILkept"}));
    dir.Write("00000000.RA_",
              RecordBytes({"VERS2024", "SELF00000000", "SUPR00000000", "CHLD00000001ACME"}));
    dir.Write("00000001.RA_", RecordBytes({"VERS2024", "SELF00000001ACME", "SUPR00000000"}));
}

// The options come by value, so setting dataPath here leaves the caller's copy alone and one
// ImportOptions can serve several calls. The name "list" is what the parser puts in front of its
// error messages.
ImportResult Import(const RegistryDir& dir, const std::string& list, ImportOptions options = {}) {
    options.dataPath = dir.Path();
    return ImportOids(ParseImportList(list, "list"), options);
}

TEST(Import, AddsAnOidListWithMissingParentsAndLeavesPresentOnesAlone) {
    RegistryDir dir;
    WriteSmallRegistry(dir);
    // The raw bytes are kept, not the parsed record, so that even a rewrite with equal fields but
    // another layout would be noticed.
    const std::string present = dir.Read("00000005.OID");
    const ImportResult result = Import(dir, FixtureText("small_dumpasn1.cfg"));

    const auto oids = OidsByDotted(dir.Path());
    for (const char* dotted : {"1.3.6.1", "1.3.6.1.4", "1.3.6.1.4.1", "1.3.6.1.4.1.99999.1",
                               "1.2.840.113549", "1.2.840.113549.1.1.11", "2.5.4.3", "2.5.4.10",
                               "2.25.329800735698586629295641978511506172918",
                               "0.9.2342.19200300.100.1.1", "2.16.840.1.113730.1.1"}) {
        SCOPED_TRACE(dotted);
        // An assertion, because at() in the next lines would throw for an OID that is not there.
        ASSERT_TRUE(oids.count(dotted));
        // The map key is the parent's word for the OID; this compares it with what the child's own
        // file says.
        EXPECT_EQ(oids.at(dotted).Oid, dotted);
        EXPECT_EQ(oids.at(dotted).Created, Today());
    }
    const OidDef& internet = oids.at("1.3.6.1");
    EXPECT_EQ(internet.Asn1Ids, StringList{"internet"});
    // The first line of Description is the title and CR LF parts it from the text below. Here the
    // first line also supplies the identifier.
    EXPECT_EQ(internet.Description, "internet\r\nInternet");
    EXPECT_EQ(oids.at("1.3.6.1.4.1.99999.1").Asn1Ids, StringList{"exampleProduct"});
    EXPECT_EQ(oids.at("1.3.6.1.4.1.99999.1").Description,
              "exampleProduct (test)\r\nIts parent is in no list");
    // Descriptions that are no identifier give a title alone.
    EXPECT_TRUE(oids.at("2.25.329800735698586629295641978511506172918").Asn1Ids.empty());
    EXPECT_TRUE(oids.at("2.16.840.1.113730.1.1").Asn1Ids.empty());
    EXPECT_EQ(oids.at("2.16.840.1.113730.1.1").Description, "Netscape cert type");
    // Missing arcs come without a title; new OIDs take their parent's RA.
    for (const char* dotted : {"1", "1.3", "1.3.6.1.4.1.99999", "1.2.840", "0", "0.9.2342"}) {
        SCOPED_TRACE(dotted);
        ASSERT_TRUE(oids.count(dotted));
        EXPECT_TRUE(oids.at(dotted).Description.empty());
        EXPECT_TRUE(oids.at(dotted).Asn1Ids.empty());
    }
    EXPECT_EQ(oids.at("2.5.4.3").Ra, "ACME");
    EXPECT_EQ(oids.at("1.3.6.1").Ra, "");
    EXPECT_EQ(oids.at("2.5.4.3").ParentOid, "2.5.4");

    EXPECT_EQ(dir.Read("00000005.OID"), present);
    EXPECT_EQ(result.skipped, std::vector<std::string>{"2.999: already present"});
    // The two taken off are 2 and 2.999, which were there before. Everything else reached from the
    // root must be in added, including the arcs made only to join a listed OID to its parent.
    EXPECT_EQ(result.added.size(), oids.size() - 2);
    const CheckReport check = CheckRegistry(CheckOptions{dir.Path(), ""});
    EXPECT_TRUE(check.findings.empty()) << FormatFindings(check);

    const auto before = dir.Snapshot();
    // A second run finds all its OIDs present: the entries move to skipped and the directory stays
    // as it was, so importing a list again is harmless.
    const ImportResult again = Import(dir, FixtureText("small_dumpasn1.cfg"));
    EXPECT_TRUE(again.added.empty());
    EXPECT_EQ(again.skipped.size(), 12u);
    EXPECT_EQ(dir.Snapshot(), before);
}

TEST(Import, NumbersFollowTheLargestNumberOnDiskOrInAnyLink) {
    RegistryDir dir;
    WriteSmallRegistry(dir);
    // A dangling link names 00000040: that number is taken.
    dir.Write("00000002.OID",
              RecordBytes({"VERS2022", "SELF000000022", "SUPR00000000", "CHLD000000052.999",
                           "CHLD000000402.40", "RA__ACME", "DRFT0"}));
    // No record links to this file, yet its number counts as used. The largest number here is
    // still the dangling 00000040, ahead of 17 on disk, so the new 2.5 gets 00000041.
    dir.Write("00000017.OID", RecordBytes({"VERS2022", "SELF000000172.17"}));
    Import(dir, "OID = 2 5\nDescription = ds\n");
    EXPECT_EQ(OidsByDotted(dir.Path()).at("2.5").FileId, "00000041");
}

// The parent lists 2.40 already, but its file is missing: the imported 2.40 takes the link's
// place, so the parent lists it once.
TEST(Import, ANewRecordTakesThePlaceOfADanglingLinkToIt) {
    // The fields after list hold what is expected once the import has run. The rows differ in
    // whether the dangling number can be reused and whether record 2 has to be rewritten for it.
    struct Case {
        const char* name;
        std::vector<std::string> danglingIn2; // CHLD lines of 2 besides 2.999
        std::string list;
        const char* number; // of the one 2.40 that 2 lists afterwards
        bool parentUntouched;
        std::size_t findings; // check's afterwards
    };
    const std::vector<Case> cases = {
        {"nothing else names the number: it is reused",
         {"CHLD000000402.40"},
         "OID = 2 40\nDescription = forty\n",
         "00000040",
         true,
         0},
        {"another record names it too: a number of its own",
         {"CHLD000000402.40"},
         "OID = 2 40\nDescription = forty\n",
         "00000041",
         false,
         1},
        {"made as the missing parent of an imported OID",
         {"CHLD000000402.40"},
         "OID = 2 40 7\nDescription = seven\n",
         "00000040",
         true,
         0},
        {"listed twice, both dangling",
         {"CHLD000000402.40", "CHLD000000412.40"},
         "OID = 2 40\nDescription = forty\n",
         "00000040",
         false,
         0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        RegistryDir dir;
        WriteSmallRegistry(dir);
        // The record is put together in pieces so that the dangling CHLD lines stand right after
        // the existing one and before the RA and draft lines.
        std::string parentBytes =
            RecordBytes({"VERS2022", "SELF000000022", "SUPR00000000", "CHLD000000052.999"});
        for (const auto& line : c.danglingIn2)
            parentBytes += line + "\r\n";
        dir.Write("00000002.OID", parentBytes + RecordBytes({"RA__ACME", "DRFT0"}));
        // Only the row that expects 00000041 gets this second claim: 2.999 lists 2.999.1 under
        // 00000040. Taking that number for 2.40 would make the link of 2.999 lead to the wrong
        // OID. The link stays dangling, which is the one finding that row allows. The std::string
        // makes this a comparison of text, not of pointers.
        if (std::string(c.number) != "00000040")
            dir.Write("00000005.OID", RecordBytes({"VERS2022", "SELF000000052.999", "SUPR000000022",
                                                   "CHLD000000402.999.1", "RA__ACME", "DRFT0"}));
        const std::string parentBefore = dir.Read("00000002.OID");

        Import(dir, c.list);

        OidDef parent;
        ASSERT_TRUE(ReadOidFile(dir.Path() + "00000002.OID", parent));
        // Counts by OID whatever the file number, so an old link left beside a new one, such as
        // 00000040 next to 00000041, is caught. The next check then pins down which number
        // survived.
        const auto listed = std::count_if(parent.Children.begin(), parent.Children.end(),
                                          [](const std::string& e) { return TailOf(e) == "2.40"; });
        EXPECT_EQ(listed, 1) << JoinLines(parent.Children);
        EXPECT_TRUE(std::count(parent.Children.begin(), parent.Children.end(),
                               std::string(c.number) + "2.40"))
            << JoinLines(parent.Children);
        // When the number is reused the parent's link is already right, and its bytes must not
        // change. With 2.40 listed under both 40 and 41 the number is reused too, but the parent
        // is still rewritten to drop the second link.
        EXPECT_EQ(dir.Read("00000002.OID") == parentBefore, c.parentUntouched);
        const auto oids = OidsByDotted(dir.Path());
        ASSERT_TRUE(oids.count("2.40"));
        EXPECT_EQ(oids.at("2.40").FileId, c.number);
        EXPECT_EQ(oids.at("2.40").ParentFileId, "00000002");
        const CheckReport check = CheckRegistry(CheckOptions{dir.Path(), ""});
        EXPECT_EQ(check.findings.size(), c.findings) << FormatFindings(check);
    }
}

// The RA side of the same: an RA the RA root lists but whose file is missing is made, and the
// root lists it once afterwards.
TEST(Import, ANewRaTakesThePlaceOfARootEntryWhoseFileIsMissing) {
    // In the second row OTHER also claims 00000007, so ZED moves to 00000008, one past the largest
    // number named. The claim of OTHER still has no file and accounts for the single finding.
    const struct {
        const char* name;
        std::vector<std::string> entries; // CHLD lines of the RA root besides ACME's
        const char* number;               // of the one ZED the root lists afterwards
        bool rootUntouched;
        std::size_t findings; // check's afterwards
    } cases[] = {
        {"nothing else names the number: it is reused", {"CHLD00000007ZED"}, "00000007", true, 0},
        {"another entry names it too: a number of its own",
         {"CHLD00000007ZED", "CHLD00000007OTHER"},
         "00000008",
         false,
         1},
        {"listed twice, both missing",
         {"CHLD00000007ZED", "CHLD00000008ZED"},
         "00000007",
         false,
         0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        RegistryDir dir;
        WriteSmallRegistry(dir);
        std::string root =
            RecordBytes({"VERS2024", "SELF00000000", "SUPR00000000", "CHLD00000001ACME"});
        for (const auto& line : c.entries)
            root += line + "\r\n";
        dir.Write("00000000.RA_", root);

        // A row with an empty oid cell describes an RA, so this list adds ZED with its contact and
        // no OID.
        const ImportResult result = Import(dir, "oid,ra,contact\r\n,ZED,Desk\r\n");

        EXPECT_EQ(result.added, std::vector<std::string>{"RA:ZED"});
        EXPECT_EQ(result.skipped, std::vector<std::string>{});
        // Reusing the listed number leaves nothing to change in the root. A new number, or a
        // second ZED entry to remove, forces a rewrite.
        EXPECT_EQ(dir.Read("00000000.RA_") == root, c.rootUntouched);
        RaDef rootRec;
        ASSERT_TRUE(ReadRaFile(dir.Path() + "00000000.RA_", rootRec));
        EXPECT_EQ(std::count_if(rootRec.Children.begin(), rootRec.Children.end(),
                                [](const std::string& e) { return TailOf(e) == "ZED"; }),
                  1)
            << JoinLines(rootRec.Children);
        EXPECT_TRUE(std::count(rootRec.Children.begin(), rootRec.Children.end(),
                               std::string(c.number) + "ZED"))
            << JoinLines(rootRec.Children);
        RaDef zed;
        ASSERT_TRUE(ReadRaFile(dir.Path() + c.number + ".RA_", zed));
        EXPECT_EQ(zed.RaName, "ZED");
        EXPECT_EQ(zed.ContactName, "Desk");
        const CheckReport check = CheckRegistry(CheckOptions{dir.Path(), ""});
        EXPECT_EQ(check.findings.size(), c.findings) << FormatFindings(check);
    }
}

// A child whose file is there but does not read is listed already: import adds no second
// entry for it or for anything below it, says why, and writes neither the record nor, for
// that, its parent; the rest of the list goes in.
TEST(Import, ARecordThatCannotBeReadIsReportedAndLeftAlone) {
    RegistryDir dir;
    WriteSmallRegistry(dir);
    // Line ends converted to LF: the file no longer reads as a record.
    dir.Write("00000005.OID", "VERS2022\nSELF000000052.999\nSUPR000000022\nDRFT0\n");
    dir.Write("00000001.RA_", "VERS2024\nSELF00000001ACME\nSUPR00000000\n");
    const auto before = dir.Read("00000005.OID");
    const auto raRootBefore = dir.Read("00000000.RA_");

    // The rows cover an unreadable OID, a new OID below it, an unrelated new OID and an unreadable
    // RA. Only 2.7 can go in.
    const ImportResult result =
        Import(dir, "oid,title,ra\r\n2.999,again,\r\n2.999.3,below,\r\n2.7,other,\r\n,,ACME\r\n");

    EXPECT_EQ(result.added, std::vector<std::string>{"2.7"});
    // The order is part of the result: the RA comes first although its row is last in the list.
    // 2.999.3 is turned away for its parent's sake, because adding it would mean rewriting
    // 00000005.OID to list it.
    EXPECT_EQ(result.skipped,
              (std::vector<std::string>{
                  "RA:ACME: listed in the RA root, but 00000001.RA_ could not be read (lines end "
                  "in LF, not CR LF); left alone",
                  "2.999: listed in its parent, but 00000005.OID could not be read (lines end in "
                  "LF, not CR LF); left alone",
                  "2.999.3: not added below 2.999, whose 00000005.OID could not be read (lines "
                  "end in LF, not CR LF)"}));
    EXPECT_EQ(dir.Read("00000005.OID"), before);
    // ACME is still listed under 00000001, so its root record needs no change.
    EXPECT_EQ(dir.Read("00000000.RA_"), raRootBefore);
    OidDef parent;
    ASSERT_TRUE(ReadOidFile(dir.Path() + "00000002.OID", parent));
    // The two are the old 2.999 and the new 2.7. Record 2 is rewritten for 2.7, and the link to
    // the unreadable file has to survive that.
    EXPECT_EQ(parent.Children.size(), 2u) << JoinLines(parent.Children);
    EXPECT_TRUE(std::count(parent.Children.begin(), parent.Children.end(), "000000052.999"))
        << JoinLines(parent.Children);
}

TEST(Import, GivesEveryNewOidTheRaAskedFor) {
    RegistryDir dir;
    WriteSmallRegistry(dir);
    ImportOptions options;
    options.ra = "ACME";
    Import(dir, "OID = 1 3\nDescription = org\n", options);
    // OID 1 is in no list line and is made on the way to 1.3. It takes the RA from the options
    // too, where it would otherwise have none from the root.
    EXPECT_EQ(OidsByDotted(dir.Path()).at("1").Ra, "ACME");
    EXPECT_EQ(OidsByDotted(dir.Path()).at("1.3").Ra, "ACME");

    // The registry has no RA of this name. The import must refuse before its first write, which
    // the snapshot comparison shows; 1.4 is a new OID, so there would have been something to
    // write.
    options.ra = "NOBODY";
    const auto before = dir.Snapshot();
    EXPECT_THROW(Import(dir, "OID = 1 4\nDescription = x\n", options), ImportError);
    EXPECT_EQ(dir.Snapshot(), before);
}

TEST(Import, WritesNothingWhileAnotherWriterHoldsTheDirectory) {
    RegistryDir dir;
    WriteSmallRegistry(dir);
    const auto before = dir.Snapshot();
    {
        // The block limits how long the lock is held. The import inside it must fail, and the same
        // import after the closing brace must succeed, which shows that the lock alone was in the
        // way.
        DirectoryLock window(dir.Path());
        ASSERT_TRUE(window.Locked());
        try {
            Import(dir, "OID = 1 3\nDescription = org\n");
            ADD_FAILURE() << "imported under another writer's lock";
        } catch (const ImportError& e) {
            EXPECT_NE(std::string(e.what()).find("another program writes there"), std::string::npos)
                << e.what();
        }
    }
    EXPECT_EQ(dir.Snapshot(), before);
    Import(dir, "OID = 1 3\nDescription = org\n");
    EXPECT_TRUE(OidsByDotted(dir.Path()).count("1.3"));
}

TEST(Import, AHolderThatNamedItselfIsNamedAndAnUnnamedOneIsNot) {
    RegistryDir dir;
    WriteSmallRegistry(dir);
    // Returns the refusal as text, or "imported" if nothing was thrown, so that an import that
    // wrongly succeeds fails the comparisons below with a readable value.
    const auto refusal = [&] {
        try {
            Import(dir, "OID = 1 3\nDescription = org\n");
        } catch (const ImportError& e) {
            return std::string(e.what());
        }
        return std::string("imported");
    };
    {
        DirectoryLock window(dir.Path());
        ASSERT_TRUE(window.Locked());
        // The holder is this very process, so its own number is the one the message has to give.
        EXPECT_NE(refusal().find("(process " + std::to_string(::getpid())), std::string::npos);
    }
    // Another tool's lock on the same file: it wrote nothing into it.
    const int fd = ::open((dir.Path() + kLockFileName).c_str(), O_RDWR | O_CREAT | O_TRUNC, 0644);
    ASSERT_GE(fd, 0);
    // flock ties a lock to the open file description and not to the process, so the import's own
    // open of the file is refused even though this same process holds the lock. The lock goes when
    // fd is closed.
    ASSERT_EQ(::flock(fd, LOCK_EX | LOCK_NB), 0);
    // The whole message is compared, so a process number anywhere in it would fail the test.
    EXPECT_EQ(refusal(), dir.Path() + ": another program writes there; close it first");
    ::close(fd);
}

TEST(Import, DryRunTellsWhatWouldBeAddedAndWritesNothing) {
    RegistryDir dir;
    WriteSmallRegistry(dir);
    const auto before = dir.Snapshot();
    ImportOptions options;
    options.dryRun = true;
    // The dry run has to come first: after the real import the OIDs are present and both lists
    // would come out differently.
    const ImportResult dry = Import(dir, FixtureText("small_dumpasn1.cfg"), options);
    EXPECT_EQ(dir.Snapshot(), before);
    const ImportResult done = Import(dir, FixtureText("small_dumpasn1.cfg"));
    EXPECT_EQ(dry.added, done.added);
    EXPECT_EQ(dry.skipped, done.skipped);
}

// Real calls but for the syncs. These tests look at what the files hold afterwards, never at
// what a power cut would leave, so a sync only costs them time: most of it, on a busy disk.
class UnsyncedOps : public FileOps {
public:
    // Zero reports success, so the writing code goes on just as after a real sync.
    int Fsync(int) override { return 0; }
    int FsyncDir(const std::string&) override { return 0; }
};

// Counts each replacement and remembers its order.
class RecordingOps : public UnsyncedOps {
public:
    // Both ways of moving a finished file into place are recorded, under the target's bare file
    // name. The name is stored before the call, so the list holds attempts, including one that
    // then fails.
    int Rename(const std::string& from, const std::string& to) override {
        renamed.push_back(std::filesystem::path(to).filename().string());
        return FileOps::Rename(from, to);
    }
    int RenameNoReplace(const std::string& from, const std::string& to) override {
        renamed.push_back(std::filesystem::path(to).filename().string());
        return FileOps::RenameNoReplace(from, to);
    }
    std::vector<std::string> renamed;
};

TEST(Import, WritesEachFileOnceAndEveryChildBeforeTheParentThatListsIt) {
    RegistryDir dir;
    WriteSmallRegistry(dir);
    // Files present before the import count as available children from the start, since a link to
    // them is valid at any moment.
    std::set<std::string> there;
    for (const auto& [name, bytes] : dir.Snapshot())
        there.insert(name);
    // The recorder is declared outside the block because it must outlive the scope that installs
    // it and is read after that scope has ended.
    RecordingOps ops;
    {
        ScopedFileOps scoped(ops);
        Import(dir, FixtureText("small_dumpasn1.cfg"));
    }
    std::set<std::string> written;
    for (const auto& name : ops.renamed) {
        SCOPED_TRACE(name);
        // The set grows in the order of the renames, so at each step it holds just what was on
        // disk by then. Reading a record's final content is enough to know what it listed at that
        // step, because no file may be replaced twice.
        EXPECT_TRUE(written.insert(name).second) << "written twice";
        OidDef rec;
        ReadOidFile(dir.Path() + name, rec);
        for (const auto& entry : rec.Children) {
            const std::string child = FileIdOf(entry) + ".OID";
            EXPECT_TRUE(written.count(child) || there.count(child)) << child;
        }
    }
    // Both records gain children from this list and must be among the files written. Without these
    // two checks the loop would also pass if nothing had been recorded.
    EXPECT_TRUE(written.count("00000000.OID"));
    EXPECT_TRUE(written.count("00000002.OID"));
}

// Dies right before the nth replacement of a file.
class DyingOps : public UnsyncedOps {
public:
    // The count runs from 1: with n = 1 the process ends before the first file is put in place,
    // with n = 3 after two have been. It covers the same two calls that RecordingOps records, so
    // the numbers of both classes match.
    explicit DyingOps(int n) : n_(n) {}
    int Rename(const std::string& from, const std::string& to) override {
        // _exit ends the process on the spot, with no destructors and no cleanup, as a kill would.
        // Status 0 is the sign that the planned death took place.
        if (--n_ == 0) ::_exit(0);
        return FileOps::Rename(from, to);
    }
    int RenameNoReplace(const std::string& from, const std::string& to) override {
        if (--n_ == 0) ::_exit(0);
        return FileOps::RenameNoReplace(from, to);
    }

private:
    int n_;
};

TEST(Import, KilledAtAnyReplacementLeavesNoLinkToAMissingFile) {
    const std::string list = FixtureText("small_dumpasn1.cfg");
    // A full run first gives the number of replacements to try and the number of OIDs a completed
    // import reaches.
    RecordingOps counting;
    std::size_t oidsAfter = 0;
    {
        RegistryDir dir;
        WriteSmallRegistry(dir);
        {
            ScopedFileOps scoped(counting);
            Import(dir, list);
        }
        oidsAfter = OidsByDotted(dir.Path()).size();
    }
    const int replacements = static_cast<int>(counting.renamed.size());
    for (int n = 1; n <= replacements; ++n) {
        SCOPED_TRACE("killed before replacement " + std::to_string(n));
        RegistryDir dir;
        WriteSmallRegistry(dir);
        // The import dies in a child process, so the test itself survives to look at the
        // directory. DyingOps is installed in the child alone.
        const pid_t child = ::fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            DyingOps dying(n);
            ScopedFileOps scoped(dying);
            // Nothing may leave this block: an exception would carry the child back into the test
            // runner, and it would go on with the parent's tests. Failing or finishing the import
            // both end in status 1, which the parent takes as a failed test.
            try {
                Import(dir, list);
            } catch (...) {
            }
            ::_exit(1);
        }
        int status = 0;
        ASSERT_EQ(::waitpid(child, &status, 0), child);
        ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
        const CheckReport check = CheckRegistry(CheckOptions{dir.Path(), ""});
        // An orphan is a child written before the parent that lists it, and a temp file is one not
        // yet moved into place. Both are expected after a cut, while a link to a missing file
        // would show as another kind and fail.
        for (const auto& f : check.findings)
            EXPECT_TRUE(f.kind == "orphan" || f.kind == "temp-file") << FormatFindings(check);
        // What was cut short comes in by importing again.
        UnsyncedOps unsynced;
        ScopedFileOps scoped(unsynced);
        Import(dir, list);
        // The orphans left by the killed run must not keep the second import from linking every
        // OID, so the count has to equal that of an undisturbed run.
        EXPECT_EQ(OidsByDotted(dir.Path()).size(), oidsAfter);
    }
}

TEST(Import, RealDumpAsn1ListComesInWholeOnceAndChecksClean) {
    const char* path = "/etc/dumpasn1/dumpasn1.cfg";
    std::ifstream in(path, std::ios::binary);
    if (!in) GTEST_SKIP() << path << " is not installed (Debian package dumpasn1)";
    const std::string bytes(std::istreambuf_iterator<char>(in), {});
    const ImportList list = ParseImportList(bytes, path);
    // Counts the OID lines without the parser's help. The search looks for a line break before
    // "OID ", which the first line lacks, so that line is tested by itself.
    std::size_t oidLines = bytes.compare(0, 4, "OID ") == 0 ? 1 : 0;
    for (std::size_t at = bytes.find("\nOID "); at != std::string::npos;
         at = bytes.find("\nOID ", at + 1))
        ++oidLines;
    // One parsed entry for each OID line, so the parser may neither drop nor merge entries, even
    // if an OID occurs twice.
    EXPECT_EQ(list.oids.size(), oidLines);
    RegistryDir dir;
    ImportOptions options;
    options.dataPath = dir.Path();
    UnsyncedOps unsynced;
    ScopedFileOps scoped(unsynced);
    ImportOids(list, options);
    const auto oids = OidsByDotted(dir.Path());
    for (const auto& oid : list.oids)
        EXPECT_TRUE(oids.count(oid.dotted)) << oid.dotted;
    const CheckReport check = CheckRegistry(CheckOptions{dir.Path(), ""});
    EXPECT_TRUE(check.findings.empty()) << FormatFindings(check);
    // The list gives many OIDs the same identifier; the module names each once.
    std::vector<ExportedOid> named;
    for (const auto& [dotted, rec] : oids) // by dotted text: parents first
        named.push_back(ExportedOid{dotted, rec.Asn1Ids, "", "", "", false, 0.0, 0.0});
    for (const auto& fault : test::Asn1ModuleFaults(ExportAsn1(named)))
        ADD_FAILURE() << fault;
    // The first import must have brought in everything, so a second one adds nothing and changes
    // no byte.
    const auto before = dir.Snapshot();
    EXPECT_TRUE(ImportOids(list, options).added.empty());
    EXPECT_EQ(dir.Snapshot(), before);
}

TEST(Import, RefusesAListItCannotTakeWithItsLine) {
    const struct {
        const char* list;
        const char* error;
    } cases[] = {
        {"Description = x\nOID = 1 3\n", "list:1: Description before the first OID line"},
        {"OID = 1 3\nDesc = x\n", "list:2: 'Desc' is no attribute"},
        {"OID = 1 3 x\n", "list:1: arc 'x' is not digits"},
        {"OID = 1 40\n", "list:1: arc over 39 under 1"},
        {"OID = 3\n", "list:1: top arc over 2"},
        {"OID = 1 03\n", "list:1: arc '03'"},
        {"# list\n\nOID = 06 04 2B 06 01\n", "list:3: the length says 4 bytes, 3 follow"},
        {"OID = 1 3\nDescription = \xE2\x82\xAC\n", "list:2: a character outside Latin-1"},
        {"OID = 1 3\nDescription = \xE9t\xE9\n", "list:2: a character outside Latin-1"},
        {"oid,title\n1.3,\"open\n", "list:2: a quoted field never ends"},
        {"oid,title\n1.3,\"a\nb\"\n2.5,x\"y\n", "list:4: a quote inside an unquoted field"},
        {"oid,title\n1.3,\"a\"b\n", "list:2: text after a quoted field"},
        {"oid,title\n1.3,a,b\n", "list:2: 3 fields where the header has 2"},
        {"oid,colour\n", "list:1: unknown column 'colour'"},
        {"oid,created\n1.3,2024-02-30\n", "list:2: '2024-02-30' is not a date"},
        {"oid,draft\n1.3,yes\n", "list:2: draft is 'yes'"},
        {"oid,ra\n, ACME\n", "list:2: ' ACME' is not an RA name"},
        {"oid,title\n\"1.3\",\"a\r\nb\"\n2.5,\xE2\x82\xAC\n", "list:4: a character outside"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.list);
        try {
            ParseImportList(c.list, "list");
            ADD_FAILURE() << "accepted";
        } catch (const ImportError& e) {
            EXPECT_NE(std::string(e.what()).find(c.error), std::string::npos) << e.what();
        }
    }
}

TEST(Import, AByteOrderMarkBeforeEitherListIsSkipped) {
    // Left in place, these three bytes would become part of the first column name, or stand before
    // the "#" of the comment line.
    const std::string mark = "\xEF\xBB\xBF";
    const ImportList csv = ParseImportList(
        mark + "oid,identifiers,title,description,ra,draft,created,updated,contact,email,phone\r\n"
               "2.5,ds,Caf\xC3\xA9,,,0,,,,,\r\n",
        "list");
    ASSERT_EQ(csv.oids.size(), 1u);
    // The two UTF-8 bytes C3 A9 become the single Latin-1 byte E9.
    EXPECT_EQ(csv.oids[0].description, "Caf\xE9");
    const ImportList cfg = ParseImportList(mark + "# list\nOID = 2 5\nDescription = ds\n", "cfg");
    ASSERT_EQ(cfg.oids.size(), 1u);
    EXPECT_EQ(cfg.oids[0].dotted, "2.5");
}

// A list's lines are no short strings: an encoding in hex runs past 255 characters.
TEST(Import, ALongDumpAsn1LineIsReadWhole) {
    // The first two arcs share one number in DER: 2 * 40 + 999 = 1079 = 8 * 128 + 55, written as
    // 88 37. Each further arc 1 adds the byte 01, so 100 of them make 102 bytes, which is the 66
    // in the length.
    std::string dotted = "2.999", der = "88 37";
    for (int k = 0; k < 100; ++k)
        dotted += ".1", der += " 01";
    const std::string line = "OID = 06 66 " + der; // 102 bytes
    ASSERT_GT(line.size(), 255u);
    const ImportList list =
        ParseImportList("OID =\t2 5 \r\n" + line + "\t\r\nDescription = \tlong one  \n", "cfg");
    ASSERT_EQ(list.oids.size(), 2u);
    EXPECT_EQ(list.oids[0].dotted, "2.5");
    EXPECT_EQ(list.oids[1].dotted, dotted);
    EXPECT_EQ(list.oids[1].description, "long one");
    // The first word is a valid identifier and becomes one, while the description keeps both
    // words. "Netscape cert type" in the first test gives none, as ASN.1 identifiers begin with a
    // small letter.
    EXPECT_EQ(list.oids[1].asn1Ids, (StringList{"long"}));
}

TEST(Import, ReadsUtf8AsLatin1AndCsvLineBreaksAsTheRecordsBreaks) {
    const ImportList list = ParseImportList(
        "oid,identifiers,title,description,ra,draft,created,updated,contact,email,phone\r\n"
        "2.5,ds x500,Caf\xC3\xA9,\"one\ntwo\r\nthree "
        "\"\"q\"\"\",ACME,1,0000-00-00,2024-03-05,,,\r\n"
        ",,,,ACME,,2024-01-01,0000-00-00,Desk,d@example.org,+1\r\n",
        "list");
    ASSERT_EQ(list.oids.size(), 1u);
    const ImportOid& oid = list.oids[0];
    EXPECT_EQ(oid.dotted, "2.5");
    EXPECT_EQ(oid.asn1Ids, (StringList{"ds", "x500"}));
    // Title and description are joined by CR LF. Within the quoted cell a lone LF and a CR LF both
    // come out as CR LF, and a doubled quote becomes one.
    EXPECT_EQ(oid.description, "Caf\xE9\r\none\r\ntwo\r\nthree \"q\"");
    EXPECT_EQ(oid.ra, std::optional<std::string>("ACME"));
    EXPECT_TRUE(oid.draft);
    // The all-zero date is a value of its own, 0.0 inside the optional, and not an empty optional.
    EXPECT_EQ(oid.created, std::optional<double>(0.0));
    EXPECT_EQ(oid.updated, ParseIsoDate("2024-03-05"));
    // The last row has no OID and so lands in ras. The first row also names ACME, but only as the
    // RA of its OID, and makes no entry here.
    ASSERT_EQ(list.ras.size(), 1u);
    EXPECT_EQ(list.ras[0].name, "ACME");
    EXPECT_EQ(list.ras[0].contactEmail, "d@example.org");
    EXPECT_EQ(list.ras[0].created, std::optional<double>(ParseIsoDate("2024-01-01")));
}

TEST(Import, OpensslObjectsTakeSymbolicParentsModulesNamesAndAliases) {
    const ImportList list = ParseImportList(FixtureText("objects-sample.txt"), "objects.txt");
    const struct {
        const char* dotted;
        StringList ids;
        const char* description;
    } expected[] = {
        {"2.999", {"example"}, "Example arc"},
        {"2.999.1", {"exampleAlgorithms"}, "Example algorithms"},
        {"2.999.1.1", {"exampleHash"}, "exampleHash"},
        {"2.999.1.2", {}, "Example signature\r\nShort name: EX-SIG"},
        {"2.999.2.1", {"exampleModule1"}, "First example module"},
        {"2.999.3", {}, "Odd short name\r\nShort name: EX-ODD"},
        {"2.999.3.7", {}, "Only a long name"},
    };
    // The sizes must agree before the loop, which compares by position and would otherwise read
    // past the end of the shorter one.
    ASSERT_EQ(list.oids.size(), std::size(expected));
    for (std::size_t i = 0; i < std::size(expected); ++i) {
        SCOPED_TRACE(expected[i].dotted);
        EXPECT_EQ(list.oids[i].dotted, expected[i].dotted);
        EXPECT_EQ(list.oids[i].asn1Ids, expected[i].ids);
        EXPECT_EQ(list.oids[i].description, expected[i].description);
    }
    EXPECT_EQ(list.oids[1].line, 7);
}

TEST(Import, OpensslObjectsComeInOnceAndTheAliasedArcWithoutATitle) {
    RegistryDir dir;
    WriteSmallRegistry(dir);
    const ImportResult first = Import(dir, FixtureText("objects-sample.txt"));
    const auto oids = OidsByDotted(dir.Path());
    ASSERT_TRUE(oids.count("2.999.2") && oids.count("2.999.2.1") && oids.count("2.999.3.7"));
    EXPECT_TRUE(oids.at("2.999.2").Description.empty());
    EXPECT_EQ(oids.at("2.999.1.1").Asn1Ids, StringList{"exampleHash"});
    EXPECT_EQ(first.skipped, std::vector<std::string>{"2.999: already present"});
    const auto before = dir.Snapshot();
    const ImportResult again = Import(dir, FixtureText("objects-sample.txt"));
    EXPECT_TRUE(again.added.empty());
    // Equal snapshots would also result from rewriting files with the same bytes; a count of zero
    // rules that out.
    EXPECT_EQ(again.filesWritten, 0u);
    EXPECT_EQ(dir.Snapshot(), before);
}

TEST(Import, RefusesAnOpensslObjectListItCannotTakeAndAListOfNoFormat) {
    // A name can serve as a parent only after the entry that defines it, and the name given to
    // !module is no such entry. The last two rows fail before any format is chosen, so their
    // messages carry no line number; "Desc = x" has the look of dumpasn1.cfg but no OID line to be
    // known by.
    const struct {
        const char* list;
        const char* error;
    } cases[] = {
        {"2 999 : a : A\nnosuch 1 : b : B\n", "list:2: 'nosuch' names no OID defined above it"},
        {"2 999 : a : A\n2 999 1 b B\n", "list:2: an entry is 'OID : short name : long name'"},
        {"!modul x\n", "list:1: '!modul' is none of !module, !global, !Cname, !Alias"},
        {"!module m\nm 1 : a : A\n", "list:2: 'm' names no OID"},
        {"2 999 x : a : A\n", "list:1: arc 'x' is not digits"},
        {"!global\n3 1 : a : A\n", "list:2: top arc over 2"},
        {"hello world\n", "list: none of the lists import reads: dumpasn1.cfg (OID = 1 3 6),"},
        {"Desc = x\n", "list: none of the lists import reads"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.list);
        try {
            ParseImportList(c.list, "list");
            ADD_FAILURE() << "accepted";
        } catch (const ImportError& e) {
            EXPECT_NE(std::string(e.what()).find(c.error), std::string::npos) << e.what();
            // The message has to stay on one line even though the list it complains about may hold
            // several.
            EXPECT_EQ(std::string(e.what()).find('\n'), std::string::npos) << "one line";
        }
    }
}

} // namespace
} // namespace nodaria
