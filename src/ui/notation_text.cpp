/*
 * Turns the caption of a tree row into the OID's dotted, ASN.1 and DER forms, into one display
 * line, and into the text to copy. NotationsOf collects identifiers from the row upwards and feeds
 * them to the ASN.1 notation; NotationLine then joins what it filled in.
 */
#include "ui/notation_text.h"

#include "registry/notation.h"
#include "registry/rules.h"
#include "tree/find.h"

#include <map>

namespace nodaria {

OidNotations NotationsOf(const TreeItem& item) {
    OidNotations out;
    const CaptionParts parts = SplitCaption(item.Text());
    if (parts.kind != CaptionParts::Oid) return out;
    out.dotted = std::string(parts.dotted);

    // The identifiers the captions show for this OID and every OID above it in the tree.
    std::map<std::string, std::string, std::less<>> names;
    for (const TreeItem* p = &item; p != nullptr; p = p->Parent()) {
        const CaptionParts above = SplitCaption(p->Text());
        // The walk ends at the first ancestor whose caption is not an OID, so nothing above that
        // one contributes a name.
        if (above.kind != CaptionParts::Oid) break;
        const std::string id(above.identifier);
        // An identifier that fails the check is left out, and lookup then answers with an empty
        // string for that OID.
        if (IsValidAsn1Identifier(id)) names.emplace(std::string(above.dotted), id);
    }
    const auto lookup = [&names](const std::string& dotted) {
        const auto it = names.find(dotted);
        return it == names.end() ? std::string() : it->second;
    };
    try {
        out.asn1 = Asn1ValueNotation(out.dotted, lookup);
    } catch (const NotationError&) {
        // Arcs that are not numbers have no value notation either.
    }
    // Tried separately, so a failed ASN.1 notation does not stop the encoding.
    try {
        out.der = EncodeOidDerHex(out.dotted);
    } catch (const NotationError& e) {
        out.derProblem = e.what();
    }
    return out;
}

std::string NotationLine(const OidNotations& notations) {
    if (notations.dotted.empty()) return {};
    std::string line = notations.dotted;
    if (!notations.asn1.empty()) line += "  " + notations.asn1;
    line +=
        "  DER: " + (notations.der.empty() ? "none (" + notations.derProblem + ")" : notations.der);
    return line;
}

std::string CopyTextOf(const std::string& caption) {
    const CaptionParts parts = SplitCaption(caption);
    switch (parts.kind) {
    case CaptionParts::Oid:
        return std::string(parts.dotted);
    case CaptionParts::Ra:
        return std::string(parts.name);
    case CaptionParts::None:
        break;
    }
    return caption;
}

} // namespace nodaria
