// The registry's rules for new arcs, identifiers and RA names.
#include "registry/rules.h"

#include <gtest/gtest.h>

namespace nodaria::test {
namespace {

struct IdCase {
    std::string text;
    bool valid;
};

std::ostream& operator<<(std::ostream& os, const IdCase& c) {
    return os << '"' << c.text << '"';
}

class IdentifierRuleTest : public ::testing::TestWithParam<IdCase> {};

TEST_P(IdentifierRuleTest, FollowsTheIdentifierRule) {
    EXPECT_EQ(IsValidAsn1Identifier(GetParam().text), GetParam().valid);
}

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

} // namespace
} // namespace nodaria::test
