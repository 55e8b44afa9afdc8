// The program's own command line, run as the real executable: --help and --version answer
// without a display or a settings file, and every other argument is refused before a window
// could open.
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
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

const std::string kUsage =
    "Usage: nodaria [DIR | --data DIR | --user-registry | --help | --version]\n";

TEST(ArgumentsTest, HelpAndVersionPrintAndExitWithoutDisplayOrSettingsFile) {
    struct Case {
        QStringList args;
        std::string outStart, outAlsoHas;
    };
    const std::string& usage = kUsage;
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
        {{""}, ""},
        {{"/home/me/oids/", "/home/me/more/"}, "/home/me/more/"},
        {{"--user-registry", "/home/me/oids/"}, "/home/me/oids/"},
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
        EXPECT_EQ(run.err, "nodaria: unexpected argument '" + c.named + "'\n" + kUsage);
        EXPECT_TRUE(run.leftInWorkingDir.isEmpty()) << run.leftInWorkingDir.join(' ').toStdString();
    }
}

// A data directory that is missing or no directory is refused before a window could open.
TEST(ArgumentsTest, ADataDirectoryThatIsNoDirectoryIsRefused) {
    QTemporaryDir dir;
    const std::string file = dir.filePath(QStringLiteral("NODARIA.INI")).toStdString();
    QFile(QString::fromStdString(file)).open(QIODevice::WriteOnly);
    struct Case {
        QStringList args;
        std::string err;
    };
    const std::vector<Case> cases{
        {{"/nonexistent/oids/"}, "/nonexistent/oids/: No such file or directory"},
        {{"--data", "/nonexistent/oids/"}, "/nonexistent/oids/: No such file or directory"},
        {{"--data=" + QString::fromStdString(file)}, file + ": not a directory"},
        {{"--data"}, "--data needs a directory"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.args.join(' ').toStdString());
        const ProgramRun run = RunProgram(c.args);
        EXPECT_EQ(run.exitCode, 2);
        EXPECT_EQ(run.err, "nodaria: " + c.err + "\n" + kUsage);
        EXPECT_TRUE(run.leftInWorkingDir.isEmpty());
    }
}

// The names of a folder's entries, all levels down, relative to it.
QStringList Tree(const QString& dir) {
    QStringList names;
    QDirIterator it(dir, QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden,
                    QDirIterator::Subdirectories);
    while (it.hasNext())
        names.push_back(QDir(dir).relativeFilePath(it.next()));
    names.sort();
    return names;
}

// The real window on the offscreen platform, in a home of its own, until it has taken the
// lock of lockDir; then it is ended.
struct WindowRun {
    QTemporaryDir root;
    QString home = root.filePath(QStringLiteral("home"));
    QString cwd = root.filePath(QStringLiteral("cwd"));
    QString data = root.filePath(QStringLiteral("data"));
    bool started = false;

    WindowRun() {
        QDir().mkpath(home);
        QDir().mkpath(cwd);
        QDir().mkpath(data);
    }
    void Run(const QStringList& args, const QString& lockDir, bool desktopHome = false) {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        env.insert(QStringLiteral("HOME"), home);
        env.insert(QStringLiteral("XDG_RUNTIME_DIR"), root.path());
        for (const char* var : {"XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_CACHE_HOME"})
            env.remove(QString::fromLatin1(var));
        if (!desktopHome) {
            env.insert(QStringLiteral("XDG_DATA_HOME"), data);
            env.insert(QStringLiteral("XDG_CONFIG_HOME"), root.filePath(QStringLiteral("config")));
            env.insert(QStringLiteral("XDG_CACHE_HOME"), root.filePath(QStringLiteral("cache")));
        }
        QProcess p;
        p.setProcessEnvironment(env);
        p.setWorkingDirectory(desktopHome ? home : cwd);
        p.start(QStringLiteral(NODARIA_EXE), args);
        const QString lock = lockDir + QStringLiteral("/.nodaria.lock");
        for (int k = 0; k < 300 && !started; ++k) {
            started = QFile::exists(lock) && QFileInfo(lock).size() > 0;
            if (!started) p.waitForFinished(100);
        }
        // The load has ended once the window is idle; a moment more covers the rest of it.
        p.waitForFinished(500);
        p.kill();
        p.waitForFinished();
    }
};

TEST(ArgumentsTest, ADataDirectoryGivenIsUsedAndNothingIsWrittenOutsideIt) {
    for (const QString& form :
         {QStringLiteral("DIR"), QStringLiteral("--data"), QStringLiteral("--data=")}) {
        SCOPED_TRACE(form.toStdString());
        WindowRun run;
        const QString dir = run.root.filePath(QStringLiteral("oids"));
        QDir().mkpath(dir);
        const QStringList args = form == QStringLiteral("DIR")      ? QStringList{dir}
                                 : form == QStringLiteral("--data") ? QStringList{form, dir}
                                                                    : QStringList{form + dir};
        run.Run(args, dir);
        EXPECT_TRUE(run.started);
        EXPECT_EQ(Tree(dir), QStringList{QStringLiteral(".nodaria.lock")});
        EXPECT_EQ(Tree(run.cwd), QStringList{});
        EXPECT_EQ(Tree(run.home), QStringList{});
        EXPECT_EQ(Tree(run.data), QStringList{});
    }
}

// The desktop entry's command starts in the user's own registry folder, made at the first
// start, and leaves the home folder itself, which is its working directory, alone.
TEST(ArgumentsTest, TheDesktopEntryStartsInTheUsersOwnRegistryFolder) {
    QFile entry(QStringLiteral(NODARIA_FIXTURES "/../../data/org.nodaria.Nodaria.desktop"));
    ASSERT_TRUE(entry.open(QIODevice::ReadOnly));
    QStringList exec;
    for (const QString& line : QString::fromUtf8(entry.readAll()).split(QLatin1Char('\n')))
        if (line.startsWith(QStringLiteral("Exec="))) exec = line.mid(5).split(QLatin1Char(' '));
    ASSERT_FALSE(exec.isEmpty());
    ASSERT_EQ(exec.front(), QStringLiteral("nodaria"));
    exec.pop_front();

    WindowRun set; // XDG_DATA_HOME set
    set.Run(exec, set.data + QStringLiteral("/nodaria"));
    EXPECT_TRUE(set.started);
    EXPECT_EQ(Tree(set.data),
              (QStringList{QStringLiteral("nodaria"), QStringLiteral("nodaria/.nodaria.lock")}));
    EXPECT_EQ(Tree(set.home), QStringList{});
    EXPECT_EQ(Tree(set.cwd), QStringList{});

    WindowRun unset; // the default, below the home folder
    const QString own = unset.home + QStringLiteral("/.local/share/nodaria");
    unset.Run(exec, own, true);
    EXPECT_TRUE(unset.started);
    EXPECT_TRUE(QFile::exists(own + QStringLiteral("/.nodaria.lock")));
    for (const QString& name : Tree(unset.home))
        EXPECT_TRUE(name.startsWith(QStringLiteral(".local")) ||
                    name.startsWith(QStringLiteral(".config")))
            << name.toStdString();
}

} // namespace
