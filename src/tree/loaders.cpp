#include "tree/loaders.h"

#include "store/numbering.h"
#include "store/settings.h"
#include "store/store_error.h"
#include "store/vocabulary.h"
#include "text/natural_order.h"
#include "text/text.h"

#include <dirent.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <condition_variable>
#include <exception>
#include <limits>
#include <memory>
#include <mutex>
#include <new>
#include <thread>
#include <vector>

namespace nodaria {

namespace {

const char kSortSeparator = '\x01';
const char* const kTooDeep = "Tree items nest at most 256 levels deep";

// Only a plain 8-digit number names a file, and only inside the data directory.
bool NamesRecordFile(const std::string& fileId) {
    return fileId.size() == 8 && IsAllDigits(fileId);
}

std::string OidCaption(const std::string& caption, const OidDef& record) {
    const std::string firstId = record.Asn1Ids.empty() ? std::string() : record.Asn1Ids.front();
    std::string text = TrimBlanks(caption + " " + firstId);
    if (record.Draft) text += kDraftMark;
    return text;
}

enum class ReadState { Read, Absent, Failed };

struct ReadResult {
    ReadState State = ReadState::Read;
    std::string Cause;
};

// A missing file is no failure; any other file that does not read as a record is, with its
// cause (a directory of its name too). A record of another version that carries its number
// reads as it always has.
template <class Def>
ReadResult ReadRecord(const std::string& fileName, Def& rec,
                      ReadOutcome (*read)(const std::string&, Def&)) {
    const ReadOutcome outcome = read(fileName, rec);
    if (outcome.Ok()) return {};
    if (outcome.Status == ReadStatus::NotARecord && rec.FileId.size() == 8 &&
        IsAllDigits(rec.FileId))
        return {};
    if (outcome.Status == ReadStatus::CannotOpen &&
        (outcome.ErrorCode == ENOENT || outcome.ErrorCode == ENOTDIR))
        return {ReadState::Absent, {}};
    return {ReadState::Failed, outcome.Cause};
}

// A root file is looked for first, and the data path asked for anew for the read.
template <class Def>
ReadResult ReadRootRecord(const std::string& name, Def& rec,
                          ReadOutcome (*read)(const std::string&, Def&),
                          const DataPathSource& dataPath) {
    // Only a name that is not there is absent: a root that cannot be looked at is a failure.
    try {
        if (StatEntry(dataPath() + name) == EntryState::Absent) return {ReadState::Absent, {}};
    } catch (const EInOutError& e) {
        return {ReadState::Failed, e.what()};
    }
    return ReadRecord(dataPath() + name, rec, read);
}

// The numbers on an item's path up to the branch root, shared by the items below it: a reader
// reading a subtree ahead skips what the loading thread would skip, a record already on the
// path, and reads nothing below the level items can nest to.
struct PathNode {
    std::int32_t Number = 0;
    int Level = 0;
    std::shared_ptr<const PathNode> Up;
};

bool OnPath(const PathNode* node, std::int32_t number) {
    for (; node != nullptr && node->Level > 0; node = node->Up.get())
        if (node->Number == number) return true;
    return false;
}

// A record read ahead of its turn. A reader takes an item of the work list and reads its file;
// when that record holds a few children, the reader goes on with them (and theirs) in the order
// the loading thread will need them, into slots made for them before the record is handed
// over: the loading thread pushes those children with their slots, so the records of a small
// subtree are read ahead before its top's item is made. A slot not yet begun the loading thread
// takes and reads itself rather than wait for it.
struct ReadAheadSlot {
    enum : int { Waiting, Reading, Ready, Dropped };
    std::atomic<int> State = Waiting;
    ReadResult Result;
    OidDef Record;
    std::exception_ptr Error;
    // One for each of Record.Children, null where nothing is read ahead; set before Ready.
    std::vector<std::shared_ptr<ReadAheadSlot>> Below;
    bool Abandoned = false; // the loading thread will not use it: make no slots below
};

// One item still to be made: its parent's Children entry and where it goes. The record is
// read only when the item is next or nearly next, so waiting siblings cost their entries alone.
struct TWorkItem {
    std::string Entry;
    int ParentIndex = 0;
    std::shared_ptr<const PathNode> Up;   // the parent's path; only kept when reading ahead
    std::shared_ptr<ReadAheadSlot> Ahead; // set once a reader has taken it
};

// What the serial step does for a child: the data path asked for anew, then the one read.
ReadResult ReadChild(const DataPathSource& dataPath, const std::string& fileId, OidDef& rec) {
    return ReadRecord(dataPath() + RecordFileName(RecordKind::Oid, fileId), rec, &TryReadOidFile);
}

// The loader's last-in-first-out work list. With threads, readers take the topmost items not
// yet taken (below the very next one) and read their files ahead, each item's file once, as
// its own turn would, and the small subtrees below them; the loading thread reads an item
// nobody began itself, so it only ever waits for a read already under way. The items are
// made, and every failure met, in the serial order all the same.
class WorkList {
public:
    WorkList(const DataPathSource& dataPath, unsigned threads) : dataPath_(dataPath) {
        try {
            for (unsigned k = 0; k < threads; ++k)
                readers_.emplace_back([this] { ReadAheadLoop(); });
        } catch (...) {
            Stop();
            throw;
        }
    }
    ~WorkList() { Stop(); }
    WorkList(const WorkList&) = delete;
    WorkList& operator=(const WorkList&) = delete;

