// The registry's rules for new arcs, identifiers and RA names.
#include "registry/rules.h"

#include <gtest/gtest.h>

namespace nodaria::test {
namespace {

struct IdCase {
    std::string text;
    bool valid;
};

// gtest finds this by argument-dependent lookup and uses it to print the parameter; without it a
// failing case would appear as raw bytes.
std::ostream& operator<<(std::ostream& os, const IdCase& c) {
    return os << '"' << c.text << '"';
}

// Adds nothing to the base class; it exists so that the parameters can be attached to a test by
// name.
class IdentifierRuleTest : public ::testing::TestWithParam<IdCase> {};

TEST_P(IdentifierRuleTest, FollowsTheIdentifierRule) {
    EXPECT_EQ(IsValidAsn1Identifier(GetParam().text), GetParam().valid);
}

// The single odd characters sit right beside the accepted ranges in ASCII: ` and { around a to z,
// @ and [ around A to Z, / and : around 0 to 9. A range check that is off by one therefore fails
// here. Closing and doubled hyphens are accepted, and letters outside ASCII are refused at the
// start as well as later on.
INSTANTIATE_TEST_SUITE_P(
    Texts, IdentifierRuleTest,
    ::testing::Values(IdCase{"a", true}, IdCase{"z", true}, IdCase{"internet", true},
                      IdCase{"iso-itu-T9", true}, IdCase{"aZ09-zA", true}, IdCase{"ends-", true},
                      IdCase{"two--hyphens", true}, IdCase{"", false}, IdCase{"Internet", false},
                      IdCase{"9lives", false}, IdCase{"-lead", false}, IdCase{"under_score", false},
                      IdCase{"dot.ted", false}, IdCase{"in between", false}, IdCase{" lead", false},
                      IdCase{"trail ", false}, IdCase{"caf\xe9", false}, IdCase{"\xe9t\xe9", false},
                      IdCase{"tab\t", false}, IdCase{"a`", false}, IdCase{"a{", false},
                      IdCase{"a@", false}, IdCase{"a[", false}, IdCase{"a/", false},
                      IdCase{"a:", false}));

struct ArcCase {
    std::string parentOid; // empty: the root
    std::string arc;
    bool valid;
    std::string limitError; // empty: within its parent's limit
};

std::ostream& operator<<(std::ostream& os, const ArcCase& c) {
    return os << '"' << c.parentOid << "\" + \"" << c.arc << '"';
}

class ArcRuleTest : public ::testing::TestWithParam<ArcCase> {};

TEST_P(ArcRuleTest, TakesDecimalArcsWithinTheirParentsLimit) {
    const ArcCase& c = GetParam();
    EXPECT_EQ(IsValidArcNumber(c.arc), c.valid);
    // The limit is asked for valid arcs alone, since it compares the text as a decimal number.
    if (c.valid) {
        EXPECT_EQ(ArcLimitError(c.parentOid, c.arc).value_or(""), c.limitError);
    }
}

// Long arcs such as 2147483648, which is 2 to the power of 31, must be compared without
// overflowing a 32-bit integer. The parent counts as a whole: 0 and 1 limit their children to 39,
// while 10 and 1.3 begin with the same digit and do not. A single 0 is an arc, but 00 and 05 are
// refused for their leading zero.
INSTANTIATE_TEST_SUITE_P(
    Arcs, ArcRuleTest,
    ::testing::Values(
        ArcCase{"", "", false, ""}, ArcCase{"", "0", true, ""}, ArcCase{"", "2", true, ""},
        ArcCase{"", "3", true, "Number must not exceed 2"},
        ArcCase{"", "99999999999", true, "Number must not exceed 2"},
        ArcCase{"0", "2147483648", true, "Number must not exceed 39"},
        ArcCase{"1", "99999999999", true, "Number must not exceed 39"},
        ArcCase{"0", "39", true, ""}, ArcCase{"0", "40", true, "Number must not exceed 39"},
        ArcCase{"1", "39", true, ""}, ArcCase{"1", "40", true, "Number must not exceed 39"},
        ArcCase{"2", "40", true, ""}, ArcCase{"2", "1000000", true, ""},
        ArcCase{"2", "99999999999", true, ""}, ArcCase{"1.3", "40", true, ""},
        ArcCase{"10", "40", true, ""}, ArcCase{"2", "00", false, ""}, ArcCase{"2", "05", false, ""},
        ArcCase{"2", "-1", false, ""}, ArcCase{"2", "+1", false, ""},
        ArcCase{"2", "1.2", false, ""}, ArcCase{"2", " 5", false, ""},
        ArcCase{"2", "\xb2", false, ""}));

// The 13 characters typed give five that are kept or raised and eight that are refused, among them
// both digits and the accented letters, which are not raised.
TEST(RaNameCharTest, RaisesSmallLettersKeepsCapitalsAndHyphenRefusesTheRest) {
    const std::string typed = "azAZ-09 _.\xe9\xc9\t";
    std::string got;
    // A return of 0 means refused. It is shown as # because a zero byte would be hard to read in a
    // failure message.
    for (char c : typed)
        got += RaNameChar(c) == 0 ? '#' : RaNameChar(c);
    EXPECT_EQ(got, "AZAZ-########");
}

// Each refusal comes from the first check that fails, in the order the checks have always run:
// a duplicate is named before its parent's limit, a bad number before a duplicate.
TEST(NewArcRefusalTest, NamesTheFirstCheckThatFails) {
    // The length cases turn on the two characters of "2.": with 242 digits the OID has 244
    // characters and is too long, with 241 it has exactly the 243 allowed. The pair 1.3.6 and
    // 1.3.60 shows that a listed child is matched whole and not by its beginning.
    const struct {
        std::string parentOid;
        std::string arc;
        std::string listed;  // the one child the parent has
        std::string refusal; // empty: accepted
    } cases[] = {
        {"", "2", "", ""},
        {"", "3", "", "Number must not exceed 2"},
        {"", "3", "3", "Item already exists"},
        {"1", "40", "1.40", "Item already exists"},
        {"1", "40", "1.4", "Number must not exceed 39"},
        {"1.3", "6", "1.3.6", "Item already exists"},
        {"1.3", "6", "1.3.60", ""},
        {"1.3", "06", "1.3.06", "Not a valid number"},
        {"2", std::string(kDottedOidMax - 1, '1'), "", "OID too long"},
        {"2", std::string(kDottedOidMax - 2, '1'), "", ""},
    };
    for (const auto& c : cases) {
        const auto refusal = NewArcRefusal(c.parentOid, c.arc, [&](const std::string& oid) {
            // The lookup has to be asked for the full OID of the new child, not for the bare arc.
            EXPECT_EQ(oid, ChildOid(c.parentOid, c.arc));
            return oid == c.listed;
        });
        EXPECT_EQ(refusal.value_or(""), c.refusal) << c.parentOid << " + " << c.arc;
    }
}

TEST(NewAsn1IdRefusalTest, ADuplicateIsNamedBeforeTheRule) {
    // "Bad id" breaks the identifier rule itself, so refusing it as a duplicate proves which check
    // runs first.
    const StringList ids{"internet", "Bad id"};
    EXPECT_EQ(NewAsn1IdRefusal(ids, "private"), std::nullopt);
    EXPECT_EQ(NewAsn1IdRefusal(ids, "internet").value_or(""), "Item already exists");
    EXPECT_EQ(NewAsn1IdRefusal(ids, "Bad id").value_or(""), "Item already exists");
    // Comparison respects case, so this is no duplicate of "internet"; the capital at the start
    // then fails the rule.
    EXPECT_EQ(NewAsn1IdRefusal(ids, "Internet").value_or(""), "Invalid alphanumeric identifier");
    // Differs from a listed identifier by case alone and is valid, so it is accepted.
    EXPECT_EQ(NewAsn1IdRefusal(ids, "interneT"), std::nullopt);
}

TEST(NewRaRefusalTest, TakesTheFieldsCharactersWithinTheEntrysRoom) {
    const auto listed = [](const std::string& name) { return name == "ACME"; };
    EXPECT_EQ(NewRaRefusal("ACME-EAST", listed), std::nullopt);
    EXPECT_EQ(NewRaRefusal("ACME", listed).value_or(""), "Item already exists");
    // Small letters are refused here and not raised; raising is the work of RaiseRaName. The empty
    // name gets the same message.
    for (const std::string name : {"acme", "AC ME", "ACME_1", "CAF\xc9", ""})
        EXPECT_EQ(NewRaRefusal(name, listed).value_or(""),
                  "Not a valid RA name: capital letters and hyphens")
            << name;
    EXPECT_EQ(NewRaRefusal(std::string(kRaNameMax, 'A'), listed), std::nullopt);
    EXPECT_EQ(NewRaRefusal(std::string(kRaNameMax + 1, 'A'), listed).value_or(""),
              "RA name too long");
    // Raises letters and leaves the rest alone, so its result can still be refused, as this one
    // would be for its space.
    EXPECT_EQ(RaiseRaName("acme-East 1"), "ACME-EAST 1");
}

// What has to come back from the file is the description up to its last non-blank character,
// each line followed by its CR LF: blanks after it may run past the room.
TEST(DescriptionRefusalTest, CountsUpToTheLastNonBlankCharacter) {
    // A title of 200 and a line of 51 count as 200 + 2 + 51 = 253 and fit; one more character does
    // not. The CR LF after the last counted character is left out of the sum. An empty line in the
    // middle still costs its two characters when text follows it.
    const std::string tooMany = "Title and additional information hold at most 253 characters";
    const struct {
        std::string title;
        StringList lines;
        std::string refusal; // empty: it fits
    } cases[] = {
        {std::string(251, 't'), {}, ""},
        {std::string(252, 't'), {}, "A line holds at most 251 characters"},
        {std::string(200, 't'), {std::string(51, 'l')}, ""},
        {std::string(200, 't'), {std::string(52, 'l')}, tooMany},
        {std::string(200, 't'), {std::string(51, 'l') + "   "}, ""},
        {std::string(200, 't'), {std::string(51, 'l'), "", " x"}, tooMany},
        {"", {"tab\tin a line"}, ""},
        {"tab\tin the title", {}, "Control characters cannot be stored"},
        {"", {"line\nbreak"}, "Control characters cannot be stored"},
        {"", {"delete\x7f"}, "Control characters cannot be stored"},
        {"caf\xe9", {"\xa0"}, ""},
    };
    // A title of 252 stays within the total of 253 but breaks the limit for one line, so it gets
    // that message. A tab is accepted in the later lines and refused in the title.
    for (const auto& c : cases)
        EXPECT_EQ(DescriptionRefusal(c.title, c.lines).value_or(""), c.refusal)
            << c.title.size() << " " << c.lines.size();
}

// The limits follow from a line of 255 characters with a 4-character tag.
TEST(FieldLimitTest, LimitsFollowFromTheRecordLine) {
    // 255 characters less the four of the tag.
    EXPECT_EQ(kLineValueMax, 251u);
    // 251 less the eight digits of the number that stands before the name in a record line; the
    // same sum gives the limit for a dotted OID.
    EXPECT_EQ(kRaNameMax, 243u);
    EXPECT_EQ(kDottedOidMax, 243u);
    EXPECT_EQ(kDescriptionMax, 253u);
}

} // namespace
} // namespace nodaria::test
