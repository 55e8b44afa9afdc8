// The two-file operations cut at each of their writes, by SIGKILL in a forked child and by a
// failing call in this process: no link may ever name a missing or foreign record, and no
// number may be handed out twice afterwards.
#include "registry/registry.h"
#include "store/oid_file.h"
#include "store/ra_file.h"
#include "support/kill_harness.h"
#include "text/text.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <string>
#include <vector>

namespace nodaria {
namespace {

using test::ChildEnd;
using test::RegistryFaults;
using ::testing::IsEmpty;

void WriteLines(const std::string& fileName, const std::vector<std::string>& lines) {
    std::ofstream out(fileName, std::ios::binary | std::ios::trunc);
    for (const std::string& line : lines)
        out << line << "\r\n";
}

// The root with 1 and 2, 1.3 below 1 and 1.3.6 below it; one RA.
void WriteFixture(const std::string& dir) {
    WriteLines(dir + "00000000.OID", {"VERS2022", "SELF00000000", "SUPR00000000", "CHLD000000011",
                                      "CHLD000000022", "DRFT0"});
    WriteLines(dir + "00000001.OID", {"VERS2022", "SELF000000011", "SUPR00000000",
                                      "CHLD000000031.3", "RA__ACME", "DRFT0"});
    WriteLines(dir + "00000002.OID", {"VERS2022", "SELF000000022", "SUPR00000000", "DRFT0"});
    WriteLines(dir + "00000003.OID",
               {"VERS2022", "SELF000000031.3", "SUPR000000011", "CHLD000000041.3.6", "DRFT0"});
    WriteLines(dir + "00000004.OID", {"VERS2022", "SELF000000041.3.6", "SUPR000000031.3", "DRFT0"});
    WriteLines(dir + "00000000.RA_",
               {"VERS2024", "SELF00000000", "SUPR00000000", "CHLD00000001ACME"});
    WriteLines(dir + "00000001.RA_", {"VERS2024", "SELF00000001ACME", "SUPR00000000"});
}

// Every link of the directory: the CHLD entries of each OID file and of the RA root.
std::map<std::string, StringList> Links(const std::string& dir) {
    std::map<std::string, StringList> links;
    for (const auto& e : std::filesystem::directory_iterator(dir)) {
        const std::string name = e.path().filename().string();
        if (name.size() != 12 || name[0] == '.') continue;
        if (name.ends_with(".OID")) {
            OidDef rec;
            ReadOidFile(dir + name, rec);
            if (!rec.Children.empty()) links[name] = rec.Children;
        } else if (name == "00000000.RA_") {
            RaDef rec;
            ReadRaFile(dir + name, rec);
            if (!rec.Children.empty()) links[name] = rec.Children;
        }
    }
    return links;
}

struct TwoFileOp {
    const char* name;
    std::function<void(const Registry&)> run;
};

const TwoFileOp kOps[] = {
    {"create below the root",
     [](const Registry& r) {
         Notes notes;
         r.CreateOid({0, ""}, "0", {}, notes);
     }},
    {"create below an OID",
     [](const Registry& r) {
         Notes notes;
         r.CreateOid({3, "1.3"}, "1.3.7", {}, notes);
     }},
    {"delete a subtree",
     [](const Registry& r) {
         Notes notes;
         r.DeleteOid({3, "1.3"}, {1, "1"}, notes);
     }},
    {"create an RA",
     [](const Registry& r) {
         Notes notes;
         r.CreateRa("NEW", {}, notes);
     }},
    {"delete an RA",
     [](const Registry& r) {
         Notes notes;
         r.DeleteRa({1, "ACME"}, notes);
     }},
};

class KillTest : public ::testing::Test {
protected:
    void SetUp() override {
        char templ[] = "/tmp/nodaria-kill-XXXXXX";
        ASSERT_NE(::mkdtemp(templ), nullptr);
        root_ = templ;
    }
    void TearDown() override {
        std::error_code ec;
        std::filesystem::remove_all(root_, ec);
    }
    // A fresh copy of the fixture for each run.
    void Reset() {
        std::error_code ec;
        std::filesystem::remove_all(root_ + "/reg", ec);
        std::filesystem::create_directory(root_ + "/reg");
        dir_ = root_ + "/reg/";
        WriteFixture(dir_);
    }
    Registry Reg() const {
        return Registry([dir = dir_] { return dir; });
    }
    // After a restart: a new OID and a new RA each get a number nothing else uses.
    void CreateAfterRestart() {
        Notes notes;
        const test::KnownRegistry known = test::Walk(dir_);
        Reg().CreateOid({2, "2"}, "2.9", known.linkedOids, notes);
        Reg().CreateRa("LATER", known.linkedRas, notes);
    }

    std::string root_;
    std::string dir_;
};

TEST_F(KillTest, AKillAtAnyWriteLeavesNoLinkToAMissingOrForeignRecord) {
    for (const TwoFileOp& op : kOps) {
        const int points = test::ForEachKillPoint(
            200, [&](int) { Reset(); }, [&] { op.run(Reg()); },
            [&](int at, ChildEnd end) {
                ASSERT_NE(end, ChildEnd::Failed) << op.name << ", kill point " << at;
                EXPECT_THAT(RegistryFaults(dir_), IsEmpty()) << op.name << ", killed at " << at;
                CreateAfterRestart();
                EXPECT_THAT(RegistryFaults(dir_), IsEmpty())
                    << op.name << ", killed at " << at << ", then created after a restart";
            });
        // Each operation replaces one file (six steps) and writes or deletes another.
        EXPECT_GE(points, 7) << op.name;
    }
}

TEST_F(KillTest, AFailedWriteChangesNoLinkAndLeavesNoFault) {
    for (const int err : {EIO, ENOSPC}) {
        for (const TwoFileOp& op : kOps) {
            for (int at = 1;; ++at) {
                ASSERT_LT(at, 200) << op.name;
                Reset();
                const auto before = Links(dir_);
                test::StepFileOps ops(at, err);
                bool failed = false;
                {
                    ScopedFileOps scoped(ops);
                    try {
                        op.run(Reg());
                    } catch (const EOperationError&) {
                        failed = true;
                    }
                }
                EXPECT_THAT(RegistryFaults(dir_), IsEmpty())
                    << op.name << ", step " << at << " failed with " << err;
                // A failure is told only when the operation changed no link.
                if (failed)
                    EXPECT_EQ(Links(dir_), before)
                        << op.name << ", step " << at << " failed with " << err;
                else if (ops.Steps() < at)
                    break;
            }
        }
    }
}

} // namespace
} // namespace nodaria
