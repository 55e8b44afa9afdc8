/*
 * Runs the command-line program against registries written file by file into temporary directories
 * and compares its exit status, standard output and standard error with fixed texts. Many tests
 * start from the nine records of WriteRegistry, then overwrite or add a single record to bring
 * about the case they are after. Across the tests, 0 means done, 1 means that something was
 * missing, skipped or found by check, and 2 means that the command was refused or failed. Where
 * the program must agree with the window, the expected text comes from the window's own loaders.
 * The generated registry at the end covers a full round trip through export and import.
 */
#include "cli/run_cli.h"
#include "store/directory_lock.h"
#include "support/lock_holder.h"
#include "support/registry_dir.h"
#include "tree/loaders.h"
#include "tree/outline.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

namespace nodaria {
namespace {

using test::CliRun;
using test::RecordBytes;
using test::RegistryDir;
using test::RunCli;
using test::RunCliWatched;
using test::WatchedRun;

// Natural order of RAs, arc order of children, a draft, an entry whose file is missing.
void WriteRegistry(const RegistryDir& dir) {
    // A link is CHLD, eight digits of file number and then the child's own name: CHLD000000022 is
    // file 00000002 with the OID 2. The children stand as 2, 1 here, so a tree that prints 1 first
    // has sorted them by arc.
    dir.Write("00000000.OID",
              RecordBytes({"VERS2022", "SELF00000000", "SUPR00000000", "CHLD000000022",
                           "CHLD000000011", "DESCRoot of all", "DRFT0"}));
    // The link to 00000009.OID (1.9) has no file behind it. It is the single finding that check
    // reports for this registry, so another dangling link here would change the counts the tests
    // expect.
    dir.Write("00000001.OID", RecordBytes({"VERS2022", "SELF000000011", "SUPR00000000",
                                           "CHLD000000031.3", "CHLD000000091.9", "ASN1iso",
                                           "DESCInternational", "RA__RA10", "DRFT0"}));
    dir.Write("00000002.OID", RecordBytes({"VERS2022", "SELF000000022", "SUPR00000000", "DRFT1"}));
    // The first DESC line is the title and the later ones are additional information, an empty one
    // included. The byte E9 is a Latin-1 e with an acute accent, which the program prints as the
    // UTF-8 bytes C3 A9.
    dir.Write("00000003.OID",
              RecordBytes({"VERS2022", "SELF000000031.3", "SUPR000000011", "CHLD000000041.3.6",
                           "ASN1identified-organization", "ASN1org", "DESCOrganisations",
                           "DESCAll of them", "DESC", "DESCCaf\xE9", "RA__RA2", "DRFT0",
                           "CDAT2024-01-02", "UDAT2024-03-04"}));
    dir.Write("00000004.OID", RecordBytes({"VERS2022", "SELF000000041.3.6", "SUPR000000031.3",
                                           "ASN1dod", "DRFT0"}));
    // The links stand as RA10, RA2, ABC. Natural order compares the digits as a number and gives
    // ABC, RA2, RA10, where plain text order would put RA10 before RA2.
    dir.Write("00000000.RA_",
              RecordBytes({"VERS2024", "SELF00000000", "SUPR00000000", "CHLD00000001RA10",
                           "CHLD00000002RA2", "CHLD00000003ABC"}));
    dir.Write("00000001.RA_", RecordBytes({"VERS2024", "SELF00000001RA10", "SUPR00000000",
                                           "NAMETen Desk", "MAILten@example.org"}));
    dir.Write("00000002.RA_", RecordBytes({"VERS2024", "SELF00000002RA2", "SUPR00000000",
                                           "PHON+00 222", "CDAT2024-01-01"}));
    // This record has no field beyond its own links, which leaves ABC free to be named by the
    // import test's --ra.
    dir.Write("00000003.RA_", RecordBytes({"VERS2024", "SELF00000003ABC", "SUPR00000000"}));
}

// Gives the lines without their line feeds. A final line feed adds no empty line, so "a\nb\n" and
// "a\nb" both give two lines, and an empty text gives none.
std::vector<std::string> SplitLines(const std::string& text) {
    std::vector<std::string> lines;
    std::size_t pos = 0;
    while (pos < text.size()) {
        const auto nl = text.find('\n', pos);
        // On a last line without a line feed nl is npos; nl - pos is then still far larger than
        // the text, and substr stops at its end.
        lines.push_back(text.substr(pos, nl - pos));
        // Going to text.size() ends the loop; npos + 1 would wrap round to 0 and start over.
        pos = nl == std::string::npos ? text.size() : nl + 1;
    }
    return lines;
}

// The tree as the window's loaders build it, from a working directory whose NODARIA.INI
// names the data directory.
std::vector<std::string> LoadersTree(const RegistryDir& work) {
    // The working directory belongs to the whole test process, so it is put back once the loader
    // has read NODARIA.INI from it.
    const auto cwd = std::filesystem::current_path();
    std::filesystem::current_path(work.Dir());
    TOutline tree;
    LoadTree(tree, nullptr);
    std::filesystem::current_path(cwd);
    std::vector<std::string> lines;
    for (int k = 0; k < tree.Count(); ++k)
        lines.push_back(tree.Lines(k));
    return lines;
}

// A record name that is a device, a FIFO or a sparse file of gigabytes holds no record: every
// command that reads it says what it is, soon and without taking its size in memory, and
// exits as for any record it could not read.
TEST(Cli, ADeviceAFifoAndAHugeFileUnderRecordNamesAreRefusedUnread) {
    RegistryDir work;
    // The root links three children, and each of their record names is then given to something
    // that is no ordinary small file.
    work.Write("00000000.OID",
               RecordBytes({"VERS2022", "SELF00000000", "SUPR00000000", "CHLD000000011",
                            "CHLD000000022", "CHLD000000033", "DRFT0"}));
    // Reading /dev/zero never reaches an end, so a reader that loads the file whole would grow
    // until it is stopped.
    std::filesystem::create_symlink("/dev/zero", work.Path() + "00000001.OID");
    // Opening a FIFO to read normally blocks until somebody opens it to write. Nobody does here,
    // so a plain open would hang.
    ASSERT_EQ(::mkfifo((work.Path() + "00000002.OID").c_str(), 0644), 0);
    {
        const int fd = ::open((work.Path() + "00000003.OID").c_str(), O_WRONLY | O_CREAT, 0644);
        ASSERT_GE(fd, 0);
        // ftruncate lengthens the file without writing data. off_t{2} makes the shift 64 bits wide
        // where off_t is; in a 32-bit int, 2 << 30 does not fit.
        const bool grown = ::ftruncate(fd, off_t{2} << 30) == 0;
        ::close(fd);
        // The descriptor is closed before this, because GTEST_SKIP returns from the test at once.
        if (!grown) GTEST_SKIP() << "the file system takes no file of 2 GB";
    }
    struct stat st {};
    ASSERT_EQ(::stat((work.Path() + "00000003.OID").c_str(), &st), 0);
    // st_blocks counts units of 512 bytes. If they add up to the file's length, the file system
    // really stored the 2 GB, and the test gives up rather than read them.
    if (static_cast<off_t>(st.st_blocks) * 512 >= st.st_size) GTEST_SKIP() << "no sparse files";
    work.Write("add.cfg", "OID = 1 3 6\n");

    constexpr long kBound = 400L << 20; // a sanitized run's own memory, and far below 2 GB
    // A status of -1 means that the exit status is left open. For show and import, the test holds
    // the run to its limits and asks nothing about its text.
    const struct {
        std::vector<std::string> args;
        int status;
    } cases[] = {{{"check"}, 1}, {{"tree"}, 1}, {{"show", "1"}, -1}, {{"import", "add.cfg"}, -1}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.args.front());
        // The lambda is called on the spot and puts --data with the directory before the command
        // and its own arguments.
        const WatchedRun watched = RunCliWatched(
            [&] {
                std::vector<std::string> args{"--data", work.Dir()};
                args.insert(args.end(), c.args.begin(), c.args.end());
                return args;
            }(),
            work.Dir(), kBound, 30);
        // A killed run stops the test here, since its output and status would say nothing about
        // how the command handles the records.
        ASSERT_FALSE(watched.killed) << "peak " << watched.peakRss;
        EXPECT_LT(watched.peakRss, kBound);
        const std::string told = watched.run.out + watched.run.err;
        if (c.args.front() != "show" && c.args.front() != "import") {
            // All three texts must appear in one run, so the command has to go on after the first
            // record it refuses.
            EXPECT_NE(told.find("a device, not a regular file"), std::string::npos) << told;
            EXPECT_NE(told.find("a FIFO, not a regular file"), std::string::npos) << told;
            EXPECT_NE(told.find("too large to be a record"), std::string::npos) << told;
        }
        if (c.status >= 0) {
            EXPECT_EQ(watched.run.status, c.status) << told;
        }
    }
}

// A command line that is wrong gives 2 and a message on standard error. A request for help gives 0
// and the text on standard output.
TEST(Cli, HelpVersionAndUsageErrors) {
    const struct {
        std::vector<std::string> args;
        int status;
        const char* out; // a part of standard output
        const char* err; // a part of standard error
    } cases[] = {
        {{"--help"}, 0, "Usage: nodaria-cli [--data DIR] COMMAND", ""},
        {{"help"}, 0, "Commands:\n  tree [--depth N]", ""},
        {{"--version"}, 0, "nodaria-cli " NODARIA_VERSION "\n", ""},
        {{"check", "--help"}, 0, "Usage: nodaria-cli [--data DIR] check [--json]\n", ""},
        {{"help", "import"}, 0, "Usage: nodaria-cli [--data DIR] import [--ra NAME]", ""},
        {{}, 2, "", "nodaria-cli: no command given"},
        {{"frobnicate"}, 2, "", "unknown command 'frobnicate'"},
        {{"--frob", "tree"}, 2, "", "unknown option --frob"},
        {{"tree", "--frob"}, 2, "", "nodaria-cli tree: unknown option --frob\nUsage:"},
        {{"tree", "--depth", "x"}, 2, "", "--depth needs a number"},
        {{"show"}, 2, "", "show takes one OID or RA name"},
        {{"export", "--format", "xml"}, 2, "", "--format is csv, json, asn1, html, openssl"},
        {{"--data"}, 2, "", "--data needs a directory"},
        {{"--data", "/nonexistent/dir", "tree"}, 2, "", "nodaria-cli: /nonexistent/dir: "},
        {{"import", "/nonexistent/list.cfg"}, 2, "", "/nonexistent/list.cfg: Path not found"},
        {{"import", "/tmp"}, 2, "", "nodaria-cli: /tmp: is a directory, not a file\n"},
    };
    // A run without --data may create NODARIA.INI in its working directory, so these runs get a
    // fresh one.
    RegistryDir work;
    for (const auto& c : cases) {
        // front() on an empty vector is undefined, and one of the cases has no arguments at all.
        SCOPED_TRACE(c.args.empty() ? "(none)" : c.args.front());
        const CliRun run = RunCli(c.args, work.Dir());
        EXPECT_EQ(run.status, c.status) << run.err;
        // find gives 0 for an empty text, so a case with "" here or in err places no demand on
        // that stream.
        EXPECT_NE(run.out.find(c.out), std::string::npos) << run.out;
        EXPECT_NE(run.err.find(c.err), std::string::npos) << run.err;
        // Whoever pipes the output into another program must not get usage text or half a result
        // from a refused command.
        if (c.status == 2) {
            EXPECT_EQ(run.out, "");
        }
    }
}

// /dev/full accepts being opened and fails each write with "No space left on device". Output as
// short as that of --version may sit in a buffer until it is flushed, so the failure may come to
// light only at the very end.
TEST(Cli, OutputThatCannotBeWrittenIsAnErrorNotASuccess) {
    if (::access("/dev/full", W_OK) != 0) GTEST_SKIP() << "no /dev/full";
    RegistryDir data;
    WriteRegistry(data);
    const std::vector<std::string> cases[] = {{"--version"},
                                              {"--data", data.Dir(), "tree"},
                                              {"--data", data.Dir(), "export", "--format", "json"},
                                              {"--data", data.Dir(), "check"}};
    for (const auto& args : cases) {
        SCOPED_TRACE(args.back());
        const CliRun run = RunCli(args, data.Dir(), "/dev/full");
        // The check case shows which status wins: this registry has a finding, which would give 1,
        // but the failed write makes it 2.
        EXPECT_EQ(run.status, 2);
        EXPECT_NE(run.err.find("standard output: No space left on device"), std::string::npos)
            << run.err;
    }
}

TEST(Cli, TreeIsTheWindowsTreeLineByLine) {
    RegistryDir data, work;
    WriteRegistry(data);
    // Path() ends in a separator, which DATAPATH needs if check is not to report it. The settings
    // test uses Dir() to get that report.
    work.Write("NODARIA.INI", "[SETTINGS]\r\nDATAPATH=" + data.Path() + "\r\n");
    const auto expected = LoadersTree(work);
    // Keeps the comparison from passing on two empty trees. Nine is two headings, the four OIDs
    // that have files and the three RAs.
    ASSERT_GE(expected.size(), 9u);

    // The same tree is asked for through NODARIA.INI in the working directory and through --data.
    for (const auto& args : {std::vector<std::string>{"tree"},
                             std::vector<std::string>{"--data", data.Dir(), "tree"}}) {
        const CliRun run = RunCli(args, work.Dir());
        // The missing 00000009.OID does not raise the status of tree, unlike a record that is
        // there but cannot be read.
        ASSERT_EQ(run.status, 0) << run.err;
        const auto lines = SplitLines(run.out);
        // The sizes are compared first because the loop indexes expected by the line numbers of
        // the output.
        ASSERT_EQ(lines.size(), expected.size()) << run.out;
        for (std::size_t i = 0; i < lines.size(); ++i)
            EXPECT_EQ(lines[i], expected[i]) << i;
    }
    // Depth 1 is the level right below the two headings, so 1.3 and what lies under it are cut off
    // while the RAs are all there.
    const CliRun shallow = RunCli({"--data", data.Dir(), "tree", "--depth", "1"});
    EXPECT_EQ(shallow.out, "Object Identifiers\n\tOID:1 iso\n\tOID:2 [DRAFT]\n"
                           "Registration Authorities\n\tRA:ABC\n\tRA:RA2\n\tRA:RA10\n");
}

TEST(Cli, ShowPrintsThePagesFieldsInOrder) {
    RegistryDir data;
    WriteRegistry(data);
    const CliRun oid = RunCli({"--data", data.Dir(), "show", "OID:1.3"});
    EXPECT_EQ(oid.status, 0);
    // The whole text is compared, so the order of the fields counts too. Repeated fields get one
    // row for each line of the record, in the order of the file, and the empty DESC keeps its row.
    EXPECT_EQ(oid.out, "Filename: 00000003.OID\n"
                       "OID: 1.3\n"
                       "ASN.1 ID: identified-organization\n"
                       "ASN.1 ID: org\n"
                       "Draft OID: no\n"
                       "Title: Organisations\n"
                       "Additional information: All of them\n"
                       "Additional information: \n"
                       "Additional information: Caf\xC3\xA9\n"
                       "RA: RA2\n"
                       "Created: 2024-01-02\n"
                       "Updated: 2024-03-04\n");
    const CliRun ra = RunCli({"--data", data.Dir(), "show", "RA10"});
    // RA10 has neither phone nor dates: a missing text prints as an empty field and a missing date
    // as 0000-00-00.
    EXPECT_EQ(ra.out, "Filename: 00000001.RA_\nRA: RA10\nCreated: 0000-00-00\nName: Ten Desk\n"
                      "E-Mail: ten@example.org\nPhone: \nUpdated: 0000-00-00\n");
    // The form tree prints, with RA: in front, and the bare name lead to the same page.
    EXPECT_EQ(RunCli({"--data", data.Dir(), "show", "RA:RA10"}).out, ra.out);
    const CliRun none = RunCli({"--data", data.Dir(), "show", "1.9"});
    EXPECT_EQ(none.status, 1); // listed, but its file is missing
    EXPECT_EQ(RunCli({"--data", data.Dir(), "show", "NOBODY"}).status, 1);
}

TEST(Cli, FindMatchesOidPrefixesTextsAndRaContactsIgnoringCase) {
    RegistryDir data;
    WriteRegistry(data);
    // An OID matches by prefix, so 1.3 also finds 1.3.6, while texts match anywhere inside. ORG
    // finds 1.3 by its identifiers and title, and RA10 by its mail address. The RA field of an OID
    // is not searched: ra1 finds RA10 but not OID 1, which names RA10.
    const struct {
        const char* text;
        const char* out;
    } cases[] = {
        {"1.3", "1.3\tOID:1.3 identified-organization\n1.3.6\tOID:1.3.6 dod\n"},
        {"OID:1.3.6", "1.3.6\tOID:1.3.6 dod\n"},
        {"INTERNATIONAL", "1\tOID:1 iso\n"},
        {"caf\xC3\x89", "1.3\tOID:1.3 identified-organization\n"},
        {"ORG", "1.3\tOID:1.3 identified-organization\nRA10\tRA:RA10\n"},
        {"ra1", "RA10\tRA:RA10\n"},
        {"RA:RA2", "RA2\tRA:RA2\n"},
        {"+00 2", "RA2\tRA:RA2\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        const CliRun run = RunCli({"--data", data.Dir(), "find", c.text});
        EXPECT_EQ(run.status, 0) << run.err;
        // Comparing the full output also proves that nothing else matched and that OIDs come
        // before RAs.
        EXPECT_EQ(run.out, c.out);
    }
    // The root's text is no OID's, not even of the link to a missing file.
    for (const char* text : {"zebra", "root of all"}) {
        // "Root of all" is the root record's description, so the second text would match if the
        // root were searched.
        const CliRun none = RunCli({"--data", data.Dir(), "find", text});
        EXPECT_EQ(none.status, 1) << text;
        EXPECT_EQ(none.out, "");
    }
}

TEST(Cli, ARecordThatCannotBeReadIsNamedAndNeverExportedAsIfItWereNot) {
    RegistryDir data;
    WriteRegistry(data);
    // The month 13 makes the date impossible. The record is otherwise sound, so the date alone is
    // what makes it unreadable.
    data.Write("00000004.OID", RecordBytes({"VERS2022", "SELF000000041.3.6", "SUPR000000031.3",
                                            "ASN1dod", "DRFT0", "CDAT2024-13-01"}));
    const CliRun tree = RunCli({"--data", data.Dir(), "tree"});
    EXPECT_EQ(tree.status, 1); // the tree printed misses it
    EXPECT_NE(tree.err.find("00000004.OID: CDAT line: Invalid argument to date encode (skipped)"),
              std::string::npos)
        << tree.err;
    const CliRun show = RunCli({"--data", data.Dir(), "show", "1.3.6"});
    // Here 2 stands for a record that is there but unreadable. A listed record whose file is
    // missing gives 1.
    EXPECT_EQ(show.status, 2);
    EXPECT_NE(show.err.find("00000004.OID: CDAT line: Invalid argument"), std::string::npos)
        << show.err;
    const CliRun exported = RunCli({"--data", data.Dir(), "export"});
    EXPECT_EQ(exported.status, 2);
    // One unreadable record holds back the whole export, because a list that lacks it would look
    // complete.
    EXPECT_EQ(exported.out, "");
    EXPECT_NE(exported.err.find("1 records could not be read"), std::string::npos);
}

TEST(Cli, CheckExitsOneOnFindingsAndGivesJson) {
    RegistryDir data;
    WriteRegistry(data);
    const CliRun text = RunCli({"--data", data.Dir(), "check"});
    EXPECT_EQ(text.status, 1);
    // The nine records are five OID files and four RA files, both roots counted. The missing file
    // is a finding, not a record.
    EXPECT_EQ(text.out, "00000001.OID: missing-file: links 00000009.OID (1.9), which is missing\n"
                        "9 records, 1 findings\n");
    const CliRun json = RunCli({"--data", data.Dir(), "check", "--json"});
    EXPECT_EQ(json.status, 1);
    const auto list = nlohmann::json::parse(json.out);
    // The size must hold before list[0] is read.
    ASSERT_EQ(list.size(), 1u);
    EXPECT_EQ(list[0]["file"], "00000001.OID");
    EXPECT_EQ(list[0]["kind"], "missing-file");
    // With --json the summary moves to standard error, so that standard output holds JSON and
    // nothing else.
    EXPECT_EQ(json.err, "9 records, 1 findings\n");

    // Overwrites the record without its link to 1.9. The number of records stays at nine and the
    // finding goes away.
    data.Write("00000001.OID", RecordBytes({"VERS2022", "SELF000000011", "SUPR00000000",
                                            "CHLD000000031.3", "DRFT0"}));
    // Snapshots before and after the run show that check leaves the directory as it was.
    const auto before = data.Snapshot();
    const CliRun clean = RunCli({"--data", data.Dir(), "check"});
    EXPECT_EQ(clean.status, 0);
    EXPECT_EQ(clean.out, "9 records, 0 findings\n");
    EXPECT_EQ(data.Snapshot(), before);
}

TEST(Cli, SettingsFileIsReadAsTheWindowReadsItAndNeverWithData) {
    RegistryDir work, data;
    // With --data, the settings file is neither needed nor created. This run has to come before
    // the one below, which does create it.
    EXPECT_EQ(RunCli({"--data", data.Dir(), "tree"}, work.Dir()).status, 0);
    EXPECT_FALSE(work.Exists("NODARIA.INI"));
    // Without --data and without a settings file, the program writes one with a DATAPATH and shows
    // an empty registry, which is no error.
    const CliRun run = RunCli({"tree"}, work.Dir());
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.out, "Object Identifiers\nRegistration Authorities\n");
    EXPECT_NE(work.Read("NODARIA.INI").find("DATAPATH="), std::string::npos);

    // Dir() has no separator at its end. The value is used all the same, and check reports it
    // against NODARIA.INI rather than against a record.
    work.Write("NODARIA.INI", "[SETTINGS]\r\nDATAPATH=" + data.Dir() + "\r\n");
    const CliRun check = RunCli({"check"}, work.Dir());
    EXPECT_EQ(check.status, 1);
    EXPECT_NE(check.out.find("NODARIA.INI: no-separator: "), std::string::npos) << check.out;
}

TEST(Cli, EncodeUsesTheRegistrysIdentifiersAndDecodeRefusesMalformedBytes) {
    RegistryDir data;
    WriteRegistry(data);
    const CliRun encode = RunCli({"--data", data.Dir(), "encode", "1.3.6.1"});
    EXPECT_EQ(encode.status, 0) << encode.err;
    // 06 is the tag and 03 the length. The first two arcs share one byte, 1 * 40 + 3 = 43 = 2B,
    // and 6 and 1 follow as they are. The last arc stays a bare 1 because the registry has no
    // record for 1.3.6.1.
    EXPECT_EQ(encode.out, "DER: 06 03 2B 06 01\n"
                          "ASN.1: { iso(1) identified-organization(3) dod(6) 1 }\n");
    // decode takes the bytes as separate arguments with tag and length, or, as on the next line,
    // run together and without them.
    EXPECT_EQ(RunCli({"decode", "06", "03", "2B", "06", "01"}).out, "1.3.6.1\n");
    EXPECT_EQ(RunCli({"decode", "2B0601"}).out, "1.3.6.1\n");
    // A malformed value is no usage error: one line that names the fault, and no usage.
    const struct {
        std::vector<std::string> args;
        const char* err;
    } malformed[] = {
        {{"decode", "06 04 2B 06 01"}, "nodaria-cli decode: the length says 4 bytes, 3 follow"},
        {{"decode", "2B 80 01"},
         "nodaria-cli decode: byte 2 starts an arc with 80, which is not its shortest form"},
        {{"decode", "2B 86"},
         "nodaria-cli decode: the last arc is cut off: its last byte has 80 set"},
        {{"decode", "2B 0G"}, "nodaria-cli decode: 'G' is not a hex digit"},
        {{"--data", data.Dir(), "encode", "3.1"},
         "nodaria-cli encode: '3.1' does not start with 0, 1 or 2"},
    };
    for (const auto& c : malformed) {
        SCOPED_TRACE(c.args.back());
        const CliRun bad = RunCli(c.args);
        EXPECT_EQ(bad.status, 2);
        // Equality, not a search: a usage text after the message would fail here.
        EXPECT_EQ(bad.err, std::string(c.err) + "\n");
        EXPECT_EQ(bad.out, "");
    }
}

// tree prints an RA root entry that names the root's own number, and an OID entry whose file
// holds another record; show takes either as tree prints it and shows it as the window does.
TEST(Cli, ShowTakesWhatTreePrintsForALinkToNoRecord) {
    RegistryDir data;
    WriteRegistry(data);
    // ROOTY is linked with the number 00000000, which is the RA root's own file.
    data.Write("00000000.RA_", RecordBytes({"VERS2024", "SELF00000000", "SUPR00000000",
                                            "CHLD00000001RA10", "CHLD00000000ROOTY"}));
    data.Write("00000004.OID", RecordBytes({"VERS2022", "SELF000000041.3.6", "SUPR000000031.3",
                                            "CHLD000000091.3.6.7", "ASN1dod", "DRFT0"}));
    // File 00000009 says that it is 9.9, while the link in 00000004.OID calls it 1.3.6.7. The file
    // exists, so this is another case than a missing one.
    data.Write("00000009.OID", RecordBytes({"VERS2022", "SELF000000099.9", "SUPR00000000"}));
    const CliRun tree = RunCli({"--data", data.Dir(), "tree"});
    ASSERT_NE(tree.out.find("\n\tRA:ROOTY\n"), std::string::npos) << tree.out;
    ASSERT_NE(tree.out.find("\n\t\t\t\tOID:1.3.6.7\n"), std::string::npos) << tree.out;

    // The page has its usual fields, but Filename is empty because no file belongs to the entry.
    const std::string emptyRa = "Filename: \nRA: ROOTY\nCreated: 0000-00-00\nName: \nE-Mail: \n"
                                "Phone: \nUpdated: 0000-00-00\n";
    const std::string emptyOid = "Filename: \nOID: 1.3.6.7\nASN.1 ID: \nDraft OID: no\nTitle: \n"
                                 "Additional information: \nRA: \nCreated: 0000-00-00\n"
                                 "Updated: 0000-00-00\n";
    // out is a reference to one of the two strings above, which must therefore outlive the table.
    const struct {
        const char* arg;
        const std::string& out;
        const char* note;
    } cases[] = {
        {"RA:ROOTY", emptyRa, "RA:ROOTY links to no record"},
        {"ROOTY", emptyRa, "RA:ROOTY links to no record"},
        {"OID:1.3.6.7", emptyOid, "OID:1.3.6.7 links to no record"},
        {"1.3.6.7", emptyOid, "OID:1.3.6.7 links to no record"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.arg);
        const CliRun run = RunCli({"--data", data.Dir(), "show", c.arg});
        EXPECT_EQ(run.status, 1) << run.err; // shown, but no record was found
        EXPECT_EQ(run.out, c.out);
        EXPECT_EQ(run.err, "nodaria-cli show: " + std::string(c.note) + "\n");
    }
    // A record shown under its own entry is shown from its file, not as the link to none.
    EXPECT_NE(RunCli({"--data", data.Dir(), "show", "1"}).out.find("Filename: 00000001.OID\n"),
              std::string::npos);
}

// The window shows an RA whose file is missing as an empty record under its file name; so does
// show, and it says why on standard error.
TEST(Cli, ShowsAnRaWhoseFileIsMissingAsAnEmptyRecord) {
    RegistryDir data;
    WriteRegistry(data);
    // GONE is linked as number 5 and no such file is written, so the program has a file name to
    // show but nothing to read.
    data.Write("00000000.RA_", RecordBytes({"VERS2024", "SELF00000000", "SUPR00000000",
                                            "CHLD00000001RA10", "CHLD00000005GONE"}));
    const CliRun run = RunCli({"--data", data.Dir(), "show", "RA:GONE"});
    // The status is 0 here, though a missing OID file gives 1. The message on standard error is
    // what tells this page from that of a record that is really empty.
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.out, "Filename: 00000005.RA_\nRA: GONE\nCreated: 0000-00-00\nName: \nE-Mail: \n"
                       "Phone: \nUpdated: 0000-00-00\n");
    EXPECT_EQ(run.err, "nodaria-cli show: " + data.Path() +
                           "00000005.RA_: File not found; shown empty, as the window shows it\n");
}

