// Records that share an OID, and writes that must stay where the lock is held.
#include "registry/registry.h"
#include "store/directory_lock.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

namespace nodaria::test {
namespace {

class SameOidTest : public ::testing::Test {
protected:
    // The file helpers below write and read through this directory, and the registry asks for its
    // path by callback, so both work on the same files.
    TempDir dir;
    Registry registry{[this] { return dir.Dir(); }};
    Notes notes;
};

// 1.3.6.1 lists 1.3.6.1.4 twice, as 00000005.OID and as 00000009.OID, each with its own
// children; 00000007.OID below it is an orphan that no record links.
TEST_F(SameOidTest, DeletingOneOfTwoSiblingsOfOneOidLeavesTheOthersSubtree) {
    // A CHLD or SUPR value is an eight-digit file number followed directly by an OID:
    // CHLD000000051.3.6.1.4 names file 00000005 and OID 1.3.6.1.4. The two child lines here differ
    // in the file number alone.
    dir.Write("00000001.OID", {"VERS2022", "SELF000000011.3.6.1", "SUPR00000000",
                               "CHLD000000051.3.6.1.4", "CHLD000000091.3.6.1.4", "DRFT0"});
    dir.Write("00000005.OID", {"VERS2022", "SELF000000051.3.6.1.4", "SUPR000000011.3.6.1",
                               "CHLD000000061.3.6.1.4.1", "DRFT0"});
    dir.Write("00000006.OID", {"VERS2022", "SELF000000061.3.6.1.4.1", "SUPR000000051.3.6.1.4"});
    dir.Write("00000007.OID", {"VERS2022", "SELF000000071.3.6.1.4.7", "SUPR000000051.3.6.1.4"});
    dir.Write("00000009.OID", {"VERS2022", "SELF000000091.3.6.1.4", "SUPR000000011.3.6.1",
                               "CHLD000000101.3.6.1.4.1", "CHLD000000111.3.6.1.4.2", "DRFT0"});
    dir.Write("00000010.OID", {"VERS2022", "SELF000000101.3.6.1.4.1", "SUPR000000091.3.6.1.4",
                               "CHLD000000121.3.6.1.4.1.1"});
    dir.Write("00000011.OID", {"VERS2022", "SELF000000111.3.6.1.4.2", "SUPR000000091.3.6.1.4"});
    dir.Write("00000012.OID", {"VERS2022", "SELF000000121.3.6.1.4.1.1", "SUPR000000101.3.6.1.4.1"});
    // The bytes of the surviving sibling are kept to show later that the delete did not rewrite
    // it.
    const std::string other = dir.Read("00000009.OID");

    // Descendants have to be told apart by file number, as the OID text is the same for both
    // siblings. 00000007.OID has no CHLD line naming it and is found by its SUPR line, which names
    // file 00000005; 00000010.OID and 00000011.OID name 00000009 there and stay out. The record
    // asked about is not in the result.
    const auto found = FindDescendantFiles(registry.DataPath(), {5, "1.3.6.1.4"});
    ASSERT_TRUE(found);
    std::vector<std::string> names;
    for (const auto& f : *found)
        names.push_back(f.Name);
    // Sorting keeps the check independent of the order in which the files were found.
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{"00000006.OID", "00000007.OID"}));

    // The count covers the record itself and its descendants: 00000005, 00000006 and 00000007 make
    // 3.
    EXPECT_EQ(registry.DeleteOid({5, "1.3.6.1.4"}, {1, "1.3.6.1"}, notes), 3);

    EXPECT_EQ(dir.Files(), (std::vector<std::string>{"00000001.OID", "00000009.OID", "00000010.OID",
                                                     "00000011.OID", "00000012.OID"}));
    // The parent loses just the line of file 00000005. The comparison is of whole contents, so a
    // lost DRFT line or an added date would show too.
    EXPECT_EQ(dir.Read("00000001.OID"), Crlf({"VERS2022", "SELF000000011.3.6.1", "SUPR00000000",
                                              "CHLD000000091.3.6.1.4", "DRFT0"}));
    EXPECT_EQ(dir.Read("00000009.OID"), other);
    EXPECT_TRUE(notes.empty());
}

