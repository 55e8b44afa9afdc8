// The two-file operations refuse, before they change anything, a record that does not read
// or that holds another record than its item names.
#include "registry/registry.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <string>
#include <vector>

namespace nodaria {
namespace {

namespace fs = std::filesystem;

// Gives each test a scratch directory of its own and a Registry working on it. Record files go in
// through Write and WriteLines, and Files takes a snapshot of the directory that can be compared
// before and after an operation.
class OperationsTest : public ::testing::Test {
public:
    void SetUp() override {
        // mkdtemp writes the chosen name over the X's, so the template has to be a writable array.
        // ASSERT_NE leaves SetUp on failure, and gtest then skips the test body.
        char templ[] = "/tmp/nodaria-ops-XXXXXX";
        ASSERT_NE(::mkdtemp(templ), nullptr);
        // The closing slash lets dir_ + name form a path without a separator.
        dir_ = std::string(templ) + "/";
    }
    void TearDown() override {
        std::error_code ec;
        // The error_code overload reports a failed removal through ec instead of throwing out of
        // TearDown.
        fs::remove_all(dir_, ec);
    }
    void Write(const std::string& name, const std::string& bytes) const {
        // The temporary stream is closed at the end of this statement, so the bytes are in the
        // file before a Registry reads it.
        std::ofstream(dir_ + name, std::ios::binary) << bytes;
    }
    void WriteLines(const std::string& name, const std::vector<std::string>& lines) const {
        std::string bytes;
        for (const std::string& line : lines)
            bytes += line + "\r\n";
        Write(name, bytes);
    }
    std::map<std::string, std::string> Files() const {
        // A map sorts by name, so two snapshots compare equal whatever order the directory is
        // listed in.
        std::map<std::string, std::string> files;
        for (const auto& e : fs::directory_iterator(dir_)) {
            std::ifstream in(e.path(), std::ios::binary);
            files[e.path().filename().string()] =
                std::string(std::istreambuf_iterator<char>(in), {});
        }
        return files;
    }
    Registry Reg() const {
        // The callback holds its own copy of the path and does not depend on the fixture object.
        return Registry([dir = dir_] { return dir; });
    }

