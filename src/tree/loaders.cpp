#include "tree/loaders.h"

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

} // namespace

void BuildOidTree(TOutline& tree, const std::string& caption, OidDef& record, int parentIndex) {
    std::vector<PendingStep> work;
    // The caller's record is the root file.
    work.push_back(PendingStep{TWorkItem{caption, &record, false, parentIndex}, nullptr,
                               std::make_shared<const ChainNode>(ChainNode{kRootFileId, nullptr})});

    while (!work.empty()) {
        PendingStep step = std::move(work.back());
        work.pop_back();
        const OidDef& rec = *step.Work.Record;

        int index = 0;
        if (step.Work.Caption == "OID:") {
            index = tree.AddChildItem(step.Work.ParentIndex, "Object Identifiers");
            tree.ItemAt(index).Data = 0;
        } else {
            index = tree.AddChildItem(step.Work.ParentIndex, OidCaption(step.Work.Caption, rec));
            tree.ItemAt(index).Data = StrToInt(rec.FileId);
        }

        for (auto it = rec.Children.rbegin(); it != rec.Children.rend(); ++it) {
            const std::string fileId = FileIdOf(*it);
            // A record already on this item's path would repeat the path forever.
            if (!NamesRecordFile(fileId) || OnChain(step.Chain.get(), fileId)) continue;
            std::unique_ptr<OidDef> child;
            CreateOidDef(child);
            ReadOidFile(GetDataPath() + fileId + ".OID", *child);
            if (child->FileId.empty()) {
                FreeOidDef(child);
                continue;
            }
            OidDef* childRecord = child.get();
            work.push_back(PendingStep{
                TWorkItem{"OID:" + TailOf(*it), childRecord, true, index}, std::move(child),
                std::make_shared<const ChainNode>(ChainNode{fileId, step.Chain})});
        }

        if (step.Work.Caption == "OID:" || rec.Children.size() < 125)
            ExpandToRoot(tree, tree.ItemAt(index));
        if (step.Work.OwnsRecord) FreeOidDef(step.Owned);
    }
}

void LoadOidBranch(TOutline& tree) {
    std::unique_ptr<OidDef> root;
    CreateOidDef(root);
    if (FileExists(GetDataPath() + kRootFileId + ".OID"))
        ReadOidFile(GetDataPath() + kRootFileId + ".OID", *root);
    BuildOidTree(tree, "OID:", *root, 0);
    FreeOidDef(root);
}

void BuildRaTree(TOutline& tree, RaDef& root, int parentIndex,
                 const std::function<void(const std::string&)>& addName) {
    const int branch = tree.AddChildItem(parentIndex, "Registration Authorities");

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
        const std::int32_t number =
            StrToInt(sep == std::string::npos ? std::string() : entry.substr(sep + 1));
        const int index = tree.AddChildItem(branch, "RA:" + name);
        tree.ItemAt(index).Data = number;
        if (addName) addName(name);
    }

    ExpandToRoot(tree, tree.ItemAt(branch));
}

void LoadRaBranch(TOutline& tree, const std::function<void(const std::string&)>& addName) {
    std::unique_ptr<RaDef> root;
    CreateRaDef(root);
    if (FileExists(GetDataPath() + kRootFileId + ".RA_"))
        ReadRaFile(GetDataPath() + kRootFileId + ".RA_", *root);
    BuildRaTree(tree, *root, 0, addName);
    FreeRaDef(root);
}

} // namespace nodaria
