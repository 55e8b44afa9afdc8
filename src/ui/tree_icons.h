#pragma once
// The small icons of the tree's rows: from the desktop's icon theme where it has them, else
// the ones bundled with the program.

#include <QIcon>

#include <string>

namespace nodaria {

// The icon of the row with this caption: a branch, an OID, a draft OID or an RA.
QIcon TreeIcon(const std::string& caption);

} // namespace nodaria
