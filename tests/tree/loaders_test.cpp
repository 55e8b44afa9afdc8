#include "store/file_ops.h"
#include "store/store_error.h"
#include "text/text.h"
#include "tree/loaded_tree.h"
#include "tree/loaders.h"
#include "tree/recording_listener.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <mutex>
#include <thread>
#include <utility>

namespace nodaria {

void PrintTo(const LoadFailure& failure, std::ostream* os) {
    *os << failure.FileName << ": " << failure.Cause;
}

namespace {

namespace fs = std::filesystem;
using testing::AllLines;
using ::testing::ElementsAre;
using testing::ExpectConsistent;
using ::testing::IsEmpty;
using testing::MirrorListener;

std::string Num(int n) {
    return PadNumber(n, 8);
}

struct OidLines {
    std::string self; // the SELF value: number and OID
    std::vector<std::string> children;
    std::vector<std::string> asn1;
    bool draft = false;
};

// Every file opened while it is installed, with the thread that opened it.
class OpenLog : public FileOps {
public:
    int Open(const std::string& path, int flags, mode_t mode) override {
        {
            const std::lock_guard lock(mutex_);
            opens_.emplace_back(std::this_thread::get_id(), path);
        }
        return FileOps::Open(path, flags, mode);
    }

    std::vector<std::string> SortedPaths() const {
        std::vector<std::string> paths;
        for (const auto& open : opens_)
            paths.push_back(open.second);
        std::sort(paths.begin(), paths.end());
        return paths;
    }
    // On every thread, each record file is opened right after the settings file.
    bool SettingsBeforeEachRecord() const {
        for (std::size_t k = 0; k < opens_.size(); ++k) {
            if (!IsRecord(opens_[k].second)) continue;
            std::size_t before = k;
            while (before > 0 && opens_[before - 1].first != opens_[k].first)
                --before;
            if (before == 0 || opens_[before - 1].second != kSettingsFile) return false;
        }
        return true;
    }
    long RecordsOpenedOff(std::thread::id thread) const {
        return static_cast<long>(
            std::count_if(opens_.begin(), opens_.end(), [thread](const auto& open) {
                return open.first != thread && IsRecord(open.second);
            }));
    }

private:
    static bool IsRecord(const std::string& path) {
        return path.ends_with(".OID") || path.ends_with(".RA_");
    }
    std::mutex mutex_;
    std::vector<std::pair<std::thread::id, std::string>> opens_;
};

// What a caller sees of one tree item.
struct Shown {
    std::string Line;
    std::int32_t Data;
    ItemLink Link;
    bool Expanded;
    bool operator==(const Shown&) const = default;
};

std::vector<Shown> AllShown(const TOutline& tree) {
    std::vector<Shown> items;
    for (int i = 1; i <= tree.Count(); ++i) {
        const TreeItem& item = tree.ItemAt(i);
        items.push_back({tree.Lines(i - 1), item.Data, item.Link(), item.Expanded()});
    }
    return items;
}

void ExpectSameTree(const TOutline& serial, const TOutline& ahead) {
    const std::vector<Shown> want = AllShown(serial);
    const std::vector<Shown> got = AllShown(ahead);
    ASSERT_EQ(got.size(), want.size());
    for (std::size_t k = 0; k < want.size(); ++k)
        ASSERT_TRUE(got[k] == want[k])
            << "item " << k + 1 << ": '" << got[k].Line << "' Data " << got[k].Data
            << ", serially '" << want[k].Line << "' Data " << want[k].Data;
    EXPECT_EQ(ahead.MaxItems(), serial.MaxItems());
}

// One load as the caller called it: the data path source, progress and read-ahead threads.
using Load = std::function<void(TOutline&, LoadReport&, const DataPathSource&, const LoadProgress&,
                                unsigned threads)>;

// A fresh working directory with ./NODARIA.INI naming ./data/ as the data directory.
class LoaderTest : public ::testing::Test {
protected:
    void SetUp() override {
        oldCwd_ = fs::current_path();
        std::string pattern = (fs::temp_directory_path() / "nodaria-tree-XXXXXX").string();
        ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
        work_ = pattern;
        fs::current_path(work_);
        UseDataDir("data/");
    }
    void TearDown() override {
        fs::current_path(oldCwd_);
        fs::remove_all(work_);
    }

    // An empty path means the working directory itself.
    void UseDataDir(const std::string& path) {
        dataDir_ = path;
        if (!path.empty()) fs::create_directories(work_ / path);
        const std::string value = path.empty() ? "" : (work_ / path).string();
        WriteLines(work_ / "NODARIA.INI", {"[SETTINGS]", "DATAPATH=" + value});
    }
    static void WriteLines(const fs::path& file, const std::vector<std::string>& lines) {
        std::ofstream out(file, std::ios::binary);
        for (const auto& line : lines)
            out << line << "\r\n";
    }
    fs::path DataFile(const std::string& name) const { return work_ / dataDir_ / name; }
    void WriteOid(int number, const OidLines& rec) {
        std::vector<std::string> lines = {"VERS2022", "SELF" + rec.self, "SUPR"};
        for (const auto& child : rec.children)
            lines.push_back("CHLD" + child);
        for (const auto& id : rec.asn1)
            lines.push_back("ASN1" + id);
        lines.push_back(rec.draft ? "DRFT1" : "DRFT0");
        WriteLines(DataFile(Num(number) + ".OID"), lines);
    }
    // The usual file: SELF names the file's own number.
    void WriteOid(int number, const std::string& oid, const std::vector<std::string>& children) {
        WriteOid(number, OidLines{Num(number) + oid, children, {}, false});
    }
    void WriteRaRoot(const std::vector<std::string>& children) {
        std::vector<std::string> lines = {"VERS2024", "SELF00000000", "SUPR"};
        for (const auto& child : children)
            lines.push_back("CHLD" + child);
        WriteLines(DataFile("00000000.RA_"), lines);
    }