TEST(Cli, ImportTakesAListAndTellsWhatItDid) {
    RegistryDir data, list;
    WriteRegistry(data);
    // The first entry is new and the second, 1.3, is already in the registry, so one run covers
    // both an addition and a skip.
    list.Write("list.cfg", "OID = 1 3 6 1\nDescription = internet\n\nOID = 1 3\n");
    const CliRun dry =
        RunCli({"--data", data.Dir(), "import", "--dry-run", list.Path() + "list.cfg"});
    EXPECT_EQ(dry.status, 0) << dry.err;
    EXPECT_EQ(dry.out, "would add 1.3.6.1\nskipped 1.3: already present\n1 to add, 1 skipped\n");
    EXPECT_EQ(dry.err, ""); // no progress when standard error is no terminal
    const CliRun run =
        RunCli({"--data", data.Dir(), "import", "--ra", "ABC", list.Path() + "list.cfg"});
    EXPECT_EQ(run.out, "added 1.3.6.1\nskipped 1.3: already present\n1 added, 1 skipped\n");
    // The list names no RA, so ABC can only have come from --ra.
    EXPECT_NE(RunCli({"--data", data.Dir(), "show", "1.3.6.1"}).out.find("RA: ABC\n"),
              std::string::npos);

    list.Write("bad.csv", "oid,title\n1.5,ok\n1.6,\xE2\x82\xAC\n");
    const CliRun bad = RunCli({"--data", data.Dir(), "import", list.Path() + "bad.csv"});
    EXPECT_EQ(bad.status, 2);
    EXPECT_NE(bad.err.find("bad.csv:3: a character outside Latin-1"), std::string::npos) << bad.err;
}

