// Long work keeps the program painted from its start, not only once its progress window shows.
#include "ui/load_progress.h"

#include <QProgressDialog>
#include <QTimer>
#include <QWidget>

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <memory>
#include <ostream>
#include <thread>

namespace nodaria::test {
namespace {

using Step = std::function<void(int filesDone)>;

struct WorkCase {
    const char* name;
    // Starts the work's progress under owner; the step reports files done so far.
    std::function<Step(QWidget& owner)> start;
    friend void PrintTo(const WorkCase& c, std::ostream* os) { *os << c.name; }
};

class PaintedWhileWorking : public ::testing::TestWithParam<WorkCase> {};

// A window whose progress is not due yet still lets paints and timers through once the work
// has run a while, and shows no progress window for it.
TEST_P(PaintedWhileWorking, BeforeTheProgressWindowIsDue) {
    QWidget owner;
    const Step step = GetParam().start(owner);
    bool turned = false;
    QTimer::singleShot(0, [&turned] { turned = true; });
    step(64);
    std::this_thread::sleep_for(std::chrono::milliseconds(120));
    step(128);
    EXPECT_TRUE(turned);
    EXPECT_EQ(owner.findChild<QProgressDialog*>(), nullptr);
}

constexpr int kNeverDueMs = 60000;

INSTANTIATE_TEST_SUITE_P(
    Work, PaintedWhileWorking,
    ::testing::Values(WorkCase{"Load",
                               [](QWidget& owner) -> Step {
                                   auto window =
                                       std::make_shared<LoadProgressWindow>(&owner, kNeverDueMs);
                                   return [window](int n) { window->RecordsRead(n); };
                               }},
                      WorkCase{"DeletionSearch",
                               [](QWidget& owner) -> Step {
                                   auto window = std::make_shared<DeletionProgressWindow>(
                                       &owner, "OID:1.3", kNeverDueMs);
                                   return
                                       [window](int n) { EXPECT_TRUE(window->FilesExamined(n)); };
                               }},
                      WorkCase{"DeletionRemoval",
                               [](QWidget& owner) -> Step {
                                   auto window = std::make_shared<DeletionProgressWindow>(
                                       &owner, "OID:1.3", kNeverDueMs);
                                   return [window](int n) { window->FilesRemoved(n, 1000); };
                               }}),
    [](const auto& p) { return std::string(p.param.name); });

// The bar fills with the records read out of those counted; a registry that lists a record
// twice reads more than it counted, and the bar then stays full instead of running over.
TEST(LoadProgress, ShowsTheRecordsReadOutOfThoseCounted) {
    QWidget owner;
    LoadProgressWindow window(&owner, 0);
    window.RecordsToRead(100);
    struct Row {
        long read;
        const char* label;
        int value, maximum;
    };
    for (const Row& row : {Row{64, "Reading the registry: 64 of 100 records read", 64, 100},
                           Row{100, "Reading the registry: 100 of 100 records read", 100, 100},
                           Row{128, "Reading the registry: 128 of 128 records read", 128, 128}}) {
        std::this_thread::sleep_for(std::chrono::milliseconds(60)); // past the repaint interval
        window.RecordsRead(row.read);
        const auto* dialog = owner.findChild<QProgressDialog*>("LoadProgress");
        ASSERT_NE(dialog, nullptr);
        EXPECT_EQ(dialog->labelText().toStdString(), row.label);
        EXPECT_EQ(dialog->value(), row.value);
        EXPECT_EQ(dialog->maximum(), row.maximum);
        EXPECT_TRUE(dialog->isVisible()) << "a full bar must not close the window";
    }
}

} // namespace
} // namespace nodaria::test