    bool Empty() const { return items_.empty(); } // only the loading thread changes the size
    bool ReadsAhead() const { return !readers_.empty(); }

    // Child k of the record last read (whose slots below it this takes over).
    void Push(std::string entry, int parentIndex, std::size_t k,
              const std::shared_ptr<const PathNode>& up) {
        std::shared_ptr<ReadAheadSlot> ahead;
        if (k < below_.size()) ahead = std::move(below_[k]);
        const std::lock_guard lock(mutex_);
        items_.push_back(TWorkItem{std::move(entry), parentIndex, up, std::move(ahead)});
    }
    void Pushed() {
        std::unique_lock lock(mutex_);
        for (const auto& slot : below_)
            if (slot) Drop(*slot);
        below_.clear();
        WakeReaders(lock);
    }

    TWorkItem Pop() {
        std::unique_lock lock(mutex_);
        TWorkItem step = std::move(items_.back());
        items_.pop_back();
        if (step.Ahead) {
            --taken_;
            ReadAheadSlot& slot = *step.Ahead;
            int waiting = ReadAheadSlot::Waiting;
            // A slot not yet begun is read here, now; one under way is about as long as a
            // sleep and a wake.
            if (!slot.State.compare_exchange_strong(waiting, ReadAheadSlot::Dropped) &&
                slot.State != ReadAheadSlot::Ready) {
                lock.unlock();
                for (int spin = 0; spin < kLoaderSpins && slot.State != ReadAheadSlot::Ready;
                     ++spin)
                    std::this_thread::yield();
                lock.lock();
                loaderWaiting_ = true;
                done_.wait(lock, [&slot] { return slot.State == ReadAheadSlot::Ready; });
                loaderWaiting_ = false;
            }
        }
        WakeReaders(lock);
        return step;
    }

