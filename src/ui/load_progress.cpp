#include "ui/load_progress.h"

#include "ui/status_text.h"

#include <QCoreApplication>
#include <QProgressDialog>

namespace nodaria {

LoadProgressWindow::LoadProgressWindow(QWidget* owner, int delayMs)
    : owner_(owner), delayMs_(delayMs) {
    started_.start();
}

LoadProgressWindow::~LoadProgressWindow() = default;

void LoadProgressWindow::RecordsRead(long count) {
    // The clock is looked at every 64 records: a million reads stay cheap.
    if (count % 64 != 0 && dialog_ == nullptr) return;
    const qint64 now = started_.elapsed();
    if (now < delayMs_) return;
    if (dialog_ == nullptr) {
        dialog_ = std::make_unique<QProgressDialog>(owner_);
        dialog_->setObjectName(QStringLiteral("LoadProgress"));
        dialog_->setWindowTitle(QStringLiteral("Nodaria"));
        dialog_->setCancelButton(nullptr);
        dialog_->setRange(0, 0); // how many there are is known only at the end
        dialog_->setMinimumDuration(0);
        dialog_->show();
    } else if (now - lastPaint_ < 100) {
        return;
    }
    lastPaint_ = now;
    dialog_->setLabelText(
        QString::fromStdString("Reading the registry: " + GroupThousands(count) + " records read"));
    // Painting only: a click or a key must not reach a window whose tree is half loaded.
    QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
}

DeletionProgressWindow::DeletionProgressWindow(QWidget* owner, std::string oidCaption, int delayMs)
    : owner_(owner), caption_(std::move(oidCaption)), delayMs_(delayMs) {
    started_.start();
}

DeletionProgressWindow::~DeletionProgressWindow() = default;

bool DeletionProgressWindow::Due(int count, bool force) {
    if (count % 64 != 0 && dialog_ == nullptr && !force) return false;
    const qint64 now = started_.elapsed();
    if (now < delayMs_) return false;
    if (dialog_ == nullptr) {
        dialog_ = std::make_unique<QProgressDialog>(owner_);
        dialog_->setObjectName(QStringLiteral("DeleteProgress"));
        dialog_->setWindowTitle(QStringLiteral("Nodaria"));
        dialog_->setWindowModality(Qt::WindowModal);
        dialog_->setRange(0, 0);
        dialog_->setMinimumDuration(0);
        if (removing_) dialog_->setCancelButton(nullptr);
        dialog_->show();
    } else if (now - lastPaint_ < 100 && !force) {
        return false;
    }
    lastPaint_ = now;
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
    // Painting only: nothing can be cancelled any more, and no click may reach the tree.
    QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
}

} // namespace nodaria