TEST(Cli, ImportTakesOpensslsObjectListOnceAndRefusesAFileOfNoFormat) {
    RegistryDir data, list;
    const std::string sample = std::string(NODARIA_FIXTURES) + "/registry/objects-sample.txt";
    const CliRun first = RunCli({"--data", data.Dir(), "import", sample});
    EXPECT_EQ(first.status, 0) << first.err;
    EXPECT_NE(first.out.find("added 2.999.1.1\n"), std::string::npos) << first.out;
    const CliRun shown = RunCli({"--data", data.Dir(), "show", "2.999.1.2"});
    EXPECT_NE(shown.out.find("Title: Example signature\n"), std::string::npos) << shown.out;
    // The same file again finds each of its seven objects present, so a repeated import neither
    // doubles nor fails.
    const CliRun again = RunCli({"--data", data.Dir(), "import", sample});
    EXPECT_EQ(again.status, 0) << again.err;
    EXPECT_NE(again.out.find("0 added, 7 skipped\n"), std::string::npos) << again.out;

    list.Write("notes.txt", "Things to do\nbuy milk\n");
    const CliRun refused = RunCli({"--data", data.Dir(), "import", list.Path() + "notes.txt"});
    EXPECT_EQ(refused.status, 2);
    EXPECT_NE(refused.err.find("notes.txt: none of the lists import reads: dumpasn1.cfg"),
              std::string::npos)
        << refused.err;
    // One line feed means one message and no usage text, since the command line itself was right.
    EXPECT_EQ(std::count(refused.err.begin(), refused.err.end(), '\n'), 1);
}