// The window's tree may be out of date: the parent's file is what decides.
TEST_F(SameOidTest, CreatingAnOidTheParentsFileListsAlreadyIsRefused) {
    // The root record has number 0 and an empty OID. Its last child line reads as file 00000006
    // with OID 2, the OID that the test then tries to create.
    dir.Write("00000000.OID", {"VERS2022", "SELF00000000", "SUPR00000000", "CHLD000000011",
                               "CHLD000000062", "DRFT0"});
    dir.Write("00000001.OID", {"VERS2022", "SELF000000011", "SUPR00000000"});
    dir.Write("00000006.OID", {"VERS2022", "SELF000000062", "SUPR00000000"});
    const auto before = dir.Files();
    const std::string root = dir.Read("00000000.OID");

    try {
        // The call passes the parent's number and OID but no list of its children, so the
        // duplicate can only come to light from the files. ADD_FAILURE does not throw, so a create
        // that went through is reported and the checks below still run.
        registry.CreateOid({0, ""}, "2", {}, notes);
        ADD_FAILURE() << "created";
    } catch (const EOperationError& e) {
        EXPECT_STREQ(e.what(), "Item already exists");
        EXPECT_EQ(e.Detail(), "00000000.OID lists OID:2 already. OID:2 was not created.");
    }
    EXPECT_EQ(dir.Files(), before);
    EXPECT_EQ(dir.Read("00000000.OID"), root);
}

// A record that holds more after its end-of-file mark is never written back: that part
// would be lost.
TEST_F(SameOidTest, ARecordNotReadWholeIsNeverSaved) {
    // What stands before the mark is a complete record by itself, so a reader that stopped there
    // would miss the child and the date without any sign of it.
    const std::string bytes = Crlf({"VERS2022", "SELF000000021.3", "SUPR00000000"}) + "\x1a" +
                              Crlf({"CHLD000000031.3.6", "CDAT2024-01-01"});
    dir.WriteRaw("00000002.OID", bytes);
    // The two pages differ in the title, so there is a change to save and the refusal cannot be
    // mistaken for a save with nothing to do.
    OidPage shown;
    OidPage edited = shown;
    edited.Title = "typed";
    try {
        registry.SaveOidPage({2, "1.3"}, shown, edited, notes);
        ADD_FAILURE() << "saved";
    } catch (const EOperationError& e) {
        EXPECT_STREQ(e.what(), "00000002.OID could not be read whole: it holds more after its "
                               "end-of-file mark (Ctrl-Z)");
    }
    // Creating a child means adding a line to the parent's file, so a parent not read whole stops
    // this too. The file list below shows that no child file was left behind.
    EXPECT_THROW(registry.CreateOid({2, "1.3"}, "1.3.7", {}, notes), EOperationError);
    EXPECT_EQ(dir.Read("00000002.OID"), bytes);
    EXPECT_EQ(dir.Files(), std::vector<std::string>{"00000002.OID"});
}

// The writes follow the lock, not the data path: a path that names another directory, or a
// lock file removed (and taken by another program), stops every write.
class LockFollowTest : public ::testing::Test {
protected:
    // Both directories get the same records, so each call has its target in either one, and the
    // lock is what makes the difference. The lock is taken on the first directory, which path
    // names at the start.
    void SetUp() override {
        for (const TempDir* d : {&locked, &other}) {
            d->Write("00000000.OID",
                     {"VERS2022", "SELF00000000", "SUPR00000000", "CHLD000000011", "DRFT0"});
            d->Write("00000001.OID", {"VERS2022", "SELF000000011", "SUPR00000000", "DRFT0"});
            d->Write("00000000.RA_",
                     {"VERS2024", "SELF00000000", "SUPR00000000", "CHLD00000001ACME"});
            d->Write("00000001.RA_", {"VERS2024", "SELF00000001ACME", "SUPR00000000"});
        }
        lock = std::make_unique<DirectoryLock>(locked.Dir());
        ASSERT_TRUE(lock->Locked());
        // The registry gets a plain pointer while the fixture keeps ownership of the lock. The two
        // texts come back in the refusals: the first names the holder, the second is the ending
        // that tells what to do.
        registry.WriteUnder(lock.get(), "this window", ": press F5");
    }