    // Loads serially into tree and report, then again reading ahead on one and on three
    // threads into trees of their own: each of those must give all the serial load gave and,
    // when the load ran to its end, make the same data path calls and open the same files.
    void LoadBoth(const Load& load) {
        const Seen serial = Run(load, tree, report, 0);
        progress_ = serial.progress;
        error_ = serial.error;
        dataPathCalls_ = serial.dataPathCalls;
        EXPECT_TRUE(serial.settingsBeforeEachRecord);
        for (const unsigned threads : {1u, 3u}) {
            SCOPED_TRACE(std::to_string(threads) + " threads reading ahead");
            TOutline twin;
            LoadReport twinReport;
            const Seen ahead = Run(load, twin, twinReport, threads);
            ExpectSameTree(tree, twin);
            EXPECT_THAT(twinReport.Failures, ::testing::ContainerEq(report.Failures));
            EXPECT_EQ(twinReport.LinkedOids, report.LinkedOids);
            EXPECT_EQ(twinReport.LinkedRas, report.LinkedRas);
            EXPECT_EQ(ahead.progress, serial.progress);
            EXPECT_EQ(ahead.error, serial.error);
            if (serial.error.empty()) {
                EXPECT_EQ(ahead.dataPathCalls, serial.dataPathCalls);
                EXPECT_TRUE(ahead.opened == serial.opened) << "other files opened";
            } else {
                // A load that ends early drops the reads already under way or done ahead.
                EXPECT_TRUE(std::includes(ahead.opened.begin(), ahead.opened.end(),
                                          serial.opened.begin(), serial.opened.end()));
            }
            EXPECT_TRUE(ahead.settingsBeforeEachRecord);
            readAhead_ = std::max(readAhead_, ahead.recordsReadAhead);
        }
    }
    void LoadOid(bool mayFail = false) {
        LoadBoth([](TOutline& t, LoadReport& r, const DataPathSource& path,
                    const LoadProgress& progress,
                    unsigned threads) { LoadOidBranch(t, r, path, progress, threads); });
        if (!mayFail) {
            EXPECT_EQ(error_, "");
        }
    }
    void LoadAll(int minimumItemLimit, bool mayFail = false) {
        LoadBoth([minimumItemLimit](TOutline& t, LoadReport& r, const DataPathSource& path,
                                    const LoadProgress& progress, unsigned threads) {
            r = LoadTree(t, nullptr, minimumItemLimit, path, progress, threads);
        });
        if (!mayFail) {
            EXPECT_EQ(error_, "");
        }
    }

    TOutline tree;
    MirrorListener mirror{tree};
    LoadReport report;
    fs::path work_;
    // Of the serial load: the counts it reported, what ended it, the data path calls.
    std::vector<long> progress_;
    std::string error_;
    long dataPathCalls_ = 0;
    // The most records a load reading ahead opened off the loading thread.
    long readAhead_ = 0;

private:
    struct Seen {
        std::vector<long> progress;
        std::string error;
        long dataPathCalls = 0;
        std::vector<std::string> opened;
        bool settingsBeforeEachRecord = false;
        long recordsReadAhead = 0;
    };

    static Seen Run(const Load& load, TOutline& t, LoadReport& r, unsigned threads) {
        Seen seen;
        std::atomic<long> calls{0};
        const DataPathSource path = [&calls] {
            ++calls;
            return GetDataPath();
        };
        const std::thread::id loading = std::this_thread::get_id();
        const LoadProgress progress = [&seen, loading](long read) {
            EXPECT_EQ(std::this_thread::get_id(), loading);
            seen.progress.push_back(read);
        };
        OpenLog log;
        {
            const ScopedFileOps use(log);
            try {
                load(t, r, path, progress, threads);
            } catch (const std::exception& e) {
                seen.error = e.what();
            }
        }
        seen.dataPathCalls = calls;
        seen.opened = log.SortedPaths();
        seen.settingsBeforeEachRecord = log.SettingsBeforeEachRecord();
        seen.recordsReadAhead = log.RecordsOpenedOff(loading);
        return seen;
    }

