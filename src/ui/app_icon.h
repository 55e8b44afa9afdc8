#pragma once
// The program's icon, from the same SVG the desktop's icon theme gets.

#include <QIcon>

namespace nodaria {

// The desktop entry's base name, which also names the icon.
inline constexpr const char* kAppId = "org.nodaria.Nodaria";

QIcon AppIcon();

} // namespace nodaria
