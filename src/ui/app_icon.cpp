/*
 * Builds the Qt resource path from kAppId, so the SVG must bear that name.
 */
#include "ui/app_icon.h"

#include <QString>

namespace nodaria {

QIcon AppIcon() {
    return QIcon(QStringLiteral(":/icons/") + QString::fromLatin1(kAppId) + QStringLiteral(".svg"));
}

} // namespace nodaria
