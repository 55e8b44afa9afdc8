// The commands that look a record up: a subtree of the tree, a decoded OID's caption, an arc
// to find below, and an OID that is not in the registry.
#include "cli/run_cli.h"
#include "support/registry_dir.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

namespace nodaria {
namespace {

using test::CliRun;
using test::RecordBytes;
using test::RegistryDir;
using test::RunCli;

// 2.5 / 2.5.29 / 2.5.29.1 (a draft), 2.5.29.1.5, 2.5.29.10 basic-constraints; RA ACME.
void WriteRegistry(const RegistryDir& dir) {
    dir.Write("00000000.OID",
              RecordBytes({"VERS2022", "SELF00000000", "SUPR00000000", "CHLD000000012.5"}));
    dir.Write("00000001.OID", RecordBytes({"VERS2022", "SELF000000012.5", "SUPR00000000",
                                           "CHLD000000022.5.29", "ASN1ds"}));
    dir.Write("00000002.OID",
              RecordBytes({"VERS2022", "SELF000000022.5.29", "SUPR000000012.5",
                           "CHLD000000032.5.29.1", "CHLD000000052.5.29.10", "ASN1ce"}));
    dir.Write("00000003.OID",
              RecordBytes({"VERS2022", "SELF000000032.5.29.1", "SUPR000000022.5.29",
                           "CHLD000000042.5.29.1.5", "DESCOld authority", "DRFT1"}));
    dir.Write("00000004.OID",
              RecordBytes({"VERS2022", "SELF000000042.5.29.1.5", "SUPR000000032.5.29.1"}));
    dir.Write("00000005.OID",
              RecordBytes({"VERS2022", "SELF000000052.5.29.10", "SUPR000000022.5.29",
                           "ASN1basic-constraints", "DESCBasic constraints"}));
    dir.Write("00000000.RA_",
              RecordBytes({"VERS2024", "SELF00000000", "SUPR00000000", "CHLD00000001ACME"}));
    dir.Write("00000001.RA_", RecordBytes({"VERS2024", "SELF00000001ACME", "SUPR00000000"}));
}

CliRun RunOn(const RegistryDir& dir, std::vector<std::string> args) {
    args.insert(args.begin(), {"--data", dir.Dir()});
    return RunCli(args);
}

TEST(CliLookup, TreePrintsASubtreeFromItsOid) {
    RegistryDir dir;
    WriteRegistry(dir);
    const struct {
        std::vector<std::string> args;
        const char* out;
    } cases[] = {
        {{"tree", "2.5.29.1"}, "OID:2.5.29.1 [DRAFT]\n\tOID:2.5.29.1.5\n"},
        {{"tree", "OID:2.5.29"},
         "OID:2.5.29 ce\n\tOID:2.5.29.1 [DRAFT]\n\t\tOID:2.5.29.1.5\n"
         "\tOID:2.5.29.10 basic-constraints\n"},
        {{"tree", "--depth", "1", "2.5.29"},
         "OID:2.5.29 ce\n\tOID:2.5.29.1 [DRAFT]\n\tOID:2.5.29.10 basic-constraints\n"},
        {{"tree", "--depth", "0", "2.5.29.10"}, "OID:2.5.29.10 basic-constraints\n"},
    };
    for (const auto& c : cases) {
        const CliRun run = RunOn(dir, c.args);
        EXPECT_EQ(run.status, 0) << run.err;
        EXPECT_EQ(run.out, c.out) << c.args.back();
    }
}

// An OID that is not in the registry is no usage error: one line, exit 1, no usage.
TEST(CliLookup, AnOidNotInTheRegistryIsNamedWithoutTheUsage) {
    RegistryDir dir;
    WriteRegistry(dir);
    const std::vector<std::vector<std::string>> cases = {
        {"tree", "9.9.9"},
        {"export", "9.9.9"},
        {"export", "--format", "json", "OID:9.9.9"},
        {"export", "--format", "html", "--output", dir.Path() + "site", "9.9.9"},
        {"export", "--format", "pen", "9.9.9"},
    };
    for (const auto& args : cases) {
        const CliRun run = RunOn(dir, args);
        EXPECT_EQ(run.status, 1) << args[0];
        EXPECT_EQ(run.err, "nodaria-cli " + args[0] + ": OID:9.9.9 is not in the registry\n");
        EXPECT_EQ(run.out, "");
    }
    EXPECT_FALSE(dir.Exists("site"));
}

TEST(CliLookup, DecodeNamesTheOidTheRegistryHolds) {
    RegistryDir dir;
    WriteRegistry(dir);
    const struct {
        std::vector<std::string> args;
        const char* out;
    } cases[] = {
        {{"decode", "06 03 55 1D 0A"}, "2.5.29.10\tOID:2.5.29.10 basic-constraints\n"},
        {{"decode", "551D01"}, "2.5.29.1\tOID:2.5.29.1 [DRAFT]\n"},
        {{"decode", "06 03 55 1D 02"}, "2.5.29.2\n"},
        {{"decode", "--contents", "0A 01 2A"}, "0.10.1.42\n"},
    };
    for (const auto& c : cases) {
        const CliRun run = RunOn(dir, c.args);
        EXPECT_EQ(run.status, 0) << run.err;
        EXPECT_EQ(run.out, c.out) << c.args.back();
    }
}

// Bytes that are a whole value of another tag are refused, not read as arcs; the message says
// what they would be as contents.
TEST(CliLookup, DecodeRefusesAValueOfAnotherTag) {
    RegistryDir dir;
    WriteRegistry(dir);
    const CliRun run = RunOn(dir, {"decode", "0A012A"});
    EXPECT_EQ(run.status, 2);
    EXPECT_EQ(run.err, "nodaria-cli decode: the bytes are a whole value of tag 0A, not an OID "
                       "(tag 06); as an OID's contents alone (--contents) they are 0.10.1.42\n");
    EXPECT_EQ(run.out, "");
    const CliRun tagged = RunOn(dir, {"decode", "06 02 55"});
    EXPECT_EQ(tagged.err, "nodaria-cli decode: the length says 2 bytes, 1 follows\n");
}

// By whole arcs: 2.5.29.1 and below it, never 2.5.29.10; with a text, those that match it.
TEST(CliLookup, FindByArcMatchesWholeArcs) {
    RegistryDir dir;
    WriteRegistry(dir);
    const struct {
        std::vector<std::string> args;
        int status;
        const char* out;
    } cases[] = {
        {{"find", "--arc", "2.5.29.1"},
         0,
         "2.5.29.1\tOID:2.5.29.1 [DRAFT]\n2.5.29.1.5\tOID:2.5.29.1.5\n"},
        {{"find", "--arc", "OID:2.5.29", "basic"},
         0,
         "2.5.29.10\tOID:2.5.29.10 basic-constraints\n"},
        {{"find", "--arc", "2.5.29.1", "basic"}, 1, ""},
        {{"find", "--arc", "2.5.2"}, 1, ""},
    };
    for (const auto& c : cases) {
        const CliRun run = RunOn(dir, c.args);
        EXPECT_EQ(run.status, c.status) << run.err;
        EXPECT_EQ(run.out, c.out) << c.args.back();
    }
}

// A dry run with the settings file naming a directory that does not exist yet: it says what
// it would add and leaves the working directory as it was, settings file and all.
TEST(CliLookup, ImportDryRunMakesNothingNotEvenTheDataDirectory) {
    RegistryDir work;
    const std::string settings = "[SETTINGS]\r\nDATAPATH=" + work.Path() + "oids/\r\n";
    work.Write("NODARIA.INI", settings);
    work.Write("list.cfg", "OID = 1 3 6 1\nDescription = internet\n");
    const CliRun run = RunCli({"import", "--dry-run", "list.cfg"}, work.Dir());
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_NE(run.out.find("would add"), std::string::npos) << run.out;
    EXPECT_FALSE(work.Exists("oids"));
    EXPECT_EQ(work.Read("NODARIA.INI"), settings);
    // Without the key the settings file stays as it is too.
    work.Write("NODARIA.INI", "[SETTINGS]\r\n");
    EXPECT_EQ(RunCli({"import", "--dry-run", "list.cfg"}, work.Dir()).status, 0);
    EXPECT_EQ(work.Read("NODARIA.INI"), "[SETTINGS]\r\n");
    EXPECT_EQ(work.Snapshot().size(), 2u);
}

} // namespace
} // namespace nodaria