    std::string dir_;
};

TEST_F(OperationsTest, RefusesARecordThatIsNotTheItemsBeforeChangingAnything) {
    const struct {
        const char* what;
        std::function<void(const OperationsTest&)> arrange;
        std::function<void(const Registry&)> act;
        const char* text;
    } cases[] = {
        {"a create below a root whose line ends are LF",
         [](const OperationsTest& t) {
             t.Write("00000000.OID", "VERS2022\nSELF00000000\nSUPR00000000\nCHLD000000011\n");
         },
         [](const Registry& r) {
             Notes n;
             r.CreateOid({0, ""}, "2", {}, n);
         },
         "00000000.OID could not be read: lines end in LF, not CR LF"},
        {"a create below an item bound to the root's number", [](const OperationsTest&) {},
         [](const Registry& r) {
             Notes n;
             // The directory is empty here, so the refusal cannot come from a file's content:
             // number 0 goes with the empty OID, not with 1.2.
             r.CreateOid({0, "1.2"}, "1.2.3", {}, n);
         },
         "00000000.OID is not the record of OID:1.2"},
        {"a create below an item whose file holds another OID",
         [](const OperationsTest& t) {
             // The number matches the item's and the OID does not: SELF holds 00000005 followed by
             // 1.9, while the item names 2.
             t.WriteLines("00000005.OID", {"VERS2022", "SELF000000051.9", "SUPR00000000"});
         },
         [](const Registry& r) {
             Notes n;
             r.CreateOid({5, "2"}, "2.1", {}, n);
         },
         "00000005.OID holds another record: 00000005 1.9"},
        {"a delete of an item whose file holds another OID",
         [](const OperationsTest& t) {
             // The parent does list 00000005 as OID 2, so the item's own file is what disagrees.
             t.WriteLines("00000000.OID",
                          {"VERS2022", "SELF00000000", "SUPR00000000", "CHLD000000052"});
             t.WriteLines("00000005.OID", {"VERS2022", "SELF000000051.9", "SUPR00000000"});
         },
         [](const Registry& r) {
             Notes n;
             r.DeleteOid({5, "2"}, {0, ""}, n);
         },
         "00000005.OID holds another record: 00000005 1.9"},
        {"a delete below a parent that does not read",
         [](const OperationsTest& t) {
             // Month 13 makes the parent unreadable while the child's record matches its item.
             // Removing the child's file before reading the parent would show up in the snapshot.
             t.WriteLines("00000001.OID", {"VERS2022", "SELF000000011", "CDAT2024-13-01"});
             t.WriteLines("00000002.OID", {"VERS2022", "SELF000000021.5", "SUPR000000011"});
         },
         [](const Registry& r) {
             Notes n;
             r.DeleteOid({2, "1.5"}, {1, "1"}, n);
         },
         "Invalid argument to date encode"},
        {"a delete of the root", [](const OperationsTest&) {},
         [](const Registry& r) {
             Notes n;
             r.DeleteOid({0, ""}, {0, ""}, n);
         },
         "The root cannot be deleted"},
        {"a delete of an RA bound to the RA root's number",
         [](const OperationsTest& t) {
             // The entry NAME carries number 0, which is the number of the RA root's own file.
             t.WriteLines("00000000.RA_",
                          {"VERS2024", "SELF00000000", "SUPR00000000", "CHLD00000000NAME"});
         },
         [](const Registry& r) {
             Notes n;
             r.DeleteRa({0, "NAME"}, n);
         },
         "The RA root cannot be deleted"},
        {"a delete of an RA whose file holds another RA",
         [](const OperationsTest& t) {
             // Two entries share number 2 and the file belongs to NEW, so deleting OLD by number
             // would take NEW's record with it.
             t.WriteLines("00000000.RA_", {"VERS2024", "SELF00000000", "SUPR00000000",
                                           "CHLD00000002OLD", "CHLD00000002NEW"});
             t.WriteLines("00000002.RA_", {"VERS2024", "SELF00000002NEW", "SUPR00000000"});
         },
         [](const Registry& r) {
             Notes n;
             r.DeleteRa({2, "OLD"}, n);
         },
         "00000002.RA_ holds another record: 00000002 NEW"},
        {"a create of an RA below an RA root whose line ends are LF",
         [](const OperationsTest& t) {
             t.Write("00000000.RA_", "VERS2024\nSELF00000000\nCHLD00000001ACME\n");
         },
         [](const Registry& r) {
             Notes n;
             r.CreateRa("NEW", {}, n);
         },
         "00000000.RA_ could not be read: lines end in LF, not CR LF"},
    };
    for (const auto& c : cases) {
        // SetUp runs once for the whole table, so files left by the previous case have to go
        // first.
        for (const auto& e : fs::directory_iterator(dir_))
            fs::remove(e.path());
        c.arrange(*this);
        // Taken after arrange, so the case's own files belong to the expected state.
        const auto before = Files();
        std::string text;
        // An operation that does not throw leaves text empty, which matches no case. An exception
        // that is not an EOperationError leaves the loop and fails the test.
        try {
            c.act(Reg());
        } catch (const EOperationError& e) {
            text = e.what();
        }
        EXPECT_EQ(text, c.text) << c.what;
        EXPECT_EQ(Files(), before) << c.what;
    }
}

// Numbers linked by a link whose file is gone stay taken, as do the numbered files.
TEST_F(OperationsTest, NewNumberSkipsLinkedNumbersAndFiles) {
    WriteLines("00000003.OID", {"VERS2022", "SELF000000031", "SUPR00000000"});
    // Numbers 1 and 2 are free, yet the result is 4: one past the highest number taken, not the
    // first gap.
    EXPECT_EQ(Reg().NewNumber(RecordKind::Oid, {}), "00000004");
    // The linked 9 exceeds the file's 3, so the next number is 10, written in decimal and padded
    // to eight digits.
    EXPECT_EQ(Reg().NewNumber(RecordKind::Oid, {2, 9}), "00000010");
    // The two kinds are numbered apart: 00000003.OID does not count for RA records.
    EXPECT_EQ(Reg().NewNumber(RecordKind::Ra, {}), "00000001");
    EXPECT_EQ(Reg().NewNumber(RecordKind::Ra, {0}), "00000001");
}

} // namespace
} // namespace nodaria
