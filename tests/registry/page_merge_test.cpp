// A save takes over only the fields the user changed since the page was filled.
#include "registry/page_merge.h"
#include "text/text.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace nodaria {
namespace {

using ::testing::ElementsAreArray;

// The page as it was filled, which the merge takes as its common ancestor. It has to agree with
// Stored() field by field, or an untouched page would look edited.
OidPage Shown() {
    OidPage page;
    page.Ra = "ACME";
    page.Title = "Title";
    page.MemoLines = {"line two"};
    page.Asn1Ids = {"first", "second"};
    return page;
}

// The record the page was filled from.
OidDef Stored() {
    OidDef rec;
    rec.FileId = "00000007";
    rec.Oid = "1.3";
    rec.Ra = "ACME";
    // The first line is the page's Title and the lines after it are its MemoLines. There is no CR
    // LF after the last line, which lets the cases tell a description left alone from one that was
    // rewritten.
    rec.Description = "Title\r\nline two";
    rec.Asn1Ids = {"first", "second"};
    // A child entry is the eight-digit number followed directly by the OID, here 00000008 and
    // 1.3.1.
    rec.Children = {"000000081.3.1"};
    // A case without a write expects this value to stay; a case with a write expects Today() in
    // its place.
    rec.Updated = 700000;
    return rec;
}

// Runs each case as a three-way merge of the shown page, the edited page and the record now on
// disk. Title and later lines count as separate fields although the record keeps them in one
// Description: a user's title "Mine" over a disk text of "Title", "line two", "line three" gives
// "Mine" with both of the other writer's lines.
TEST(PageMergeTest, TakesOverOnlyWhatTheUserChanged) {
    using PageEdit = std::function<void(OidPage&)>;
    using DiskEdit = std::function<void(OidDef&)>;
    const struct {
        const char* what;
        PageEdit user;   // the edit on the page
        DiskEdit other;  // what another writer changed in the file meanwhile
        DiskEdit expect; // the change to the stored record a write brings; none: no write
        // Names the fields in which the user's value replaced a different change by the other
        // writer. The same edit on both sides is not listed.
        std::vector<std::string> overruled;
    } cases[] = {
        {"a stale page writes nothing",
         [](OidPage&) {},
         [](OidDef& d) { d.Description = "Newer\r\ntext"; },
         nullptr,
         {}},
        {"an untouched page writes nothing", [](OidPage&) {}, [](OidDef&) {}, nullptr, {}},
        {"the draft mark joins the other writer's title",
         [](OidPage& p) { p.Draft = true; },
         [](OidDef& d) { d.Description = "Newer"; },
         [](OidDef& d) {
             // The expectation starts from Stored(), not from the disk record, so the other
             // writer's change has to be repeated here. The text has no closing CR LF because the
             // user edited neither title nor lines.
             d.Description = "Newer";
             d.Draft = true;
         },
         {}},
        {"the user's title wins over the other writer's; their removed line stays removed",
         [](OidPage& p) { p.Title = "Mine"; },
         [](OidDef& d) { d.Description = "Theirs"; },
         [](OidDef& d) { d.Description = "Mine\r\n"; },
         {"title"}},
        {"a memo edit keeps the other writer's new title",
         [](OidPage& p) { p.MemoLines = {"my line"}; },
         [](OidDef& d) { d.Description = "Newer\r\nline two"; },
         [](OidDef& d) { d.Description = "Newer\r\nmy line\r\n"; },
         {}},
        {"a title edit keeps the other writer's new lines",
         [](OidPage& p) { p.Title = "Mine"; },
         [](OidDef& d) { d.Description = "Title\r\nline two\r\nline three"; },
         [](OidDef& d) { d.Description = "Mine\r\nline two\r\nline three\r\n"; },
         {}},
        {"the user's lines win over the other writer's",
         [](OidPage& p) { p.MemoLines = {"mine"}; },
         [](OidDef& d) { d.Description = "Title\r\ntheirs"; },
         [](OidDef& d) { d.Description = "Title\r\nmine\r\n"; },
         {"description"}},
        {"with no other writer a title edit writes the page as it stands",
         [](OidPage& p) { p.Title = "Mine"; },
         [](OidDef& d) { d.Description = "Title\r\nline two\r\n"; },
         [](OidDef& d) { d.Description = "Mine\r\nline two\r\n"; },
         {}},
        {"the same edit made on both sides writes nothing",
         [](OidPage& p) { p.Title = "Same"; },
         [](OidDef& d) { d.Description = "Same\r\nline two"; },
         nullptr,
         {}},
        {"blanks after the last line are no edit",
         [](OidPage& p) { p.MemoLines.push_back("   "); },
         [](OidDef&) {},
         nullptr,
         {}},
        {"identifiers in another order are an edit",
         [](OidPage& p) {
             // The same two identifiers are swapped, so a comparison that ignored order would miss
             // the edit.
             p.Asn1Ids = {"second", "first"};
         },
         [](OidDef&) {},
         [](OidDef& d) {
             d.Asn1Ids = {"second", "first"};
         },
         {}},
        {"an RA the list lacks is stored empty, as a save always did",
         [](OidPage& p) { p.Ra = ""; },
         [](OidDef&) {},
         [](OidDef& d) { d.Ra = ""; },
         {}},
        {"the other writer's new child stays listed",
         [](OidPage& p) { p.Draft = true; },
         [](OidDef& d) { d.Children.push_back("000000091.3.2"); },
         [](OidDef& d) {
             // The user touched the draft mark alone, so the entry for 00000009 has to come from
             // the disk record.
             d.Children.push_back("000000091.3.2");
             d.Draft = true;
         },
         {}},
    };
    for (const auto& c : cases) {
        OidPage edited = Shown();
        c.user(edited);
        OidDef disk = Stored();
        c.other(disk);
        // Copied after the other writer's edit and before the merge, this is what a case without a
        // write must leave behind, the old Updated included.
        OidDef expected = disk;
        // An empty function, given as nullptr in the table, tests false and stands for no write.
        if (c.expect) {
            expected = Stored();
            c.expect(expected);
            expected.Updated = Today();
        }

        // The merge changes disk in place and returns what it did, so the checks below look at
        // both.
        const MergeResult result = MergeOidEdits(Shown(), edited, disk);
        EXPECT_EQ(result.Changed, c.expect != nullptr) << c.what;
        // Compares count and order too, so an empty list demands that nothing was overruled.
        EXPECT_THAT(result.Overruled, ElementsAreArray(c.overruled)) << c.what;
        EXPECT_EQ(disk.Description, expected.Description) << c.what;
        EXPECT_EQ(disk.Draft, expected.Draft) << c.what;
        EXPECT_EQ(disk.Ra, expected.Ra) << c.what;
        EXPECT_EQ(disk.Asn1Ids, expected.Asn1Ids) << c.what;
        EXPECT_EQ(disk.Children, expected.Children) << c.what;
        EXPECT_EQ(disk.Updated, expected.Updated) << c.what;
    }
}

// Covers both directions on one record: the email was changed on disk alone and stays, while the
// phone was changed on both sides and goes to the user.
TEST(PageMergeTest, RaPageKeepsTheOtherWritersContactFields) {
    RaPage shown;
    shown.ContactName = "Desk";
    shown.ContactEmail = "desk@example.org";
    RaDef disk;
    disk.ContactName = "Desk";
    disk.ContactEmail = "new@example.org"; // changed by another writer
    // The shown page has no phone, so this counts as the other writer's change as well.
    disk.ContactPhone = "+00 1";

    RaPage edited = shown;
    edited.ContactPhone = "+00 1 "; // a blank typed at the end is an edit
    MergeResult result = MergeRaEdits(shown, edited, disk);
    EXPECT_TRUE(result.Changed);
    // The two numbers differ by the closing blank alone, and that is enough to report the field.
    // Blanks after the last line of an OID page's memo, in contrast, are no edit.
    EXPECT_THAT(result.Overruled, ElementsAreArray({"phone"}));
    EXPECT_EQ(disk.ContactPhone, "+00 1 ");
    EXPECT_EQ(disk.ContactEmail, "new@example.org");

    // The saved page now serves as both shown and edited, so there is no user change to carry
    // over, even though its email still differs from the one on disk.
    result = MergeRaEdits(edited, edited, disk);
    EXPECT_FALSE(result.Changed) << "a page saved once writes nothing the second time";
}

} // namespace
} // namespace nodaria
