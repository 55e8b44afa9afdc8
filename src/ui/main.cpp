#include "ui/app_icon.h"
#include "ui/form1.h"
#include "ui/qt_dialogs.h"
#include "ui/window_state.h"

#include <QApplication>
#include <QDir>

#include <sys/stat.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>

namespace {

constexpr const char* kUsage =
    "Usage: nodaria [DIR | --data DIR | --user-registry | --help | --version]\n";

constexpr const char* kHelp =
    "Opens the registry of object identifiers and registration authorities whose data\n"
    "directory is DIR. Without DIR it is the one named in NODARIA.INI in the working\n"
    "directory: section [SETTINGS], key DATAPATH, a path that ends with a separator\n"
    "(/home/me/oids/).\n"
    "\n"
    "  DIR, --data DIR  open the data directory DIR, which must exist; no settings file\n"
    "                   is read or written\n"
    "  --user-registry  open your own registry folder, $XDG_DATA_HOME/nodaria/\n"
    "                   (~/.local/share/nodaria/), made when missing; the desktop's menu\n"
    "                   starts the program so\n"
    "  -h, --help       print this help and exit\n"
    "      --version    print the version and exit\n"
    "\n"
    "The window remembers its size and place, the splitter, the last OID selected and the\n"
    "recent folders in $XDG_CONFIG_HOME/nodaria/nodaria.conf (~/.config/nodaria/).\n";

// Arguments are looked at before Qt sees them, so --help, --version and a refusal need no
// display and touch no file, and an argument Qt would take (-platform, -style ...) or a
// typing error is refused rather than opening the window. Qt's own settings come from the
// environment (QT_QPA_PLATFORM ...).
bool IsHelp(const std::string& arg) {
    return arg == "--help" || arg == "-h";
}
bool IsFlag(const std::string& arg) {
    return IsHelp(arg) || arg == "--version" || arg == "--user-registry";
}
bool IsDir(const std::string& arg) {
    return !arg.empty() && arg.front() != '-';
}

int Refuse(const std::string& text) {
    std::fprintf(stderr, "nodaria: %s\n", text.c_str());
    std::fputs(kUsage, stderr);
    return 2;
}

// The data directory an argument names, absolute and ending in "/"; "" with a refusal
// printed when it is no directory.
std::string DataDirOf(const std::string& arg, int& exitCode) {
    struct stat st {};
    if (::stat(arg.c_str(), &st) != 0) {
        exitCode = Refuse(arg + ": " + std::strerror(errno));
        return {};
    }
    if (!S_ISDIR(st.st_mode)) {
        exitCode = Refuse(arg + ": not a directory");
        return {};
    }
    std::string dir = QDir(QString::fromLocal8Bit(arg)).absolutePath().toLocal8Bit().toStdString();
    return dir.back() == '/' ? dir : dir + "/";
}

// What the arguments ask for: true when the program ends here with exitCode.
bool HandleArguments(int argc, char** argv, nodaria::WindowStart& start, bool& ownFolder,
                     int& exitCode) {
    const std::vector<std::string> args(argv + 1, argv + argc);
    exitCode = 0;
    if (args.empty()) return false;
    if (args.size() == 1 && IsHelp(args[0])) {
        std::fputs(kUsage, stdout);
        std::fputs(kHelp, stdout);
        return true;
    }
    if (args.size() == 1 && args[0] == "--version") {
        std::fputs("nodaria " NODARIA_VERSION "\n", stdout);
        return true;
    }
    if (args.size() == 1 && args[0] == "--user-registry") {
        ownFolder = true;
        return false;
    }
    std::string dir;
    bool named = false;
    if (args.size() == 1 && IsDir(args[0])) {
        dir = args[0];
        named = true;
    } else if (args.size() == 1 && args[0].starts_with("--data=") && args[0].size() > 7) {
        dir = args[0].substr(7);
        named = true;
    } else if (args.size() == 2 && args[0] == "--data" && !args[1].empty()) {
        dir = args[1];
        named = true;
    }
    if (named) {
        start.dataDir = DataDirOf(dir, exitCode);
        return start.dataDir.empty();
    }
    if (args.size() == 1 && (args[0] == "--data" || args[0] == "--data="))
        return (exitCode = Refuse("--data needs a directory")), true;
    // The first unknown argument; when all are known, the one too many.
    std::size_t bad = 0;
    while (bad < args.size() && (IsFlag(args[bad]) || (bad == 0 && IsDir(args[bad]))))
        ++bad;
    if (bad == args.size()) bad = 1;
    exitCode = Refuse("unexpected argument '" + args[bad] + "'");
    return true;
}

} // namespace

int main(int argc, char** argv) {
    nodaria::WindowStart start;
    bool ownFolder = false;
    if (int exitCode = 0; HandleArguments(argc, argv, start, ownFolder, exitCode)) return exitCode;
    QApplication app(argc, argv);
    // The display name is left unset: Qt would append it to the window caption.
    QApplication::setApplicationName(QString::fromLatin1(nodaria::kProgramTitle));
    QGuiApplication::setDesktopFileName(QString::fromLatin1(nodaria::kAppId));
    QApplication::setWindowIcon(nodaria::AppIcon());
    if (ownFolder) {
        // The folders above it are the desktop's own and may be missing on a new account.
        const QString folder = nodaria::UserRegistryFolder();
        QDir().mkpath(folder);
        start.dataDir = folder.toLocal8Bit().toStdString();
    }
    start.stateFile = nodaria::UserStateFile();
    nodaria::QtDialogs dialogs;
    nodaria::TForm1 form(dialogs, start);
    dialogs.SetParent(&form);
    form.show();
    QApplication::exec();
    return 0;
}
