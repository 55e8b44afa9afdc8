#include "ui/app_icon.h"
#include "ui/form1.h"
#include "ui/qt_dialogs.h"

#include <QApplication>

#include <cstdio>
#include <cstring>

namespace {

constexpr const char* kUsage = "Usage: nodaria [--help | --version]\n";

constexpr const char* kHelp =
    "Opens the registry of object identifiers and registration authorities whose data\n"
    "directory is named in NODARIA.INI in the working directory: section [SETTINGS],\n"
    "key DATAPATH, a path that ends with a separator (/home/me/oids/).\n"
    "\n"
    "  -h, --help     print this help and exit\n"
    "      --version  print the version and exit\n";

// Arguments are looked at before Qt sees them, so --help and --version need no display and
// touch no settings file, and an argument Qt would take (-platform, -style ...) or a typing
// error is refused rather than opening the window. Qt's own settings come from the
// environment (QT_QPA_PLATFORM ...).
bool IsHelp(const char* arg) {
    return std::strcmp(arg, "--help") == 0 || std::strcmp(arg, "-h") == 0;
}
bool IsVersion(const char* arg) {
    return std::strcmp(arg, "--version") == 0;
}

bool HandleArguments(int argc, char** argv, int& exitCode) {
    if (argc == 1) return false;
    exitCode = 0;
    if (argc == 2 && IsHelp(argv[1])) {
        std::fputs(kUsage, stdout);
        std::fputs(kHelp, stdout);
    } else if (argc == 2 && IsVersion(argv[1])) {
        std::fputs("nodaria " NODARIA_VERSION "\n", stdout);
    } else {
        // The first unknown argument; when all are known, the one too many.
        int bad = 1;
        while (bad < argc && (IsHelp(argv[bad]) || IsVersion(argv[bad])))
            ++bad;
        if (bad == argc) bad = 2;
        std::fprintf(stderr, "nodaria: unexpected argument '%s'\n", argv[bad]);
        std::fputs(kUsage, stderr);
        exitCode = 2;
    }
    return true;
}

} // namespace

int main(int argc, char** argv) {
    if (int exitCode = 0; HandleArguments(argc, argv, exitCode)) return exitCode;
    QApplication app(argc, argv);
    // The display name is left unset: Qt would append it to the window caption.
    QApplication::setApplicationName(QString::fromLatin1(nodaria::kProgramTitle));
    QGuiApplication::setDesktopFileName(QString::fromLatin1(nodaria::kAppId));
    QApplication::setWindowIcon(nodaria::AppIcon());
    nodaria::QtDialogs dialogs;
    nodaria::TForm1 form(dialogs);
    dialogs.SetParent(&form);
    form.show();
    QApplication::exec();
    return 0;
}
