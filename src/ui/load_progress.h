#pragma once
// The start-up progress: a small window with the number of records read, shown only when the
// load takes longer than a moment, and kept painted while the load goes on.

#include <QElapsedTimer>

#include <memory>

class QProgressDialog;
class QWidget;

namespace nodaria {

class LoadProgressWindow {
public:
    explicit LoadProgressWindow(QWidget* owner, int delayMs = 500);
    ~LoadProgressWindow();
    LoadProgressWindow(const LoadProgressWindow&) = delete;
    LoadProgressWindow& operator=(const LoadProgressWindow&) = delete;

    // After each record read; cheap until the delay has passed.
    void RecordsRead(long count);
    bool Shown() const { return dialog_ != nullptr; }

private:
    QWidget* owner_;
    int delayMs_;
    QElapsedTimer started_;
    qint64 lastPaint_ = 0;
    std::unique_ptr<QProgressDialog> dialog_;
};

} // namespace nodaria
