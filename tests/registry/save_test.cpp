// Saving a page: which fields count as changed, what a save writes, and that an unchanged
// page writes nothing.
#include "registry/export.h"
#include "registry/page_merge.h"
#include "registry/registry.h"
#include "registry/rules.h"
#include "store/oid_file.h"
#include "store/ra_file.h"
#include "support/expect_failure.h"
#include "support/save_fixture.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <tuple>

namespace nodaria::test {
namespace {

// Ties the fields into a tuple of references, so that one comparison covers them all. The
// references last as long as the record: a temporary passed inside EXPECT_EQ lives until the
// comparison is done. A field added to OidDef is not compared until it is listed here.
auto Fields(const OidDef& r) {
    return std::tie(r.FileId, r.Oid, r.Asn1Ids, r.UnilLines, r.Description, r.Children,
                    r.ParentFileId, r.ParentOid, r.Ra, r.Draft, r.Created, r.Updated, r.ExtraLines);
}

// The counterpart for RA records, with the same rule: a field left out of this list can change
// without a test noticing.
auto Fields(const RaDef& r) {
    return std::tie(r.FileId, r.RaName, r.ParentFileId, r.ParentName, r.Children, r.ContactName,
                    r.ContactEmail, r.ContactPhone, r.Created, r.Updated, r.ExtraLines);
}

// Puts one OID record and one RA record into a fresh directory and saves pages through the
// registry, while the stored result is read back from the files directly.
class SaveTest : public ::testing::Test {
protected:
    void SetUp() override {
        dir.Write("00000001.OID", kOidLines);
        dir.Write("00000001.RA_", kRaLines);
        // An old modification time, so that any write shows.
        for (const std::string& name : dir.Files())
            std::filesystem::last_write_time(dir.Path(name),
                                             std::filesystem::file_time_type::clock::now() -
                                                 std::chrono::hours(24 * 400));
    }
    // Reads with the file reader and not through the registry, so what a save left is judged by
    // the record and not by the page made from it.
    OidDef StoredOid() const {
        OidDef rec;
        ReadOidFile(dir.Path("00000001.OID"), rec);
        return rec;
    }
    RaDef StoredRa() const {
        RaDef rec;
        ReadRaFile(dir.Path("00000001.RA_"), rec);
        return rec;
    }
    // The file holds these lines and was not replaced since `mtime`.
    bool Unchanged(const std::string& name, const std::vector<std::string>& lines,
                   std::filesystem::file_time_type mtime) const {
        // Both halves are needed: a save that wrote the same bytes again would pass the first and
        // fail the second.
        return dir.Read(name) == Crlf(lines) && dir.MTime(name) == mtime;
    }

    // Saves the page as edited after it was shown as read; true when the file was written.
    bool SaveOid(const OidPage& shown, const OidPage& edited) {
        // The registry gets the page as it was shown and as it is now, since the difference
        // between them is what the user changed.
        return registry.SaveOidPage({1, "2.999"}, shown, edited, notes).Written;
    }
    bool SaveRa(const RaPage& shown, const RaPage& edited) {
        return registry.SaveRaPage({1, "ACME"}, shown, edited, notes).Written;
    }

