#include "ui/load_progress.h"

#include "ui/status_text.h"

#include <QCoreApplication>
#include <QProgressDialog>

#include <algorithm>
#include <climits>

namespace nodaria {

namespace {

// The longest the program goes without painting while it works, before its progress window
// shows as after: a window that stops painting for half a second looks hung.
constexpr qint64 kPaintEveryMs = 50;

// Painting only: a click or a key must not reach a window in the middle of a change.
void PaintPending() {
    QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
}

} // namespace

LoadProgressWindow::LoadProgressWindow(QWidget* owner, int delayMs)
    : owner_(owner), delayMs_(delayMs) {
    started_.start();
}

LoadProgressWindow::~LoadProgressWindow() = default;

void LoadProgressWindow::RecordsRead(long count) {
    // The clock is looked at every 64 records: a million reads stay cheap.
    if (count % 64 != 0 && dialog_ == nullptr) return;
    const qint64 now = started_.elapsed();
    const bool showing = dialog_ == nullptr && now >= delayMs_;
    if (!showing && now - lastPaint_ < kPaintEveryMs) return;
    lastPaint_ = now;
    if (now < delayMs_) {
        PaintPending();
        return;
    }
    if (dialog_ == nullptr) {
        dialog_ = std::make_unique<QProgressDialog>(owner_);
        dialog_->setObjectName(QStringLiteral("LoadProgress"));
        dialog_->setWindowTitle(QStringLiteral("Nodaria"));
        dialog_->setCancelButton(nullptr);
        dialog_->setMinimumDuration(0);
        dialog_->setAutoReset(false);
        dialog_->setAutoClose(false);
        dialog_->show();
    }
    // A record listed twice is read twice, and files nobody lists are counted: the bar keeps
    // what it shows sound, filling up to whichever is more.
    const long total = std::max(total_, count);
    dialog_->setRange(0, static_cast<int>(std::min<long>(total, INT_MAX)));
    dialog_->setValue(static_cast<int>(std::min<long>(count, INT_MAX)));
    dialog_->setLabelText(QString::fromStdString("Reading the registry: " + GroupThousands(count) +
                                                 " of " + GroupThousands(total) + " records read"));
    PaintPending();
}

DeletionProgressWindow::DeletionProgressWindow(QWidget* owner, std::string oidCaption, int delayMs)
    : owner_(owner), caption_(std::move(oidCaption)), delayMs_(delayMs) {
    started_.start();
}

DeletionProgressWindow::~DeletionProgressWindow() = default;

bool DeletionProgressWindow::Due(int count, bool force) {
    if (count % 64 != 0 && dialog_ == nullptr && !force) return false;
    const qint64 now = started_.elapsed();
    const bool showing = dialog_ == nullptr && now >= delayMs_;
    if (!showing && !force && now - lastPaint_ < kPaintEveryMs) return false;
    lastPaint_ = now;
    if (now < delayMs_) {
        PaintPending();
        return false;
    }
    if (dialog_ == nullptr) {
        dialog_ = std::make_unique<QProgressDialog>(owner_);
        dialog_->setObjectName(QStringLiteral("DeleteProgress"));
        dialog_->setWindowTitle(QStringLiteral("Nodaria"));
        dialog_->setWindowModality(Qt::WindowModal);
        dialog_->setRange(0, 0);
        dialog_->setMinimumDuration(0);
        if (removing_) dialog_->setCancelButton(nullptr);
        dialog_->show();
    }
    return true;
}

bool DeletionProgressWindow::FilesExamined(int count) {
    if (Due(count, false)) {
        dialog_->setLabelText(QString::fromLatin1("Deleting " + caption_ + ": " +
                                                  GroupThousands(count) + " files examined"));
        QCoreApplication::processEvents();
    }
    return dialog_ == nullptr || !dialog_->wasCanceled();
}

void DeletionProgressWindow::SearchDone() {
    dialog_.reset();
    started_.restart();
    lastPaint_ = 0;
}

void DeletionProgressWindow::FilesRemoved(int count, int total) {
    const bool starting = !removing_;
    if (starting) {
        removing_ = true;
        if (dialog_ != nullptr) dialog_->setCancelButton(nullptr);
    }
    // The first count and the last are always painted in a window already on screen.
    if (!Due(count, (starting || count == total) && dialog_ != nullptr)) return;
    dialog_->setLabelText(QString::fromLatin1("Deleting " + caption_ + ": " +
                                              GroupThousands(count) + " of " +
                                              GroupThousands(total) + " files removed"));
    // Nothing can be cancelled any more.
    PaintPending();
}

} // namespace nodaria