    // Every writing call, each refused with text; no file of either directory changes.
    void ExpectEveryWriteRefused(const std::string& text) {
        const auto before = Snapshot();
        // Runs one call and compares the whole message. A call that does not throw is reported by
        // name and the next one still runs; an exception of another type is not caught here.
        const auto refused = [&](const char* name, const std::function<void()>& call) {
            try {
                call();
                ADD_FAILURE() << name << " wrote";
            } catch (const EOperationError& e) {
                EXPECT_EQ(e.what(), text) << name;
            }
        };
        // Each pair of pages differs in one field, because an unchanged page writes nothing and
        // would give the lock nothing to refuse.
        OidPage shown;
        OidPage edited = shown;
        edited.Title = "typed";
        RaPage ra;
        RaPage raEdited = ra;
        raEdited.ContactName = "Desk";
        refused("CreateOid", [&] { registry.CreateOid({1, "1"}, "1.3", {}, notes); });
        refused("DeleteOid", [&] { registry.DeleteOid({1, "1"}, {0, ""}, notes); });
        refused("SaveOidPage", [&] { registry.SaveOidPage({1, "1"}, shown, edited, notes); });
        refused("CreateRa", [&] { registry.CreateRa("BETA", {}, notes); });
        refused("DeleteRa", [&] { registry.DeleteRa({1, "ACME"}, notes); });
        refused("SaveRaPage", [&] { registry.SaveRaPage({1, "ACME"}, ra, raEdited, notes); });
        EXPECT_EQ(Snapshot(), before);
    }

    // Each entry joins directory, name and content, so a file added, removed or changed in place
    // shows, and files of the same name in the two directories stay distinct.
    std::vector<std::string> Snapshot() const {
        std::vector<std::string> files;
        for (const TempDir* d : {&locked, &other})
            for (const std::string& name : d->Files())
                files.push_back(d->Dir() + name + "=" + d->Read(name));
        return files;
    }

    TempDir locked;
    TempDir other;
    // Members are initialised in the order they are declared, so this has to stay below locked.
    std::string path = locked.Dir();
    // The callback returns the current value of path, so a test can point the registry elsewhere
    // after SetUp has taken the lock.
    Registry registry{[this] { return path; }};
    std::unique_ptr<DirectoryLock> lock;
    Notes notes;
};

TEST_F(LockFollowTest, ADataPathNamingAnotherDirectoryIsRefused) {
    // The lock still belongs to the first directory, so from here on the data path and the lock
    // disagree.
    path = other.Dir();
    const DirectoryLock held(other.Dir()); // the other program's
    ExpectEveryWriteRefused("NODARIA.INI now names " + other.Dir() +
                            ", which this window has not locked: press F5");
}

TEST_F(LockFollowTest, ALockFileRemovedAndTakenAnewIsRefused) {
    // The data path stays the same here, so comparing directories would not notice anything.
    // Removing the name frees it for a new file, on which a second lock succeeds while the fixture
    // still has its own; the registry must see that the file now under that name is not the one it
    // holds.
    std::filesystem::remove(locked.Path(kLockFileName));
    const DirectoryLock held(locked.Dir()); // another program's, on a new file
    ASSERT_TRUE(held.Locked());
    ExpectEveryWriteRefused(locked.Dir() + kLockFileName +
                            " is no longer the lock file this window holds (it was removed or "
                            "replaced): press F5");
}

TEST_F(LockFollowTest, TheSameDirectoryByAnotherSpellingIsStillLocked) {
    // The text differs but names the same directory, so the check must not compare spellings. With
    // 00000000 and 00000001 in use, the new record gets 00000002.
    path = locked.Dir() + "./";
    EXPECT_EQ(registry.CreateOid({1, "1"}, "1.3", {}, notes).Number, "00000002");
}

} // namespace
} // namespace nodaria::test
