#pragma once
// Where a user's own things are kept, never in a data directory: the window's remembered
// state in the user's configuration folder, and the registry of a start from the desktop's
// menu in the user's data folder. And where a window goes on the screen.

#include <QRect>
#include <QString>
#include <QStringList>

namespace nodaria {

// $XDG_CONFIG_HOME/nodaria/nodaria.conf, by default ~/.config/nodaria/nodaria.conf.
QString UserStateFile();
// $XDG_DATA_HOME/nodaria/, by default ~/.local/share/nodaria/.
QString UserRegistryFolder();

// How many folders File > Recent folders lists.
inline constexpr int kRecentFolders = 8;
// The folder first, then the others without it, at most kRecentFolders.
QStringList WithRecent(const QStringList& recent, const QString& folder);

// The window's place at its first start: two thirds of the screen's free area, never less
// than the design size, never more than the area, centred in it.
QRect FirstPlacement(const QRect& available, const QSize& design);
// A window's frame moved, and shrunk where it is larger, to lie wholly in the available area.
QRect WithinScreen(const QRect& frame, const QRect& available);

} // namespace nodaria