    // The read of step's file: taken from a reader (its failure rethrown here, in turn) or
    // done now.
    ReadResult Read(TWorkItem& step, const std::string& fileId, OidDef& rec) {
        if (!below_.empty()) Pushed(); // those of a record that made no item
        if (!step.Ahead || step.Ahead->State != ReadAheadSlot::Ready)
            return ReadChild(dataPath_, fileId, rec);
        ReadAheadSlot& slot = *step.Ahead;
        if (slot.Error) std::rethrow_exception(slot.Error);
        std::swap(rec, slot.Record);
        below_ = std::move(slot.Below);
        return std::move(slot.Result);
    }

private:
    // Reads run at most this far ahead of the next item, and this many records wait read.
    static constexpr std::size_t kWindow = 64;
    static constexpr std::size_t kMostTaken = 1024;
    // The next item is the loading thread's: a reader taking it would only make it wait.
    static constexpr std::size_t kLeftToLoader = 1;
    // A reader goes on below a record of at most this many children, up to this many records
    // below the item it took.
    static constexpr std::size_t kSmallSubtree = 16;
    static constexpr std::size_t kMostBelow = 64;
    // A sleeping reader is woken only for this many files at once: a wake for every file
    // costs more than its read.
    static constexpr std::size_t kWakeFor = 16;
    static constexpr int kLoaderSpins = 50;

    static bool ToRead(const TWorkItem& item) {
        return !item.Ahead && item.Entry.compare(0, 8, kRootFileId) != 0;
    }

    // The topmost item within the window that no reader took and that names a file to read.
    TWorkItem* NextToRead() {
        if (taken_ >= kMostTaken) return nullptr;
        const std::size_t end = items_.size() > kWindow ? items_.size() - kWindow : 0;
        for (std::size_t k = items_.size() - std::min(items_.size(), kLeftToLoader); k > end; --k)
            if (ToRead(items_[k - 1])) return &items_[k - 1];
        return nullptr;
    }

    void WakeReaders(std::unique_lock<std::mutex>& lock) {
        if (idle_ == 0 || taken_ + kWakeFor > kMostTaken) return;
        const std::size_t end = items_.size() > kWindow ? items_.size() - kWindow : 0;
        std::size_t waiting = 0;
        for (std::size_t k = items_.size() - std::min(items_.size(), kLeftToLoader);
             k > end && waiting < kWakeFor; --k)
            waiting += ToRead(items_[k - 1]);
        if (waiting < kWakeFor) return;
        lock.unlock();
        work_.notify_all();
    }

    // A slot the loading thread will not use, nor the slots below it.
    void Drop(ReadAheadSlot& slot) {
        --taken_;
        int waiting = ReadAheadSlot::Waiting;
        if (slot.State.compare_exchange_strong(waiting, ReadAheadSlot::Dropped)) return;
        if (slot.State != ReadAheadSlot::Ready) {
            slot.Abandoned = true; // under way
            return;
        }
        for (const auto& below : slot.Below)
            if (below) Drop(*below);
    }

    // A record a reader is to read: the item's file, or one below it.
    struct Job {
        std::shared_ptr<ReadAheadSlot> Slot; // the loading thread may let go of it first
        std::string Entry;
        int Level; // of the item it would make
        std::shared_ptr<const PathNode> Up;
    };

