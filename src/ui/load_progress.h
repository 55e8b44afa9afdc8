#pragma once
// The start-up progress: a small window with the number of records read out of the record
// files counted before the load, and a bar that fills with them, shown only when the load
// takes longer than a moment, and kept painted while the load goes on.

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

    // Before the first record is read: the OID files the load will read about.
    void RecordsToRead(long total) { total_ = total; }
    // After each record read; cheap until the delay has passed.
    void RecordsRead(long count);
    bool Shown() const { return dialog_ != nullptr; }

private:
    QWidget* owner_;
    int delayMs_;
    long total_ = 0;
    QElapsedTimer started_;
    qint64 lastPaint_ = 0;
    std::unique_ptr<QProgressDialog> dialog_;
};

// The deletion of an OID: the search for the files below it, how many files were examined,
// with Cancel; then their removal, how many have gone, without Cancel, since by then the parent
// no longer lists the OID. Shown when the deletion takes longer than a moment. Modal, so that
// only Cancel reaches the program while it runs.
class DeletionProgressWindow {
public:
    DeletionProgressWindow(QWidget* owner, std::string oidCaption, int delayMs = 500);
    ~DeletionProgressWindow();
    DeletionProgressWindow(const DeletionProgressWindow&) = delete;
    DeletionProgressWindow& operator=(const DeletionProgressWindow&) = delete;

    // After each file examined; false once Cancel was pressed.
    bool FilesExamined(int count);
    // After the search, before the question: the window leaves the screen, and the removal
    // shows it again only when it takes as long as the delay.
    void SearchDone();
    // Once before the first change, with count 0, and after each file removed.
    void FilesRemoved(int count, int total);

private:
    // Shows the window once the delay has passed; false while it is not due or was painted
    // a moment ago.
    bool Due(int count, bool force);

    QWidget* owner_;
    std::string caption_;
    int delayMs_;
    bool removing_ = false;
    QElapsedTimer started_;
    qint64 lastPaint_ = 0;
    std::unique_ptr<QProgressDialog> dialog_;
};

} // namespace nodaria
