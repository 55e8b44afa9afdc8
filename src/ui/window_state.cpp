/*
 * Carries the window's geometry, the splitter, the recent folders and the last selected OID from
 * one run to the next in an INI file. SaveState writes the keys that RestoreState and
 * ReselectLastItem read, so the key names must agree; an empty stateFile_ turns all of this off.
 * The free functions only compute paths, lists and rectangles, which the form then applies.
 * ReselectLastItem searches the tree, so it has to run after the tree is filled.
 */
#include "ui/window_state.h"

#include "tree/find.h"
#include "ui/form1.h"
#include "ui/notation_text.h"

#include <QScreen>
#include <QSettings>
#include <QSplitter>
#include <QStandardPaths>

#include <algorithm>

namespace nodaria {

QString UserStateFile() {
    return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) +
           QStringLiteral("/nodaria/nodaria.conf");
}

QString UserRegistryFolder() {
    return QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) +
           QStringLiteral("/nodaria/");
}

QStringList WithRecent(const QStringList& recent, const QString& folder) {
    // The folder moves to the front without appearing twice: B put into A, B, C gives B, A, C. The
    // oldest fall off beyond kRecentFolders.
    QStringList out{folder};
    for (const QString& each : recent)
        if (each != folder && out.size() < kRecentFolders) out.push_back(each);
    return out;
}

QRect FirstPlacement(const QRect& available, const QSize& design) {
    const QSize third = available.size() * 2 / 3;
    // The screen is applied last, so it wins over the design size. On 1920x1080 two thirds are
    // 1280x720; a design 1300 wide raises that to 1300x720.
    const QSize size = third.expandedTo(design).boundedTo(available.size());
    QRect placed(QPoint(0, 0), size);
    placed.moveCenter(available.center());
    return placed;
}

QRect WithinScreen(const QRect& frame, const QRect& available) {
    // Cutting the size first keeps each upper bound below from falling under its lower one, which
    // std::clamp requires. A frame 800 wide at 1500 on a screen from 0 to 1920 moves to 1120.
    QRect placed(frame.topLeft(), frame.size().boundedTo(available.size()));
    placed.moveLeft(std::clamp(placed.left(), available.left(),
                               available.left() + available.width() - placed.width()));
    placed.moveTop(std::clamp(placed.top(), available.top(),
                              available.top() + available.height() - placed.height()));
    return placed;
}

void TForm1::RestoreState() {
    const QScreen* s = screen();
    const QRect available =
        s != nullptr ? s->availableGeometry() : QRect(QPoint(0, 0), DesignSize());
    bool placed = false;
    if (!stateFile_.isEmpty()) {
        const QSettings state(stateFile_, QSettings::IniFormat);
        recent_ = state.value(QStringLiteral("RecentFolders")).toStringList();
        // False when nothing usable is stored, as on a first run, which leads to FirstPlacement
        // below.
        placed = restoreGeometry(state.value(QStringLiteral("Window/Geometry")).toByteArray());
        Splitter1->restoreState(state.value(QStringLiteral("Window/Splitter")).toByteArray());
        RefreshRecentMenu();
    }
    if (!placed) setGeometry(FirstPlacement(available, DesignSize()));
    KeepOnScreen();
    // The window manager's frame is known once the window is up.
    QMetaObject::invokeMethod(
        this, [this] { KeepOnScreen(); }, Qt::QueuedConnection);
}

void TForm1::KeepOnScreen() {
    const QScreen* s = screen();
    if (s == nullptr) return;
    const QRect frame = frameGeometry();
    const QRect within = WithinScreen(frame, s->availableGeometry());
    if (within == frame) return;
    // resize takes the size without the frame, so only the excess is subtracted: a frame 1000 high
    // cut to 900 takes 100 off the inner height. move does count the frame.
    resize(size() - (frame.size() - within.size()));
    move(within.topLeft());
}

void TForm1::SaveState() {
    if (stateFile_.isEmpty()) return;
    QSettings state(stateFile_, QSettings::IniFormat);
    state.setValue(QStringLiteral("Window/Geometry"), saveGeometry());
    state.setValue(QStringLiteral("Window/Splitter"), Splitter1->saveState());
    state.setValue(QStringLiteral("RecentFolders"), recent_);
    // Stored beside the OID so that ReselectLastItem can tell whether it belongs to the folder in
    // use.
    state.setValue(QStringLiteral("Window/LastFolder"), QString::fromLocal8Bit(FolderInUse()));
    const int selected = Outline1.SelectedIndex();
    const std::string dotted =
        selected > 0 ? NotationsOf(Outline1.ItemAt(selected)).dotted : std::string();
    // Removing the key keeps an OID from an earlier run from being selected again.
    if (dotted.empty())
        state.remove(QStringLiteral("Window/LastOid"));
    else
        state.setValue(QStringLiteral("Window/LastOid"), QString::fromLatin1(dotted.c_str()));
}

void TForm1::ReselectLastItem() {
    if (stateFile_.isEmpty()) return;
    const QSettings state(stateFile_, QSettings::IniFormat);
    // The last OID of another registry means nothing here.
    if (state.value(QStringLiteral("Window/LastFolder")).toString() !=
        QString::fromLocal8Bit(FolderInUse()))
        return;
    const std::string dotted =
        state.value(QStringLiteral("Window/LastOid")).toString().toLatin1().toStdString();
    if (dotted.empty()) return;
    // An item of 0 means the OID was not found, and the selection stays as it is.
    if (const int item = FindOidItem(Outline1, dotted)) GoToItem(item);
}

} // namespace nodaria
