// Deleting an OID through the real window on 10,000 and 100,000 OIDs: the Delete button with
// its question answered Yes, the progress window with its usual delay, beside the floor of the
// registry's deletion in plain system calls (floor_support.h). Besides the time it reports
// what the progress window showed and the longest stretch in which the event loop did not run,
// which is how long the window went unpainted. Each run first creates the leaf it deletes,
// through the window too, so the registry ends as it began.

#include "floor_support.h"
#include "form_support.h"
#include "gen_registry.h"
#include "report_support.h"
#include "session_support.h"
#include "store/vocabulary.h"
#include "ui/status_text.h"

#include <QApplication>
#include <QLineEdit>
#include <QProgressDialog>
#include <QPushButton>
#include <QTimer>

#include <benchmark/benchmark.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <exception>
#include <map>
#include <memory>
#include <string>

namespace nodaria::bench {
namespace {

constexpr const char* kNewArc = "999999"; // far above the arcs the generator hands out

// The runs change the parent's file; each run deletes the child it made.
struct Session : FileSession {
    explicit Session(const RegistryInfo& on) : FileSession(on, on.innerFileId) {}
    bool Restorable() const override { return restorable; }
    bool restorable = true; // false once a run stopped half-way
};

SessionsBySize<Session> g_sessions;

// Yes to every question, counted, so that a run can tell that the deletion was asked.
class CountingDialogs : public SilentDialogs {
public:
    Answer Confirm(const std::string& message) override {
        ++questions;
        return SilentDialogs::Confirm(message);
    }
    int questions = 0;
};

// Watches one deletion: when the event loop ran (a timer due at every pass of it), and what
// the progress window showed.
class DeletionWatch : public QObject {
public:
    DeletionWatch() {
        timer_.setTimerType(Qt::PreciseTimer);
        timer_.setInterval(1);
        QObject::connect(&timer_, &QTimer::timeout, [this] { Ran(NowNs()); });
    }

    void Start() {
        longestGap = longestGapShown = 0;
        shownAt = -1;
        shown = 0;
        lastExamined.clear();
        lastLabel.clear();
        qApp->installEventFilter(this);
        timer_.start();
        last_ = NowNs();
    }
    void Stop() {
        Ran(NowNs());
        timer_.stop();
        qApp->removeEventFilter(this);
    }

    bool eventFilter(QObject* watched, QEvent* event) override {
        const auto* dialog = qobject_cast<QProgressDialog*>(watched);
        if (dialog == nullptr || dialog->objectName() != "DeleteProgress") return false;
        if (event->type() == QEvent::Show && shown++ == 0) shownAt = NowNs();
        const std::string text = dialog->labelText().toStdString();
        if (!text.empty()) {
            lastLabel = text;
            if (text.ends_with(" files examined")) lastExamined = text;
        }
        return false;
    }

    double longestGap = 0, longestGapShown = 0; // ns; the second once the window was shown
    double shownAt = -1;                        // ns of the first Show, -1 for none
    int shown = 0;
    std::string lastExamined, lastLabel;

private:
    void Ran(double now) {
        const double gap = now - last_;
        longestGap = std::max(longestGap, gap);
        if (shownAt >= 0 && last_ >= shownAt) longestGapShown = std::max(longestGapShown, gap);
        last_ = now;
    }

