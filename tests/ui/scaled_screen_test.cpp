// At twice the scale a 1280x900 screen has 640x450 logical pixels, less than the window's
// design size: the window must still open wholly on it, and as large as it allows. The
// platform's screens and scale are fixed when a program starts, so the window is built in a
// child run of this test program on such a screen, which reports where it opened.
#include "support/form_fixture.h"
#include "ui/window_state.h"

#include <QProcess>
#include <QScreen>
#include <QTemporaryDir>

namespace nodaria::test {
namespace {

constexpr char kReportVar[] = "NODARIA_SCALED_SCREEN_REPORT";

QString RectText(const QRect& r) {
    return QStringLiteral("%1 %2 %3 %4").arg(r.x()).arg(r.y()).arg(r.width()).arg(r.height());
}

// The child's side: a first start with a fresh user's folders, as the program makes it.
void ReportWhereTheWindowOpens(const QString& reportFile) {
    FakeDialogs dialogs;
    TempDir data;
    TForm1 form(dialogs, WindowStart{data.Dir(), UserStateFile()});
    form.show();
    // The placement is corrected once more when the frame is known.
    QTest::qWait(100);
    QFile report(reportFile);
    ASSERT_TRUE(report.open(QIODevice::WriteOnly));
    const QScreen* screen = form.screen();
    ASSERT_NE(screen, nullptr);
    report.write((QStringLiteral("%1\n").arg(screen->devicePixelRatio()) +
                  RectText(screen->geometry()) + QLatin1Char('\n') +
                  RectText(screen->availableGeometry()) + QLatin1Char('\n') +
                  RectText(form.frameGeometry()) + QLatin1Char('\n'))
                     .toLatin1());
}

QRect RectOf(const QString& line) {
    const QStringList n = line.split(QLatin1Char(' '));
    return n.size() == 4 ? QRect(n[0].toInt(), n[1].toInt(), n[2].toInt(), n[3].toInt()) : QRect();
}

TEST(ScaledScreen, AtTwiceTheScaleTheWindowOpensWhollyOnA1280x900Screen) {
    if (qEnvironmentVariableIsSet(kReportVar))
        return ReportWhereTheWindowOpens(qEnvironmentVariable(kReportVar));

    QTemporaryDir root;
    ASSERT_TRUE(root.isValid());
    const QString config = root.filePath(QStringLiteral("screen.json"));
    QFile screen(config);
    ASSERT_TRUE(screen.open(QIODevice::WriteOnly));
    screen.write(R"({"screens": [{"name": "one", "x": 0, "y": 0, "width": 1280, "height": 900,
                                  "logicalDpi": 96, "logicalBaseDpi": 96, "dpr": 1}]})");
    screen.close();
    const QString report = root.filePath(QStringLiteral("report"));

    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen:configfile=") + config);
    env.insert(QStringLiteral("QT_SCALE_FACTOR"), QStringLiteral("2"));
    for (const char* var : {"QT_SCREEN_SCALE_FACTORS", "QT_AUTO_SCREEN_SCALE_FACTOR",
                            "QT_ENABLE_HIGHDPI_SCALING", "QT_SCALE_FACTOR_ROUNDING_POLICY"})
        env.remove(QString::fromLatin1(var));
    env.insert(QStringLiteral("HOME"), root.filePath(QStringLiteral("home")));
    env.insert(QStringLiteral("XDG_CONFIG_HOME"), root.filePath(QStringLiteral("config")));
    env.insert(QStringLiteral("XDG_DATA_HOME"), root.filePath(QStringLiteral("data")));
    env.insert(QStringLiteral("XDG_RUNTIME_DIR"), root.path());
    env.insert(QString::fromLatin1(kReportVar), report);
    QProcess child;
    child.setProcessEnvironment(env);
    child.setWorkingDirectory(root.path());
    child.setProcessChannelMode(QProcess::MergedChannels);
    child.start(QCoreApplication::applicationFilePath(),
                {QStringLiteral("--gtest_filter=ScaledScreen.*")});
    ASSERT_TRUE(child.waitForFinished(60000));
    ASSERT_EQ(child.exitCode(), 0) << child.readAll().toStdString();

    QFile in(report);
    ASSERT_TRUE(in.open(QIODevice::ReadOnly));
    const QStringList lines = QString::fromLatin1(in.readAll()).split(QLatin1Char('\n'));
    ASSERT_GE(lines.size(), 4);
    // The child ran at the scale and on the screen asked for.
    ASSERT_EQ(lines[0], QStringLiteral("2"));
    ASSERT_EQ(RectOf(lines[1]), QRect(0, 0, 640, 450));
    const QRect available = RectOf(lines[2]);
    const QRect frame = RectOf(lines[3]);
    EXPECT_TRUE(available.contains(frame))
        << "frame " << lines[3].toStdString() << " on " << lines[2].toStdString();
    // The design size is larger than the screen: a first start takes all of it.
    EXPECT_EQ(frame.width(), available.width()) << lines[3].toStdString();
    EXPECT_EQ(frame.height(), available.height()) << lines[3].toStdString();
}

} // namespace
} // namespace nodaria::test
