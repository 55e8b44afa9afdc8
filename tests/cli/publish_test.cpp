// The site and the lists other tools read, checked by those tools: an HTML5 parser, a browser,
// OpenSSL and dumpasn1.

#include "cli/run_cli.h"
#include "support/registry_dir.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>

namespace nodaria {
namespace {

using test::CliRun;
using test::RecordBytes;
using test::RegistryDir;
using test::RunCli;
using test::TempDir;

// The hostile title of 1.3.6.1.4.1.99999 as its page must read it, in UTF-8: the control
// characters are shown as U+FFFD.
const char* const kHostileHeading = "Example <b>&\"'</script> \xEF\xBF\xBD\xEF\xBF\xBD Caf\xC3\xA9";

// 1.3.6.1.4.1 with two enterprises: one with a hostile title, a policy below it and a draft,
// the other with its own RA.
void WriteRegistry(const RegistryDir& dir) {
    // SELF, SUPR and CHLD hold an eight-digit file number with the OID directly after it, so
    // CHLD000000011 is file 00000001 with OID 1. The root has an empty OID and names itself,
    // 00000000, as its parent. Links are written on both sides, so a record added here also needs
    // a CHLD line in its parent.
    dir.Write("00000000.OID",
              RecordBytes({"VERS2022", "SELF00000000", "SUPR00000000", "CHLD000000011", "DRFT0"}));
    // Each row is an OID, its parent's OID and its ASN.1 name. Row i becomes file i + 1, so the
    // order of the rows fixes the links between the records.
    const char* const chain[][3] = {{"1", "", "iso"},
                                    {"1.3", "1", "org"},
                                    {"1.3.6", "1.3", "dod"},
                                    {"1.3.6.1", "1.3.6", "internet"},
                                    {"1.3.6.1.4", "1.3.6.1", "private"}};
    // For i = 2 this writes 00000003.OID: SELF 1.3.6, SUPR 00000002 with 1.3, CHLD 00000004 with
    // 1.3.6.1.
    for (int i = 0; i < 5; ++i) {
        // Seven zeroes and one digit make the eight-digit number, which holds only while i + 1 is
        // below 10.
        const std::string n = "0000000" + std::to_string(i + 1);
        const std::string parent = i == 0 ? "00000000" : "0000000" + std::to_string(i);
        // The last row's child is 1.3.6.1.4.1, which is written separately below, so its OID is
        // spelled out instead of reading past the end of chain.
        dir.Write(n + ".OID",
                  RecordBytes({"VERS2022", "SELF" + n + chain[i][0], "SUPR" + parent + chain[i][1],
                               "CHLD0000000" + std::to_string(i + 2) +
                                   (i == 4 ? "1.3.6.1.4.1" : chain[i + 1][0]),
                               std::string("ASN1") + chain[i][2], "DRFT0"}));
    }
    // The child 99999 is listed before 99998 on purpose or not, but the PEN test expects 99998
    // first, so that list cannot simply follow the order of these lines.
    dir.Write("00000006.OID",
              RecordBytes({"VERS2022", "SELF000000061.3.6.1.4.1", "SUPR000000051.3.6.1.4",
                           "CHLD000000071.3.6.1.4.1.99999", "CHLD000000101.3.6.1.4.1.99998",
                           "ASN1enterprise", "DESCPrivate enterprises", "DRFT0"}));
    // The first DESC is the title the tests look for. It mixes markup, both kinds of quote, two
    // control bytes and a single-byte E9, which the exports must turn into UTF-8. This is also the
    // one record with a UDAT, and the PEN list's "last updated 2024-03-05" comes from it.
    dir.Write("00000007.OID",
              RecordBytes({"VERS2022", "SELF000000071.3.6.1.4.1.99999", "SUPR000000061.3.6.1.4.1",
                           "CHLD000000081.3.6.1.4.1.99999.1", "CHLD000000091.3.6.1.4.1.99999.2",
                           "ASN1example", "DESCExample <b>&\"'</script> \x01\x85 Caf\xE9",
                           "DESC<i>not markup</i>", "RA__EXAMPLE", "DRFT0", "CDAT2024-01-02",
                           "UDAT2024-03-05"}));
    dir.Write("00000008.OID", RecordBytes({"VERS2022", "SELF000000081.3.6.1.4.1.99999.1",
                                           "SUPR000000071.3.6.1.4.1.99999", "ASN1examplePolicy",
                                           "DESCExample policy", "RA__EXAMPLE", "DRFT0"}));
    // The only record here with DRFT1, and one without an RA. The tests use it to tell exports
    // with --drafts from those without.
    dir.Write("00000009.OID", RecordBytes({"VERS2022", "SELF000000091.3.6.1.4.1.99999.2",
                                           "SUPR000000071.3.6.1.4.1.99999", "ASN1unpublished",
                                           "DESCNot yet", "DRFT1"}));
    dir.Write("00000010.OID",
              RecordBytes({"VERS2022", "SELF000000101.3.6.1.4.1.99998", "SUPR000000061.3.6.1.4.1",
                           "ASN1otherOrg", "DESCOther Organisation", "RA__OTHER", "DRFT0"}));
    // An OID record refers to its RA by name, so RA__EXAMPLE there must match the name after the
    // number in CHLD00000001EXAMPLE here.
    dir.Write("00000000.RA_", RecordBytes({"VERS2024", "SELF00000000", "SUPR00000000",
                                           "CHLD00000001EXAMPLE", "CHLD00000002OTHER"}));
    // The mail address is what shows whether --contacts took effect: the site must omit it without
    // that option.
    dir.Write("00000001.RA_",
              RecordBytes({"VERS2024", "SELF00000001EXAMPLE", "SUPR00000000", "NAMERegistry Desk",
                           "MAILdesk@example.org", "PHON+00 1"}));
    dir.Write("00000002.RA_", RecordBytes({"VERS2024", "SELF00000002OTHER", "SUPR00000000",
                                           "NAMEOther Desk", "MAILother@example.net"}));
}

// A status of -1 means that the command gave no exit code, because the pipe could not be opened or
// a signal ended the shell.
struct Ran {
    int status = -1;
    std::string out; // standard output and error
};

// A shell command line, its output and error together.
Ran Shell(const std::string& command) {
    Ran ran;
    // The redirection is added to the end of the text, so in a line of several commands it covers
    // only the last one.
    FILE* pipe = ::popen((command + " 2>&1").c_str(), "r");
    if (!pipe) return ran;
    char buf[4096];
    // Reads until the end of the output before pclose waits for the shell; closing earlier could
    // cut off a command that is still writing. The bytes are appended by count, so zero bytes
    // survive.
    for (std::size_t n; (n = std::fread(buf, 1, sizeof buf, pipe)) > 0;)
        ran.out.append(buf, n);
    const int status = ::pclose(pipe);
    // pclose returns a wait status, not the exit code, so the code has to be extracted before
    // tests compare it with 0.
    ran.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return ran;
}

// Asks the shell to look the program up on the PATH without running it. Tests use this to skip
// themselves where an outside tool is absent.
bool Installed(const char* program) {
    return Shell(std::string("command -v ") + program + " >/dev/null").status == 0;
}

// Debian's own Python, which has the distribution's html5lib.
std::string Python() {
    return ::access("/usr/bin/python3", X_OK) == 0 ? "/usr/bin/python3" : "python3";
}

// Makes one shell word of any text. Nothing is special inside single quotes except the quote
// itself, which closes the word, adds an escaped quote and opens it again: a'b becomes 'a'\''b'.
std::string Quoted(const std::string& text) {
    std::string out = "'";
    for (const char c : text)
        out += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return out + "'";
}

// Maps file name to contents for the top level of dir. The map sorts by name, so two trees compare
// equal whatever order the directory iterator yields, and binary mode keeps the comparison exact.
std::map<std::string, std::string> ReadTree(const std::string& dir) {
    std::map<std::string, std::string> files;
    for (const auto& entry : std::filesystem::directory_iterator(dir)) {
        std::ifstream in(entry.path(), std::ios::binary);
        files[entry.path().filename().string()] =
            std::string(std::istreambuf_iterator<char>(in), {});
    }
    return files;
}

// SEQUENCE { 1.3.6.1.4.1.99999, 1.3.6.1.4.1.99999.1, 1.3.6.1.4.1.99998 }
const std::string kDer("\x30\x1F"
                       "\x06\x08\x2B\x06\x01\x04\x01\x86\x8D\x1F"
                       "\x06\x09\x2B\x06\x01\x04\x01\x86\x8D\x1F\x01"
                       "\x06\x08\x2B\x06\x01\x04\x01\x86\x8D\x1E",
                       33);

// GoogleTest builds a new fixture for each test, so every test starts with a freshly written
// registry and its own work directory. Exports and helper files go to work, apart from the
// registry in data.
class Publish : public ::testing::Test {
protected:
    void SetUp() override { WriteRegistry(data); }
    // Runs an export that must succeed and returns its standard output; for html the result is the
    // folder given with --output. It uses EXPECT because ASSERT cannot be used in a function that
    // returns a value. Tests of a refused export call RunCli themselves.
    std::string Export(const std::vector<std::string>& args) {
        std::vector<std::string> all{"--data", data.Dir(), "export"};
        all.insert(all.end(), args.begin(), args.end());
        const CliRun run = RunCli(all, work.Dir());
        EXPECT_EQ(run.status, 0) << run.err;
        return run.out;
    }
    // The temporary stream is closed at the end of its statement, so the file is complete before
    // the path is returned and handed to another program.
    std::string Save(const std::string& name, const std::string& bytes) {
        std::ofstream(work.Path(name), std::ios::binary) << bytes;
        return work.Path(name);
    }
    RegistryDir data;
    TempDir work;
};

TEST_F(Publish, TheSiteParsesStrictlyItsLinksResolveAndHostileTextsAreText) {
    if (Shell(Python() + " -c 'import html5lib'").status != 0) GTEST_SKIP() << "no html5lib";
    // With --drafts the draft 99999.2 gets a page too, which the list and the page count below
    // rely on.
    Export({"--format", "html", "--output", work.Path("site"), "--drafts", "1.3.6.1.4.1"});
    const std::string site = work.Path("site");
    for (const char* page :
         {"index.html", "1.3.6.1.4.1.html", "1.3.6.1.4.1.99999.html", "1.3.6.1.4.1.99999.1.html",
          "1.3.6.1.4.1.99999.2.html", "1.3.6.1.4.1.99998.html", "ra-EXAMPLE.html", "ra-OTHER.html"})
        EXPECT_TRUE(std::filesystem::exists(site + "/" + page)) << page;
    // NODARIA_CLI_TESTS must be a string literal, since it is joined to its neighbours at compile
    // time. The last argument pairs a page with the heading expected on it, quoted because it
    // holds shell characters.
    const Ran checked = Shell(Python() + " " NODARIA_CLI_TESTS "/check_site.py " + site + " " +
                              Quoted(std::string("1.3.6.1.4.1.99999.html=") + kHostileHeading));
    EXPECT_EQ(checked.status, 0) << checked.out;
    // Eight is the index, five OID pages and two RA pages; a new record under 1.3.6.1.4.1 changes
    // it.
    EXPECT_NE(checked.out.find("8 pages"), std::string::npos) << checked.out;
}

TEST_F(Publish, TheBrowserFindsOidsByIdentifierAndTitleAndANarrowPageDoesNotScroll) {
    if (!Installed("chromium")) GTEST_SKIP() << "no chromium";
    Export({"--format", "html", "--output", work.Path("site"), "1.3.6.1.4.1"});
    // Each search=page argument gives a text to look up and the page it should lead to. One is an
    // identifier, the other a title in lower case although the registry has "Other Organisation",
    // so the search must ignore case.
    const Ran browsed =
        Shell(Python() + " " NODARIA_CLI_TESTS "/browse_site.py " + work.Path("site") +
              "/1.3.6.1.4.1.99999.html examplePolicy=1.3.6.1.4.1.99999.1.html "
              "'other organisation=1.3.6.1.4.1.99998.html' --heading " +
              Quoted(kHostileHeading));
    EXPECT_EQ(browsed.status, 0) << browsed.out;
    EXPECT_EQ(browsed.out.find("FAILED"), std::string::npos) << browsed.out;
}

TEST_F(Publish, TwoExportsAreByteIdenticalAndTheSecondReplacesTheFirst) {
    // No OID is given, so the export is not limited to a subtree.
    Export({"--format", "html", "--output", work.Path("one")});
    Export({"--format", "html", "--output", work.Path("two")});
    const auto one = ReadTree(work.Path("one"));
    EXPECT_EQ(one, ReadTree(work.Path("two")));
    EXPECT_TRUE(one.count("index.html") && one.count("1.3.6.1.4.1.99999.1.html"));
    EXPECT_FALSE(one.count("1.3.6.1.4.1.99999.2.html")) << "a draft without --drafts";
    EXPECT_EQ(one.at("ra-EXAMPLE.html").find("desk@example.org"), std::string::npos);
    // Exporting again into "one" must be accepted, as it holds an earlier export; the next test
    // covers a folder that does not. The address now has to appear.
    Export({"--format", "html", "--output", work.Path("one"), "--contacts"});
    EXPECT_NE(ReadTree(work.Path("one")).at("ra-EXAMPLE.html").find("desk@example.org"),
              std::string::npos);
}

TEST_F(Publish, AFolderThatIsNoEarlierExportIsRefusedAndLeftAlone) {
    // The folder has to exist first, because the stream in Save does not create directories.
    std::filesystem::create_directory(work.Path("mine"));
    Save("mine/notes.txt", "keep");
    const CliRun run =
        RunCli({"--data", data.Dir(), "export", "--format", "html", "--output", work.Path("mine")});
    EXPECT_EQ(run.status, 2);
    EXPECT_NE(run.err.find("holds no site exported before"), std::string::npos) << run.err;
    // One entry means that notes.txt is still there and no page was added beside it.
    EXPECT_EQ(ReadTree(work.Path("mine")).size(), 1u);
}

TEST_F(Publish, UsageOfTheNewFormats) {
    const struct {
        std::vector<std::string> args;
        const char* err;
    } cases[] = {
        {{"--format", "html"}, "--format html needs --output DIR"},
        {{"--format", "csv", "--output", "x"}, "--output is the folder of --format html"},
        {{"--format", "json", "--drafts"}, "--drafts and --contacts are for --format html and pen"},
        {{"--format", "xml"},
         "--format is csv, json, asn1, html, openssl, openssl-cnf, dumpasn1 or pen"},
    };
    for (const auto& c : cases) {
        std::vector<std::string> args{"--data", data.Dir(), "export"};
        args.insert(args.end(), c.args.begin(), c.args.end());
        // Called directly because Export expects status 0, while each of these cases must end with
        // 2.
        const CliRun run = RunCli(args, work.Dir());
        EXPECT_EQ(run.status, 2) << c.err;
        EXPECT_NE(run.err.find(c.err), std::string::npos) << run.err;
    }
}

TEST_F(Publish, OpensslAsn1parseNamesTheOidsOfTheObjectFile) {
    if (!Installed("openssl")) GTEST_SKIP() << "no openssl";
    // Only the subtree of 99999 is exported, so of the three OIDs in kDer two get names and 99998
    // must stay in numbers.
    const std::string objects =
        Save("objects", Export({"--format", "openssl", "1.3.6.1.4.1.99999"}));
    const Ran parsed =
        Shell("openssl asn1parse -inform DER -in " + Save("oids.der", kDer) + " -oid " + objects);
    EXPECT_EQ(parsed.status, 0) << parsed.out;
    EXPECT_NE(parsed.out.find(":Example policy\n"), std::string::npos) << parsed.out;
    // The search stops before the title's control characters, so their form in the object file is
    // not checked here.
    EXPECT_NE(parsed.out.find(":Example <b>&\"'</script>"), std::string::npos) << parsed.out;
    // Outside the subtree exported.
    EXPECT_NE(parsed.out.find(":1.3.6.1.4.1.99998\n"), std::string::npos) << parsed.out;
}

TEST_F(Publish, OpensslReqShowsAPolicyByItsNameFromTheIncludedFragment) {
    if (!Installed("openssl")) GTEST_SKIP() << "no openssl";
    const std::string fragment =
        Save("oids.cnf", Export({"--format", "openssl-cnf", "1.3.6.1.4.1.99999"}));
    // ASSERT ends the test here, since the request below cannot be made without the key.
    ASSERT_EQ(Shell("openssl genpkey -algorithm ed25519 -out " + work.Path("key.pem")).status, 0);
    // Included at the top: what follows it must still be the default section.
    const std::string config = Save("req.cnf", ".include " + fragment +
                                                   "\n"
                                                   "distinguished_name = dn\n"
                                                   "[ req ]\n"
                                                   "distinguished_name = dn\n"
                                                   "prompt = no\n"
                                                   "req_extensions = ext\n"
                                                   "[ dn ]\n"
                                                   "CN = test\n"
                                                   "[ ext ]\n"
                                                   "certificatePolicies = examplePolicy\n");
    // The configuration names the policy only as examplePolicy, so OpenSSL can build the extension
    // only if the included fragment has defined that name.
    const Ran req = Shell("openssl req -new -key " + work.Path("key.pem") + " -config " + config +
                          " -text -noout");
    EXPECT_EQ(req.status, 0) << req.out;
    EXPECT_NE(req.out.find("Policy: examplePolicy"), std::string::npos) << req.out;
}

TEST_F(Publish, DumpAsn1PrintsTheRegistrysNames) {
    if (!Installed("dumpasn1")) GTEST_SKIP() << "no dumpasn1";
    // Exported from 1.3.6.1.4.1, not from 99999 as in the OpenSSL tests, so that otherOrg is named
    // as well.
    const std::string cfg = Save("oids.cfg", Export({"--format", "dumpasn1", "1.3.6.1.4.1"}));
    const Ran dumped = Shell("dumpasn1 -c" + cfg + " " + Save("oids.der", kDer));
    EXPECT_EQ(dumped.status, 0) << dumped.out;
    for (const char* line : {"OBJECT IDENTIFIER example (1 3 6 1 4 1 99999)",
                             "OBJECT IDENTIFIER examplePolicy (1 3 6 1 4 1 99999 1)",
                             "OBJECT IDENTIFIER otherOrg (1 3 6 1 4 1 99998)"})
        EXPECT_NE(dumped.out.find(line), std::string::npos) << dumped.out;
}

TEST_F(Publish, PenListsTheEnterprisesWithTheirRasContacts) {
    // The whole text is compared, so it also fixes the order by number, the absence of the deeper
    // examplePolicy, the @ written as &, and the two control characters turned into spaces, which
    // with the spaces around them make four before Café.
    EXPECT_EQ(Export({"--format", "pen", "--contacts"}),
              "PRIVATE ENTERPRISE NUMBERS\n\n(last updated 2024-03-05)\n\n"
              "SMI Network Management Private Enterprise Codes:\n\n"
              "Prefix: iso.org.dod.internet.private.enterprise (1.3.6.1.4.1)\n\n"
              "Decimal\n| Organization\n| | Contact\n| | | Email\n| | | |\n"
              "99998\n  Other Organisation\n    Other Desk\n      other&example.net\n"
              "99999\n  Example <b>&\"'</script>    Caf\xC3\xA9\n    Registry Desk\n"
              "      desk&example.org\n"
              "End of Document\n");
    // With an OID given, the list holds the entries below it and the prefix gains its name. The
    // number shown is the last arc, so 99999.2 appears as 2.
    const std::string below = Export({"--format", "pen", "--drafts", "1.3.6.1.4.1.99999"});
    EXPECT_NE(below.find("Prefix: iso.org.dod.internet.private.enterprise.example "
                         "(1.3.6.1.4.1.99999)\n"),
              std::string::npos)
        << below;
    // The draft has no RA and --contacts is not given; its contact line then reads ---none---.
    EXPECT_NE(below.find("\n2\n  Not yet\n    ---none---\n"), std::string::npos) << below;
}

} // namespace
} // namespace nodaria
