// What a failing directory read, a root that does not open and a file that cannot be removed
// do to each writing operation: the operation ends naming the file and the cause, and no file
// is replaced that was not the operation's to write.
#include "registry/import.h"
#include "registry/registry.h"
#include "store/file_ops.h"
#include "store/store_error.h"
#include "support/failing_file_ops.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <map>
#include <string>
#include <vector>

namespace nodaria::test {
namespace {

// Real calls, except that every call of one kind on a path ending in name fails (every
// directory read, when name is empty).
class PathFaultOps : public FileOps {
public:
    PathFaultOps(FileCall call, int errorCode, std::string name, int nth = 0)
        : call_(call), errorCode_(errorCode), name_(std::move(name)), nth_(nth) {}
    int Open(const std::string& path, int flags, mode_t mode) override {
        return Fails(FileCall::Open, path) ? -1 : FileOps::Open(path, flags, mode);
    }
    int OpenAt(int dirFd, const std::string& name, int flags) override {
        return Fails(FileCall::OpenAt, name) ? -1 : FileOps::OpenAt(dirFd, name, flags);
    }
    int Unlink(const std::string& path) override {
        return Fails(FileCall::Unlink, path) ? -1 : FileOps::Unlink(path);
    }
    dirent* ReadDir(DIR* dir) override {
        return Fails(FileCall::ReadDir, "") ? nullptr : FileOps::ReadDir(dir);
    }

private:
    // nth 0: every matching call; else only the nth call of the kind.
    bool Fails(FileCall call, const std::string& path) {
        if (call != call_) return false;
        ++count_;
        if (nth_ != 0 ? count_ != nth_ : !path.ends_with(name_)) return false;
        errno = errorCode_;
        return true;
    }
    FileCall call_;
    int errorCode_;
    std::string name_;
    int nth_;
    int count_ = 0;
};

// 1 > 1.3 > 1.3.6 > 1.3.6.1 and 1.3.6.2; the RA ACME.
void WriteRegistry(const TempDir& dir) {
    dir.Write("00000000.OID", {"VERS2022", "SELF00000000", "SUPR00000000", "CHLD000000011"});
    dir.Write("00000001.OID", {"VERS2022", "SELF000000011", "SUPR00000000", "CHLD000000021.3"});
    dir.Write("00000002.OID",
              {"VERS2022", "SELF000000021.3", "SUPR000000011", "CHLD000000031.3.6", "DRFT0"});
    dir.Write("00000003.OID", {"VERS2022", "SELF000000031.3.6", "SUPR000000021.3",
                               "CHLD000000041.3.6.1", "CHLD000000051.3.6.2", "DRFT0"});
    dir.Write("00000004.OID", {"VERS2022", "SELF000000041.3.6.1", "SUPR000000031.3.6", "DRFT0"});
    dir.Write("00000005.OID", {"VERS2022", "SELF000000051.3.6.2", "SUPR000000031.3.6", "DRFT0"});
    dir.Write("00000000.RA_", {"VERS2024", "SELF00000000", "SUPR00000000", "CHLD00000001ACME"});
    dir.Write("00000001.RA_", {"VERS2024", "SELF00000001ACME", "SUPR00000000"});
}

std::map<std::string, std::string> Snapshot(const TempDir& dir) {
    std::map<std::string, std::string> files;
    for (const std::string& name : dir.Files())
        files[name] = dir.Read(name);
    return files;
}

// What one operation tells: the text of its failure, or its notes; "" when it went through
// without either.
using Operation = std::function<std::string(const TempDir&)>;

std::string Failure(const std::function<void(Notes&)>& op) {
    Notes notes;
    try {
        op(notes);
    } catch (const EOperationError& e) {
        return std::string(e.what()) + " | " + e.Detail();
    } catch (const std::exception& e) {
        return e.what();
    }
    std::string text;
    for (const auto& note : notes)
        text += note + "\n";
    return text;
}

Operation Create(OidRef parent, std::string oid) {
    return [=](const TempDir& dir) {
        const Registry registry([&] { return dir.Dir(); });
        return Failure([&](Notes& notes) { registry.CreateOid(parent, oid, {}, notes); });
    };
}

Operation Delete(OidRef oid, OidRef parent) {
    return [=](const TempDir& dir) {
        const Registry registry([&] { return dir.Dir(); });
        return Failure([&](Notes& notes) { registry.DeleteOid(oid, parent, notes); });
    };
}

Operation Save(OidRef oid) {
    return [=](const TempDir& dir) {
        const Registry registry([&] { return dir.Dir(); });
        return Failure([&](Notes& notes) {
            OidPage shown;
            OidPage edited = shown;
            edited.Title = "changed";
            registry.SaveOidPage(oid, shown, edited, notes);
        });
    };
}

Operation Import(std::string list) {
    return [=](const TempDir& dir) {
        return Failure([&](Notes&) {
            ImportOptions options;
            options.dataPath = dir.Dir();
            ImportOids(ParseImportList(list, "add.cfg"), options);
        });
    };
}

struct FaultCase {
    const char* name;
    Operation op;
    FileCall call;
    std::string file; // the path's end the fault hits; "" for directory reads
    int nth;          // 0: every such call on file
    std::string message;
    // The files the operation may change: every other stays byte for byte.
    std::vector<std::string> changes;
};

std::ostream& operator<<(std::ostream& os, const FaultCase& c) {
    return os << c.name;
}

class FaultTableTest : public ::testing::TestWithParam<FaultCase> {
protected:
    void SetUp() override { WriteRegistry(dir); }
    TempDir dir;
};

TEST_P(FaultTableTest, EndsNamingTheCauseAndReplacesNothingElse) {
    const FaultCase& c = GetParam();
    const auto before = Snapshot(dir);
    std::string told;
    {
        PathFaultOps ops(c.call, EIO, c.file, c.nth);
        ScopedFileOps scoped(ops);
        told = c.op(dir);
    }
    EXPECT_NE(told.find(c.message), std::string::npos) << told;
    auto after = Snapshot(dir);
    auto expected = before;
    for (const std::string& name : c.changes) {
        after.erase(name);
        expected.erase(name);
    }
    EXPECT_EQ(after, expected);
}

const char* const kAddList = "OID = 1 3 7\nDescription = seven\n\nOID = 1 3 6 3\n";

INSTANTIATE_TEST_SUITE_P(
    Faults, FaultTableTest,
    ::testing::Values(
        // Taken for an empty directory, the listing would give out number 1 again.
        FaultCase{"CreateDirectoryRead",
                  Create({2, "1.3"}, "1.3.7"),
                  FileCall::ReadDir,
                  "",
                  0,
                  "I/O error 5 | The data directory could not be listed. OID:1.3.7 was not "
                  "created.",
                  {}},
        FaultCase{"CreateRootOpen",
                  Create({0, ""}, "2"),
                  FileCall::Open,
                  "00000000.OID",
                  0,
                  "I/O error 5 | 00000000.OID could not be read. OID:2 was not created.",
                  {}},
        FaultCase{"DeleteDirectoryRead",
                  Delete({3, "1.3.6"}, {2, "1.3"}),
                  FileCall::ReadDir,
                  "",
                  0,
                  "what lies below OID:1.3.6 is not known. OID:1.3.6 was not deleted.",
                  {}},
        FaultCase{"DeleteRootOpen",
                  Delete({1, "1"}, {0, ""}),
                  FileCall::Open,
                  "00000000.OID",
                  0,
                  "I/O error 5 | 00000000.OID could not be read. OID:1 was not deleted.",
                  {}},
        // A file the search cannot read may link anything: nothing goes.
        FaultCase{"DeleteDescendantOpen",
                  Delete({3, "1.3.6"}, {2, "1.3"}),
                  FileCall::Open,
                  "00000005.OID",
                  0,
                  "00000005.OID could not be read",
                  {}},
        // The parent has let go: the own file and both below it stay, unlinked, and say so.
        FaultCase{"DeleteOwnUnlink",
                  Delete({3, "1.3.6"}, {2, "1.3"}),
                  FileCall::Unlink,
                  "00000003.OID",
                  0,
                  "00000003.OID could not be removed (I/O error 5): it and the 2 files below it "
                  "remain, linked by no record.",
                  {"00000002.OID"}},
        FaultCase{"DeleteDescendantUnlink",
                  Delete({3, "1.3.6"}, {2, "1.3"}),
                  FileCall::Unlink,
                  "00000005.OID",
                  0,
                  "00000005.OID could not be removed (I/O error 5): it remains, linked by no "
                  "record.",
                  {"00000002.OID", "00000003.OID", "00000004.OID"}},
        FaultCase{"ImportDirectoryRead",
                  Import(kAddList),
                  FileCall::ReadDir,
                  "",
                  0,
                  "I/O error 5; the registry could not be listed",
                  {}},
        // Taken for no root, it would start a second chain from 1.
        FaultCase{"ImportRootOpen",
                  Import(kAddList),
                  FileCall::OpenAt,
                  "00000000.OID",
                  0,
                  "00000000.OID: I/O error 5; what the registry holds is not known",
                  {}},
        FaultCase{"SaveOwnOpen",
                  Save({2, "1.3"}),
                  FileCall::Open,
                  "00000002.OID",
                  0,
                  "I/O error 5 | 00000002.OID could not be read. 00000002.OID was not saved.",
                  {}}),
    [](const ::testing::TestParamInfo<FaultCase>& p) { return std::string(p.param.name); });

// A file nothing links takes the number while the OID is being made: the next one is used.
class TakingOps : public FileOps {
public:
    explicit TakingOps(const TempDir& dir) : dir_(dir) {}
    int RenameNoReplace(const std::string& from, const std::string& to) override {
        if (!taken_) {
            taken_ = true;
            dir_.WriteRaw(std::filesystem::path(to).filename().string(), "someone else's");
        }
        return FileOps::RenameNoReplace(from, to);
    }

private:
    const TempDir& dir_;
    bool taken_ = false;
};

TEST(NewRecordFile, ANumberTakenMeanwhileIsPassedOverNeverReplaced) {
    TempDir dir;
    WriteRegistry(dir);
    const Registry registry([&] { return dir.Dir(); });
    Notes notes;
    TakingOps ops(dir);
    ScopedFileOps scoped(ops);

    EXPECT_EQ(registry.CreateOid({2, "1.3"}, "1.3.7", {}, notes).Number, "00000007");
    EXPECT_EQ(registry.CreateRa("BETA", {}, notes), "00000002");

    EXPECT_EQ(dir.Read("00000006.OID"), "someone else's");
    EXPECT_EQ(dir.Read("00000002.OID"), Crlf({"VERS2022", "SELF000000021.3", "SUPR000000011",
                                              "CHLD000000031.3.6", "CHLD000000071.3.7", "DRFT0"}));
    ASSERT_EQ(notes.size(), 1u);
    EXPECT_EQ(notes[0], "00000006.OID was taken meanwhile by a file that no record links; "
                        "00000007.OID is used instead.");
}

// Where the file system refuses the no-replace rename, a link puts the file in place, and
// refuses a taken name all the same.
class NoRenameNoReplaceOps : public FileOps {
public:
    int RenameNoReplace(const std::string&, const std::string&) override {
        errno = EINVAL;
        return -1;
    }
};

TEST(NewRecordFile, ALinkStandsInForTheNoReplaceRename) {
    TempDir dir;
    NoRenameNoReplaceOps ops;
    ScopedFileOps scoped(ops);

    CreateFileAtomically(dir.Path("00000001.OID"), "new");
    EXPECT_EQ(dir.Read("00000001.OID"), "new");
    EXPECT_THROW(CreateFileAtomically(dir.Path("00000001.OID"), "other"), EFileTaken);
    EXPECT_EQ(dir.Read("00000001.OID"), "new");
    EXPECT_EQ(dir.Files(), std::vector<std::string>{"00000001.OID"}); // no temporary file left
}

} // namespace
} // namespace nodaria::test
