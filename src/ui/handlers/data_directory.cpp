// The window and its data directory: one writer at a time (the directory lock, taken at
// start-up), F5 to load the tree anew, and a note when the directory changes underneath.
#include "registry/write_lock.h"
#include "store/directory_lock.h"
#include "ui/form1.h"
#include "ui/latin1.h"
#include "ui/load_progress.h"
#include "ui/outline_view.h"
#include "ui/ra_choice.h"

#include <QFileSystemWatcher>
#include <QStackedWidget>

#include <sys/stat.h>

namespace nodaria {

namespace {

// Loads the tree with the view detached, so 100,000 items cost one reset, not 100,000.
class BulkLoad {
public:
    explicit BulkLoad(TOutlineModel& model) : model_(model) { model_.BeginBulk(); }
    ~BulkLoad() { model_.EndBulk(); }
    BulkLoad(const BulkLoad&) = delete;
    BulkLoad& operator=(const BulkLoad&) = delete;

private:
    TOutlineModel& model_;
};

// The tree is not painted while its model is being rebuilt: the start-up progress keeps the
// program painted meanwhile, and a paint then would read items that are gone or half made.
class NoPaint {
public:
    explicit NoPaint(QWidget* widget) : widget_(widget) { widget_->setUpdatesEnabled(false); }
    ~NoPaint() { widget_->setUpdatesEnabled(true); }
    NoPaint(const NoPaint&) = delete;
    NoPaint& operator=(const NoPaint&) = delete;

private:
    QWidget* widget_;
};

// The directory the data path names (it is a text prefix of the file names).
std::string DirectoryOf(const std::string& dataPath) {
    const auto slash = dataPath.rfind('/');
    return slash == std::string::npos ? "." : dataPath.substr(0, slash + 1);
}

// What the window tells when another program holds the lock: it then writes nothing.
std::string ReadOnlyReason(const DirectoryLock& lock) {
    switch (lock.GetStatus()) {
    case DirectoryLock::Status::HeldByOther: {
        const std::string holder = LockHolder(lock);
        return "The data directory is in use by " + (holder.empty() ? "another program" : holder) +
               "; this window writes nothing";
    }
    case DirectoryLock::Status::Failed:
        return "The data directory cannot be locked (" + lock.FileName() + ": " + lock.Cause() +
               "); this window writes nothing";
    default:
        return {};
    }
}

} // namespace

void TForm1::LockDataDirectory(const std::string& dataPath) {
    registry_.WriteUnder(nullptr, {}, {});
    lock_.reset();
    lock_ = std::make_unique<DirectoryLock>(dataPath);
    lockedPath_ = dataPath;
    registry_.RefuseWrites(ReadOnlyReason(*lock_));
    // Every write checks that it goes where this lock is held.
    if (lock_->Locked()) registry_.WriteUnder(lock_.get(), "this window", ": press F5");
    SetWritable(registry_.ReadOnlyReason().empty());
}

void TForm1::LoadBranches(const std::string& dataPath) {
    {
        const RaChoiceRefill refill(ComboBox1);
        const NoPaint noPaint(Outline1View);
        BulkLoad bulk(Outline1View->Model());
        Outline1.ClearTree();
        loadReport_ = LoadReport{};
        LoadProgressWindow progress(this, LoadProgressDelayMs);
        loadReport_ = LoadTree(
            Outline1, [this](const std::string& name) { RaChoiceAppend(ComboBox1, name); },
            kMaxItems, registry_.DataPath(), [&progress](long read) { progress.RecordsRead(read); },
            ReadAheadThreads(), [&progress](long oidFiles) { progress.RecordsToRead(oidFiles); });
    }
    RefreshDataDir();
    WatchDataDirectory(DirectoryOf(dataPath));
}

void TForm1::ReloadTree() {
    // The pending edits go out first, as when the selection moves.
    SaveCurrentRecord();
    const int selected = Outline1.SelectedIndex();
    // A copy: the captions go with the tree.
    const std::string text(selected > 0 ? Outline1.ItemAt(selected).Text() : std::string_view());
    const std::int32_t number = selected > 0 ? Outline1.ItemAt(selected).Data : 0;
    // As at start-up no record page shows, so selecting again saves nothing.
    Notebook1->setCurrentIndex(kPageOidIntro);
    // The settings file may name another directory by now: its lock decides from here on.
    // A window left read-only tries the lock again, since its holder may have ended, and so
    // does one whose lock file was removed or replaced.
    const std::string dataPath = registry_.DataPath()();
    if (lockedPath_ != dataPath || !lock_ || !lock_->HoldsFileOf(dataPath))
        LockDataDirectory(dataPath);
    LoadBranches(dataPath);
    int again = 1;
    for (int i = 1; i <= Outline1.Count(); ++i) {
        if (Outline1.ItemAt(i).Text() == text && Outline1.ItemAt(i).Data == number) {
            again = i;
            ExpandToRoot(Outline1, *Outline1.ItemAt(i).Parent());
            break;
        }
    }
    Outline1.SetSelectedIndex(again);
    Outline1Click();
    const std::string& readOnly = registry_.ReadOnlyReason();
    ShowStatus(readOnly.empty() ? std::string("Loaded the tree anew") : readOnly);
    const std::string message = LoadFailureMessage(loadReport_);
    if (!message.empty()) dialogs.FailureBox(message);
}

void TForm1::WatchDataDirectory(const std::string& dir) {
    if (watcher_ == nullptr) {
        watcher_ = new QFileSystemWatcher(this);
        connect(watcher_, &QFileSystemWatcher::directoryChanged, this,
                [this] { Guarded(dialogs, [this] { DataDirectoryChanged(); }); });
    }
    if (!watcher_->directories().isEmpty()) watcher_->removePaths(watcher_->directories());
    watchedDir_ = dir;
    NoteOwnChange();
    watcher_->addPath(QString::fromLocal8Bit(dir));
}

namespace {

// The directory's change time: it moves with every file made, replaced or removed there.
std::pair<long, long> DirectoryStamp(const std::string& dir) {
    struct stat st {};
    if (::stat(dir.c_str(), &st) != 0) return {0, 0};
    return {st.st_mtim.tv_sec, st.st_mtim.tv_nsec};
}

} // namespace

void TForm1::BeginOwnChange() {
    ++ownChanges_;
}

void TForm1::EndOwnChange() {
    --ownChanges_;
    NoteOwnChange();
}

void TForm1::NoteOwnChange() {
    ownStamp_ = DirectoryStamp(watchedDir_);
}

void TForm1::DataDirectoryChanged() {
    // The window's own writes are noted when they end; anything since is another's.
    if (ownChanges_ > 0) return;
    const auto now = DirectoryStamp(watchedDir_);
    if (now == ownStamp_) return;
    ownStamp_ = now;
    ShowStatus("The data directory changed on disk: F5 loads the tree anew");
}

} // namespace nodaria