// The window holds the data directory's lock for as long as it is open; here another process
// holds it the same way, so the refusal is seen across processes as it is with the window.
TEST(Cli, ImportRefusesWhileAnotherProcessHoldsTheDirectory) {
    RegistryDir data, list;
    WriteRegistry(data);
    list.Write("list.cfg", "OID = 1 3 6 1\nDescription = internet\n");
    test::ChildHoldingTheLock holder(data.Path());
    ASSERT_TRUE(holder.Locked()) << "the child could not lock";
    // Taken once the lock is held, so that a file the lock may leave in the directory is in both
    // snapshots.
    const auto before = data.Snapshot();
    const CliRun refused = RunCli({"--data", data.Dir(), "import", list.Path() + "list.cfg"});
    EXPECT_EQ(refused.status, 2);
    EXPECT_NE(
        refused.err.find("another program writes there (process " + std::to_string(holder.Pid())),
        std::string::npos)
        << refused.err;
    EXPECT_EQ(data.Snapshot(), before);
    // A dry run writes nothing, so it needs no lock.
    EXPECT_EQ(
        RunCli({"--data", data.Dir(), "import", "--dry-run", list.Path() + "list.cfg"}).status, 0);
    holder.Kill();
    // The same import succeeds once the holder is gone, so the refusal came from the live lock and
    // not from a trace it left.
    const CliRun run = RunCli({"--data", data.Dir(), "import", list.Path() + "list.cfg"});
    EXPECT_EQ(run.status, 0) << run.err;
}

