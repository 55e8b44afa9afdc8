/*
 * Picks a tree row's icon from its caption alone. SplitCaption tells OIDs and RAs from the rest,
 * and the icons come from one set, loaded on the first call and shared by later ones.
 */
#include "ui/tree_icons.h"

#include "store/vocabulary.h"
#include "tree/find.h"

namespace nodaria {

namespace {

QIcon Load(const char* themeName, const char* bundled) {
    // Used when the theme has no icon of this name; the second file serves double pixel density.
    QIcon fallback;
    const QString base = QStringLiteral(":/tree-icons/") + QString::fromLatin1(bundled);
    fallback.addFile(base + QStringLiteral(".png"), QSize(16, 16));
    fallback.addFile(base + QStringLiteral("@2x.png"), QSize(32, 32));
    return QIcon::fromTheme(QString::fromLatin1(themeName), fallback);
}

struct Icons {
    QIcon oidBranch = Load("folder", "oid-root");
    QIcon raBranch = Load("x-office-address-book", "ra-root");
    QIcon oid = Load("text-x-generic", "oid");
    QIcon draft = Load("text-x-generic-template", "oid-draft");
    QIcon ra = Load("avatar-default", "ra");
};

} // namespace

QIcon TreeIcon(const std::string& caption) {
    // Made once, after the application exists.
    static const Icons icons;
    const CaptionParts parts = SplitCaption(caption);
    switch (parts.kind) {
    case CaptionParts::Oid:
        return parts.draft ? icons.draft : icons.oid;
    case CaptionParts::Ra:
        return icons.ra;
    case CaptionParts::None:
        break;
    }
    // Whatever is neither OID nor RA, nor the RA branch, gets the OID branch icon.
    return caption == kRaBranchCaption ? icons.raBranch : icons.oidBranch;
}

} // namespace nodaria