    fs::path oldCwd_;
    std::string dataDir_;
};

TEST_F(LoaderTest, WithoutRootFilesBothBranchesAreSingleExpandedItems) {
    UseDataDir(""); // bare file names in the working directory
    std::vector<std::string> names;
    LoadOid();
    LoadRaBranch(
        tree, [&](const std::string& name) { names.push_back(name); }, report);
    EXPECT_THAT(AllLines(tree), ElementsAre("Object Identifiers", "Registration Authorities"));
    for (int i : {1, 2}) {
        EXPECT_EQ(tree.ItemAt(i).Data, 0);
        EXPECT_TRUE(tree.ItemAt(i).Expanded());
    }
    EXPECT_THAT(names, IsEmpty());
    mirror.ExpectMatches();
}

struct CaptionCase {
    const char* name;
    std::vector<std::string> asn1;
    bool draft;
    const char* caption;
};

class CaptionTest : public LoaderTest, public ::testing::WithParamInterface<CaptionCase> {};

TEST_P(CaptionTest, CaptionComesFromTheEntryAndTheChildFile) {
    const CaptionCase& c = GetParam();
    WriteOid(0, "", {"000000052.999"});
    WriteOid(5, OidLines{"000000052.999", {}, c.asn1, c.draft});
    LoadOid();
    ASSERT_EQ(tree.Count(), 2);
    EXPECT_EQ(tree.ItemAt(2).Text(), c.caption);
    EXPECT_EQ(tree.ItemAt(2).Data, 5);
    EXPECT_TRUE(tree.ItemAt(2).IsBound());
    EXPECT_EQ(tree.FirstChildIndex(1), 2);
    EXPECT_THAT(report.Failures, IsEmpty());
}

INSTANTIATE_TEST_SUITE_P(
    Forms, CaptionTest,
    ::testing::Values(
        CaptionCase{"IdentifierAndDraft", {"example", "other"}, true, "OID:2.999 example [DRAFT]"},
        CaptionCase{"Bare", {}, false, "OID:2.999"},
        CaptionCase{"DraftOnly", {}, true, "OID:2.999 [DRAFT]"},
        CaptionCase{"IdentifierOnly", {"example"}, false, "OID:2.999 example"}),
    [](const auto& p) { return std::string(p.param.name); });

TEST_F(LoaderTest, ChildrenInArcOrderEachWithItsWholeSubtree) {
    WriteOid(0, "", {"000000032.5", "000000012.10", "000000062.9"});
    WriteOid(1, "2.10", {"000000022.10.7"});
    WriteOid(2, "2.10.7", {"000000042.10.7.1"});
    WriteOid(4, "2.10.7.1", {});
    WriteOid(3, "2.5", {});
    WriteOid(6, "2.9", {"000000072.9.1"});
    WriteOid(7, "2.9.1", {});
    LoadOid();
    EXPECT_THAT(AllLines(tree),
                ElementsAre("Object Identifiers", "\tOID:2.5", "\tOID:2.9", "\t\tOID:2.9.1",
                            "\tOID:2.10", "\t\tOID:2.10.7", "\t\t\tOID:2.10.7.1"));
    std::vector<std::int32_t> data;
    for (int i = 1; i <= tree.Count(); ++i)
        data.push_back(tree.ItemAt(i).Data);
    EXPECT_THAT(data, ElementsAre(0, 3, 6, 7, 1, 2, 4));
    ExpectConsistent(tree);
    mirror.ExpectMatches();
}

// Made like the branch root, but record 0 is the branch root's alone: the item links to no
// record, and nothing of the file it names hangs below it.
TEST_F(LoaderTest, NumberOnlyEntryIsMadeLikeTheBranchRootButBoundToNothing) {
    WriteOid(0, "", {"00000005"});
    WriteOid(5, "", {"000000062.999.1"});
    WriteOid(6, "2.999.1", {});
    LoadOid();
    EXPECT_THAT(AllLines(tree), ElementsAre("Object Identifiers", "\tObject Identifiers"));
    EXPECT_TRUE(tree.ItemAt(1).IsBound());
    EXPECT_EQ(tree.ItemAt(2).Data, 0);
    EXPECT_EQ(tree.ItemAt(2).Link(), ItemLink::Missing);
    EXPECT_TRUE(tree.ItemAt(2).Expanded());
}

struct BindingCase {
    const char* name;
    const char* entry; // under the root
    const char* self;  // the SELF value of the file the entry names
};

class BindingTest : public LoaderTest, public ::testing::WithParamInterface<BindingCase> {};

// Only the file that holds the linked record binds; any other leaves the item a link to a
// missing record that no operation may act through, with its children unshown and nothing of
// the other record (its identifier, its draft mark) in its caption.
TEST_P(BindingTest, AFileHoldingAnotherRecordBindsNothing) {
    const BindingCase& c = GetParam();
    WriteOid(0, "", {c.entry});
    WriteOid(7, OidLines{c.self, {"000000082.5.1"}, {"ident"}, true});
    WriteOid(8, "2.5.1", {});
    LoadOid();
    EXPECT_THAT(AllLines(tree), ElementsAre("Object Identifiers", "\tOID:2.5"));
    EXPECT_EQ(tree.ItemAt(2).Data, 0);
    EXPECT_EQ(tree.ItemAt(2).Link(), ItemLink::Missing);
    EXPECT_TRUE(tree.ItemAt(2).Expanded());
    EXPECT_THAT(report.Failures, IsEmpty());
    mirror.ExpectMatches();
}

INSTANTIATE_TEST_SUITE_P(
    Files, BindingTest,
    ::testing::Values(
        // A link left behind by an interrupted creation, its number since given to another.
        BindingCase{"OtherOid", "000000072.5", "000000071.9"},
        BindingCase{"OtherNumber", "000000072.5", "000000092.5"},
        // A child created under an item whose parent number was lost.
        BindingCase{"RootNumber", "000000072.5", "000000002.5"},
        BindingCase{"OidLonger", "000000072.5", "000000072.5.0"}),
    [](const auto& p) { return std::string(p.param.name); });

// The root file is the branch root's; any other link to it is a link to no record.
TEST_F(LoaderTest, LinksToTheRootFileBelowTheBranchRootAreBoundToNothing) {
    WriteOid(0, "", {"000000012.1", "000000002.7"});
    WriteOid(1, "2.1", {"000000002.1.1", "00000000"});
    LoadOid();
    EXPECT_THAT(AllLines(tree),
                ElementsAre("Object Identifiers", "\tOID:2.1", "\t\tObject Identifiers",
                            "\t\tOID:2.1.1", "\tOID:2.7"));
    for (int i = 1; i <= tree.Count(); ++i) {
        SCOPED_TRACE(tree.ItemAt(i).Text());
        const bool bound = i == 1 || i == 2;
        EXPECT_EQ(tree.ItemAt(i).IsBound(), bound);
        EXPECT_EQ(tree.ItemAt(i).Data, i == 2 ? 1 : 0);
    }
    mirror.ExpectMatches();
}

// Shown under both; only a listing under the OID the record holds binds to it.
TEST_F(LoaderTest, RecordUnderTwoParentsIsShownUnderBoth) {
    WriteOid(0, "", {"000000012.1", "000000022.2", "000000042.4"});
    WriteOid(1, "2.1", {"000000032.1.3"});
    WriteOid(2, "2.2", {"000000032.2.3"});
    WriteOid(4, "2.4", {"000000032.1.3"});
    WriteOid(3, "2.1.3", {});
    LoadOid();
    EXPECT_THAT(AllLines(tree),
                ElementsAre("Object Identifiers", "\tOID:2.1", "\t\tOID:2.1.3", "\tOID:2.2",
                            "\t\tOID:2.2.3", "\tOID:2.4", "\t\tOID:2.1.3"));
    EXPECT_EQ(tree.ItemAt(3).Data, 3);
    EXPECT_EQ(tree.ItemAt(5).Link(), ItemLink::Missing);
    EXPECT_EQ(tree.ItemAt(7).Data, 3);
    EXPECT_TRUE(tree.ItemAt(7).IsBound());
}

// Found by key the first item in tree order that links to its record: a listing of the
// record under another OID is no page of it, a second listing under its own OID comes later.
TEST_F(LoaderTest, LoadedTreeFindsTheFirstLinkedItemOfEachKey) {
    WriteOid(0, "", {"000000012.1", "000000022.2", "000000042.4"});
    WriteOid(1, "2.1", {"000000032.1.3"});
    WriteOid(2, "2.2", {"000000032.2.3"});
    WriteOid(4, "2.4", {"000000032.1.3"});
    WriteOid(3, OidLines{"000000032.1.3", {}, {"ident"}, true});
    WriteRaRoot({"00000001ACME"});
    WriteLines(DataFile("00000001.RA_"), {"VERS2024", "SELF00000001ACME", "SUPR00000000"});
    const std::string dir = (work_ / "data").string() + "/";
    const LoadedTree loaded(dir);
    EXPECT_THAT(loaded.Report().Failures, IsEmpty());
    EXPECT_EQ(loaded.FindOid("2.1.3"), 3);
    EXPECT_EQ(loaded.KeyOf(3), "2.1.3");
    EXPECT_EQ(loaded.FileNameOf(3), "00000003.OID");
    EXPECT_EQ(loaded.FindOid("2.2.3"), 0);
    EXPECT_EQ(loaded.FindOid("2.4"), 6);
    EXPECT_EQ(loaded.FindOid("2"), 0);
    const int ra = loaded.FindRa("ACME");
    ASSERT_NE(ra, 0);
    EXPECT_TRUE(loaded.IsRa(ra));
    EXPECT_FALSE(loaded.IsOid(ra));
    EXPECT_EQ(loaded.FileOf(ra), dir + "00000001.RA_");
}

struct WideCase {
    const char* name;
    int children;
    bool present;
    bool expanded;
};

class WideTest : public LoaderTest, public ::testing::WithParamInterface<WideCase> {};

// A record with 125 or more children stays collapsed unless one of its children expands.
TEST_P(WideTest, ManyChildrenCollapseUnlessAChildExpands) {
    const WideCase& c = GetParam();
    WriteOid(0, "", {"000000012.1"});
    std::vector<std::string> entries;
    for (int k = 0; k < c.children; ++k) {
        entries.push_back(Num(100 + k) + "2.1." + std::to_string(k));
        if (c.present) WriteOid(100 + k, "2.1." + std::to_string(k), {});
    }
    WriteOid(1, "2.1", entries);
    LoadOid();
    EXPECT_EQ(tree.Count(), 2 + (c.present ? c.children : 0));
    EXPECT_EQ(tree.ItemAt(2).Expanded(), c.expanded);
    EXPECT_TRUE(tree.ItemAt(1).Expanded());
    mirror.ExpectMatches();
}

INSTANTIATE_TEST_SUITE_P(Rule, WideTest,
                         ::testing::Values(WideCase{"Present130", 130, true, true},
                                           WideCase{"Missing130", 130, false, false},
                                           WideCase{"Missing125", 125, false, false},
                                           WideCase{"Missing124", 124, false, true}),
                         [](const auto& p) { return std::string(p.param.name); });

TEST_F(LoaderTest, CyclesEndAtTheFirstRepeatOnTheChain) {
    // 5 lists itself and 6; 6 lists 5 back, each under the OID the record holds. Under 7,
    // 6 and then 5 are new to the chain, so both are made there once more.
    WriteOid(0, "", {"000000052.5", "000000072.7"});
    WriteOid(5, "2.5", {"000000052.5", "000000062.5.6"});
    WriteOid(6, "2.5.6", {"000000052.5"});
    WriteOid(7, "2.7", {"000000062.5.6"});
    LoadOid();
    EXPECT_THAT(AllLines(tree), ElementsAre("Object Identifiers", "\tOID:2.5", "\t\tOID:2.5.6",
                                            "\tOID:2.7", "\t\tOID:2.5.6", "\t\t\tOID:2.5"));
    mirror.ExpectMatches();
}

TEST_F(LoaderTest, EntriesThatNameNoRecordNumberOpenNothing) {
    // Each would name a readable file if the entry were taken as a file name.
    WriteLines(work_ / "x0000.OID", {"VERS2022", "SELF000000082.8", "SUPR", "DRFT0"});
    WriteLines(DataFile(" 0000008.OID"), {"VERS2022", "SELF000000082.8", "SUPR", "DRFT0"});
    WriteLines(DataFile("0008.OID"), {"VERS2022", "SELF000000082.8", "SUPR", "DRFT0"});
    WriteOid(0, "", {"../x00002.8", " 00000082.8", "0008"});
    LoadOid();
    EXPECT_THAT(AllLines(tree), ElementsAre("Object Identifiers"));
}

struct UnreadableCase {
    const char* name;
    const char* bytes; // of 00000002.OID, linked as 2.2 with 2.2.5 below it
    const char* cause;
};

class UnreadableTest : public LoaderTest, public ::testing::WithParamInterface<UnreadableCase> {};

// One bad record costs its own item's record and what hangs below it, never the rest of the
// load: the item is marked so that nothing writes the file back, and the file is listed.
TEST_P(UnreadableTest, RecordIsMarkedAndListedAndTheRestLoads) {
    const UnreadableCase& c = GetParam();
    WriteOid(0, "", {"000000012.1", "000000022.2", "000000032.3"});
    WriteOid(1, "2.1", {"000000042.1.4"});
    WriteOid(4, "2.1.4", {});
    std::ofstream(DataFile("00000002.OID"), std::ios::binary) << c.bytes;
    WriteOid(5, "2.2.5", {});
    WriteOid(3, "2.3", {});
    LoadOid();
    EXPECT_THAT(AllLines(tree), ElementsAre("Object Identifiers", "\tOID:2.1", "\t\tOID:2.1.4",
                                            "\tOID:2.2", "\tOID:2.3"));
    EXPECT_EQ(tree.ItemAt(4).Link(), ItemLink::Unreadable);
    // The number names the file in messages; the mark keeps every operation off it.
    EXPECT_EQ(tree.ItemAt(4).Data, 2);
    EXPECT_TRUE(tree.ItemAt(4).Expanded());
    EXPECT_TRUE(tree.ItemAt(5).IsBound());
    EXPECT_THAT(report.Failures, ElementsAre(LoadFailure{"00000002.OID", c.cause}));
    mirror.ExpectMatches();
}

INSTANTIATE_TEST_SUITE_P(
    Files, UnreadableTest,
    ::testing::Values(
        UnreadableCase{"BadDate",
                       "VERS2022\r\nSELF000000022.2\r\nCHLD000000052.2.5\r\nASN1two\r\n"
                       "DRFT1\r\nCDAT2024-02-30\r\n",
                       "CDAT line: Invalid argument to date encode"},
        UnreadableCase{"LineEndsConvertedToLf",
                       "VERS2022\nSELF000000022.2\nCHLD000000052.2.5\nDRFT0\n",
                       "lines end in LF, not CR LF"},
        UnreadableCase{"NotDecimal", "VERS2022\r\nSELF0000000X2.2\r\nCHLD000000052.2.5\r\n",
                       "SELF line: '0000000X' is not a record number"},
        UnreadableCase{"SevenDigits", "VERS2022\r\nSELF0000002\r\nCHLD000000052.2.5\r\n",
                       "SELF line: '0000002' is not a record number"},
        UnreadableCase{"NoSelf", "VERS2022\r\nCHLD000000052.2.5\r\n",
                       "no record number in its SELF line"},
        UnreadableCase{"Empty", "", "empty file"},
        // As a pull leaves it when a merge stopped: the window lists it, and never saves it.
        UnreadableCase{"LeftConflictedByAMerge",
                       "VERS2022\r\nSELF000000022.2\r\n<<<<<<< HEAD\r\nCHLD000000052.2.5\r\n"
                       "=======\r\nCHLD000000062.2.6\r\n>>>>>>> theirs\r\nDRFT0\r\n",
                       "it holds the conflict markers of an unfinished merge"}),
    [](const auto& p) { return std::string(p.param.name); });

// A record of another version still carries its number and links, and reads as it always has.
TEST_F(LoaderTest, RecordOfAnotherVersionLoadsWithItsChildren) {
    WriteOid(0, "", {"000000022.2"});
    WriteLines(DataFile("00000002.OID"), {"VERS2020", "SELF000000022.2", "CHLD000000052.2.5"});
    WriteOid(5, "2.2.5", {});
    LoadOid();
    EXPECT_THAT(AllLines(tree), ElementsAre("Object Identifiers", "\tOID:2.2", "\t\tOID:2.2.5"));
    EXPECT_EQ(tree.ItemAt(2).Data, 2);
    EXPECT_TRUE(tree.ItemAt(2).IsBound());
    EXPECT_THAT(report.Failures, IsEmpty());
}

// An unreadable root file would lose every link if a creation wrote it back.
TEST_F(LoaderTest, UnreadableRootFilesMarkTheirBranchItems) {
    WriteLines(DataFile("00000000.OID"),
               {"VERS2022", "SELF00000000", "SUPR", "CHLD000000012.1", "UDAT2024-13-01"});
    WriteOid(1, "2.1", {});
    WriteLines(DataFile("00000000.RA_"),
               {"VERS2024", "SELF00000000", "CHLD00000001ABC", "CDAT2024-00-10"});
    std::vector<std::string> names;
    LoadOid();
    LoadRaBranch(
        tree, [&](const std::string& name) { names.push_back(name); }, report);
    EXPECT_THAT(AllLines(tree), ElementsAre("Object Identifiers", "Registration Authorities"));
    EXPECT_EQ(tree.ItemAt(1).Link(), ItemLink::Unreadable);
    EXPECT_EQ(tree.ItemAt(2).Link(), ItemLink::Unreadable);
    EXPECT_TRUE(tree.ItemAt(1).Expanded());
    EXPECT_TRUE(tree.ItemAt(2).Expanded());
    EXPECT_THAT(names, IsEmpty());
    EXPECT_THAT(
        report.Failures,
        ElementsAre(LoadFailure{"00000000.OID", "UDAT line: Invalid argument to date encode"},
                    LoadFailure{"00000000.RA_", "CDAT line: Invalid argument to date encode"}));
}

TEST_F(LoaderTest, ProgressCountsEveryRecordFileReadFromTheRootOn) {
    WriteOid(0, "", {"000000012.1", "000000022.2", "000000092.9"});
    WriteOid(1, "2.1", {"000000032.1.3"});
    WriteOid(2, "2.2", {});
    WriteOid(3, "2.1.3", {});
    LoadAll(kMaxItems);
    // 00000009.OID is missing: it was looked for all the same.
    EXPECT_THAT(progress_, ElementsAre(2, 3, 4, 5));
    EXPECT_EQ(tree.Count(), 5);
}

TEST_F(LoaderTest, MissingFilesAreNoFailure) {
    WriteOid(0, "", {"000000012.1", "000000022.2"});
    WriteOid(2, "2.2", {});
    LoadOid();
    EXPECT_THAT(AllLines(tree), ElementsAre("Object Identifiers", "\tOID:2.2"));
    EXPECT_THAT(report.Failures, IsEmpty());
}

// A directory under a record's name is no missing file: it is listed, so its subtree is not
// left out unseen.
TEST_F(LoaderTest, ADirectoryUnderARecordNameIsAFailure) {
    WriteOid(0, "", {"000000012.1", "000000022.2"});
    WriteOid(2, "2.2", {});
    fs::create_directory(DataFile("00000001.OID"));
    LoadOid();
    EXPECT_THAT(AllLines(tree), ElementsAre("Object Identifiers", "\tOID:2.1", "\tOID:2.2"));
    ASSERT_EQ(report.Failures.size(), 1U);
    EXPECT_EQ(report.Failures[0].FileName, "00000001.OID");
    EXPECT_EQ(report.Failures[0].Cause, "a directory, not a regular file");
}

// Deeper than the tree nests: the record at level 257 is listed and skipped with everything
// below it, and its siblings still load.
TEST_F(LoaderTest, ChainDeeperThanTheTreeNestsSkipsTheRecordsBeyond) {
    std::string oid = "2";
    WriteOid(0, "", {Num(1) + oid, "000009992.999"});
    for (int n = 1; n <= 300; ++n) {
        const std::string child = oid + ".1";
        WriteOid(n, oid, {Num(n + 1) + child});
        oid = child;
    }
    WriteOid(999, "2.999", {});
    LoadOid();
    // Level 1 is the branch item: 255 records fit below it.
    EXPECT_EQ(tree.Count(), 1 + 255 + 1);
    EXPECT_EQ(tree.ItemAt(tree.Count()).Text(), "OID:2.999");
    EXPECT_THAT(report.Failures, ElementsAre(LoadFailure{
                                     "00000256.OID", "Tree items nest at most 256 levels deep"}));
    mirror.ExpectMatches();
}

TEST_F(LoaderTest, RecordsThatEachListTheNextTwiceEndTheLoadAtTheItemCap) {
    // Not a cycle: every level doubles the tree. 12 records would make 8,191 items.
    WriteOid(0, "", {"000000012.1"});
    for (int n = 1; n <= 12; ++n) {
        const std::string next = Num(n + 1) + "2." + std::to_string(n + 1);
        WriteOid(n, "2." + std::to_string(n), {next, next});
    }
    LoadAll(1000, true);
    EXPECT_EQ(error_, "The tree holds at most 1000 items");
    EXPECT_EQ(tree.Count(), 1000);
}

// Read ahead through a wide branch, the records that do not load come out where and as the
// serial load has them: one unreadable file in the middle and one early, one missing, one
// listed twice, one holding another OID.
TEST_F(LoaderTest, ReadingAheadThroughAWideBranchKeepsEveryItemAndFailureInPlace) {
    constexpr int kChildren = 3000;
    std::vector<std::string> entries;
    for (int k = 0; k < kChildren; ++k) {
        const int number = 100 + k;
        const std::string oid = "2.1." + std::to_string(k);
        entries.push_back(Num(number) + oid);
        if (k == 2101) entries.push_back(Num(number) + oid);
        if (k == 1234) continue;
        if (k == 555 || k == 1501) {
            std::ofstream(DataFile(Num(number) + ".OID"), std::ios::binary)
                << (k == 555 ? "VERS2022\nSELF" + Num(number) + oid + "\n"
                             : "VERS2022\r\nSELF" + Num(number) + oid + "\r\nCDAT2024-02-30\r\n");
            continue;
        }
        std::vector<std::string> below;
        if (k % 100 == 0) {
            below.push_back(Num(10000 + k) + oid + ".1");
            WriteOid(10000 + k, oid + ".1", {});
        }
        WriteOid(number, k == 1777 ? "2.9.9" : oid, below);
    }
    WriteOid(0, "", {"000000012.1", "000000022.2"});
    WriteOid(1, "2.1", entries);
    WriteOid(2, "2.2", {});
    LoadOid();

    EXPECT_THAT(
        report.Failures,
        ElementsAre(LoadFailure{Num(655) + ".OID", "lines end in LF, not CR LF"},
                    LoadFailure{Num(1601) + ".OID", "CDAT line: Invalid argument to date encode"}));
    // Every entry but the missing file, the one listed twice twice, 30 grandchildren.
    EXPECT_EQ(tree.Count(), 1 + 1 + kChildren + 30 + 1);
    EXPECT_EQ(tree.Lines(tree.Count() - 1), "\tOID:2.2");
    // One call for each file name: the root's two, then one per entry.
    EXPECT_EQ(dataPathCalls_, 2 + 2 + kChildren + 1 + 30);
    EXPECT_GT(readAhead_, 0) << "nothing was read ahead";
    mirror.ExpectMatches();
}

// The enterprise shape: an arc with many children of nine OIDs in two levels each, which the
// readers read ahead as whole small subtrees. Faults inside those subtrees come out as the
// serial load has them: an unreadable child and one with a bad date, a missing file, a child
// holding another OID (whose own children are then not read), a grandchild listing its
// company back, a child listed twice, and a chain below one company that goes deeper than
// the tree nests.
TEST_F(LoaderTest, ReadingSmallSubtreesAheadKeepsEveryItemAndFailureInPlace) {
    constexpr int kCompanies = 300;
    const auto company = [](int c) { return 100 + c; };
    const auto child = [](int c, int j) { return 1000 + c * 10 + j; };
    const auto grandchild = [](int c, int j, int g) { return 100000 + c * 100 + j * 10 + g; };
    const auto oidOf = [](int c) { return "2.1." + std::to_string(c); };
    const auto entry = [](int number, const std::string& oid) { return Num(number) + oid; };
    std::vector<std::string> companies;
    for (int c = 0; c < kCompanies; ++c) {
        companies.push_back(entry(company(c), oidOf(c)));
        if (c == 250) companies.push_back(entry(company(c), oidOf(c)));
        std::vector<std::string> children;
        for (int j = 0; j < 3; ++j) {
            const std::string cOid = oidOf(c) + "." + std::to_string(j);
            children.push_back(entry(child(c, j), cOid));
            std::vector<std::string> below;
            for (int g = 0; g < 2; ++g) {
                const std::string gOid = cOid + "." + std::to_string(g);
                below.push_back(entry(grandchild(c, j, g), gOid));
                if (c == 40 && j == 0 && g == 1) continue; // missing
                std::vector<std::string> back;
                if (c == 120 && j == 1 && g == 0)
                    back = {entry(company(c), oidOf(c)),
                            entry(child(c, 2), oidOf(c) + ".2")}; // the company is on the path
                WriteOid(grandchild(c, j, g), gOid, back);
            }
            const std::string file = Num(child(c, j)) + ".OID";
            if (c == 5 && j == 1) {
                std::ofstream(DataFile(file), std::ios::binary)
                    << "VERS2022\nSELF" + entry(child(c, j), cOid) + "\n";
            } else if (c == 200 && j == 0) {
                std::ofstream(DataFile(file), std::ios::binary)
                    << "VERS2022\r\nSELF" + entry(child(c, j), cOid) + "\r\nCDAT2024-02-30\r\n";
            } else {
                WriteOid(child(c, j), c == 77 && j == 2 ? "2.9.9" : cOid, below);
            }
        }
        if (c == 3) children.push_back(entry(200000, "2.7.0"));
        WriteOid(company(c), oidOf(c), children);
    }
    // Below company 3: chain record d lists a leaf and chain record d + 1, in this order (the
    // leaf is 2.6, the chain 2.7), so readers take the chain records ahead of the loading
    // thread.
    constexpr int kChain = 260;
    for (int d = 0; d < kChain; ++d) {
        WriteOid(300000 + d, "2.6." + std::to_string(d), {});
        WriteOid(200000 + d, "2.7." + std::to_string(d),
                 {entry(300000 + d, "2.6." + std::to_string(d)),
                  entry(200000 + d + 1, "2.7." + std::to_string(d + 1))});
    }
    WriteOid(0, "", {entry(1, "2.1")});
    WriteOid(1, "2.1", companies);
    LoadOid();

    // Company 3 is level 3; chain record d is level 4 + d, so 252 is the last that nests.
    const std::string tooDeep = "Tree items nest at most 256 levels deep";
    EXPECT_THAT(report.Failures,
                ElementsAre(LoadFailure{Num(300252) + ".OID", tooDeep},
                            LoadFailure{Num(200253) + ".OID", tooDeep},
                            LoadFailure{Num(child(5, 1)) + ".OID", "lines end in LF, not CR LF"},
                            LoadFailure{Num(child(200, 0)) + ".OID",
                                        "CDAT line: Invalid argument to date encode"}));
    // The branch, the arc, 301 companies with nine each; less two below each unreadable
    // child and the one holding another OID, less the missing file; three more below the
    // grandchild that lists its company's third child; the chain and its leaves.
    EXPECT_EQ(tree.Count(), 1 + 1 + 301 + 301 * 9 - 2 * 3 - 1 + 3 + 253 + 252);
    EXPECT_GT(readAhead_, 0) << "nothing was read ahead";
    mirror.ExpectMatches();
}

// Records of some tens of children each, whose children the readers read ahead as well, and
// one of more children than are read ahead below a record. Faults among them come out as the
// serial load has them: an unreadable child (whose child is then not read) and two unreadable
// grandchildren, a child holding another OID, a missing file, a grandchild listing its
// grandparent back, a child listed twice. Thousands of records pass, so the slots records
// are read into are used many times over, after failures too.
TEST_F(LoaderTest, ReadingAheadBelowRecordsOfTensOfChildrenKeepsEveryItemAndFailureInPlace) {
    constexpr int kParents = 60;
    const auto parent = [](int p) { return 100 + p; };
    const auto child = [](int p, int j) { return 10000 + p * 100 + j; };
    const auto grandchild = [](int p, int j) { return 100000 + p * 100 + j; };
    const auto oidOf = [](int p) { return "2.1." + std::to_string(p); };
    const auto entry = [](int number, const std::string& oid) { return Num(number) + oid; };
    const auto writeBroken = [this](int number, const std::string& oid, bool lf) {
        std::ofstream(DataFile(Num(number) + ".OID"), std::ios::binary)
            << (lf ? "VERS2022\nSELF" + Num(number) + oid + "\n"
                   : "VERS2022\r\nSELF" + Num(number) + oid + "\r\nCDAT2024-02-30\r\n");
    };
    std::vector<std::string> parents;
    for (int p = 0; p < kParents; ++p) {
        parents.push_back(entry(parent(p), oidOf(p)));
        std::vector<std::string> children;
        for (int j = 0; j < (p == 7 ? 100 : 40); ++j) {
            const std::string cOid = oidOf(p) + "." + std::to_string(j);
            const std::string gOid = cOid + ".0";
            children.push_back(entry(child(p, j), cOid));
            if (p == 20 && j == 10) children.push_back(entry(child(p, j), cOid));
            if (p == 3 && j == 5)
                writeBroken(child(p, j), cOid, true);
            else
                WriteOid(child(p, j), p == 9 && j == 20 ? "2.9.9" : cOid,
                         {entry(grandchild(p, j), gOid)});
            if (p == 11 && j == 30) continue; // missing
            if ((p == 7 && j == 80) || (p == 25 && j == 39))
                writeBroken(grandchild(p, j), gOid, p == 25);
            else if (p == 13 && j == 2) // the parent is on the path
                WriteOid(grandchild(p, j), gOid,
                         {entry(parent(p), oidOf(p)), entry(child(p, 3), oidOf(p) + ".3")});
            else
                WriteOid(grandchild(p, j), gOid, {});
        }
        WriteOid(parent(p), oidOf(p), children);
    }
    WriteOid(0, "", {entry(1, "2.1")});
    WriteOid(1, "2.1", parents);
    LoadOid();

    EXPECT_THAT(
        report.Failures,
        ElementsAre(LoadFailure{Num(child(3, 5)) + ".OID", "lines end in LF, not CR LF"},
                    LoadFailure{Num(grandchild(7, 80)) + ".OID",
                                "CDAT line: Invalid argument to date encode"},
                    LoadFailure{Num(grandchild(25, 39)) + ".OID", "lines end in LF, not CR LF"}));
    // The branch, the arc, the parents, 2,461 child items (one listed twice) each with its
    // own, less those below the unreadable child and the one holding another OID and the
    // missing file, and two more below the grandchild that lists its parent's fourth child.
    EXPECT_EQ(tree.Count(), 1 + 1 + kParents + 2461 + 2461 - 3 + 2);
    EXPECT_GT(readAhead_, 0) << "nothing was read ahead";
    mirror.ExpectMatches();
}

// A data path that cannot be had ends the load at the first child, whichever thread asked.
TEST_F(LoaderTest, ADataPathThatFailsEndsTheLoadWhereTheSerialLoadEnds) {
    std::vector<std::string> entries;
    for (int k = 0; k < 200; ++k) {
        entries.push_back(Num(100 + k) + "2." + std::to_string(k));
        WriteOid(100 + k, "2." + std::to_string(k), {});
    }
    WriteOid(0, "", entries);
    LoadBoth([](TOutline& t, LoadReport& r, const DataPathSource& path,
                const LoadProgress& progress, unsigned threads) {
        auto calls = std::make_shared<std::atomic<int>>(0);
        // The root file is looked for and read; every later call fails.
        const DataPathSource failing = [path, calls] {
            if (++*calls > 2) throw EIniFileError("Unable to write to ./NODARIA.INI");
            return path();
        };
        LoadOidBranch(t, r, failing, progress, threads);
    });
    EXPECT_EQ(error_, "Unable to write to ./NODARIA.INI");
    EXPECT_THAT(AllLines(tree), ElementsAre("Object Identifiers"));
    EXPECT_THAT(progress_, IsEmpty());
}

TEST(LoadFailureMessage, ListsEachFileWithItsCauseAndCutsALongList) {
    EXPECT_EQ(LoadFailureMessage({}), "");
    LoadReport report;
    for (int n = 1; n <= 22; ++n)
        report.Failures.push_back({Num(n) + ".OID", "cause " + std::to_string(n)});
    std::string expected = "These records could not be read:";
    for (int n = 1; n <= 20; ++n)
        expected += "\n" + Num(n) + ".OID: cause " + std::to_string(n);
    EXPECT_EQ(LoadFailureMessage(report), expected + "\n... and 2 more");
}

struct LimitCase {
    std::size_t files;
    int minimum;
    int limit;
};

TEST(ItemLimit, FollowsTheRecordFilesNeverBelowTheMinimum) {
    const LimitCase cases[] = {
        {0, 1000000, 1000000},
        {250000, 1000000, 1000000},
        {250001, 1000000, 1000004},
        {1000000, 1000000, 4000000},
        {3, 10, 12},
        {2, 10, 10},
        {600000000, 1000000, 2147483647},
        {std::size_t(-1), 10, 2147483647},
    };
    for (const LimitCase& c : cases)
        EXPECT_EQ(ItemLimitFor(c.files, c.minimum), c.limit) << c.files << " files";
}

// The cap scales with the registry: with a minimum far below its size, a registry that lists
// no record twice still loads whole, both branches.
TEST_F(LoaderTest, RegistryLargerThanTheMinimumCapLoadsWhole) {
    std::vector<std::string> top;
    for (int n = 1; n <= 5; ++n) {
        top.push_back(Num(n) + "2." + std::to_string(n));
        std::vector<std::string> below;
        for (int k = 1; k <= 4; ++k) {
            const int child = n * 10 + k;
            below.push_back(Num(child) + "2." + std::to_string(n) + "." + std::to_string(k));
            WriteOid(child, "2." + std::to_string(n) + "." + std::to_string(k), {});
        }
        WriteOid(n, "2." + std::to_string(n), below);
    }
    WriteOid(0, "", top);
    WriteRaRoot({"00000001ABC", "00000002DEF"});
    LoadAll(10);
    // 26 OID files and the RA root: a cap of 108.
    EXPECT_EQ(tree.MaxItems(), 108);
    EXPECT_EQ(tree.Count(), 1 + 25 + 1 + 2);
    EXPECT_EQ(tree.Lines(tree.Count() - 1), "\tRA:DEF");
    EXPECT_THAT(report.Failures, IsEmpty());
}

TEST_F(LoaderTest, RaBranchInNaturalOrderOfNameThenNumber) {
    WriteRaRoot({"00000003RA10", "00000007RA2", "00000001ABC", "00000008", "00000012XY",
                 "00000009XY", "00000004ABCD"});
    std::vector<std::string> names;
    LoadOid();
    LoadRaBranch(
        tree, [&](const std::string& name) { names.push_back(name); }, report);
    EXPECT_THAT(AllLines(tree),
                ElementsAre("Object Identifiers", "Registration Authorities", "\tRA:ABC",
                            "\tRA:ABCD", "\tRA:RA2", "\tRA:RA10", "\tRA:XY", "\tRA:XY"));
    std::vector<std::int32_t> data;
    for (int i = 3; i <= tree.Count(); ++i)
        data.push_back(tree.ItemAt(i).Data);
    EXPECT_THAT(data, ElementsAre(1, 4, 7, 3, 9, 12));
    EXPECT_THAT(names, ElementsAre("ABC", "ABCD", "RA2", "RA10", "XY", "XY"));
    EXPECT_TRUE(tree.ItemAt(2).Expanded());
    mirror.ExpectMatches();
}

// Entries that name no RA file, or the root's, show as links to no record; the rest load.
TEST_F(LoaderTest, RaEntriesNamingNoRecordAreBoundToNothing) {
    WriteRaRoot({"00000003ZZ", "0000000XRA2", "00000001ABC", "00000000ROOT", "-0000001NEG"});
    std::vector<std::string> names;
    LoadRaBranch(
        tree, [&](const std::string& name) { names.push_back(name); }, report);
    EXPECT_THAT(AllLines(tree), ElementsAre("Registration Authorities", "\tRA:ABC", "\tRA:NEG",
                                            "\tRA:RA2", "\tRA:ROOT", "\tRA:ZZ"));
    EXPECT_THAT(names, ElementsAre("ABC", "NEG", "RA2", "ROOT", "ZZ"));
    std::vector<bool> bound;
    std::vector<std::int32_t> data;
    for (int i = 2; i <= tree.Count(); ++i) {
        bound.push_back(tree.ItemAt(i).IsBound());
        data.push_back(tree.ItemAt(i).Data);
    }
    EXPECT_THAT(bound, ElementsAre(true, false, false, false, true));
    EXPECT_THAT(data, ElementsAre(1, 0, 0, 0, 3));
    EXPECT_TRUE(tree.ItemAt(1).IsBound());
    EXPECT_TRUE(tree.ItemAt(1).Expanded());
    EXPECT_THAT(report.Failures, IsEmpty());
}

// The sort key is name, separator and number trimmed as one text: blanks before a name go,
// blanks after it stay in the caption, a number of blanks is no number, and an entry with no
// name past its number makes no item.
TEST_F(LoaderTest, RaEntriesTrimmedAsOneKeyOfNameAndNumber) {
    const std::string longName(260, 'L');
    WriteRaRoot({"00000005  SPACED  ", "        BLANKNUM", "123", "00000006   ", "00000004\tTAB",
                 "00000002" + longName});
    std::vector<std::string> names;
    LoadRaBranch(
        tree, [&](const std::string& name) { names.push_back(name); }, report);
    // The reader cuts a line to 255 bytes: CHLD, the number and 243 letters.
    const std::string cut(243, 'L');
    EXPECT_THAT(AllLines(tree), ElementsAre("Registration Authorities", "\tRA:BLANKNUM",
                                            "\tRA:" + cut, "\tRA:SPACED  ", "\tRA:TAB"));
    EXPECT_THAT(names, ElementsAre("BLANKNUM", cut, "SPACED  ", "TAB"));
    std::vector<std::int32_t> data;
    std::vector<bool> bound;
    for (int i = 2; i <= tree.Count(); ++i) {
        data.push_back(tree.ItemAt(i).Data);
        bound.push_back(tree.ItemAt(i).IsBound());
    }
    EXPECT_THAT(data, ElementsAre(0, 2, 5, 4));
    EXPECT_THAT(bound, ElementsAre(false, true, true, true));
    mirror.ExpectMatches();
}

} // namespace
} // namespace nodaria
