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
#include <exception>
#include <limits>
#include <memory>
#include <mutex>
#include <new>
#include <semaphore>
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
// path, and reads nothing below the level items can nest to. Order is the item's place in the
// load, its row among its siblings at each level below the branch root: readers take the
// record the loading thread will need first.
using LoadOrder = std::vector<std::uint32_t>;

struct PathNode {
    std::int32_t Number = 0;
    int Level = 0;
    std::shared_ptr<const PathNode> Up;
    LoadOrder Order;
};

bool OnPath(const PathNode* node, std::int32_t number) {
    for (; node != nullptr && node->Level > 0; node = node->Up.get())
        if (node->Number == number) return true;
    return false;
}

LoadOrder OrderBelow(const PathNode* up, std::size_t row) {
    LoadOrder order;
    if (up != nullptr) {
        order.reserve(up->Order.size() + 1);
        order = up->Order;
    }
    order.push_back(static_cast<std::uint32_t>(row));
    return order;
}

// A record read ahead of its turn. Readers take the record the loading thread will need
// first among those known and not yet begun; when a record read ahead lists children, slots
// for the first of them are made before it is handed over, and become records to take in
// turn, so a subtree is read by all readers at once, in the loading thread's order. The
// loading thread pushes those children with their slots; a slot not yet begun it takes and
// reads itself, and while a reader is on the one it needs, it reads the next one waiting.
struct ReadAheadSlot {
    enum : int { Waiting, Reading, Ready, Dropped };
    std::atomic<int> State = Waiting;
    ReadResult Result;
    OidDef Record;
    std::exception_ptr Error;
    // One for each of the first Record.Children, null where nothing is read ahead; set before
    // Ready.
    std::vector<std::shared_ptr<ReadAheadSlot>> Below;
    bool Abandoned = false; // the loading thread will not use it: make no slots below
};

// One item still to be made: its parent's Children entry and where it goes. The record is
// read only when the item is next or nearly next, so waiting siblings cost their entries alone.
struct TWorkItem {
    std::string Entry;
    int ParentIndex = 0;
    std::uint32_t Row = 0;                // in the parent's Children
    std::shared_ptr<const PathNode> Up;   // the parent's path; only kept when reading ahead
    std::shared_ptr<ReadAheadSlot> Ahead; // set once a slot was made for it
};

// What the serial step does for a child: the data path asked for anew, then the one read.
ReadResult ReadChild(const DataPathSource& dataPath, const std::string& fileId, OidDef& rec) {
    return ReadRecord(dataPath() + RecordFileName(RecordKind::Oid, fileId), rec, &TryReadOidFile);
}