// A registry of some fifty records with every kind of field many times over, made from a fixed
// seed; each of its pages is shown by a run of the program, twice.
void WriteGeneratedRegistry(const RegistryDir& dir) {
    // The standard fixes the numbers mt19937 gives for a seed, but not those of its distributions.
    // Plain remainders keep the registry the same with each library.
    std::mt19937 rng(7);
    const std::vector<std::string> ras = {"ACME", "RA2", "RA10", "Z-9"};
    std::string raRoot = "VERS2024\r\nSELF00000000\r\nSUPR00000000\r\n";
    for (std::size_t i = 0; i < ras.size(); ++i) {
        // Seven zeros and one digit make the eight of a file number, which holds for up to nine
        // RAs.
        const std::string id = "0000000" + std::to_string(i + 1);
        raRoot += "CHLD" + id + ras[i] + "\r\n";
        dir.Write(id + ".RA_", RecordBytes({"VERS2024", "SELF" + id + ras[i], "SUPR00000000",
                                            "NAMEDesk " + std::to_string(i), "MAILr@x.org",
                                            "CDAT2024-0" + std::to_string(i + 1) + "-01"}));
    }
    dir.Write("00000000.RA_", raRoot + "CDAT2024-01-01\r\n");

    struct Node {
        std::string id, dotted;
        std::vector<std::string> children;
    };
    // The root has an empty OID, and that is how the code below recognises a child of the root.
    std::vector<Node> nodes{{"00000000", "", {}}};
    for (int n = 1; n <= 60; ++n) {
        // A parent is picked among the nodes made so far, so each node hangs below one that exists
        // and no cycle can arise.
        const std::size_t parent = rng() % nodes.size();
        // The first arc is 0 to 2 and the later ones 0 to 39, which keeps to the limit for the
        // second arc below 0 and 1.
        const std::string arc =
            std::to_string(nodes[parent].dotted.empty() ? rng() % 3 : rng() % 40);
        const std::string dotted =
            nodes[parent].dotted.empty() ? arc : nodes[parent].dotted + "." + arc;
        bool taken = false;
        for (const auto& node : nodes)
            taken = taken || node.dotted == dotted;
        // An OID drawn twice is dropped and its number stays unused. The files therefore have gaps
        // in their numbers, and there are fewer than 60.
        if (taken) continue;
        char id[9];
        // Eight digits and the closing zero fill the nine characters exactly.
        std::snprintf(id, sizeof id, "%08d", n);
        // The parent is reached by its index each time, because the push_back below may move the
        // nodes and leave a reference dangling.
        nodes[parent].children.push_back(std::string(id) + dotted);
        nodes.push_back({id, dotted, {}});
    }
    for (const auto& node : nodes) {
        std::string bytes = "VERS2022\r\nSELF" + node.id + node.dotted + "\r\nSUPR00000000\r\n";
        for (const auto& child : node.children)
            bytes += "CHLD" + child + "\r\n";
        if (node.id != "00000000") {
            // One number decides all fields by its remainders. With 40 the record gets no
            // identifiers, a title, three more DESC lines, no RA, DRFT0, CDAT2023-11-24 and an
            // update date.
            const auto r = static_cast<unsigned>(rng());
            if (r % 2) bytes += "ASN1id" + std::to_string(r % 1000) + "\r\nASN1alt-x\r\n";
            // The quotes and the comma make the CSV writer quote the field, and E9 has to survive
            // the change of encoding.
            if (r % 3) bytes += "DESCTitle \xE9 \"" + node.dotted + "\", more\r\n";
            // An empty line between two others must come back as such. When r is a multiple of 3
            // too, as 15 is, "second line" becomes the title.
            if (r % 5 == 0) bytes += "DESCsecond line\r\nDESC\r\nDESCfourth; \xFF\r\n";
            if (r % 4) bytes += "RA__" + ras[r % ras.size()] + "\r\n";
            bytes += r % 7 == 0 ? "DRFT1\r\n" : "DRFT0\r\n";
            // The months are 10 to 12 and the days 20 to 28, so each date exists.
            if (r % 6)
                bytes +=
                    "CDAT2023-1" + std::to_string(r % 3) + "-2" + std::to_string(r % 9) + "\r\n";
            if (r % 8 == 0) bytes += "UDAT2024-05-06\r\n";
        }
        dir.Write(node.id + ".OID", bytes);
    }
}