    TempDir dir;
    Registry registry{[this] { return dir.Dir(); }};
    Notes notes;
};

TEST_F(SaveTest, PageShowsTheStoredRecord) {
    const OidPage page = registry.ReadOidPage("00000001.OID");
    // The stored description is one text with CR LF between its lines. The page splits it: the
    // first line is the title and the others are the memo lines.
    EXPECT_TRUE(page == (OidPage{"ACME",
                                 false,
                                 "Title",
                                 {"first line", "second line"},
                                 {"alpha", "beta"},
                                 "2020-01-01",
                                 "2020-02-02"}));
    const RaPage ra = registry.ReadRaPage("00000001.RA_");
    EXPECT_EQ(
        std::tie(ra.ContactName, ra.ContactEmail, ra.ContactPhone, ra.Created, ra.Updated),
        std::make_tuple("Registry Desk", "desk@acme.org", "+00 1234", "2020-01-01", "2020-02-02"));
}

TEST_F(SaveTest, MissingFileShowsAnEmptyPage) {
    // A missing file does not throw here. Dates that are not there show as 0000-00-00 and not as
    // empty text, so a check for an empty string would miss them.
    EXPECT_TRUE(registry.ReadOidPage("00000009.OID") ==
                (OidPage{"", false, "", {}, {}, "0000-00-00", "0000-00-00"}));
    const RaPage ra = registry.ReadRaPage("00000009.RA_");
    EXPECT_EQ(ra.ContactName + ra.ContactEmail + ra.ContactPhone, "");
    EXPECT_EQ(ra.Created, "0000-00-00");
}

// The reads a command or a search makes: they tell how the read ended instead of throwing,
// and give the page of what was read.
TEST_F(SaveTest, TryReadsTellHowTheReadEnded) {
    // One outcome object serves all three reads, so each call has to set it afresh: first Ok, then
    // CannotOpen, then BadField.
    ReadOutcome read;
    EXPECT_TRUE(registry.TryReadOidPage("00000001.OID", read) ==
                registry.ReadOidPage("00000001.OID"));
    EXPECT_TRUE(read.Ok());
    EXPECT_TRUE(registry.TryReadOidPage("00000009.OID", read) ==
                (OidPage{"", false, "", {}, {}, "0000-00-00", "0000-00-00"}));
    EXPECT_EQ(read.Status, ReadStatus::CannotOpen);
    // Month 13 and day 45 are no date. The read still gives a page, with the date left at zero,
    // and the status tells that a field was bad.
    dir.Write("00000002.RA_", {"VERS2024", "SELF00000002X", "CDAT2020-13-45"});
    EXPECT_EQ(registry.TryReadRaPage("00000002.RA_", read).Created, "0000-00-00");
    EXPECT_EQ(read.Status, ReadStatus::BadField);
}

// One split for the window, show and export: a line break at the end starts no memo line.
TEST(RecordPage, ALineBreakAtTheEndStartsNoLine) {
    OidDef rec;
    // The text splits into Title, one, an empty line and two. The empty line in the middle counts
    // as a line, the CR LF at the end does not open another, and the export joins the memo again
    // without that last break.
    rec.Description = "Title\r\none\r\n\r\ntwo\r\n";
    const OidPage page = OidPageOf(rec);
    EXPECT_EQ(page.Title, "Title");
    EXPECT_EQ(page.MemoLines, (StringList{"one", "", "two"}));
    EXPECT_EQ(ExportedOidOf("2.5", rec).description, "one\r\n\r\ntwo");
    // Without a line break there are no memo lines at all, not one empty line.
    rec.Description = "Title only";
    EXPECT_EQ(ExportedOidOf("2.5", rec).description, "");
    EXPECT_EQ(OidPageOf(rec).MemoLines, StringList{});
}

// One row of the table below: an edit made to the shown page, and the same change put in terms of
// the stored record.
struct OidCase {
    // This also becomes the last part of the test's name, so it has to be unique in its table and
    // made of letters, digits and underscores.
    const char* name;
    std::function<void(OidPage&)> edit;
    // How the stored record changes; empty when the save must write nothing.
    std::function<void(OidDef&)> expect;
};

// GoogleTest prints the parameter of a failed test with this operator; without it the output would
// be the raw bytes of the struct.
std::ostream& operator<<(std::ostream& os, const OidCase& c) {
    return os << c.name;
}

class OidSaveTest : public SaveTest, public ::testing::WithParamInterface<OidCase> {};

// Applies the edit to a copy of the shown page, saves, and compares the file with what the row
// says. The record and the file time are taken before the save, as they are the base for both
// outcomes.
TEST_P(OidSaveTest, WritesExactlyTheChangedFieldsWithTodaysDate) {
    const OidCase& c = GetParam();
    const OidPage shown = registry.ReadOidPage("00000001.OID");
    OidPage page = shown;
    const OidDef before = StoredOid();
    const auto mtime = dir.MTime("00000001.OID");

    c.edit(page);
    const bool written = SaveOid(shown, page);

    // An empty std::function converts to false, so a row with nullptr demands that nothing was
    // written.
    EXPECT_EQ(written, static_cast<bool>(c.expect));
    if (!c.expect) {
        EXPECT_TRUE(Unchanged("00000001.OID", kOidLines, mtime));
        return;
    }
    // The expected record starts as a copy of the old one, so every field the row does not mention
    // must come through unchanged, including lines kept as extra.
    OidDef expected = before;
    c.expect(expected);
    // The rows do not mention the date: a save that writes sets Updated to today, whatever field
    // was edited.
    expected.Updated = Today();
    EXPECT_EQ(Fields(StoredOid()), Fields(expected));
}

// Title and memo lines are separate on the page but one description in the record, so a row that
// edits either expects the whole text joined with CR LF. Letter case and the order of identifiers
// count as changes; blanks around the description do not.
INSTANTIATE_TEST_SUITE_P(
    Fields, OidSaveTest,
    ::testing::Values(
        OidCase{"NothingTouched", [](OidPage&) {}, nullptr},
        OidCase{"RaChosen", [](OidPage& p) { p.Ra = "BETA"; }, [](OidDef& r) { r.Ra = "BETA"; }},
        OidCase{"RaCleared", [](OidPage& p) { p.Ra.clear(); }, [](OidDef& r) { r.Ra.clear(); }},
        OidCase{"RaInOtherLetterCase", [](OidPage& p) { p.Ra = "Acme"; },
                [](OidDef& r) { r.Ra = "Acme"; }},
        OidCase{"DraftSet", [](OidPage& p) { p.Draft = true; }, [](OidDef& r) { r.Draft = true; }},
        OidCase{"TitleExtended", [](OidPage& p) { p.Title += " and more"; },
                [](OidDef& r) { r.Description = "Title and more\r\nfirst line\r\nsecond line"; }},
        OidCase{"MemoLineAdded", [](OidPage& p) { p.MemoLines.push_back("third line"); },
                [](OidDef& r) { r.Description += "\r\nthird line"; }},
        OidCase{"MemoLinesJoined", [](OidPage& p) { p.MemoLines = {"first linesecond line"}; },
                [](OidDef& r) { r.Description = "Title\r\nfirst linesecond line"; }},
        OidCase{"BlanksAndEmptyLinesAfterTheMemo",
                [](OidPage& p) {
                    // Blanks at the end of the last line, and empty or blank lines after it, do
                    // not count as a change. The page differs from the shown one as a value, so
                    // comparing the two pages field by field would wrongly lead to a write.
                    p.MemoLines.back() += "  ";
                    p.MemoLines.insert(p.MemoLines.end(), {"", " ", ""});
                },
                nullptr},
        OidCase{"BlanksBeforeTheTitle", [](OidPage& p) { p.Title = "   " + p.Title; }, nullptr},
        OidCase{"DescriptionBeyond255CharactersIsCut",
                [](OidPage& p) { p.MemoLines.push_back(std::string(300, 'x')); },
                // The joined text is cut at 255; read back, the cut's last 2 bytes go as
                // the last line's CR LF would.
                [](OidDef& r) {
                    // These lines take 7 + 12 + 13 = 32 bytes, and the x's fill the description up
                    // to exactly kDescriptionMax. The rest of the 300 typed are lost.
                    const std::string lines = "Title\r\nfirst line\r\nsecond line\r\n";
                    r.Description = lines + std::string(kDescriptionMax - lines.size(), 'x');
                }},
        OidCase{"IdentifierAdded", [](OidPage& p) { p.Asn1Ids.push_back("gamma"); },
                [](OidDef& r) {
                    r.Asn1Ids = {"alpha", "beta", "gamma"};
                }},
        OidCase{"IdentifierRemoved", [](OidPage& p) { p.Asn1Ids.pop_back(); },
                [](OidDef& r) { r.Asn1Ids = {"alpha"}; }},
        OidCase{"IdentifiersReordered",
                [](OidPage& p) {
                    // The same two identifiers in another order must be written, so they are
                    // compared as a list and not as a set.
                    p.Asn1Ids = {"beta", "alpha"};
                },
                [](OidDef& r) {
                    r.Asn1Ids = {"beta", "alpha"};
                }},
        OidCase{"EverythingAtOnce",
                [](OidPage& p) {
                    p.Ra = "BETA";
                    p.Draft = true;
                    p.Title = "New";
                    // With no memo lines left the stored description is the bare title, with no CR
                    // LF after it.
                    p.MemoLines.clear();
                    p.Asn1Ids.push_back("gamma");
                },
                [](OidDef& r) {
                    r.Ra = "BETA";
                    r.Draft = true;
                    r.Description = "New";
                    r.Asn1Ids.push_back("gamma");
                }}),
    [](const ::testing::TestParamInfo<OidCase>& p) { return std::string(p.param.name); });

// The same kind of row for an RA page, where each contact field maps to one field of the record.
struct RaCase {
    const char* name;
    std::function<void(RaPage&)> edit;
    std::function<void(RaDef&)> expect; // empty: nothing written
};

std::ostream& operator<<(std::ostream& os, const RaCase& c) {
    return os << c.name;
}

class RaSaveTest : public SaveTest, public ::testing::WithParamInterface<RaCase> {};

// Works as the OID test does, on the RA file: the expected record is the old one plus the row's
// change and today's date.
TEST_P(RaSaveTest, WritesExactlyTheChangedFieldsWithTodaysDate) {
    const RaCase& c = GetParam();
    const RaPage shown = registry.ReadRaPage("00000001.RA_");
    RaPage page = shown;
    const RaDef before = StoredRa();
    const auto mtime = dir.MTime("00000001.RA_");

    c.edit(page);
    const bool written = SaveRa(shown, page);

    EXPECT_EQ(written, static_cast<bool>(c.expect));
    if (!c.expect) {
        EXPECT_TRUE(Unchanged("00000001.RA_", kRaLines, mtime));
        return;
    }
    RaDef expected = before;
    c.expect(expected);
    expected.Updated = Today();
    EXPECT_EQ(Fields(StoredRa()), Fields(expected));
}

// Contact fields are taken as typed: the blank after the phone number is a change and is stored,
// unlike the blanks after a memo.
INSTANTIATE_TEST_SUITE_P(
    Fields, RaSaveTest,
    ::testing::Values(RaCase{"NothingTouched", [](RaPage&) {}, nullptr},
                      RaCase{"NameExtended", [](RaPage& p) { p.ContactName += " 2"; },
                             [](RaDef& r) { r.ContactName = "Registry Desk 2"; }},
                      RaCase{"MailReplaced", [](RaPage& p) { p.ContactEmail = "info@acme.org"; },
                             [](RaDef& r) { r.ContactEmail = "info@acme.org"; }},
                      RaCase{"PhoneEmptied", [](RaPage& p) { p.ContactPhone.clear(); },
                             [](RaDef& r) { r.ContactPhone.clear(); }},
                      RaCase{"BlankAfterThePhone", [](RaPage& p) { p.ContactPhone += " "; },
                             [](RaDef& r) { r.ContactPhone = "+00 1234 "; }},
                      RaCase{"DatesAreNotFields",
                             [](RaPage& p) {
                                 // The dates are on the page for showing. A difference in them is
                                 // no edit, and neither value reaches the file.
                                 p.Created = "1999-01-01";
                                 p.Updated = "";
                             },
                             nullptr}),
    [](const ::testing::TestParamInfo<RaCase>& p) { return std::string(p.param.name); });

TEST_F(SaveTest, SaveTwiceAfterOneChangeWritesOnce) {
    const OidPage shown = registry.ReadOidPage("00000001.OID");
    OidPage page = shown;
    page.Draft = true;
    ASSERT_TRUE(SaveOid(shown, page));
    const std::string bytes = dir.Read("00000001.OID");
    // The first save has just given the file a current time, so it is set back by a day; otherwise
    // a second write might leave a time too close to tell.
    std::filesystem::last_write_time(dir.Path("00000001.OID"),
                                     std::filesystem::file_time_type::clock::now() -
                                         std::chrono::hours(24));
    const auto mtime = dir.MTime("00000001.OID");

    // The shown page is still the old one, so the two pages differ in Draft as before. The save
    // must find that the file already holds the new value and leave it alone.
    EXPECT_FALSE(SaveOid(shown, page));

    EXPECT_EQ(dir.Read("00000001.OID"), bytes);
    EXPECT_EQ(dir.MTime("00000001.OID"), mtime);
}

TEST_F(SaveTest, SaveKeepsWhatOthersWroteToTheFileSinceItWasShown) {
    const OidPage shown = registry.ReadOidPage("00000001.OID");
    OidPage page = shown;
    // Stands for another program that adds a child after the page was read. The position 3 depends
    // on the order of kOidLines.
    std::vector<std::string> lines = kOidLines;
    lines.insert(lines.begin() + 3, "CHLD000000092.999.1");
    dir.Write("00000001.OID", lines);

    page.Title = "Retitled";
    // The page has no field for children, so the save has to start from the file as it is now and
    // replace just what was edited. Writing back a record remembered from the time of showing
    // would drop the new child.
    SaveOid(shown, page);

    const OidDef rec = StoredOid();
    EXPECT_EQ(rec.Children, StringList{"000000092.999.1"});
    EXPECT_EQ(rec.Description, "Retitled\r\nfirst line\r\nsecond line");
    // A line with a tag the record has no field for is kept with its tag and comes through the
    // save.
    EXPECT_EQ(rec.ExtraLines, StringList{"XTRAkept as it is"});
}

// Beyond the first 255 characters of the joined identifiers a new one must still count.
TEST_F(SaveTest, IdentifierAddedBehindLongIdentifiersIsSaved) {
    std::vector<std::string> lines = {"VERS2022", "SELF000000012.999", "SUPR00000000"};
    StringList ids;
    // Five identifiers, a to e, of 60 characters each make 300, so the one added later lies past
    // 255 even without separators. A comparison of shortened text would find both lists equal and
    // skip the write.
    for (char c = 'a'; c < 'f'; ++c) {
        ids.push_back(std::string(60, c));
        lines.push_back("ASN1" + ids.back());
    }
    dir.Write("00000001.OID", lines);
    const OidPage shown = registry.ReadOidPage("00000001.OID");
    OidPage page = shown;

    page.Asn1Ids.push_back("late");
    EXPECT_TRUE(SaveOid(shown, page));

    ids.push_back("late");
    EXPECT_EQ(StoredOid().Asn1Ids, ids);
}

TEST_F(SaveTest, UnreadableDateEndsTheSaveBeforeAnythingIsWritten) {
    const OidPage shown = registry.ReadOidPage("00000001.OID");
    OidPage page = shown;
    // The page was read while the date was still good; month 13 gets into the file afterwards, so
    // it is the save's own reading that fails. Index 11 has to follow the order of kOidLines.
    std::vector<std::string> lines = kOidLines;
    lines[11] = "UDAT2020-13-01";
    dir.Write("00000001.OID", lines);
    // Taken after the file was replaced, since that gave it a new time.
    const auto mtime = dir.MTime("00000001.OID");
    page.Title = "Retitled";

    ExpectFailure<EOperationError>([&] { SaveOid(shown, page); },
                                   "Invalid argument to date encode");

    // Compared with the altered lines and not with kOidLines: the bad date must still be there,
    // neither repaired nor dropped.
    EXPECT_TRUE(Unchanged("00000001.OID", lines, mtime));
}

} // namespace
} // namespace nodaria::test