// The loader's last-in-first-out work list. With threads, the items near its top and the
// children of records read ahead get slots; readers read the slots' files ahead, each file
// once, as its own turn would. The items are made, and every failure met, in the serial
// order all the same, on the loading thread.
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

    // Child k of the record last read (whose slots below it this takes over). The list
    // itself is the loading thread's alone; readers only see the slots.
    void Push(std::string entry, int parentIndex, std::size_t k,
              const std::shared_ptr<const PathNode>& up) {
        std::shared_ptr<ReadAheadSlot> ahead;
        if (k < below_.size()) ahead = std::move(below_[k]);
        items_.push_back(TWorkItem{std::move(entry), parentIndex, static_cast<std::uint32_t>(k), up,
                                   std::move(ahead)});
        ++pushed_;
    }
    // After the children of a record were pushed: those read ahead and not pushed are let go,
    // and the new items near the top get slots.
    void Pushed() {
        const std::size_t top = std::min({pushed_, items_.size(), kWindow});
        pushed_ = 0;
        bool slotless = false;
        for (std::size_t k = 0; k < top && !slotless; ++k)
            slotless = ToRead(items_[items_.size() - 1 - k]);
        const bool unpushed =
            std::any_of(below_.begin(), below_.end(), [](const auto& slot) { return !!slot; });
        if (!unpushed && !slotless) {
            below_.clear();
            return;
        }
        std::unique_lock lock = Locked();
        for (const auto& slot : below_)
            if (slot) Drop(*slot);
        below_.clear();
        for (std::size_t k = 0; k < top; ++k)
            MakeSlot(items_[items_.size() - 1 - k]);
        const bool wake = WakeReader();
        lock.unlock();
        if (wake) work_.release();
    }

    TWorkItem Pop() {
        TWorkItem step = std::move(items_.back());
        items_.pop_back();
        // The item that comes within reach.
        if (items_.size() >= kWindow && ToRead(items_[items_.size() - kWindow])) {
            std::unique_lock lock = Locked();
            MakeSlot(items_[items_.size() - kWindow]);
            const bool wake = WakeReader();
            lock.unlock();
            if (wake) work_.release();
        }
        return step;
    }

    // The read of step's file: taken from a reader (its failure rethrown here, in turn) or
    // done now.
    ReadResult Read(TWorkItem& step, const std::string& fileId, OidDef& rec) {
        if (!below_.empty()) Pushed(); // those of a record that made no item
        std::shared_ptr<ReadAheadSlot> ahead = std::move(step.Ahead);
        bool listed = true; // among the jobs
        if (!ahead && step.Up) {
            // Read as a reader would, so that the slots below it are made.
            try {
                ahead = NewSlot(freed_);
                ++taken_;
                listed = false;
            } catch (const std::bad_alloc&) {
            }
        }
        if (!ahead) return ReadChild(dataPath_, fileId, rec);
        ReadAheadSlot& slot = *ahead;
        if (slot.State != ReadAheadSlot::Ready) {
            std::unique_lock lock = Locked();
            for (;;) {
                int waiting = ReadAheadSlot::Waiting;
                if (slot.State.compare_exchange_strong(waiting, ReadAheadSlot::Reading)) {
                    if (listed) MarkStale();
                    lock.unlock();
                    Job job{ahead, step.Entry, step.Up->Level + 1, step.Up,
                            OrderBelow(step.Up.get(), step.Row)};
                    ReadJob(job, lock, freed_);
                    if (WakeReader()) work_.release();
                    continue;
                }
                if (slot.State == ReadAheadSlot::Ready) break;
                // A reader is on it: read the next one waiting meanwhile.
                Job other;
                if (TakeJob(other)) {
                    lock.unlock();
                    ReadJob(other, lock, freed_);
                    if (WakeReader()) work_.release();
                    continue;
                }
                // Nothing else to read: one under way is about as long as a sleep and a wake.
                lock.unlock();
                for (int spin = 0;
                     spin < kLoaderSpins && slot.State != ReadAheadSlot::Ready && live_ == 0;
                     ++spin)
                    Pause();
                Relock(lock);
                if (slot.State == ReadAheadSlot::Ready || live_ > 0) continue;
                loaderWaiting_ = true;
                lock.unlock();
                done_.acquire();
                Relock(lock);
            }
        }
        --taken_;
        if (slot.Error) std::rethrow_exception(slot.Error);
        std::swap(rec, slot.Record);
        below_ = std::move(slot.Below);
        ReadResult result = std::move(slot.Result);
        Recycle(std::move(ahead));
        return result;
    }