    QTimer timer_;
    double last_ = 0;
};

struct Figures {
    double remove = 0, floor = 0;       // ns, means per iteration
    double longestGap = 0;              // ns, the longest of all iterations
    double longestGapShown = 0;         // ns, the same once the progress window was shown
    int runsShown = 0, runs = 0;        // deletions whose progress window was shown
    std::string oid, examined, removed; // the victim and the last texts its window showed
    int oidFiles = 0;                   // OID files the search had to examine
};
std::map<int, Figures> g_figures;

// The tree item with this caption, 0 when there is none.
int FindItemByText(const TForm1& form, const std::string& text) {
    for (int i = 1; i <= form.Outline1.Count(); ++i)
        if (form.Outline1.ItemAt(i).Text() == text) return i;
    return 0;
}

// Creates the victim below the inner OID with the window's Create button and selects it, as
// a click would; returns its tree item, 0 when it did not appear.
int CreateVictim(TForm1& form, int parent, const std::string& oid) {
    SelectItem(form, parent);
    form.Edit1->setText(QString::fromLatin1(kNewArc));
    form.PerformClick(form.Button4);
    const int item = FindItemByText(form, kOidPrefix + oid);
    if (item != 0) SelectItem(form, item);
    return item;
}

void BM_DeleteInWindow(benchmark::State& state) {
    const int oids = static_cast<int>(state.range(0));
    Session& s = g_sessions.For(oids);
    EnterRegistry(s.info);
    CountingDialogs dialogs;
    auto form = StartWindow(dialogs);
    const int parent = FindOidItem(*form, s.info.innerFileId);
    const std::string victim = s.info.innerOid + "." + kNewArc;
    const FloorFiles floorFiles(s.info.dir);
    const std::string childBytes = ReadRaw(OidFileName(s.info, s.info.leafFileId));
    DeletionWatch watch;
    Figures f;
    f.oid = kOidPrefix + victim;
    double removeSum = 0, floorSum = 0;
    const auto fail = [&](const std::string& why) {
        s.restorable = false;
        state.SkipWithError(why.c_str());
    };
    if (parent == 0) return fail("the inner OID is not in the tree");
    try {
        for (auto _ : state) {
            const int item = CreateVictim(*form, parent, victim);
            if (item == 0) return fail("no child was created: " + dialogs.lastProblem);
            const std::string file =
                s.info.dir + FileIdText(form->Outline1.ItemAt(item).Data) + ".OID";
            f.oidFiles = static_cast<int>(OidFileNames(ListDirectory(s.info.dir)).size());

            // The floor's own child stands in for the one the window made.
            CreateFloor(s.info.dir, s.file, victim, floorFiles, childBytes);
            floorSum += DeleteFloor(s.info.dir, s.file, floorFiles);

            const int asked = dialogs.questions;
            watch.Start();
            const double start = NowNs();
            form->PerformClick(form->Button6);
            const double took = NowNs() - start;
            watch.Stop();
            state.SetIterationTime(took / 1e9);
            removeSum += took;
            if (dialogs.questions != asked + 1) return fail("the deletion was not asked");
            if (::access(file.c_str(), F_OK) == 0 ||
                FindItemByText(*form, kOidPrefix + victim) != 0)
                return fail("the child was not deleted: " + dialogs.lastProblem);
            f.longestGap = std::max(f.longestGap, watch.longestGap);
            f.longestGapShown = std::max(f.longestGapShown, watch.longestGapShown);
            ++f.runs;
            if (watch.shown > 0) {
                ++f.runsShown;
                f.examined = watch.lastExamined;
                f.removed = watch.lastLabel;
            }
        }
    } catch (const std::exception& e) {
        return fail(e.what());
    }
    if (dialogs.problems) return fail(dialogs.lastProblem);
    const auto n = static_cast<double>(state.iterations());
    f.remove = removeSum / n;
    f.floor = floorSum / n;
    g_figures[oids] = f;
    state.counters["floor_ms"] = f.floor / 1e6;
    state.counters["unpainted_ms"] = f.longestGap / 1e6;
    form.reset();
    QCoreApplication::processEvents();
}

void Register() {
    for (int oids : {10000, 100000})
        benchmark::RegisterBenchmark("BM_DeleteInWindow", BM_DeleteInWindow)
            ->Arg(oids)
            ->Iterations(oids == 10000 ? 8 : 4)
            ->UseManualTime()
            ->Unit(benchmark::kMillisecond);
}

} // namespace
} // namespace nodaria::bench

int main(int argc, char** argv) {
    using namespace nodaria::bench;
    UseOffscreenPlatform();
    QApplication app(argc, argv);
    Results results;
    if (!RunSessionBenchmarks(argc, argv, g_sessions, {10000, 100000}, Register, results)) return 1;

    std::printf("\n");
    for (int oids : {10000, 100000}) {
        const Figures& f = g_figures[oids];
        if (f.remove <= 0) continue;
        const std::string at = " at " + nodaria::GroupThousands(oids) + " OIDs";
        std::printf("%d OIDs: delete %s in the window %.1f ms (floor %.1f ms); progress window "
                    "shown in %d of %d runs\n",
                    oids, f.oid.c_str(), Ms(f.remove), Ms(f.floor), f.runsShown, f.runs);
        if (f.runsShown > 0)
            std::printf("  it showed \"%s\", last \"%s\"; the search examined %s OID files\n",
                        f.examined.c_str(), f.removed.c_str(),
                        nodaria::GroupThousands(f.oidFiles).c_str());
        Check("delete in the window / floor" + at, f.remove / f.floor, "x", 1.5);
        // Only a deletion long enough to show its progress has to keep the window painted.
        if (oids >= 100000) {
            Check("longest without the event loop during a deletion" + at, Ms(f.longestGap), " ms",
                  100);
            Figure("longest without the event loop once the progress showed" + at,
                   Ms(f.longestGapShown), " ms");
        } else {
            Figure("longest without the event loop during a deletion" + at, Ms(f.longestGap),
                   " ms");
        }
    }
    return 0;
}
