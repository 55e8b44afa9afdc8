// The generated registries are the input of every benchmark: records the program itself would
// store, a tree whose links agree both ways, the same bytes on every run, and a cache that is
// made anew after a run that left it changed.
#include "gen_cache.h"
#include "gen_files.h"
#include "gen_registry.h"
#include "store/file_ops.h"
#include "store/oid_file.h"
#include "store/ra_file.h"
#include "text/text.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <set>
#include <stdexcept>
#include <string>
#include <vector>

namespace nodaria::bench {
namespace {

namespace fs = std::filesystem;

class TempDir {
public:
    TempDir() {
        std::string pattern = (fs::temp_directory_path() / "nodaria-gen-test-XXXXXX").string();
        if (!::mkdtemp(pattern.data())) throw std::runtime_error("mkdtemp failed");
        path_ = pattern + "/";
    }
    ~TempDir() { fs::remove_all(path_); }
    const std::string& path() const { return path_; }

private:
    std::string path_;
};

std::map<std::string, std::string> RecordFiles(const std::string& dir) {
    std::map<std::string, std::string> files;
    for (const auto& entry : fs::directory_iterator(dir)) {
        const std::string name = entry.path().filename().string();
        if (name == "NODARIA.INI") continue;
        ReadWholeFile(entry.path().string(), files[name]);
    }
    return files;
}

// Every record file reads back and is written back byte for byte by the program.
void ExpectRecordsAsTheProgramFormatsThem(const std::string& dir) {
    for (const auto& [name, bytes] : RecordFiles(dir)) {
        SCOPED_TRACE(name);
        if (name.ends_with(".OID")) {
            OidDef rec;
            ASSERT_TRUE(ParseOidRecord(bytes, rec));
            EXPECT_EQ(FormatOidRecord(rec), bytes);
        } else {
            ASSERT_TRUE(name.ends_with(".RA_"));
            RaDef rec;
            ASSERT_TRUE(ParseRaRecord(bytes, rec));
            EXPECT_EQ(FormatRaRecord(rec), bytes);
        }
    }
}

// The OID records by file number, each reached from the root exactly once and naming the
// parent that lists it.
std::map<std::string, OidDef> ExpectLinksAgreeBothWays(const std::string& dir) {
    std::map<std::string, OidDef> oids;
    for (const auto& [name, bytes] : RecordFiles(dir))
        if (name.ends_with(".OID")) ParseOidRecord(bytes, oids[name.substr(0, 8)]);
    std::map<std::string, int> reached;
    std::vector<std::string> pending = {"00000000"};
    while (!pending.empty()) {
        const std::string id = pending.back();
        pending.pop_back();
        if (oids.count(id) != 1) {
            ADD_FAILURE() << "no record file " << id;
            continue;
        }
        ++reached[id];
        for (const std::string& entry : oids[id].Children) {
            const OidDef& child = oids[FileIdOf(entry)];
            EXPECT_EQ(child.ParentFileId, id);
            EXPECT_EQ(child.ParentOid, oids[id].Oid);
            EXPECT_EQ(child.Oid, TailOf(entry));
            EXPECT_EQ(child.Oid.rfind(oids[id].Oid.empty() ? "" : oids[id].Oid + ".", 0), 0u);
            pending.push_back(FileIdOf(entry));
        }
    }
    EXPECT_EQ(reached.size(), oids.size());
    for (const auto& [id, times] : reached)
        EXPECT_EQ(times, 1) << id;
    return oids;
}

// The OIDs the benchmarks work on are what they are said to be.
void ExpectSamplesAsDescribed(const RegistryInfo& info, std::map<std::string, OidDef>& oids) {
    EXPECT_EQ(oids[info.bigArcFileId].Oid, "1.3.6.1.4.1");
    EXPECT_EQ(static_cast<int>(oids[info.bigArcFileId].Children.size()), info.bigArcChildren);
    const OidDef& leaf = oids[info.leafFileId];
    EXPECT_EQ(leaf.Oid, info.leafOid);
    EXPECT_TRUE(leaf.Children.empty());
    EXPECT_FALSE(leaf.Asn1Ids.empty());
    EXPECT_FALSE(leaf.Ra.empty());
    const OidDef& inner = oids[info.innerFileId];
    EXPECT_EQ(inner.Oid, info.innerOid);
    EXPECT_GE(inner.Children.size(), 2u);
    EXPECT_LE(inner.Children.size(), 12u);
}

// The RA root lists every RA file under the name the file holds.
void ExpectRasListed(const std::string& dir, std::size_t count) {
    RaDef raRoot;
    ASSERT_TRUE(ReadRaFile(dir + "00000000.RA_", raRoot));
    ASSERT_EQ(raRoot.Children.size(), count);
    for (const std::string& entry : raRoot.Children) {
        RaDef ra;
        ASSERT_TRUE(ReadRaFile(dir + FileIdOf(entry) + ".RA_", ra)) << entry;
        EXPECT_EQ(ra.RaName, TailOf(entry));
    }
}

TEST(GeneratedRegistry, HoldsRecordsByteForByteAsTheProgramFormatsThem) {
    TempDir dir;
    GenerateRegistry(dir.path(), 400, 30);
    ASSERT_EQ(RecordFiles(dir.path()).size(), 401u + 31u);
    ExpectRecordsAsTheProgramFormatsThem(dir.path());
}

TEST(GeneratedRegistry, LinksEveryRecordFromItsParentAndBack) {
    TempDir dir;
    const RegistryInfo info = GenerateRegistry(dir.path(), 400, 30);
    auto oids = ExpectLinksAgreeBothWays(dir.path());
    ExpectSamplesAsDescribed(info, oids);
    EXPECT_EQ(info.bigArcChildren, 400 / 5);
    ExpectRasListed(dir.path(), 30);
}

// The cached registries are reused as long as the version stays: a change of the bytes must
// come with a new kGeneratorVersion, and then with a new value here.
TEST(GeneratedRegistry, KeepsTheBytesOfItsVersion) {
    static_assert(kGeneratorVersion == 1);
    TempDir dir;
    GenerateRegistry(dir.path(), 300, 20);
    std::uint64_t hash = 0xcbf29ce484222325ULL; // FNV-1a over each name and its bytes
    for (const auto& [name, bytes] : RecordFiles(dir.path()))
        for (const std::string& part : {name, bytes})
            for (const char c : part + '\0')
                hash = (hash ^ static_cast<unsigned char>(c)) * 0x100000001b3ULL;
    EXPECT_EQ(hash, 0xb7502bd9ee8c69d3ULL);
}

// 100 children under the enterprise arc, ten OIDs each, above them only the path to it.
TEST(EnterpriseRegistry, GivesEachChildOfTheArcNineOidsInTwoLevels) {
    TempDir dir;
    const RegistryInfo info = GenerateRegistry(dir.path(), 6 + 100 * 10, 30, Shape::Enterprise);
    ExpectRecordsAsTheProgramFormatsThem(dir.path());
    auto oids = ExpectLinksAgreeBothWays(dir.path());
    ASSERT_EQ(oids.size(), 1u + 6u + 1000u);
    ExpectSamplesAsDescribed(info, oids);
    ASSERT_EQ(info.bigArcChildren, 100);
    for (const std::string& entry : oids[info.bigArcFileId].Children) {
        const OidDef& company = oids[FileIdOf(entry)];
        ASSERT_EQ(company.Children.size(), 3u) << company.Oid;
        for (const std::string& below : company.Children)
            EXPECT_EQ(oids[FileIdOf(below)].Children.size(), 2u) << TailOf(below);
    }
    ExpectRasListed(dir.path(), 30);
}

// A count that does not fill the last child gives it fewer OIDs below, and nothing else.
TEST(EnterpriseRegistry, HoldsExactlyTheOidsAsked) {
    for (const int oids : {0, 3, 6, 7, 12, 16, 23}) {
        SCOPED_TRACE(oids);
        const RegistryShape shape = ShapeRegistry(oids, 0, Shape::Enterprise);
        EXPECT_EQ(static_cast<int>(shape.nodes.size()) - 1, oids);
    }
}

// A registry of 100,000 RAs names each one differently, also with a-z folded: the choice list
// and the RA branch are measured on as many RAs as there are names.
TEST(GeneratedRegistry, NamesAHundredThousandRasApart) {
    const RegistryShape shape = ShapeRegistry(0, 100000);
    std::set<std::string> folded;
    for (std::string name : shape.raNames) {
        for (char& c : name)
            c = AsciiLower(c);
        folded.insert(name);
    }
    EXPECT_EQ(folded.size(), 100000u);
}

TEST(GeneratedRegistry, IsTheSameOnEveryRun) {
    TempDir first, second;
    GenerateRegistry(first.path(), 300, 20);
    GenerateRegistry(second.path(), 300, 20);
    EXPECT_EQ(RecordFiles(first.path()), RecordFiles(second.path()));
}

TEST(CachedRegistry, IsReusedUntilARunLeavesItMarkedAsChanged) {
    TempDir root;
    ::setenv("NODARIA_BENCH_DATA", root.path().c_str(), 1);
    const RegistryInfo info = CachedRegistry(50, 5);
    EXPECT_EQ(info.dir, root.path() + "oids-50-ras-5/");
    EXPECT_EQ(CachedRegistry(50, 5, Shape::Enterprise).dir, root.path() + "enterprise-50-ras-5/");
    const std::string file = OidFileName(info, info.innerFileId);
    std::string generated;
    ASSERT_TRUE(ReadWholeFile(file, generated));

    WriteBytes(file, "changed");
    EXPECT_EQ(CachedRegistry(50, 5).dir, info.dir);
    std::string bytes;
    ReadWholeFile(file, bytes);
    EXPECT_EQ(bytes, "changed") << "an intact cache is generated again";

    { ChangeMark(info).Keep(); } // a run that could not put the file back
    CachedRegistry(50, 5);
    ReadWholeFile(file, bytes);
    EXPECT_EQ(bytes, generated);

    { ChangeMark mark(info); } // a run that restored what it changed
    WriteBytes(file, "changed");
    CachedRegistry(50, 5);
    ReadWholeFile(file, bytes);
    EXPECT_EQ(bytes, "changed");
    ::unsetenv("NODARIA_BENCH_DATA");
}

} // namespace
} // namespace nodaria::bench