    // Reads the job's record; when its item would be made bound and nest children, makes the
    // slots of the children to read next and puts them on jobs, in the loading thread's order.
    void ReadJob(Job& job, std::vector<Job>& jobs, std::size_t& budget) {
        ReadAheadSlot& slot = *job.Slot;
        const std::string fileId = FileIdOf(job.Entry);
        const std::string oid = TailOf(job.Entry);
        try {
            slot.Result = ReadChild(dataPath_, fileId, slot.Record);
        } catch (...) {
            slot.Error = std::current_exception();
        }
        const StringList& children = slot.Record.Children;
        const bool bound = !slot.Error && slot.Result.State == ReadState::Read &&
                           slot.Record.FileId == fileId && slot.Record.Oid == oid && !oid.empty();
        std::vector<Job> next;
        std::vector<std::shared_ptr<ReadAheadSlot>> below;
        if (bound && job.Level <= kMaxLevel && !children.empty() &&
            children.size() <= kSmallSubtree && children.size() <= budget) {
            try {
                const std::int32_t number = StrToInt(fileId);
                auto node = std::make_shared<const PathNode>(PathNode{number, job.Level, job.Up});
                below.resize(children.size());
                for (std::size_t k = 0; k < children.size(); ++k) {
                    const std::string id = FileIdOf(children[k]);
                    if (!NamesRecordFile(id) || id == kRootFileId ||
                        OnPath(node.get(), StrToInt(id)))
                        continue;
                    below[k] = std::make_shared<ReadAheadSlot>();
                    next.push_back(Job{below[k], children[k], job.Level + 1, node});
                }
            } catch (const std::bad_alloc&) {
                below.clear(); // the loading thread reads them itself
                next.clear();
            }
            budget -= std::min(budget, next.size());
        }
        const std::lock_guard lock(mutex_);
        if (slot.Abandoned) {
            below.clear();
            next.clear();
        }
        taken_ += next.size();
        slot.Below = std::move(below);
        slot.State = ReadAheadSlot::Ready;
        if (loaderWaiting_) done_.notify_one();
        jobs.insert(jobs.end(), std::make_move_iterator(next.rbegin()),
                    std::make_move_iterator(next.rend()));
    }

    void ReadAheadLoop() {
        std::vector<Job> jobs;
        for (;;) {
            std::shared_ptr<ReadAheadSlot> fresh;
            try {
                fresh = std::make_shared<ReadAheadSlot>();
            } catch (const std::bad_alloc&) {
                return; // the loading thread reads what is left itself
            }
            ReadAheadSlot* slot = fresh.get();
            {
                std::unique_lock lock(mutex_);
                TWorkItem* item = NextToRead();
                // Nothing to take: sleep until the loading thread has pushed enough.
                while (!stop_ && item == nullptr) {
                    ++idle_;
                    work_.wait(lock);
                    --idle_;
                    item = NextToRead();
                }
                if (stop_) return;
                slot->State = ReadAheadSlot::Reading;
                item->Ahead = fresh;
                ++taken_;
                jobs.push_back(Job{std::move(fresh), item->Entry,
                                   item->Up ? item->Up->Level + 1 : 1, item->Up});
            }
            std::size_t budget = kMostBelow;
            while (!jobs.empty()) {
                Job job = std::move(jobs.back());
                jobs.pop_back();
                int waiting = ReadAheadSlot::Waiting;
                if (job.Slot.get() != slot &&
                    !job.Slot->State.compare_exchange_strong(waiting, ReadAheadSlot::Reading))
                    continue; // the loading thread read it, or will not need it
                if (stop_) {
                    jobs.clear();
                    break;
                }
                ReadJob(job, jobs, budget);
            }
        }
    }

    // A read under way finishes first.
    void Stop() {
        {
            const std::lock_guard lock(mutex_);
            stop_ = true;
        }
        work_.notify_all();
        for (std::thread& reader : readers_)
            reader.join();
        readers_.clear();
    }

