/*
 * Checks how a registry's OIDs and RAs become a set of linked HTML pages, and how such a set is
 * put into a folder. Sample gives a small input, and Build runs BuildSite with a sink that
 * collects the pages in a map, so the tests of page content need no disk. WriteSample hands the
 * same builder to WriteSite, which supplies the sink and the target folder; those tests work
 * inside a temporary directory and look at what is left there after success, refusal and failure.
 * The lists oids and parents of the input go together by index.
 */
#include "registry/site.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <map>

namespace nodaria {
namespace {

using Files = std::map<std::string, std::string>;

// Builds an entry from the fields most tests need; a test sets the RA, description and dates
// itself where they matter.
ExportedOid Oid(std::string dotted, StringList ids, std::string title, bool draft = false) {
    ExportedOid o;
    o.dotted = std::move(dotted);
    o.asn1Ids = std::move(ids);
    o.title = std::move(title);
    o.draft = draft;
    return o;
}

// 2.999 with two children, one of them a draft with a child of its own; one RA with contacts.
SiteInput Sample() {
    SiteInput in;
    in.oids = {Oid("2.999", {"example"}, "Examples"), Oid("2.999.1", {"first"}, "First"),
               Oid("2.999.2", {"hidden"}, "Draft", true), Oid("2.999.2.5", {"deep"}, "Below")};
    in.parents = {-1, 0, 0, 2};
    in.oids[1].ra = "DESK";
    in.oids[1].description = "line one\r\n\r\nline three";
    in.oids[1].created = ParseIsoDate("2024-01-02");
    // No OID names the second RA, which is there to show that it gets no page.
    in.ras = {ExportedRa{"DESK", "Registry Desk", "desk@example.org", "+00 1", 0, 0},
              ExportedRa{"UNUSED", "", "", "", 0, 0}};
    // Names the arcs above the topmost OID, which have no entry of their own; an empty text means
    // that there is no name.
    in.above = [](const std::string& dotted) { return dotted == "2" ? "joint-iso-itu-t" : ""; };
    return in;
}

Files Build(const SiteInput& in) {
    Files files;
    BuildSite(in, [&files](const std::string& name, const std::string& bytes) {
        // The map's emplace keeps the first entry and reports false for a name it has, so a page
        // handed over twice fails here instead of silently replacing the other.
        EXPECT_TRUE(files.emplace(name, bytes).second) << name << " written twice";
    });
    return files;
}

std::vector<std::string> Names(const Files& files) {
    std::vector<std::string> names;
    for (const auto& [name, bytes] : files)
        names.push_back(name);
    return names;
}

bool Has(const std::string& text, const std::string& part) {
    return text.find(part) != std::string::npos;
}

TEST(Site, PagesNamedByTheirOidsAndThePagesOfTheRasTheyName) {
    const Files files = Build(Sample());
    // The map keeps names in byte order, so 2.999.1.html comes before 2.999.html: the digit 1
    // sorts before the letter h. Neither the draft, nor the OID below it, nor the unused RA has a
    // page.
    EXPECT_EQ(Names(files),
              (std::vector<std::string>{"2.999.1.html", "2.999.html", "index.html", "ra-DESK.html",
                                        "search-index.js", "search.js", "style.css"}));
    // The topmost OID's page also serves as the start page, byte for byte.
    EXPECT_EQ(files.at("index.html"), files.at("2.999.html"));
    const std::string& page = files.at("2.999.1.html");
    EXPECT_TRUE(Has(page, "<dt>ASN.1</dt><dd><code>{ joint-iso-itu-t(2) example(999) first(1) }"))
        << page;
    // The first two arcs share one number, 2 * 40 + 999 = 1079, which is 8 * 128 + 55 and gives 88
    // 37. With 01 for the last arc the content is 3 bytes long.
    EXPECT_TRUE(Has(page, "<dt>DER</dt><dd><code>06 03 88 37 01</code>"));
    EXPECT_TRUE(Has(page, "<li><a href=\"2.999.html\">2.999</a></li>\n"
                          "<li aria-current=\"page\">2.999.1</li>"));
    EXPECT_TRUE(Has(page, "<a href=\"ra-DESK.html\">DESK</a>"));
    EXPECT_TRUE(Has(page, "<p>line one<br>\n<br>\nline three</p>"));
    EXPECT_TRUE(Has(page, "<time datetime=\"2024-01-02\">2024-01-02</time>"));
    // The list closes right after its first item, which proves that the draft child is not linked
    // from its parent.
    EXPECT_TRUE(Has(files.at("2.999.html"),
                    "<li><a href=\"2.999.1.html\"><code>2.999.1</code></a> First</li>\n</ul>"));
}

TEST(Site, DraftsAndWhatLiesBelowThemOnlyWithDrafts) {
    SiteInput in = Sample();
    // The draft must stay out of the search data as well, where it could be found without any page
    // linking to it.
    EXPECT_FALSE(Has(Build(in).at("search-index.js"), "hidden"));
    in.drafts = true;
    const Files files = Build(in);
    EXPECT_TRUE(files.count("2.999.2.html") && files.count("2.999.2.5.html"));
    EXPECT_TRUE(Has(files.at("2.999.2.html"), "<strong class=\"draft\">Draft</strong>"));
    in.drafts = false;
    // With the topmost OID a draft, everything is a draft or below one, so no page is left and the
    // build throws instead of giving an empty site.
    in.oids[0].draft = true;
    EXPECT_THROW(Build(in), SiteError);
}

TEST(Site, ContactsOnlyWithContacts) {
    SiteInput in = Sample();
    // The RA's page is there either way; the setting decides just whether name, mail and phone are
    // on it.
    const std::string without = Build(in).at("ra-DESK.html");
    EXPECT_FALSE(Has(without, "desk@example.org") || Has(without, "+00 1") ||
                 Has(without, "Registry Desk"));
    in.contacts = true;
    const std::string with = Build(in).at("ra-DESK.html");
    EXPECT_TRUE(Has(with, "desk@example.org") && Has(with, "+00 1") && Has(with, "Registry Desk"));
}

TEST(Site, EveryTextIsEscapedAndUtf8) {
    SiteInput in = Sample();
    // Covers the HTML special characters, two control characters and a single-byte accented
    // letter. On the page each control character becomes the replacement character EF BF BD, and
    // E9 becomes the UTF-8 pair C3 A9.
    in.oids[1].title = "<script>alert(1)</script> & \"q\" 'a' \x01\x85 Caf\xE9";
    in.oids[1].asn1Ids = {"x\"><b>"};
    in.oids[1].ra = "<RA>";
    in.ras.push_back(ExportedRa{"<RA>", "", "", "", 0, 0});
    const Files files = Build(in);
    const std::string& page = files.at("2.999.1.html");
    EXPECT_FALSE(Has(page, "<script>alert") || Has(page, "<b>") || Has(page, "\x01"));
    EXPECT_TRUE(Has(page, "&lt;script&gt;alert(1)&lt;/script&gt; &amp; &quot;q&quot; &#39;a&#39; "
                          "\xEF\xBF\xBD\xEF\xBF\xBD Caf\xC3\xA9"));
    // The link needs two treatments of one name: in the file name the brackets become an
    // underscore and their hex code, 3C and 3E, while in the visible text they become entities.
    EXPECT_TRUE(Has(page, "<a href=\"ra-_3CRA_3E.html\">&lt;RA&gt;</a>"));
    EXPECT_TRUE(files.count("ra-_3CRA_3E.html"));
}

TEST(Site, AnEncodingMadeFromTheParentsIsTheWholeOnes) {
    // The parent's content is 127 bytes, the child's 128: the length takes its long form.
    std::string parent = "2.999";
    // The arcs 2.999 take two bytes and each of the 125 ones takes one, 127 in all: the largest
    // length that fits the short form of a single byte.
    for (int k = 0; k < 125; ++k)
        parent += ".1";
    SiteInput in;
    // The last is listed below an OID that is not above it, as a hand-edited registry may.
    in.oids = {Oid(parent, {}, ""), Oid(parent + ".300", {"child"}, ""),
               Oid(parent + ".300.18446744073709551616", {}, ""), Oid("2.9", {}, "")};
    // The entry 2.9 is listed under index 1 though its OID does not continue that one, so its
    // encoding cannot be made by adding to the parent's. The entry at index 2 ends in 2 to the
    // power of 64, one more than a 64-bit number holds.
    in.parents = {-1, 0, 1, 1};
    const Files files = Build(in);
    for (const auto& o : in.oids) {
        // The long OIDs share their first 250 characters, so the trace shows what follows. The
        // minimum is needed because substr throws when the start lies past the end, as it would
        // for 2.9.
        SCOPED_TRACE(o.dotted.substr(std::min<std::size_t>(o.dotted.size(), 250)));
        // The expected bytes are encoded from the whole OID, independent of any parent.
        EXPECT_TRUE(Has(files.at(OidPageName(o.dotted)),
                        "<dt>DER</dt><dd><code>" + EncodeOidDerHex(o.dotted) + "</code>"));
    }
    EXPECT_TRUE(
        Has(files.at(OidPageName(in.oids[2].dotted)), " child(300) 18446744073709551616 }</code>"));
}

TEST(Site, PageNamesOfOidsThatAreNoDottedNumbers) {
    EXPECT_EQ(OidPageName("1.3.6"), "1.3.6.html");
    EXPECT_EQ(OidPageName(""), "index.html");
    // Dots are kept in a dotted number, but in other text they are escaped like the slash, 2E and
    // 2F, so the name has no path separator and stays inside the site's folder.
    EXPECT_EQ(OidPageName("../x"), "oid-_2E_2E_2Fx.html");
}

TEST(Site, TheSameInputGivesTheSameBytes) {
    EXPECT_EQ(Build(Sample()), Build(Sample()));
}

// Reads in binary, so line ends stay as they are. A file that cannot be opened gives an empty
// string, not an error.
std::string ReadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

void WriteSample(const std::string& dir) {
    const SiteInput in = Sample();
    // The builder runs inside WriteSite and writes through the sink it is given; the input is
    // captured by reference and outlives that call.
    WriteSite(dir, [&in](const SiteSink& sink) { BuildSite(in, sink); });
}

TEST(Site, WritesANewFolderAndReplacesAnEarlierExportWhole) {
    test::TempDir temp;
    const std::string dir = temp.Path("site");
    WriteSample(dir);
    EXPECT_EQ(ReadFile(dir + "/2.999.1.html"), Build(Sample()).at("2.999.1.html"));
    struct stat st {};
    ASSERT_EQ(::stat(dir.c_str(), &st), 0);
    EXPECT_NE(st.st_mode & S_IROTH, 0u) << "a site is for readers";
    // The stream is a temporary and closes at the end of the statement, so the file is complete
    // before the next export starts.
    std::ofstream(dir + "/stale.html") << "gone with the next export";
    // The trailing slash must lead to the same folder. That the stale file goes shows that the
    // folder is replaced and not just written over.
    WriteSample(dir + "/");
    EXPECT_FALSE(std::filesystem::exists(dir + "/stale.html"));
    EXPECT_TRUE(std::filesystem::exists(dir + "/index.html"));
    // Nothing of the work is left beside it.
    std::vector<std::string> left;
    for (const auto& entry : std::filesystem::directory_iterator(temp.Dir()))
        left.push_back(entry.path().filename().string());
    EXPECT_EQ(left, std::vector<std::string>{"site"});
}

TEST(Site, RefusesAFolderThatIsNoEarlierExportAndLeavesIt) {
    test::TempDir temp;
    const std::string dir = temp.Path("mine");
    std::filesystem::create_directory(dir);
    // One file that is not from an export is enough for the folder to be refused, and it has to
    // keep its content.
    std::ofstream(dir + "/notes.txt") << "keep me";
    EXPECT_THROW(WriteSample(dir), SiteError);
    EXPECT_EQ(ReadFile(dir + "/notes.txt"), "keep me");
    std::ofstream(temp.Path("file")) << "a file";
    EXPECT_THROW(WriteSample(temp.Path("file")), SiteError);
    // An empty folder holds nothing to lose.
    std::filesystem::create_directory(temp.Path("empty"));
    EXPECT_NO_THROW(WriteSample(temp.Path("empty")));
    std::size_t entries = 0;
    for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator(temp.Dir()))
        ++entries;
    // The three are mine, file and empty: neither the refusals nor the successful export left a
    // working folder beside them.
    EXPECT_EQ(entries, 3u);
}

TEST(Site, AFailedBuildLeavesTheEarlierSiteAndNoFolderOfItsOwn) {
    test::TempDir temp;
    const std::string dir = temp.Path("site");
    WriteSample(dir);
    const std::string before = ReadFile(dir + "/index.html");
    // A page is handed over before the failure, so the old index.html can survive only if new
    // pages do not go straight into the target folder.
    EXPECT_THROW(WriteSite(dir,
                           [](const SiteSink& sink) {
                               sink("index.html", "new");
                               throw SiteError("disk full");
                           }),
                 SiteError);
    EXPECT_EQ(ReadFile(dir + "/index.html"), before);
    // A file that cannot be written stops the pages being made, however many are to come.
    int made = 0;
    EXPECT_THROW(WriteSite(dir,
                           [&made](const SiteSink& sink) {
                               // The subfolder does not exist, so this page cannot be written. The
                               // count made stays below the limit only if the sink throws, as the
                               // loop has no check of its own.
                               sink("no-such-folder/page.html", "x");
                               for (; made < 100000; ++made)
                                   sink("page" + std::to_string(made) + ".html", "x");
                           }),
                 SiteError);
    EXPECT_LT(made, 100000);
    EXPECT_EQ(ReadFile(dir + "/index.html"), before);
    std::size_t entries = 0;
    for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator(temp.Dir()))
        ++entries;
    // After two failed builds the earlier site is the one entry left.
    EXPECT_EQ(entries, 1u);
}

} // namespace
} // namespace nodaria
