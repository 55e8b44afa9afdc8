#include "form_support.h"

#include "report_support.h"
#include "store/oid_file.h"
#include "store/ra_file.h"
#include "store/settings.h"
#include "text/text.h"
#include "tree/outline.h"

#include <QApplication>
#include <QLabel>
#include <QPixmap>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <stdexcept>
#include <vector>

namespace nodaria::bench {

void SilentDialogs::ErrorBox(const std::string& message) {
    ++problems;
    lastProblem = "error box: " + message;
}

void SilentDialogs::FailureBox(const std::string& message) {
    ++problems;
    lastProblem = "failure: " + message;
}

namespace {

QtMessageHandler g_defaultHandler = nullptr;

// The offscreen platform's chatter would bury the figures.
void QuietHandler(QtMsgType type, const QMessageLogContext& context, const QString& message) {
    if (message.contains("propagateSizeHints") || message.contains("XDG_RUNTIME_DIR")) return;
    if (g_defaultHandler) g_defaultHandler(type, context, message);
}

} // namespace

void UseOffscreenPlatform() {
    if (!std::getenv("QT_QPA_PLATFORM")) setenv("QT_QPA_PLATFORM", "offscreen", 1);
    g_defaultHandler = qInstallMessageHandler(QuietHandler);
}

std::unique_ptr<TForm1> StartWindow(Dialogs& dialogs) {
    auto form = std::make_unique<TForm1>(dialogs);
    form->show();
    const QPixmap firstPaint = form->grab();
    if (firstPaint.isNull()) throw std::runtime_error("the window did not paint");
    return form;
}

int FindOidItem(TForm1& form, const std::string& fileId) {
    const std::int32_t data = StrToInt(fileId);
    for (int i = 1; i <= form.Outline1.Count(); ++i) {
        const TreeItem& item = form.Outline1.ItemAt(i);
        if (item.Data == data && item.Text().rfind("OID:", 0) == 0) return i;
    }
    return 0;
}

void SelectItem(TForm1& form, int index) {
    form.Outline1.SetSelectedIndex(index);
    QCoreApplication::processEvents();
}

int ReadAllRecordsOnce() {
    int files = 0;
    OidDef root;
    ReadOidFile(GetDataPath() + "00000000.OID", root);
    ++files;
    std::vector<std::string> pending(root.Children.rbegin(), root.Children.rend());
    OidDef rec;
    while (!pending.empty()) {
        const std::string entry = std::move(pending.back());
        pending.pop_back();
        ReadOidFile(GetDataPath() + FileIdOf(entry) + ".OID", rec);
        ++files;
        for (auto it = rec.Children.rbegin(); it != rec.Children.rend(); ++it)
            pending.push_back(*it);
    }
    RaDef raRoot;
    ReadRaFile(GetDataPath() + "00000000.RA_", raRoot);
    return files + 1;
}

long PeakRssKb() {
    std::FILE* status = std::fopen("/proc/self/status", "r");
    if (!status) return -1;
    char line[256];
    long kb = -1;
    while (std::fgets(line, sizeof line, status))
        if (std::strncmp(line, "VmHWM:", 6) == 0) kb = std::atol(line + 6);
    std::fclose(status);
    return kb;
}

StartupBesideFloor TimeStartupsBesideFloor(benchmark::State& state, Dialogs& dialogs) {
    StartupBesideFloor run;
    for (auto _ : state) {
        double start = NowNs();
        run.files = ReadAllRecordsOnce();
        run.floor += NowNs() - start;
        start = NowNs();
        auto form = StartWindow(dialogs);
        const double took = NowNs() - start;
        state.SetIterationTime(took / 1e9);
        run.startup += took;
        run.items = form->Outline1.Count();
        form.reset();
        QCoreApplication::processEvents();
    }
    const auto n = static_cast<double>(state.iterations());
    run.startup /= n;
    run.floor /= n;
    return run;
}

} // namespace nodaria::bench