private:
    // The items this near the top get slots. Readers make slots below the records they read
    // only while fewer than kMostTaken wait unused: ahead of a slow loading thread they would
    // otherwise fill memory with subtrees far ahead.
    static constexpr std::size_t kWindow = 64;
    static constexpr std::size_t kMostTaken = 512;
    // Slots are made for at most this many children of a record read ahead.
    static constexpr std::size_t kMostBelow = 64;
    // Spare slots kept for the readers: enough for each to make a record's worth of slots,
    // few enough that they weigh nothing beside the tree.
    static constexpr std::size_t kMostSpare = 4 * kMostBelow;
    static constexpr int kLoaderSpins = 2000;
    static constexpr int kReaderSpins = 2000;
    static constexpr int kLockSpins = 200;

    static void Pause() {
#if defined(__x86_64__) || defined(__i386__)
        __builtin_ia32_pause();
#endif
    }
    // The lock is held for a few steps at a time, by four threads reading a file each some
    // microseconds apart: a sleep and a wake for every time it is found taken would cost more
    // than the wait.
    void Relock(std::unique_lock<std::mutex>& lock) {
        for (int spin = 0; spin < kLockSpins; ++spin) {
            if (lock.try_lock()) return;
            Pause();
        }
        lock.lock();
    }
    std::unique_lock<std::mutex> Locked() {
        std::unique_lock lock(mutex_, std::defer_lock);
        Relock(lock);
        return lock;
    }

    // Slots are used again, with the room their records had: a slot made on a reader and let
    // go on the loading thread would cost the allocator a lock each time.
    using SlotList = std::vector<std::shared_ptr<ReadAheadSlot>>;
    static std::shared_ptr<ReadAheadSlot> NewSlot(SlotList& spares) {
        if (spares.empty()) return std::make_shared<ReadAheadSlot>();
        std::shared_ptr<ReadAheadSlot> slot = std::move(spares.back());
        spares.pop_back();
        return slot;
    }
    // A slot the loading thread is done with, when nothing else holds it.
    void Recycle(std::shared_ptr<ReadAheadSlot> slot) {
        if (slot.use_count() != 1) return;
        slot->State = ReadAheadSlot::Waiting;
        slot->Result = {};
        ClearOidDef(slot->Record);
        slot->Error = nullptr;
        slot->Below.clear();
        slot->Abandoned = false;
        try {
            freed_.push_back(std::move(slot));
            if (freed_.size() < 2 * kMostBelow) return;
            const std::unique_lock lock = Locked();
            while (freed_.size() > kMostBelow && spare_.size() < kMostSpare) {
                spare_.push_back(std::move(freed_.back()));
                freed_.pop_back();
            }
        } catch (const std::bad_alloc&) {
        }
        if (freed_.size() > 2 * kMostBelow) freed_.resize(kMostBelow);
    }

    // A record a reader is to read: the item's file, or one below it.
    struct Job {
        std::shared_ptr<ReadAheadSlot> Slot; // the loading thread may let go of it first
        std::string Entry;
        int Level = 0; // of the item it would make
        std::shared_ptr<const PathNode> Up;
        LoadOrder Order;
    };
    // Orders the jobs so that the heap's top is the one needed first.
    static bool NeededLater(const Job& a, const Job& b) {
        return a.Order > b.Order;
    }

    static bool ToRead(const TWorkItem& item) {
        return !item.Ahead && item.Entry.compare(0, 8, kRootFileId) != 0;
    }

    // A slot, and its job, for an item on the list that has none; false when none was made.
    bool MakeSlot(TWorkItem& item) {
        if (!ToRead(item) || !item.Up) return false;
        try {
            auto slot = NewSlot(freed_);
            AddJob(Job{slot, item.Entry, item.Up->Level + 1, item.Up,
                       OrderBelow(item.Up.get(), item.Row)});
            item.Ahead = std::move(slot);
        } catch (const std::bad_alloc&) {
            return false; // the loading thread reads it without
        }
        ++taken_;
        return true;
    }

    void AddJob(Job job) {
        jobs_.push_back(std::move(job));
        std::push_heap(jobs_.begin(), jobs_.end(), NeededLater);
        Count();
    }

    // The job needed first whose slot nobody began, now begun by the caller.
    bool TakeJob(Job& out) {
        while (!jobs_.empty()) {
            std::pop_heap(jobs_.begin(), jobs_.end(), NeededLater);
            Job job = std::move(jobs_.back());
            jobs_.pop_back();
            int waiting = ReadAheadSlot::Waiting;
            if (job.Slot->State.compare_exchange_strong(waiting, ReadAheadSlot::Reading)) {
                out = std::move(job);
                Count();
                return true;
            }
            if (stale_ > 0) --stale_;
        }
        stale_ = 0;
        Count();
        return false;
    }

    // A listed slot begun or let go by the loading thread: its job stays in the heap until
    // it comes to the top, and counts for nothing.
    void MarkStale() {
        ++stale_;
        Count();
    }
    void Count() {
        live_ = jobs_.size() > stale_ ? jobs_.size() - stale_ : 0;
    }

    // Whether a sleeping reader is to be woken, after the lock is let go: one for each job
    // waiting, not counting those already woken and not yet up.
    bool WakeReader() {
        if (idle_ <= waking_ || live_ <= waking_) return false;
        ++waking_;
        return true;
    }

    // A slot the loading thread will not use, nor the slots below it.
    void Drop(ReadAheadSlot& slot) {
        --taken_;
        int waiting = ReadAheadSlot::Waiting;
        if (slot.State.compare_exchange_strong(waiting, ReadAheadSlot::Dropped)) {
            MarkStale();
            return;
        }
        if (slot.State != ReadAheadSlot::Ready) {
            slot.Abandoned = true; // under way
            return;
        }
        for (const auto& below : slot.Below)
            if (below) Drop(*below);
    }

    // Reads the job's record; when its item would be made bound and nest children, makes the
    // slots of the first children and the jobs to read them. Called unlocked, returns with
    // lock held, so that a reader takes its next job in the same turn.
    void ReadJob(Job& job, std::unique_lock<std::mutex>& lock, SlotList& spares) {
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
        if (bound && job.Level <= kMaxLevel && !children.empty()) {
            try {
                const std::int32_t number = StrToInt(fileId);
                auto node = std::make_shared<const PathNode>(
                    PathNode{number, job.Level, job.Up, std::move(job.Order)});
                below.resize(std::min(children.size(), kMostBelow));
                for (std::size_t k = 0; k < below.size(); ++k) {
                    const std::string id = FileIdOf(children[k]);
                    if (!NamesRecordFile(id) || id == kRootFileId ||
                        OnPath(node.get(), StrToInt(id)))
                        continue;
                    below[k] = NewSlot(spares);
                    next.push_back(
                        Job{below[k], children[k], job.Level + 1, node, OrderBelow(node.get(), k)});
                }
            } catch (const std::bad_alloc&) {
                below.clear(); // the loading thread reads them itself
                next.clear();
            }
        }
        Relock(lock);
        if (slot.Abandoned) {
            below.clear();
            next.clear();
        }
        // Within the slots that may wait; the later children are read in their turn.
        const std::size_t keep =
            std::min(next.size(), kMostTaken - std::min(kMostTaken, taken_.load()));
        std::size_t kept = 0;
        for (auto& each : below)
            if (each && ++kept > keep) each.reset();
        next.resize(keep);
        taken_ += next.size();
        slot.Below = std::move(below);
        slot.State = ReadAheadSlot::Ready;
        if (loaderWaiting_) {
            loaderWaiting_ = false;
            done_.release();
        }
        try {
            for (Job& each : next)
                AddJob(std::move(each));
        } catch (const std::bad_alloc&) {
        }
    }

    void ReadAheadLoop() {
        SlotList spares;
        std::unique_lock lock = Locked();
        for (;;) {
            Job job;
            // Nothing to take: watch for a moment, as a sleep and a wake cost more than a read
            // and give the core away, then sleep until there is.
            bool watched = false;
            while (!stop_ && !TakeJob(job)) {
                if (!watched) {
                    watched = true;
                    lock.unlock();
                    for (int spin = 0; spin < kReaderSpins && live_ == 0 && !stop_; ++spin)
                        Pause();
                    Relock(lock);
                    continue;
                }
                ++idle_;
                lock.unlock();
                work_.acquire();
                Relock(lock);
                --idle_;
                if (waking_ > 0) --waking_;
                watched = false;
            }
            if (stop_) return;
            while (spares.size() < kMostBelow && !spare_.empty()) {
                spares.push_back(std::move(spare_.back()));
                spare_.pop_back();
            }
            const bool wake = WakeReader();
            lock.unlock();
            if (wake) work_.release();
            ReadJob(job, lock, spares);
        }
    }

    // A read under way finishes first.
    void Stop() {
        {
            std::unique_lock lock = Locked();
            stop_ = true;
        }
        work_.release(static_cast<std::ptrdiff_t>(readers_.size()));
        for (std::thread& reader : readers_)
            reader.join();
        readers_.clear();
    }

    const DataPathSource& dataPath_;
    std::vector<TWorkItem> items_;
    std::vector<std::shared_ptr<ReadAheadSlot>> below_; // of the record last read
    SlotList freed_;                                    // the loading thread's spare slots
    SlotList spare_;                                    // for the readers
    std::vector<Job> jobs_;                             // a heap: the one needed first on top
    std::vector<std::thread> readers_;
    std::mutex mutex_;
    // Semaphores, not condition variables: a signal to a condition variable may wait for its
    // sleepers to leave, which would hold the loading thread up.
    std::counting_semaphore<> work_{0};  // readers wait for a record to read
    std::binary_semaphore done_{0};      // the loading thread waits for a read under way
    std::atomic<std::size_t> taken_ = 0; // slots made that the loading thread has not used
    std::size_t idle_ = 0;               // readers waiting for work
    std::size_t waking_ = 0;             // of them, woken and not yet up
    std::size_t stale_ = 0;              // jobs whose slots were begun or let go meanwhile
    std::atomic<std::size_t> live_ = 0;  // jobs to take
    std::size_t pushed_ = 0;             // items pushed since the last Pushed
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
        PathNode{item->Data, item->Level(), PathOf(item->Parent()), {}});
}

// Makes the item of a record under parentIndex and queues its children; returns its index.
// up is the parent's path, row the record's place among the parent's children.
int MakeOidItem(TOutline& tree, const std::string& caption, OidDef& rec, int parentIndex,
                ItemLink link, std::int32_t number, bool branchRoot,
                const std::shared_ptr<const PathNode>& up, std::uint32_t row, WorkList& work) {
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
        if (work.ReadsAhead() && !rec.Children.empty())
            path = branchRoot ? PathOf(&item)
                              : std::make_shared<const PathNode>(PathNode{
                                    item.Data, item.Level(), up, OrderBelow(up.get(), row)});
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
    MakeOidItem(tree, caption, root, parentIndex, rootLink, 0, true, nullptr, 0, work);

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
                    step.Up, step.Row, work);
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