    const DataPathSource& dataPath_;
    std::vector<TWorkItem> items_;
    std::vector<std::shared_ptr<ReadAheadSlot>> below_; // of the record last read
    std::vector<std::thread> readers_;
    std::mutex mutex_;
    std::condition_variable work_; // readers wait for an item to take
    std::condition_variable done_; // the loading thread waits for a read under way
    std::size_t taken_ = 0;        // slots made that the loading thread has not used
    std::size_t idle_ = 0;         // readers waiting for work
    bool loaderWaiting_ = false;
    std::atomic<bool> stop_ = false;
};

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

unsigned ReadAheadThreads() {
    const unsigned cores = std::thread::hardware_concurrency();
    return cores <= 1 ? 0 : std::min(3u, cores - 1);
}

int ItemLimitFor(std::size_t recordFiles, int minimum) {
    constexpr auto kMost = static_cast<std::size_t>(std::numeric_limits<int>::max());
    const std::size_t scaled = recordFiles > kMost / 4 ? kMost : recordFiles * 4;
    return std::max(minimum, static_cast<int>(scaled));
}

RecordFileCounts CountRecordFilesByKind(const DataPathSource& dataPath) {
    // One pass that keeps no name: at a million files a list of them would cost 32 MB.
    const std::string path = dataPath();
    const auto slash = path.rfind('/');
    const std::string dir = slash == std::string::npos ? "." : path.substr(0, slash + 1);
    const std::string_view prefix =
        std::string_view(path).substr(slash == std::string::npos ? 0 : slash + 1);
    const std::unique_ptr<DIR, int (*)(DIR*)> d(::opendir(dir.c_str()), ::closedir);
    RecordFileCounts counts;
    if (!d) return counts;
    while (const dirent* e = ::readdir(d.get())) {
        const std::string_view name(e->d_name);
        if (name.size() != prefix.size() + 12 || !name.starts_with(prefix)) continue;
        const std::string_view tail = name.substr(prefix.size() + 8);
        counts.Oids += tail == ".OID";
        counts.Ras += tail == ".RA_";
    }
    return counts;
}

std::size_t CountRecordFiles(const DataPathSource& dataPath) {
    const RecordFileCounts counts = CountRecordFilesByKind(dataPath);
    return counts.Oids + counts.Ras;
}

void LimitItemsToRegistry(TOutline& tree, int minimum, const DataPathSource& dataPath) {
    tree.SetMaxItems(minimum);
    tree.CapWhenReached = [minimum, dataPath] {
        return ItemLimitFor(CountRecordFiles(dataPath), minimum);
    };
}

namespace {

// A record already on the item's path would repeat the path forever. Every item on it is
// bound, so its Data is its record number; the branch root's is the root's.
bool OnPath(const TreeItem& item, std::int32_t number) {
    for (const TreeItem* p = &item; p != nullptr && p->Level() > 0; p = p->Parent())
        if (p->Data == number) return true;
    return false;
}

// The path of an item as PathNodes, for the item the load starts from.
std::shared_ptr<const PathNode> PathOf(const TreeItem* item) {
    if (item == nullptr || item->Level() == 0) return nullptr;
    return std::make_shared<const PathNode>(
        PathNode{item->Data, item->Level(), PathOf(item->Parent())});
}

// Makes the item of a record under parentIndex and queues its children; returns its index.
// up is the parent's path.
int MakeOidItem(TOutline& tree, const std::string& caption, OidDef& rec, int parentIndex,
                ItemLink link, std::int32_t number, bool branchRoot,
                const std::shared_ptr<const PathNode>& up, WorkList& work) {
    int index = 0;
    if (caption == kOidPrefix) {
        index = tree.AddChildItem(parentIndex, kOidBranchCaption);
        tree.ItemAt(index).Data = 0;
        // Record 0 belongs to the branch root alone.
        if (!branchRoot && link == ItemLink::Bound) link = ItemLink::Missing;
    } else {
        // A link whose file holds another record shows its own entry, not that record.
        index =
            tree.AddChildItem(parentIndex, link == ItemLink::Missing ? TrimBlanks(caption)
                                                                     : OidCaption(caption, rec));
        // An unreadable item keeps the number of the file that failed, for its messages.
        tree.ItemAt(index).Data = link == ItemLink::Missing ? 0 : number;
    }
    TreeItem& item = tree.ItemAt(index);
    item.SetLink(link);

    // Below a link that holds no record of its own there is nothing to show.
    if (link == ItemLink::Bound) {
        std::shared_ptr<const PathNode> path;
        if (work.ReadsAhead())
            path = branchRoot
                       ? PathOf(&item)
                       : std::make_shared<const PathNode>(PathNode{item.Data, item.Level(), up});
        for (std::size_t k = rec.Children.size(); k-- > 0;) {
            const std::string fileId = FileIdOf(rec.Children[k]);
            if (!NamesRecordFile(fileId)) continue;
            if (fileId != kRootFileId && OnPath(item, StrToInt(fileId))) continue;
            work.Push(std::move(rec.Children[k]), index, k, path);
        }
        work.Pushed();
    }
    if (caption == kOidPrefix || rec.Children.size() < 125) ExpandToRoot(tree, item);
    return index;
}

void KeepLargest(std::set<std::int32_t>& largest, std::int32_t number) {
    if (largest.empty() || number > *largest.rbegin()) largest = {number};
}

} // namespace

void BuildOidTree(TOutline& tree, const std::string& caption, OidDef& record, int parentIndex,
                  LoadReport& report, ItemLink rootLink, const DataPathSource& dataPath,
                  const std::function<void(long)>& progress, unsigned readAheadThreads) {
    WorkList work(dataPath, readAheadThreads);
    // The caller's record is the root file; its children are taken, not copied.
    OidDef root = record;
    MakeOidItem(tree, caption, root, parentIndex, rootLink, 0, true, nullptr, work);

    OidDef rec;
    long read = 1; // the root's
    while (!work.Empty()) {
        TWorkItem step = work.Pop();
        const std::string fileId = FileIdOf(step.Entry);
        const std::string oid = TailOf(step.Entry);
        KeepLargest(report.LinkedOids, StrToInt(fileId));
        ClearOidDef(rec);
        ItemLink link = ItemLink::Bound;
        std::string cause;
        if (fileId == kRootFileId) {
            link = ItemLink::Missing;
        } else {
            const ReadResult result = work.Read(step, fileId, rec);
            if (progress) progress(++read);
            if (result.State == ReadState::Absent) continue;
            if (result.State == ReadState::Failed) {
                cause = result.Cause;
                ClearOidDef(rec);
                link = ItemLink::Unreadable;
            } else if (rec.FileId != fileId || rec.Oid != oid) {
                link = ItemLink::Missing;
            }
        }
        // A chain deeper than the tree can nest loses that record and what hangs below it.
        if (tree.ItemAt(step.ParentIndex).Level() >= kMaxLevel) {
            report.Failures.push_back({RecordFileName(RecordKind::Oid, fileId), kTooDeep});
            continue;
        }
        if (link == ItemLink::Unreadable)
            report.Failures.push_back({RecordFileName(RecordKind::Oid, fileId), cause});
        MakeOidItem(tree, kOidPrefix + oid, rec, step.ParentIndex, link, StrToInt(fileId), false,
                    step.Up, work);
    }
}

void LoadOidBranch(TOutline& tree, LoadReport& report, const DataPathSource& dataPath,
                   const std::function<void(long)>& progress, unsigned readAheadThreads) {
    std::unique_ptr<OidDef> root;
    CreateOidDef(root);
    ItemLink link = ItemLink::Bound;
    const std::string name = RecordFileName(RecordKind::Oid, kRootFileId);
    const ReadResult read = ReadRootRecord(name, *root, &TryReadOidFile, dataPath);
    if (read.State == ReadState::Failed) {
        report.Failures.push_back({name, read.Cause});
        ClearOidDef(*root);
        link = ItemLink::Unreadable;
    }
    BuildOidTree(tree, kOidPrefix, *root, 0, report, link, dataPath, progress, readAheadThreads);
    FreeOidDef(root);
}

void BuildRaTree(TOutline& tree, RaDef& root, int parentIndex,
                 const std::function<void(const std::string&)>& addName, ItemLink rootLink) {
    const int branch = tree.AddChildItem(parentIndex, kRaBranchCaption);
    tree.ItemAt(branch).SetLink(rootLink);

    // Name, separator, number: equal names then sort by their numbers. A name of blanks
    // only is no name; trimming would take it off with the separator. The keys lie end to
    // end in one buffer, reserved so that it never moves: at 100,000 RAs a string apiece
    // would cost more than the items made from them.
    std::size_t room = 0;
    for (const std::string& entry : root.Children)
        room += entry.size() + 1;
    std::string keyBytes;
    keyBytes.reserve(room);
    std::vector<std::string_view> keys;
    keys.reserve(root.Children.size());
    std::string key;
    for (const std::string& whole : root.Children) {
        const std::string_view entry = std::string_view(whole).substr(0, kShortMax);
        const std::string_view name = entry.substr(std::min<std::size_t>(entry.size(), 8));
        if (StripBlanks(name).empty()) continue;
        key.assign(name);
        key += kSortSeparator;
        key.append(entry.substr(0, 8));
        const std::string_view trimmed = StripBlanks(std::string_view(key).substr(0, kShortMax));
        const std::size_t at = keyBytes.size();
        keyBytes.append(trimmed);
        keys.emplace_back(keyBytes.data() + at, trimmed.size());
    }
    // The entries are in the keys now; the items are made from those.
    StringList().swap(root.Children);
    const std::vector<std::size_t> order = NaturalOrder(keys);

    std::string caption(kRaPrefix);
    std::string name;
    for (const std::size_t k : order) {
        const std::string_view entry = keys[k];
        const auto sep = entry.find(kSortSeparator);
        // Trimming takes the separator off an entry whose number is all blanks; its
        // number is then empty, which is no number.
        name.assign(entry.substr(0, sep));
        const std::string digits(sep == std::string_view::npos ? std::string_view()
                                                               : entry.substr(sep + 1));
        // An entry that names no RA file, or the root's, is a link to no record.
        std::int32_t number = 0;
        try {
            number = StrToInt(digits);
        } catch (const EConvertError&) {
        }
        caption.resize(kRaPrefixSize);
        caption += name;
        const int index = tree.AddChildItem(branch, caption);
        tree.ItemAt(index).Data = std::max(number, 0);
        if (number <= 0) tree.ItemAt(index).SetLink(ItemLink::Missing);
        if (addName) addName(name);
    }

    ExpandToRoot(tree, tree.ItemAt(branch));
}

void LoadRaBranch(TOutline& tree, const std::function<void(const std::string&)>& addName,
                  LoadReport& report, const DataPathSource& dataPath) {
    std::unique_ptr<RaDef> root;
    CreateRaDef(root);
    ItemLink link = ItemLink::Bound;
    const std::string name = RecordFileName(RecordKind::Ra, kRootFileId);
    const ReadResult read = ReadRootRecord(name, *root, &TryReadRaFile, dataPath);
    if (read.State == ReadState::Failed) {
        report.Failures.push_back({name, read.Cause});
        ClearRaDef(*root);
        link = ItemLink::Unreadable;
    }
    for (const std::string& entry : root->Children)
        if (NamesRecordFile(FileIdOf(entry)))
            KeepLargest(report.LinkedRas, StrToInt(FileIdOf(entry)));
    BuildRaTree(tree, *root, 0, addName, link);
    FreeRaDef(root);
}

LoadReport LoadTree(TOutline& tree, const std::function<void(const std::string&)>& addName,
                    int minimumItemLimit, const DataPathSource& dataPath,
                    const LoadProgress& progress, unsigned readAheadThreads,
                    const std::function<void(long oidFiles)>& counted) {
    LoadReport report;
    LimitItemsToRegistry(tree, minimumItemLimit, dataPath);
    const RecordFileCounts files = CountRecordFilesByKind(dataPath);
    tree.SetMaxItems(ItemLimitFor(files.Oids + files.Ras, minimumItemLimit));
    if (counted) counted(static_cast<long>(files.Oids));
    LoadOidBranch(tree, report, dataPath, progress, readAheadThreads);
    LoadRaBranch(tree, addName, report, dataPath);
    return report;
}

} // namespace nodaria
