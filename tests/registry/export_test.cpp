/*
 * Checks how OID and RA records held in memory become CSV, JSON and ASN.1 text, and how
 * WriteExport brings a format to disk. Two sample lists feed most of the tests. CSV goes back
 * through the project's importer and JSON through a separate parser, so quoting and encoding are
 * judged by a reader as well as by expected text. The ASN.1 tests compare whole modules, because a
 * name given to one record affects the lines of those below it.
 */
#include "asn1_module.h"
#include "registry/export.h"
#include "registry/import.h"
#include "store/store_error.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <filesystem>

namespace nodaria {
namespace {

// Each record covers a case: iso has no dates (0.0 is unset), org has two identifiers, a non-ASCII
// byte, quotes, a comma and a line break, bare has no identifier, and deep lies below it. Tests
// reach org as index 1, so the order matters.
std::vector<ExportedOid> SampleOids() {
    ExportedOid iso{"1", {"iso"}, "International", "", "", false, 0.0, 0.0};
    ExportedOid org{"1.3",
                    {"identified-organization", "org"},
                    "Caf\xE9, \"bar\"",
                    "line two\r\nline three",
                    "ACME",
                    true,
                    ParseIsoDate("2024-01-02"),
                    ParseIsoDate("2024-03-04")};
    ExportedOid bare{"1.3.6", {}, "", "", "", false, 0.0, 0.0};
    ExportedOid deep{"1.3.6.1", {"internet"}, "", "", "", false, 0.0, 0.0};
    return {iso, org, bare, deep};
}

std::vector<ExportedRa> SampleRas() {
    return {ExportedRa{"ACME", "Desk, first floor", "d@example.org", "+1",
                       ParseIsoDate("2024-01-01"), 0.0}};
}

TEST(Export, CsvQuotesWhatNeedsItInUtf8AndImportReadsItBack) {
    const std::string csv = ExportCsv(SampleOids(), SampleRas());
    EXPECT_EQ(csv.substr(0, csv.find("\r\n")),
              "oid,identifiers,title,description,ra,draft,created,updated,contact,email,phone");
    // Identifiers are joined by a space, inner quotes are doubled and the line break stays inside
    // its quotes. The single byte E9 becomes the UTF-8 pair C3 A9. The last three columns are
    // empty because they belong to RAs.
    EXPECT_NE(csv.find("\r\n1.3,identified-organization org,\"Caf\xC3\xA9, \"\"bar\"\"\","
                       "\"line two\r\nline three\",ACME,1,2024-01-02,2024-03-04,,,\r\n"),
              std::string::npos)
        << csv;
    // An RA shares the OID columns: the first four are empty, its name stands under ra, and the
    // unset update date is written as 0000-00-00.
    EXPECT_NE(csv.find("\r\n,,,,ACME,,2024-01-01,0000-00-00,\"Desk, first floor\","
                       "d@example.org,+1\r\n"),
              std::string::npos);

    const ImportList back = ParseImportList(csv, "export.csv");
    ASSERT_EQ(back.oids.size(), 4u);
    EXPECT_EQ(back.oids[1].dotted, "1.3");
    EXPECT_EQ(back.oids[1].asn1Ids, (StringList{"identified-organization", "org"}));
    // The importer has one text field, so the title becomes the first line of the description, and
    // C3 A9 is E9 again.
    EXPECT_EQ(back.oids[1].description, "Caf\xE9, \"bar\"\r\nline two\r\nline three");
    EXPECT_EQ(back.oids[1].ra, std::optional<std::string>("ACME"));
    EXPECT_TRUE(back.oids[1].draft);
    EXPECT_EQ(back.oids[1].created, std::optional<double>(ParseIsoDate("2024-01-02")));
    EXPECT_EQ(back.oids[1].updated, ParseIsoDate("2024-03-04"));
    EXPECT_EQ(back.oids[0].created, std::optional<double>(0.0)); // unset stays unset
    ASSERT_EQ(back.ras.size(), 1u);
    EXPECT_EQ(back.ras[0].contactName, "Desk, first floor");
}

TEST(Export, JsonReadsBackWithAJsonParser) {
    // The parser throws on invalid UTF-8, so a raw E9 byte in the output would fail here.
    const auto json = nlohmann::json::parse(ExportJson(SampleOids(), SampleRas()));
    ASSERT_EQ(json["oids"].size(), 4u);
    const auto& org = json["oids"][1];
    EXPECT_EQ(org["oid"], "1.3");
    EXPECT_EQ(org["identifiers"], nlohmann::json::array({"identified-organization", "org"}));
    EXPECT_EQ(org["title"], "Caf\xC3\xA9, \"bar\"");
    EXPECT_EQ(org["description"], "line two\r\nline three");
    EXPECT_EQ(org["draft"], true);
    EXPECT_EQ(org["created"], "2024-01-02");
    EXPECT_EQ(json["ras"][0]["contact"], "Desk, first floor");
    EXPECT_EQ(nlohmann::json::parse(ExportJson({}, {})),
              nlohmann::json::parse(R"({"oids": [], "ras": []})"));
}

TEST(Export, Asn1ModuleAssignsEachIdentifierOnTheNearestNamedAncestor) {
    EXPECT_EQ(ExportAsn1(SampleOids()),
              "NODARIA-REGISTRY DEFINITIONS ::=\nBEGIN\n\n"
              "iso OBJECT IDENTIFIER ::= { 1 }\n"
              "identified-organization OBJECT IDENTIFIER ::= { iso 3 }\n"
              "internet OBJECT IDENTIFIER ::= { identified-organization 6 1 }\n"
              "\nEND\n");
}

TEST(Export, Asn1ModuleNamesARepeatedIdentifierAfterItsOid) {
    const auto oid = [](const char* dotted, StringList ids) {
        return ExportedOid{dotted, std::move(ids), "", "", "", false, 0.0, 0.0};
    };
    // A record named like the name a repeat would get must not make it twice either.
    const std::string module = ExportAsn1(
        {oid("2", {"joint"}), oid("2.5", {"ds"}), oid("2.5.29", {"ce"}),
         oid("2.5.29.1", {"extension"}), oid("2.5.29.1.2", {"part"}), oid("2.6", {"extension-2-7"}),
         oid("2.7", {"extension"}), oid("2.8", {"extension"}), oid("2.8.1", {"extension"})});
    EXPECT_EQ(module, "NODARIA-REGISTRY DEFINITIONS ::=\nBEGIN\n\n"
                      "joint OBJECT IDENTIFIER ::= { 2 }\n"
                      "ds OBJECT IDENTIFIER ::= { joint 5 }\n"
                      "ce OBJECT IDENTIFIER ::= { ds 29 }\n"
                      "extension OBJECT IDENTIFIER ::= { ce 1 }\n"
                      "part OBJECT IDENTIFIER ::= { extension 2 }\n"
                      "extension-2-7 OBJECT IDENTIFIER ::= { joint 6 }\n"
                      "extension-2-7-2 OBJECT IDENTIFIER ::= { joint 7 }\n"
                      "extension-2-8 OBJECT IDENTIFIER ::= { joint 8 }\n"
                      "extension-2-8-1 OBJECT IDENTIFIER ::= { extension-2-8 1 }\n"
                      "\nEND\n");
    EXPECT_TRUE(test::Asn1ModuleFaults(module).empty());
}

TEST(Export, WriteExportPutsTheFormatsTextInTheFileOrFillsAFolderItMakes) {
    const test::TempDir out;
    for (const ExportFormat& format : ExportFormats()) {
        SCOPED_TRACE(format.name);
        // Comparing addresses shows that the lookup returns the entry of the list itself, not a
        // copy.
        EXPECT_EQ(FindExportFormat(format.name), &format);
        // A folder format fills a directory and has no single text to compare; html and the
        // hand-made site below cover that path.
        if (format.folder) continue;
        const std::string file = out.Path("registry" + format.suffix);
        WriteExport(format, SampleOids(), SampleRas(), file);
        EXPECT_EQ(test::ReadBytes(file), format.text(SampleOids(), SampleRas()));
    }
    EXPECT_EQ(FindExportFormat("xml"), nullptr);
    EXPECT_EQ(ExportFormatNames(), "csv, json, asn1, html, openssl, openssl-cnf, dumpasn1 or pen");
    // The pages of the list, in the folder made for them: 1.3 is a draft, so nothing of it.
    WriteExport(*FindExportFormat("html"), SampleOids(), SampleRas(), out.Path("pages"));
    EXPECT_NE(out.Read("pages/1.html").find("<title>1 International</title>"), std::string::npos);
    EXPECT_EQ(out.Read("pages/index.html"), out.Read("pages/1.html")); // 1 holds them all
    EXPECT_FALSE(std::filesystem::exists(out.Path("pages/1.3.html")));

    // The callback writes into dir without creating it, so the export succeeds only if WriteExport
    // has made the folder first. It writes the number of OIDs, 4 for the samples.
    ExportFormat site{"site",
                      "pages",
                      "",
                      true,
                      nullptr,
                      [](const std::vector<ExportedOid>& oids, const std::vector<ExportedRa>&,
                         const std::string& dir) {
                          test::WriteBytes(dir + "/index", std::to_string(oids.size()));
                      }};
    WriteExport(site, SampleOids(), {}, out.Path("site"));
    EXPECT_EQ(out.Read("site/index"), "4");
    // The folders above the target are not made.
    EXPECT_THROW(WriteExport(site, SampleOids(), {}, out.Path("none/site")), EInOutError);
    EXPECT_THROW(WriteExport(ExportFormats().front(), {}, {}, out.Path("none/a.csv")), EInOutError);
}

} // namespace
} // namespace nodaria
