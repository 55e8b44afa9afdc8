#include "tree/loaders.h"

#include <algorithm>
#include <limits>
#include <memory>
#include <vector>

#include "store/numbering.h"
#include "store/settings.h"
#include "text/natural_order.h"
#include "text/text.h"

namespace nodaria {

namespace {

const char* const kRootFileId = "00000000";
const char kSortSeparator = '\x01';
const char* const kTooDeep = "Tree items nest at most 256 levels deep";

// One record number on the path from the branch root down to an item. Shared, so a
// pending sibling keeps its parent's path alive after the parent's step has ended.
struct ChainNode {
    std::string FileId;
    std::shared_ptr<const ChainNode> Up;
};

bool OnChain(const ChainNode* node, const std::string& fileId) {
    for (; node != nullptr; node = node->Up.get())
        if (node->FileId == fileId) return true;
    return false;
}

// A pending step; the records it owns are released with it, also when a failure ends
// the load with steps still waiting.
struct PendingStep {
    TWorkItem Work;
    std::unique_ptr<OidDef> Owned;
    std::shared_ptr<const ChainNode> Chain;
    ItemLink Link = ItemLink::Bound;
    std::string Cause; // why an unreadable record did not read
};

// Only a plain 8-digit number names a file, and only inside the data directory.
bool NamesRecordFile(const std::string& fileId) {
    return fileId.size() == 8 && IsAllDigits(fileId);
}

std::string OidCaption(const std::string& caption, const OidDef& record) {
    const std::string firstId = record.Asn1Ids.empty() ? std::string() : record.Asn1Ids.front();
    std::string text = TrimBlanks(caption + " " + firstId);
    if (record.Draft) text += " [DRAFT]";
    return text;
}

enum class ReadState { Read, Absent, Failed };

struct ReadResult {
    ReadState State = ReadState::Read;
    std::string Cause;
};

// A missing file (or a directory of its name) is no failure; any other file that does not
// read as a record is, with its cause. A record of another version that carries its number
// reads as it always has.
template <class Def>
ReadResult ReadRecord(const std::string& fileName, Def& rec,
                      ReadOutcome (*read)(const std::string&, Def&)) {
    const ReadOutcome outcome = read(fileName, rec);
    if (outcome.Ok()) return {};
    if (outcome.Status == ReadStatus::NotARecord && rec.FileId.size() == 8 &&
        IsAllDigits(rec.FileId))
        return {};
    if (outcome.Status == ReadStatus::CannotOpen && !FileExists(fileName))
        return {ReadState::Absent, {}};
    return {ReadState::Failed, outcome.Cause};
}

// A root file is looked for first, and the data path asked for anew for the read.
template <class Def>
ReadResult ReadRootRecord(const std::string& name, Def& rec,
                          ReadOutcome (*read)(const std::string&, Def&)) {
    if (!FileExists(GetDataPath() + name)) return {ReadState::Absent, {}};
    return ReadRecord(GetDataPath() + name, rec, read);
}

} // namespace

std::string LoadFailureMessage(const LoadReport& report) {
    constexpr std::size_t kShown = 20;
    if (report.Failures.empty()) return {};
    std::string text = "These records could not be read:";
    for (std::size_t k = 0; k < report.Failures.size() && k < kShown; ++k)
        text += "\n" + report.Failures[k].FileName + ": " + report.Failures[k].Cause;
    if (report.Failures.size() > kShown)
        text += "\n... and " + std::to_string(report.Failures.size() - kShown) + " more";
    return text;
}

int ItemLimitFor(std::size_t recordFiles, int minimum) {
    constexpr auto kMost = static_cast<std::size_t>(std::numeric_limits<int>::max());
    const std::size_t scaled = recordFiles > kMost / 4 ? kMost : recordFiles * 4;
    return std::max(minimum, static_cast<int>(scaled));
}

std::size_t CountRecordFiles() {
    const std::string path = GetDataPath();
    return FindRecordFiles(path, "OID").size() + FindRecordFiles(path, "RA_").size();
}

void LimitItemsToRegistry(TOutline& tree, int minimum) {
    tree.SetMaxItems(minimum);
    tree.CapWhenReached = [minimum] { return ItemLimitFor(CountRecordFiles(), minimum); };
}

void BuildOidTree(TOutline& tree, const std::string& caption, OidDef& record, int parentIndex,
                  LoadReport& report, ItemLink rootLink) {
    std::vector<PendingStep> work;
    // The caller's record is the root file.
    work.push_back(PendingStep{TWorkItem{caption, &record, false, parentIndex},
                               nullptr,
                               std::make_shared<const ChainNode>(ChainNode{kRootFileId, nullptr}),
                               rootLink,
                               {}});
    bool branchRoot = true;

    while (!work.empty()) {
        PendingStep step = std::move(work.back());
        work.pop_back();
        const OidDef& rec = *step.Work.Record;

        // A chain deeper than the tree can nest loses that record and what hangs below it.
        if (step.Work.ParentIndex > 0 && tree.ItemAt(step.Work.ParentIndex).Level() >= kMaxLevel) {
            report.Failures.push_back({step.Chain->FileId + ".OID", kTooDeep});
            continue;
        }

        // Listed when its item is made, so the failures come in tree order. The caller
        // lists its own record.
        if (step.Link == ItemLink::Unreadable && step.Work.OwnsRecord)
            report.Failures.push_back({step.Chain->FileId + ".OID", step.Cause});
        int index = 0;
        ItemLink link = step.Link;
        if (step.Work.Caption == "OID:") {
            index = tree.AddChildItem(step.Work.ParentIndex, "Object Identifiers");
            tree.ItemAt(index).Data = 0;
            // Record 0 belongs to the branch root alone.
            if (!branchRoot && link == ItemLink::Bound) link = ItemLink::Missing;
        } else {
            index = tree.AddChildItem(step.Work.ParentIndex, OidCaption(step.Work.Caption, rec));
            // Bound only when the file's SELF number is the link's, which is 8 digits.
            tree.ItemAt(index).Data = link == ItemLink::Bound ? StrToInt(rec.FileId) : 0;
        }
        branchRoot = false;
        tree.ItemAt(index).SetLink(link);

        // Below a link that holds no record of its own there is nothing to show.
        for (auto it = rec.Children.rbegin(); link == ItemLink::Bound && it != rec.Children.rend();
             ++it) {
            const std::string fileId = FileIdOf(*it);
            const std::string childCaption = "OID:" + TailOf(*it);
            if (!NamesRecordFile(fileId)) continue;
            std::unique_ptr<OidDef> child;
            CreateOidDef(child);
            ItemLink childLink = ItemLink::Bound;
            std::string cause;
            if (fileId == kRootFileId) {
                childLink = ItemLink::Missing;
            } else if (OnChain(step.Chain.get(), fileId)) {
                // A record already on this item's path would repeat the path forever.
                continue;
            } else {
                const ReadResult read =
                    ReadRecord(GetDataPath() + fileId + ".OID", *child, &TryReadOidFile);
                if (read.State == ReadState::Absent) continue;
                if (read.State == ReadState::Failed) {
                    cause = read.Cause;
                    ClearOidDef(*child);
                    childLink = ItemLink::Unreadable;
                } else if (child->FileId != fileId || child->Oid != TailOf(*it)) {
                    childLink = ItemLink::Missing;
                }
            }
            OidDef* childRecord = child.get();
            work.push_back(
                PendingStep{TWorkItem{childCaption, childRecord, true, index}, std::move(child),
                            std::make_shared<const ChainNode>(ChainNode{fileId, step.Chain}),
                            childLink, std::move(cause)});
        }

        if (step.Work.Caption == "OID:" || rec.Children.size() < 125)
            ExpandToRoot(tree, tree.ItemAt(index));
        if (step.Work.OwnsRecord) FreeOidDef(step.Owned);
    }
}

void LoadOidBranch(TOutline& tree, LoadReport& report) {
    std::unique_ptr<OidDef> root;
    CreateOidDef(root);
    ItemLink link = ItemLink::Bound;
    const std::string name = std::string(kRootFileId) + ".OID";
    const ReadResult read = ReadRootRecord(name, *root, &TryReadOidFile);
    if (read.State == ReadState::Failed) {
        report.Failures.push_back({name, read.Cause});
        ClearOidDef(*root);
        link = ItemLink::Unreadable;
    }
    BuildOidTree(tree, "OID:", *root, 0, report, link);
    FreeOidDef(root);
}

void BuildRaTree(TOutline& tree, RaDef& root, int parentIndex,
                 const std::function<void(const std::string&)>& addName, ItemLink rootLink) {
    const int branch = tree.AddChildItem(parentIndex, "Registration Authorities");
    tree.ItemAt(branch).SetLink(rootLink);

    // Name, separator, number: equal names then sort by their numbers. A name of blanks
    // only is no name; trimming would take it off with the separator.
    StringList sorted;
    for (const std::string& entry : root.Children) {
        const std::string name = TailOf(entry);
        if (!TrimBlanks(name).empty())
            sorted.push_back(TrimBlanks(name + kSortSeparator + FileIdOf(entry)));
    }
    NaturalSort(sorted);

    for (const std::string& entry : sorted) {
        const auto sep = entry.find(kSortSeparator);
        // Trimming takes the separator off an entry whose number is all blanks; its
        // number is then empty, which is no number.
        const std::string name = sep == std::string::npos ? entry : entry.substr(0, sep);
        const std::string digits = sep == std::string::npos ? std::string() : entry.substr(sep + 1);
        // An entry that names no RA file, or the root's, is a link to no record.
        std::int32_t number = 0;
        try {
            number = StrToInt(digits);
        } catch (const EConvertError&) {
        }
        const int index = tree.AddChildItem(branch, "RA:" + name);
        tree.ItemAt(index).Data = std::max(number, 0);
        if (number <= 0) tree.ItemAt(index).SetLink(ItemLink::Missing);
        if (addName) addName(name);
    }

    ExpandToRoot(tree, tree.ItemAt(branch));
}

void LoadRaBranch(TOutline& tree, const std::function<void(const std::string&)>& addName,
                  LoadReport& report) {
    std::unique_ptr<RaDef> root;
    CreateRaDef(root);
    ItemLink link = ItemLink::Bound;
    const std::string name = std::string(kRootFileId) + ".RA_";
    const ReadResult read = ReadRootRecord(name, *root, &TryReadRaFile);
    if (read.State == ReadState::Failed) {
        report.Failures.push_back({name, read.Cause});
        ClearRaDef(*root);
        link = ItemLink::Unreadable;
    }
    BuildRaTree(tree, *root, 0, addName, link);
    FreeRaDef(root);
}

LoadReport LoadTree(TOutline& tree, const std::function<void(const std::string&)>& addName,
                    int minimumItemLimit) {
    LoadReport report;
    LimitItemsToRegistry(tree, minimumItemLimit);
    LoadOidBranch(tree, report);
    LoadRaBranch(tree, addName, report);
    return report;
}

} // namespace nodaria
