/*
 * Feeds small hand-built OID lists to the exporters and compares the text that comes back. One
 * shared list with awkward names goes through the OpenSSL objects, the OpenSSL config and the
 * dumpasn1 format, so a record can be followed from one format to the next. The enterprise number
 * layout has a list of its own, because it also needs RAs, a date and the contacts switch. The
 * last test covers the step before that layout, the choice of a subtree's children.
 */
#include "registry/export.h"

#include <gtest/gtest.h>

namespace nodaria {
namespace {

// Fields without a parameter, such as updated, keep what ExportedOid gives them; a test that needs
// one sets it afterwards. The order of ids counts, as the first valid one becomes the name.
ExportedOid Oid(std::string dotted, StringList ids, std::string title, std::string ra = "",
                bool draft = false) {
    ExportedOid o;
    o.dotted = std::move(dotted);
    o.asn1Ids = std::move(ids);
    o.title = std::move(title);
    o.ra = std::move(ra);
    o.draft = draft;
    return o;
}

// Names that repeat, a long name that repeats, an OID without an identifier, one whose first
// identifier is none by the rules, a title with a line break and a Latin-1 letter.
std::vector<ExportedOid> Listed() {
    return {Oid("1.3.6.1.4.1.99999", {"example"}, "Example Corp"),
            Oid("1.3.6.1.4.1.99999.1", {"example"}, "Example Corp"),
            Oid("1.3.6.1.4.1.99999.2", {}, "Unnamed"),
            Oid("1.3.6.1.4.1.99999.3", {"Bad name", "third"}, "Line\nbreak Caf\xE9"),
            Oid("1.3.6.1.4.1.99999.4", {"fourth"}, "")};
}

TEST(ListExport, OpensslObjectsHaveUniqueShortAndLongNamesOnOneLineEach) {
    // The second record repeats both names of the first, so its dotted number is worked into each.
    // 99999.2 has no identifier and gets no line. For 99999.3 "Bad name" is passed over, the line
    // break becomes a blank and byte E9 the UTF-8 pair C3 A9. An empty title falls back to the
    // short name, hence "fourth fourth".
    EXPECT_EQ(ExportOpensslObjects(Listed()),
              "1.3.6.1.4.1.99999 example Example Corp\n"
              "1.3.6.1.4.1.99999.1 example-1-3-6-1-4-1-99999-1 Example Corp "
              "(1.3.6.1.4.1.99999.1)\n"
              "1.3.6.1.4.1.99999.3 third Line break Caf\xC3\xA9\n"
              "1.3.6.1.4.1.99999.4 fourth fourth\n");
}

TEST(ListExport, OpensslObjectLinesFitTheReadersBuffer) {
    // 255 Latin-1 letters are 510 bytes of UTF-8; OpenSSL reads 511 at most, the line end
    // included, and is not cut inside a letter.
    const auto text = ExportOpensslObjects({Oid("2.999.1", {"long"}, std::string(255, '\xE9'))});
    // The text before the title takes 13 bytes and the line end 1, which leaves 497. That holds
    // 248 two-byte letters, so the longest line with no letter cut is 510 bytes.
    EXPECT_LE(text.size(), 511u);
    EXPECT_EQ(text.substr(0, 13), "2.999.1 long ");
    // Without those 14 bytes just two-byte letters remain, so an odd count means half of one was
    // kept.
    EXPECT_EQ((text.size() - 14) % 2, 0u) << "a letter cut in two";
    EXPECT_EQ(text.back(), '\n');
}

TEST(ListExport, OpensslConfigIsAnOidSectionThatEndsInTheDefaultSection) {
    const std::string cnf = ExportOpensslConfig(Listed());
    // oid_section has to stand before the first section header to belong to the default section.
    // The closing [ default ] puts whatever is appended later back there.
    EXPECT_NE(cnf.find("\noid_section = nodaria_oids\n\n[ nodaria_oids ]\n"
                       "example = 1.3.6.1.4.1.99999\n"
                       "example-1-3-6-1-4-1-99999-1 = 1.3.6.1.4.1.99999.1\n"
                       "third = 1.3.6.1.4.1.99999.3\n"
                       "fourth = 1.3.6.1.4.1.99999.4\n\n[ default ]\n"),
              std::string::npos)
        << cnf;
}

TEST(ListExport, DumpAsn1EntriesNameByIdentifierAndCommentByTitle) {
    const std::string cfg = ExportDumpAsn1(Listed());
    // Names may repeat here, so both records keep "example". When the identifier or the title is
    // absent, the other serves as Description and no Comment is written. The accented letter
    // becomes a plain e, not UTF-8.
    EXPECT_NE(cfg.find("\nOID = 1 3 6 1 4 1 99999\nComment = Example Corp\n"
                       "Description = example\n\nOID = 1 3 6 1 4 1 99999 1\n"
                       "Comment = Example Corp\nDescription = example\n\n"
                       "OID = 1 3 6 1 4 1 99999 2\nDescription = Unnamed\n\n"
                       "OID = 1 3 6 1 4 1 99999 3\nComment = Line break Cafe\n"
                       "Description = third\n\nOID = 1 3 6 1 4 1 99999 4\n"
                       "Description = fourth\n"),
              std::string::npos)
        << cfg;
    // With neither identifier nor title there is nothing to describe the OID by, so it gets no
    // entry.
    EXPECT_EQ(ExportDumpAsn1({Oid("2.999", {}, "")}).find("OID ="), std::string::npos);
}

TEST(ListExport, PenLayoutOfTheEnterpriseNumbers) {
    PenList list;
    list.arc = "1.3.6.1.4.1";
    list.prefix = "iso.org.dod.internet.private.enterprise";
    list.children = {Oid("1.3.6.1.4.1.0", {}, "Reserved", "IANA"),
                     Oid("1.3.6.1.4.1.99999", {"example"}, "Example Corp", "EXAMPLE"),
                     Oid("1.3.6.1.4.1.100000", {}, "", "NO-SUCH-RA")};
    // The one date set among the children, and so the "last updated" date of the header.
    list.children[1].updated = ParseIsoDate("2024-03-05");
    list.ras = {
        ExportedRa{"IANA", "Internet Assigned Numbers Authority", "iana@iana.org", "", 0, 0},
        ExportedRa{"EXAMPLE", "Registry Desk", "", "+00 1", 0, 0}};
    const std::string header = "PRIVATE ENTERPRISE NUMBERS\n"
                               "\n"
                               "(last updated 2024-03-05)\n"
                               "\n"
                               "SMI Network Management Private Enterprise Codes:\n"
                               "\n"
                               "Prefix: iso.org.dod.internet.private.enterprise (1.3.6.1.4.1)\n"
                               "\n"
                               "Decimal\n"
                               "| Organization\n"
                               "| | Contact\n"
                               "| | | Email\n"
                               "| | | |\n";
    list.contacts = true;
    // A child finds its RA by name; NO-SUCH-RA matches none, so its contact and email print as
    // ---none---, as do an empty title and EXAMPLE's empty email. The @ of an address is written
    // as &.
    EXPECT_EQ(ExportPen(list), header + "0\n"
                                        "  Reserved\n"
                                        "    Internet Assigned Numbers Authority\n"
                                        "      iana&iana.org\n"
                                        "99999\n"
                                        "  Example Corp\n"
                                        "    Registry Desk\n"
                                        "      ---none---\n"
                                        "100000\n"
                                        "  ---none---\n"
                                        "    ---none---\n"
                                        "      ---none---\n"
                                        "End of Document\n");
    list.contacts = false;
    const std::string without = ExportPen(list);
    EXPECT_EQ(without.find("Registry Desk"), std::string::npos);
    EXPECT_EQ(without.find("iana&"), std::string::npos);
}

TEST(ListExport, PenListOfASubtreeTakesTheFirstOidsChildrenThatAreNoDrafts) {
    // "Second" alone qualifies: 1.3.6.1.4.1.2.1 lies two levels down and the last one is a draft.
    const PenList list = PenListOf({Oid("1.3.6.1.4.1", {"enterprise"}, "Enterprises"),
                                    Oid("1.3.6.1.4.1.2", {}, "Second"),
                                    Oid("1.3.6.1.4.1.2.1", {}, "Below the second"),
                                    Oid("1.3.6.1.4.1.3", {}, "Drafted", "", true)},
                                   {});
    EXPECT_EQ(list.arc, "1.3.6.1.4.1");
    // The arcs above the first OID are not in the list, so they stay numbers.
    EXPECT_EQ(list.prefix, "1.3.6.1.4.enterprise");
    ASSERT_EQ(list.children.size(), 1u);
    EXPECT_EQ(list.children[0].title, "Second");
    EXPECT_FALSE(list.contacts);
}

} // namespace
} // namespace nodaria
