// A child process for whole-process start-up figures: started by bench_startup_process in a
// registry directory, it does one thing and writes "<steady clock ns> <peak RSS KiB> <count>"
// to the given descriptor, then leaves without tearing anything down.
//   window FD   the program's start-up up to the first paint of the tree
//   settings FD every record file reached from the root read, the settings file before each
//   once FD     every record file reached from the roots read once, the data path asked once
//   parallel FD as settings, the files shared out to the threads the window reads ahead on

#include "form_support.h"
#include "store/oid_file.h"
#include "store/ra_file.h"
#include "store/settings.h"
#include "text/text.h"
#include "tree/loaders.h"
#include "ui/form1.h"
#include "ui/outline_view.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QEvent>
#include <QTimer>

#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace nodaria::bench {
namespace {

long long SteadyNs() {
    return std::chrono::duration_cast<std::chrono::nanoseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

[[noreturn]] void Report(int fd, long long doneNs, long count) {
    const std::string line = std::to_string(doneNs) + " " + std::to_string(PeakRssKb()) + " " +
                             std::to_string(count) + "\n";
    const bool written = ::write(fd, line.data(), line.size()) == static_cast<ssize_t>(line.size());
    std::fflush(nullptr);
    _exit(written ? 0 : 4);
}

// The RA files the RA root lists.
void AddRaFiles(const RaDef& root, std::vector<std::string>& names) {
    for (const std::string& entry : root.Children) {
        const std::string id = FileIdOf(entry);
        if (id.size() == 8 && IsAllDigits(id) && id != "00000000") names.push_back(id + ".RA_");
    }
}

// The walk of the loader without its tree: depth first from the root, each file read once,
// then the RA root and the RA files it lists. pathBefore gives the data path for each file.
template <class PathBefore> long ReadRegistry(PathBefore&& pathBefore) {
    long files = 1;
    OidDef root;
    ReadOidFile(pathBefore() + "00000000.OID", root);
    std::vector<std::string> pending(root.Children.rbegin(), root.Children.rend());
    OidDef rec;
    while (!pending.empty()) {
        const std::string entry = std::move(pending.back());
        pending.pop_back();
        ReadOidFile(pathBefore() + FileIdOf(entry) + ".OID", rec);
        ++files;
        for (auto it = rec.Children.rbegin(); it != rec.Children.rend(); ++it)
            pending.push_back(*it);
    }
    RaDef raRoot;
    ReadRaFile(pathBefore() + "00000000.RA_", raRoot);
    std::vector<std::string> ras;
    AddRaFiles(raRoot, ras);
    RaDef ra;
    for (const std::string& name : ras)
        ReadRaFile(pathBefore() + name, ra);
    return files + 1 + static_cast<long>(ras.size());
}

// The same files, the data path asked before each, on the given number of threads that take
// the next file from one shared list and put the files it lists there.
long ReadInParallel(unsigned threads) {
    std::mutex mutex;
    std::condition_variable ready;
    std::vector<std::string> pending = {"00000000.RA_", "00000000.OID"};
    unsigned busy = 0;
    long files = 0;
    const auto walk = [&] {
        OidDef oid;
        RaDef ra;
        std::vector<std::string> found;
        std::unique_lock lock(mutex);
        for (;;) {
            ready.wait(lock, [&] { return !pending.empty() || busy == 0; });
            if (pending.empty()) break;
            const std::string name = std::move(pending.back());
            pending.pop_back();
            ++busy;
            lock.unlock();
            found.clear();
            if (name.ends_with(".OID")) {
                ReadOidFile(nodaria::GetDataPath() + name, oid);
                for (auto it = oid.Children.rbegin(); it != oid.Children.rend(); ++it)
                    found.push_back(FileIdOf(*it) + ".OID");
            } else {
                ReadRaFile(nodaria::GetDataPath() + name, ra);
                if (name == "00000000.RA_") AddRaFiles(ra, found);
            }
            lock.lock();
            --busy;
            ++files;
            pending.insert(pending.end(), found.begin(), found.end());
            if (!found.empty() || busy == 0) ready.notify_all();
        }
        ready.notify_all();
    };
    std::vector<std::thread> pool;
    for (unsigned k = 1; k < std::max(threads, 1u); ++k)
        pool.emplace_back(walk);
    walk();
    for (std::thread& t : pool)
        t.join();
    return files;
}

// Takes the time once the first paint of the tree has been handled: the zero timer posted from
// inside the paint runs right after it.
class FirstPaint : public QObject {
public:
    FirstPaint(int fd, TForm1& form) : fd_(fd), form_(form) {}
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() == QEvent::Paint && !seen_) {
            seen_ = true;
            QTimer::singleShot(0, [this] { Report(fd_, SteadyNs(), form_.Outline1.Count()); });
        }
        return false;
    }

private:
    int fd_;
    TForm1& form_;
    bool seen_ = false;
};

int Window(int argc, char** argv, int fd) {
    QApplication app(argc, argv);
    QApplication::setApplicationName(QString::fromLatin1(kProgramTitle));
    SilentDialogs dialogs;
    TForm1 form(dialogs);
    FirstPaint probe(fd, form);
    form.Outline1View->viewport()->installEventFilter(&probe);
    form.show();
    QApplication::exec();
    return 5; // the probe leaves from the paint
}

} // namespace
} // namespace nodaria::bench

int main(int argc, char** argv) {
    using namespace nodaria::bench;
    if (argc != 3) {
        std::fprintf(stderr, "usage: %s window|settings|once|parallel FD\n", argv[0]);
        return 2;
    }
    const int fd = std::atoi(argv[2]);
    if (std::strcmp(argv[1], "window") == 0) {
        UseOffscreenPlatform();
        return Window(argc, argv, fd);
    }
    if (std::strcmp(argv[1], "settings") == 0) {
        const long files = ReadRegistry([] { return nodaria::GetDataPath(); });
        Report(fd, SteadyNs(), files);
    }
    if (std::strcmp(argv[1], "once") == 0) {
        const std::string path = nodaria::GetDataPath();
        const long files = ReadRegistry([&path] { return path; });
        Report(fd, SteadyNs(), files);
    }
    if (std::strcmp(argv[1], "parallel") == 0) {
        const long files = ReadInParallel(nodaria::ReadAheadThreads());
        Report(fd, SteadyNs(), files);
    }
    return 2;
}