// What export writes, import must be able to restore. Tree and pages are compared instead of
// files, since the import hands out numbers of its own.
TEST(Cli, CsvExportImportedIntoAnEmptyDirectoryGivesTheSameTreeAndPages) {
    RegistryDir original, copy, files;
    WriteGeneratedRegistry(original);
    const CliRun exported = RunCli({"--data", original.Dir(), "export"});
    ASSERT_EQ(exported.status, 0) << exported.err;
    files.Write("registry.csv", exported.out);
    const CliRun imported = RunCli({"--data", copy.Dir(), "import", files.Path() + "registry.csv"});
    ASSERT_EQ(imported.status, 0) << imported.err;

    const CliRun tree = RunCli({"--data", original.Dir(), "tree"});
    EXPECT_EQ(RunCli({"--data", copy.Dir(), "tree"}).out, tree.out);
    for (const auto& line : SplitLines(tree.out)) {
        // The tabs show the depth and are not part of the name that show takes.
        const auto start = line.find_first_not_of('\t');
        // From "OID:1.3 name" this keeps "OID:1.3". An entry without an identifier has no blank,
        // and substr then runs to the end of the line.
        std::string key = line.substr(start, line.find(' ', start) - start);
        // Passes over the two headings, which are no entries.
        if (key.rfind("OID:", 0) != 0 && key.rfind("RA:", 0) != 0) continue;
        SCOPED_TRACE(key);
        const CliRun page = RunCli({"--data", original.Dir(), "show", key});
        ASSERT_EQ(page.status, 0);
        // The file numbers may differ; every field the page shows is the same.
        const auto fields = [](const std::string& text) { return text.substr(text.find('\n')); };
        EXPECT_EQ(fields(RunCli({"--data", copy.Dir(), "show", key}).out), fields(page.out));
    }
    // Tree and pages do not show broken links between records, so check looks at the copy as well.
    const CliRun check = RunCli({"--data", copy.Dir(), "check"});
    EXPECT_EQ(check.status, 0) << check.out;
}

} // namespace
} // namespace nodaria
