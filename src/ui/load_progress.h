#pragma once
// The start-up progress: a small window with the number of records read, shown only when the
// load takes longer than a moment, and kept painted while the load goes on.

#include <QElapsedTimer>

#include <memory>
#include <string>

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

// The deletion's search for the files below an OID: the OID and how many files were examined,
// with Cancel, shown when the search takes longer than a moment. Modal, so that only Cancel
// reaches the program while it runs.
class DeletionProgressWindow {
public:
    DeletionProgressWindow(QWidget* owner, std::string oidCaption, int delayMs = 500);
    ~DeletionProgressWindow();
    DeletionProgressWindow(const DeletionProgressWindow&) = delete;
    DeletionProgressWindow& operator=(const DeletionProgressWindow&) = delete;

    // After each file examined; false once Cancel was pressed.
    bool FilesExamined(int count);

private:
    QWidget* owner_;
    std::string caption_;
    int delayMs_;
    QElapsedTimer started_;
    qint64 lastPaint_ = 0;
    std::unique_ptr<QProgressDialog> dialog_;
};

} // namespace nodaria
