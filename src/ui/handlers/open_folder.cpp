// The window's registry folder: the one given at the start or opened with File > Open
// registry folder, or else the one NODARIA.INI names; the recent folders.
#include "store/directory_lock.h"
#include "store/settings.h"
#include "ui/form1.h"
#include "ui/latin1.h"
#include "ui/status_text.h"
#include "ui/window_state.h"

#include <QSettings>
#include <QStackedWidget>

#include <filesystem>

namespace nodaria {

namespace {

// The path made absolute and normal, ending in "/".
std::string AsFolder(const std::filesystem::path& path) {
    std::error_code ec;
    std::string out = std::filesystem::absolute(path, ec).lexically_normal().string();
    if (out.empty() || out.back() != '/') out += '/';
    return out;
}

} // namespace

std::string TForm1::DataPathInUse() const {
    return dataDir_.empty() ? GetDataPath() : dataDir_;
}

std::string TForm1::FolderInUse() const {
    const std::string path = dataDir_.empty() ? DataPathSetting() : dataDir_;
    // The data path is a prefix of file names: its folder ends at the last separator.
    const auto slash = path.rfind('/');
    std::error_code ec;
    if (slash == std::string::npos) return AsFolder(std::filesystem::current_path(ec));
    return AsFolder(path.substr(0, slash + 1));
}

void TForm1::OpenRegistryFolder() {
    const std::string dir = dialogs.ChooseFolder("Open registry folder", FolderInUse());
    if (!dir.empty()) OpenFolder(dir);
}

void TForm1::OpenFolder(const std::string& dir) {
    std::error_code ec;
    if (!std::filesystem::is_directory(dir, ec)) ShowError(dir + " is not a folder");
    const std::string folder = AsFolder(dir);
    // The pending edits go to the folder they were made in, before its lock is given up.
    SaveCurrentRecord();
    Notebook1->setCurrentIndex(kPageOidIntro);
    lock_.reset();
    dataDir_ = folder;
    LockDataDirectory(folder);
    LoadBranches(folder);
    Outline1.SetSelectedIndex(1);
    Outline1Click();
    recent_ = WithRecent(recent_, QString::fromLocal8Bit(folder));
    if (!stateFile_.isEmpty())
        QSettings(stateFile_, QSettings::IniFormat)
            .setValue(QStringLiteral("RecentFolders"), recent_);
    RefreshRecentMenu();
    const std::string& readOnly = registry_.ReadOnlyReason();
    ShowStatus(readOnly.empty() ? "Opened " + folder : readOnly);
    const std::string message = LoadFailureMessage(loadReport_);
    if (!message.empty()) dialogs.FailureBox(message);
}

} // namespace nodaria
