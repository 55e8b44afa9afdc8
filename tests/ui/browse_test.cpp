// Browsing is harmless: showing every record of a registry full of odd records and closing
// the window leaves every file as it was, except the one documented normalisation (an RA
// written in other letter case is stored as the RA list spells it).
#include "store/oid_file.h"
#include "support/form_fixture.h"
#include "text/text.h"
#include "ui/ra_choice.h"

#include <QComboBox>
#include <QLabel>

#include <chrono>
#include <map>
#include <set>

namespace nodaria::test {
namespace {

const std::string kFixtures = std::string(NODARIA_FIXTURES) + "/ui/save/browse/";

// The write time counts as well as the bytes, so a file rewritten with the same content still
// compares as changed.
struct FileState {
    std::string bytes;
    std::filesystem::file_time_type mtime;
    bool operator==(const FileState&) const = default;
};

std::ostream& operator<<(std::ostream& os, const FileState& s) {
    return os << s.bytes.size() << " bytes";
}

// Ties references, so the record must outlive the result. Ra and Updated are left out because the
// normalisation changes both; the test checks them on their own.
auto Fields(const OidDef& r) {
    return std::tie(r.FileId, r.Oid, r.Asn1Ids, r.UnilLines, r.Description, r.Children,
                    r.ParentFileId, r.ParentOid, r.Draft, r.Created, r.ExtraLines);
}

class BrowseTest : public FormTest {
protected:
    void SetUp() override {
        // 9000 hours is 375 days, far enough back that a write made during the test cannot end up
        // with the same time.
        const auto old = std::filesystem::file_time_type::clock::now() - std::chrono::hours(9000);
        for (const auto& entry : std::filesystem::directory_iterator(kFixtures)) {
            const std::string name = entry.path().filename().string();
            reg.WriteRaw(name, ReadFixture(name));
            // Set after the write, which would otherwise replace the old time with the present
            // one.
            std::filesystem::last_write_time(reg.Path(name), old);
        }
        // This overload throws when the file is missing, so NODARIA.INI must exist by now. The
        // snapshots hold it too, so a rewrite of the settings would also show.
        std::filesystem::last_write_time(reg.Path("NODARIA.INI"), old);
    }

    static std::string ReadFixture(const std::string& name) {
        std::ifstream in(kFixtures + name, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }

    // Keyed by name, so a file added or removed makes two snapshots unequal just as a changed one
    // does.
    std::map<std::string, FileState> Snapshot() const {
        std::map<std::string, FileState> files;
        for (const std::string& name : reg.Files())
            files[name] = {reg.Read(name), reg.MTime(name)};
        return files;
    }
};

TEST_F(BrowseTest, ShowingEveryItemWithTheKeyboardAndClosingChangesOnlyTheCaseOfOneRa) {
    const auto before = Snapshot();
    OidDef caseRecord;
    ReadOidFile(reg.Path("00000002.OID"), caseRecord);
    // Guards the fixture: a record stored as SAMPLE-RA would leave nothing to normalise.
    ASSERT_EQ(caseRecord.Ra, "sample-ra");

    TForm1& f = Start();
    ASSERT_EQ(f.Outline1.Count(), 9);
    Focus(f.Outline1View);
    // The item selected at the start is recorded first, so nine items take eight key presses.
    std::vector<int> visited = {Selected()};
    std::set<int> pages;
    for (int step = 1; step < f.Outline1.Count(); ++step) {
        QTest::keyClick(f.Outline1View, Qt::Key_Down);
        visited.push_back(Selected());
        pages.insert(Page());
        if (f.Outline1.ItemAt(Selected()).Text() == "OID:2.999 example") {
            // The unknown RA is shown as it is stored, set apart from the list.
            EXPECT_EQ(RaChoiceText(f.ComboBox1), "NOT-LISTED");
        }
        if (f.Outline1.ItemAt(Selected()).Text() == "OID:1.3 dod [DRAFT]") {
            EXPECT_EQ(RaChoiceText(f.ComboBox1), "SAMPLE-RA");
        }
    }
    EXPECT_EQ(visited, (std::vector<int>{1, 2, 3, 4, 5, 6, 7, 8, 9}));
    // Pages are recorded only after a key press, so the one shown at the start is not in the set.
    EXPECT_EQ(pages, (std::set<int>{kPageOid, kPageRa, kPageRaIntro}));
    EXPECT_TRUE(f.close());
    EXPECT_TRUE(dialogs.boxes.empty());
    EXPECT_EQ(dialogs.beeps, 0);

    auto after = Snapshot();
    OidDef written;
    ReadOidFile(reg.Path("00000002.OID"), written);
    EXPECT_EQ(written.Ra, "SAMPLE-RA");
    EXPECT_EQ(written.Updated, Today());
    EXPECT_EQ(Fields(written), Fields(caseRecord));
    // This file's bytes and time rightly differ, so it leaves both maps; the others must match in
    // both.
    after.erase("00000002.OID");
    auto expected = before;
    expected.erase("00000002.OID");
    EXPECT_EQ(after, expected);
}

// The same round with mouse clicks, twice over: a record already normalised stays put too.
TEST_F(BrowseTest, ClickingEveryItemTwiceWritesNothingAfterTheNormalisation) {
    {
        TForm1& f = Start();
        Click(FindItem(f, "OID:1.3 dod [DRAFT]"));
        // Moving to another item saves the page just left, which is when the record gets
        // normalised.
        Click(FindItem(f, "Object Identifiers"));
        // Destroys the window that f refers to; the block ends here so that f cannot be used
        // afterwards.
        form.reset();
    }
    const auto before = Snapshot();

    TForm1& f = Start();
    for (int round = 0; round < 2; ++round)
        for (int item = 1; item <= f.Outline1.Count(); ++item)
            Click(item);
    EXPECT_TRUE(f.close());

    EXPECT_EQ(Snapshot(), before);
    EXPECT_TRUE(dialogs.boxes.empty());
}

} // namespace
} // namespace nodaria::test
