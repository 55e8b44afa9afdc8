// The program's own command line, run as the real executable: --help and --version answer
// without a display or a settings file, and every other argument is refused before a window
// could open.
#include <QDir>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

struct ProgramRun {
    int exitCode = -1;
    std::string out, err;
    QStringList leftInWorkingDir;
};

// No display of any kind: a program that tried to open its window would fail or hang here
// instead of answering.
ProgramRun RunProgram(const QStringList& args) {
    QTemporaryDir dir;
    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    for (const char* var : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"})
        env.remove(QString::fromLatin1(var));
    p.setProcessEnvironment(env);
    p.setWorkingDirectory(dir.path());
    p.start(QStringLiteral(NODARIA_EXE), args);
    ProgramRun run;
    if (!p.waitForFinished(20000)) {
        p.kill();
        p.waitForFinished();
        ADD_FAILURE() << "nodaria " << args.join(' ').toStdString() << " did not exit";
        return run;
    }
    if (p.exitStatus() == QProcess::NormalExit) run.exitCode = p.exitCode();
    run.out = p.readAllStandardOutput().toStdString();
    run.err = p.readAllStandardError().toStdString();
    run.leftInWorkingDir = QDir(dir.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot);
    return run;
}

TEST(ArgumentsTest, HelpAndVersionPrintAndExitWithoutDisplayOrSettingsFile) {
    struct Case {
        QStringList args;
        std::string outStart, outAlsoHas;
    };
    const std::string usage = "Usage: nodaria [--help | --version]\n";
    const std::vector<Case> cases{
        {{"--help"}, usage, "NODARIA.INI"},
        {{"-h"}, usage, "NODARIA.INI"},
        {{"--version"}, "nodaria " NODARIA_VERSION "\n", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.args.join(' ').toStdString());
        const ProgramRun run = RunProgram(c.args);
        EXPECT_EQ(run.exitCode, 0);
        EXPECT_EQ(run.out.substr(0, c.outStart.size()), c.outStart);
        EXPECT_NE(run.out.find(c.outAlsoHas), std::string::npos);
        EXPECT_EQ(run.err, "");
        EXPECT_TRUE(run.leftInWorkingDir.isEmpty()) << run.leftInWorkingDir.join(' ').toStdString();
    }
    EXPECT_EQ(RunProgram({"--version"}).out, "nodaria " NODARIA_VERSION "\n");
}

TEST(ArgumentsTest, AnyOtherArgumentIsRefusedWithUsageAndNoWindow) {
    struct Case {
        QStringList args;
        std::string named;
    };
    // Qt's own options are refused too: with -platform offscreen a window would open and
    // the program would never exit.
    const std::vector<Case> cases{
        {{"--verison"}, "--verison"},
        {{"/home/me/oids/"}, "/home/me/oids/"},
        {{""}, ""},
        {{"--"}, "--"},
        {{"-platform", "offscreen"}, "-platform"},
        {{"--help", "extra"}, "extra"},
        {{"--version", "--help"}, "--help"},
        {{"-x", "--help"}, "-x"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.args.join(' ').toStdString());
        const ProgramRun run = RunProgram(c.args);
        EXPECT_EQ(run.exitCode, 2);
        EXPECT_EQ(run.out, "");
        EXPECT_EQ(run.err, "nodaria: unexpected argument '" + c.named +
                               "'\nUsage: nodaria [--help | --version]\n");
        EXPECT_TRUE(run.leftInWorkingDir.isEmpty()) << run.leftInWorkingDir.join(' ').toStdString();
    }
}

} // namespace
