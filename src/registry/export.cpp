/*
 * Turns lists of ExportedOid and ExportedRa into the text of each export format, or into a folder
 * of web pages. ExportedOidOf and ExportedRaOf first flatten stored records into those lists;
 * ExportFormats then pairs a format name with the function that renders it, and WriteExport runs
 * that function and puts the result on disk. Stored text is Latin-1 and is converted only as it is
 * rendered. Several renderers lean on the tree order of the OIDs: a parent has to come before its
 * children to be referred to by name, and the first OID counts as the root of the subtree.
 */
#include "registry/export.h"

#include "registry/page_merge.h"
#include "registry/rules.h"
#include "registry/site.h"
#include "registry/utf8.h"
#include "store/file_ops.h"
#include "store/store_error.h"
#include "text/text.h"

#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <unordered_map>
#include <unordered_set>

namespace nodaria {

namespace {

// Eleven columns, so each row below has to carry ten commas; a new column means changing the
// header and both row builders together.
const char* const kHeader =
    "oid,identifiers,title,description,ra,draft,created,updated,contact,email,phone\r\n";

// Quotes a field only when it holds a comma, a quote or a line break, and doubles the quotes
// inside: say "hi" becomes "say ""hi""". Searching after the conversion is sound, since UTF-8 uses
// no ASCII byte inside a longer character.
std::string CsvField(const std::string& latin1) {
    std::string text = Latin1ToUtf8(latin1);
    if (text.find_first_of(",\"\r\n") == std::string::npos) return text;
    std::string out = "\"";
    for (const char c : text) {
        if (c == '"') out.push_back('"');
        out.push_back(c);
    }
    return out + "\"";
}

std::string JoinWords(const StringList& words) {
    std::string out;
    for (const auto& w : words)
        out += (out.empty() ? "" : " ") + w;
    return out;
}

// The arcs of a dotted OID separated by blanks: "1 3 6 1".
std::string SpacedArcs(const std::string& dotted) {
    std::string out = dotted;
    std::replace(out.begin(), out.end(), '.', ' ');
    return out;
}

// At most max bytes of UTF-8 text, never cut inside a character.
std::string CutUtf8(std::string text, std::size_t max) {
    if (text.size() <= max) return text;
    // text[end] is the first byte to be dropped. If it is a continuation byte (10xxxxxx), the cut
    // falls inside a character, so end moves back to that character's lead byte and the whole
    // character goes. "Caf\xC3\xA9" cut to 4 bytes starts at the \xA9, steps back to the \xC3 and
    // leaves "Caf".
    std::size_t end = max;
    while (end > 0 && (static_cast<unsigned char>(text[end]) & 0xC0) == 0x80)
        --end;
    text.resize(end);
    return text;
}

// Latin-1 letters as ASCII ones, for dumpasn1, which takes no other byte: "Caf\xE9" is
// "Cafe"; what has no such letter becomes "?".
std::string AsciiLine(const std::string& latin1) {
    // Indexed by the byte less 0xC0, so it has to keep exactly 64 entries, one for each byte from
    // 0xC0 to 0xFF. An entry may be two letters, which makes the result longer than the input.
    static const char* const kFrom0xC0[] = {
        "A", "A", "A", "A", "A", "A", "AE", "C", "E", "E", "E", "E", "I", "I", "I",  "I",
        "D", "N", "O", "O", "O", "O", "O",  "x", "O", "U", "U", "U", "U", "Y", "TH", "ss",
        "a", "a", "a", "a", "a", "a", "ae", "c", "e", "e", "e", "e", "i", "i", "i",  "i",
        "d", "n", "o", "o", "o", "o", "o",  "/", "o", "u", "u", "u", "u", "y", "th", "y"};
    std::string out;
    for (const char ch : latin1) {
        const auto c = static_cast<unsigned char>(ch);
        // 0xA0, the no-break space, counts as a blank here, while OneLine keeps it: UTF-8 can
        // carry it and ASCII cannot. What reaches the last branch is 0xA1 to 0xBF, signs without a
        // letter to stand for them.
        if (c < 0x20 || c == 0x7F || (c >= 0x80 && c <= 0xA0))
            out.push_back(' ');
        else if (c < 0x80)
            out.push_back(ch);
        else if (c >= 0xC0)
            out += kFrom0xC0[c - 0xC0];
        else
            out.push_back('?');
    }
    return TrimBlanks(out);
}

} // namespace

// The outcome depends on the order of calls: the first OID to ask keeps the plain name. Each
// output therefore needs an object of its own, or names from one list would push suffixes into
// another.
std::string UniqueNames::Take(const std::string& name, const std::string& dotted) {
    std::string id = name;
    if (taken_.count(id)) {
        // Dots become hyphens because an ASN.1 identifier may not contain a dot.
        std::string suffixed = name + "-" + dotted;
        std::replace(suffixed.begin(), suffixed.end(), '.', '-');
        id = suffixed;
        for (int n = 2; taken_.count(id); ++n)
            id = suffixed + "-" + std::to_string(n);
    }
    // The name handed out is recorded, not the one asked for, so a later OID whose own identifier
    // equals an earlier suffixed name is moved aside too.
    taken_.insert(id);
    return id;
}

std::string ListName(const ExportedOid& oid) {
    for (const auto& id : oid.asn1Ids)
        if (IsValidAsn1Identifier(id)) return id;
    return {};
}

// The control characters are replaced before the conversion, while one byte is still one
// character; in UTF-8 the bytes 0x80 to 0x9F are also parts of ordinary letters. Each one gives
// its own blank, so a CR LF inside the text leaves two.
std::string OneLine(const std::string& latin1) {
    std::string text = latin1;
    for (char& c : text) {
        const auto u = static_cast<unsigned char>(c);
        if (u < 0x20 || (u >= 0x7F && u < 0xA0)) c = ' ';
    }
    return Latin1ToUtf8(TrimBlanks(text));
}

std::string ExportCsv(const std::vector<ExportedOid>& oids, const std::vector<ExportedRa>& ras) {
    std::string out = kHeader;
    for (const auto& o : oids) {
        // The three commas at the end leave contact, email and phone empty, as those belong to RA
        // rows.
        out += CsvField(o.dotted) + "," + CsvField(JoinWords(o.asn1Ids)) + "," + CsvField(o.title) +
               "," + CsvField(o.description) + "," + CsvField(o.ra) + "," + (o.draft ? "1" : "0") +
               "," + FormatIsoDate(o.created) + "," + FormatIsoDate(o.updated) + ",,,\r\n";
    }
    for (const auto& r : ras) {
        // Four leading commas leave oid, identifiers, title and description empty and put the name
        // in the ra column; the doubled comma after it skips draft.
        out += ",,,," + CsvField(r.name) + ",," + FormatIsoDate(r.created) + "," +
               FormatIsoDate(r.updated) + "," + CsvField(r.contactName) + "," +
               CsvField(r.contactEmail) + "," + CsvField(r.contactPhone) + "\r\n";
    }
    return out;
}

std::string ExportJson(const std::vector<ExportedOid>& oids, const std::vector<ExportedRa>& ras) {
    std::string out = "{\n  \"oids\": [";
    for (std::size_t i = 0; i < oids.size(); ++i) {
        const auto& o = oids[i];
        // The separator goes before an element rather than after it, so no comma trails the last
        // one, which JSON forbids.
        out += i == 0 ? "\n" : ",\n";
        out += "    {\"oid\": " + JsonString(o.dotted) + ", \"identifiers\": [";
        for (std::size_t k = 0; k < o.asn1Ids.size(); ++k)
            out += (k == 0 ? "" : ", ") + JsonString(o.asn1Ids[k]);
        out += "], \"title\": " + JsonString(o.title) +
               ", \"description\": " + JsonString(o.description) + ", \"ra\": " + JsonString(o.ra) +
               ", \"draft\": " + (o.draft ? "true" : "false") +
               ", \"created\": " + JsonString(FormatIsoDate(o.created)) +
               ", \"updated\": " + JsonString(FormatIsoDate(o.updated)) + "}";
    }
    // An empty list closes on the line it opened, as "[]"; otherwise the bracket gets a line of
    // its own.
    out += oids.empty() ? "],\n  \"ras\": [" : "\n  ],\n  \"ras\": [";
    for (std::size_t i = 0; i < ras.size(); ++i) {
        const auto& r = ras[i];
        out += i == 0 ? "\n" : ",\n";
        out += "    {\"name\": " + JsonString(r.name) +
               ", \"contact\": " + JsonString(r.contactName) +
               ", \"email\": " + JsonString(r.contactEmail) +
               ", \"phone\": " + JsonString(r.contactPhone) +
               ", \"created\": " + JsonString(FormatIsoDate(r.created)) +
               ", \"updated\": " + JsonString(FormatIsoDate(r.updated)) + "}";
    }
    out += ras.empty() ? "]\n}\n" : "\n  ]\n}\n";
    return out;
}

std::string ExportAsn1(const std::vector<ExportedOid>& oids) {
    std::string out = "NODARIA-REGISTRY DEFINITIONS ::=\nBEGIN\n\n";
    std::unordered_map<std::string, std::string> named; // dotted -> name assigned
    UniqueNames names;
    for (const auto& o : oids) {
        // An OID skipped here never enters named, so its descendants reach past it to a higher
        // ancestor and write its arc as a number.
        if (o.asn1Ids.empty() || o.asn1Ids.front().empty()) continue;
        // The nearest ancestor assigned above, then the arcs below it.
        std::string base = o.dotted;
        std::string arcs;
        std::string reference;
        while (!base.empty()) {
            const auto dot = base.rfind('.');
            const std::string arc = dot == std::string::npos ? base : base.substr(dot + 1);
            // Arcs come off the end of the OID, so each is put in front of those already
            // collected.
            arcs = arc + (arcs.empty() ? "" : " " + arcs);
            base = dot == std::string::npos ? std::string() : base.substr(0, dot);
            if (const auto it = named.find(base); it != named.end()) {
                reference = it->second;
                break;
            }
        }
        // A module defines each name once.
        const std::string id = names.Take(o.asn1Ids.front(), o.dotted);
        out += Latin1ToUtf8(id) + " OBJECT IDENTIFIER ::= { " +
               (reference.empty() ? "" : Latin1ToUtf8(reference) + " ") + arcs + " }\n";
        // Keeps the name as Take returned it, so children refer to the definition really written
        // even when it got a suffix. It is entered only after the OID's own line, and a child
        // listed before its parent merely spells out more arcs.
        named.emplace(o.dotted, id);
    }
    return out + "\nEND\n";
}

ExportedOid ExportedOidOf(const std::string& dotted, const OidDef& rec) {
    ExportedOid o;
    o.dotted = dotted;
    o.asn1Ids = rec.Asn1Ids;
    // As the page shows them: the further lines joined, without a line break after the last.
    const OidPage page = SplitDescription(rec.Description);
    o.title = page.Title;
    // Testing k rather than an empty description keeps the line break after a first further line
    // that is itself empty.
    for (std::size_t k = 0; k < page.MemoLines.size(); ++k)
        o.description += (k == 0 ? "" : "\r\n") + page.MemoLines[k];
    o.ra = rec.Ra;
    o.draft = rec.Draft;
    o.created = rec.Created;
    o.updated = rec.Updated;
    return o;
}

ExportedRa ExportedRaOf(const std::string& name, const RaDef& rec) {
    ExportedRa r;
    r.name = name;
    r.contactName = rec.ContactName;
    r.contactEmail = rec.ContactEmail;
    r.contactPhone = rec.ContactPhone;
    r.created = rec.Created;
    r.updated = rec.Updated;
    return r;
}

// Built once on first use and kept until the program ends, so references and pointers into it stay
// valid. An entry fills either text or writeFolder and sets the other to nullptr; its folder flag
// has to agree, because WriteExport chooses by the flag alone.
const std::vector<ExportFormat>& ExportFormats() {
    static const std::vector<ExportFormat> formats = {
        {"csv", "CSV (RFC 4180), read back by import", ".csv", false, ExportCsv, nullptr},
        {"json", "JSON, the lists \"oids\" and \"ras\"", ".json", false, ExportJson, nullptr},
        {"asn1", "ASN.1 module of value assignments", ".asn", false,
         [](const std::vector<ExportedOid>& oids, const std::vector<ExportedRa>&) {
             return ExportAsn1(oids);
         },
         nullptr},
        {"html", "Web site, a page per OID (no drafts, no contacts)", "", true, nullptr,
         [](const std::vector<ExportedOid>& oids, const std::vector<ExportedRa>& ras,
            const std::string& dir) {
             const SiteInput site = SiteInputOf(oids, ras);
             WriteSite(dir, [&site](const SiteSink& sink) { BuildSite(site, sink); });
         }},
        {"openssl", "OpenSSL object file, for asn1parse -oid", ".txt", false,
         [](const std::vector<ExportedOid>& oids, const std::vector<ExportedRa>&) {
             return ExportOpensslObjects(oids);
         },
         nullptr},
        {"openssl-cnf", "OpenSSL configuration oid_section, for req and ca", ".cnf", false,
         [](const std::vector<ExportedOid>& oids, const std::vector<ExportedRa>&) {
             return ExportOpensslConfig(oids);
         },
         nullptr},
        {"dumpasn1", "dumpasn1 configuration entries, for dumpasn1 -c", ".cfg", false,
         [](const std::vector<ExportedOid>& oids, const std::vector<ExportedRa>&) {
             return ExportDumpAsn1(oids);
         },
         nullptr},
        {"pen", "Enterprise-number list of the first OID's children", ".txt", false,
         [](const std::vector<ExportedOid>& oids, const std::vector<ExportedRa>& ras) {
             // PenListOf leaves contacts off, so in this export every contact and address reads
             // "---none---".
             return ExportPen(PenListOf(oids, ras));
         },
         nullptr},
    };
    return formats;
}

// The match is exact, upper and lower case included. The result points into the shared list, so
// the caller must not free it.
const ExportFormat* FindExportFormat(const std::string& name) {
    for (const ExportFormat& format : ExportFormats())
        if (format.name == name) return &format;
    return nullptr;
}

std::string ExportFormatNames() {
    const auto& formats = ExportFormats();
    std::string out;
    // The first name is tested before the last, so a single format would get no " or "; three give
    // "a, b or c".
    for (std::size_t k = 0; k < formats.size(); ++k)
        out += (k == 0 ? "" : k + 1 == formats.size() ? " or " : ", ") + formats[k].name;
    return out;
}

void WriteExport(const ExportFormat& format, const std::vector<ExportedOid>& oids,
                 const std::vector<ExportedRa>& ras, const std::string& target) {
    if (!format.folder) {
        SaveFileAtomically(target, format.text(oids, ras));
        return;
    }
    // A folder that is already there is reused, and files in it are not cleared here.
    if (::mkdir(target.c_str(), 0777) != 0 && errno != EEXIST) {
        // errno is saved at once, since the calls that build the exception may change it.
        const int err = errno;
        throw EInOutError(err, std::strerror(err), target);
    }
    format.writeFolder(oids, ras, target);
}

std::string ExportOpensslObjects(const std::vector<ExportedOid>& oids) {
    // OpenSSL reads a line into 512 bytes and stops at the first line that is not an entry,
    // so there is no comment, and a long name is cut to what fits.
    constexpr std::size_t kLineMax = 510;
    UniqueNames names;
    std::unordered_set<std::string> longNames;
    std::string out;
    for (const auto& o : oids) {
        const std::string id = ListName(o);
        if (id.empty()) continue;
        const std::string name = names.Take(id, o.dotted);
        // What is left for the long name after the OID, the short name and two blanks:
        // "1.3.6.1.4.1.99999" and "example" take 17 + 7 + 2 = 26, leaving 484. The min keeps the
        // unsigned subtraction from wrapping round to a huge number when they are longer than the
        // line.
        const std::size_t room = kLineMax - std::min(kLineMax, o.dotted.size() + name.size() + 2);
        std::string longName = CutUtf8(OneLine(o.title), room);
        if (longName.empty()) longName = name;
        // Compared after the cut, because two long titles may differ only in the part removed. The
        // title is shortened again before the OID is added, by the OID's length plus 3 for the
        // blank and the parentheses, so that the OID itself is never cut off.
        if (longNames.count(longName))
            longName = CutUtf8(longName, room - std::min(room, o.dotted.size() + 3)) + " (" +
                       o.dotted + ")";
        longNames.insert(longName);
        out += o.dotted + " " + name + " " + longName + "\n";
    }
    return out;
}

std::string ExportOpensslConfig(const std::vector<ExportedOid>& oids) {
    std::string out =
        "# Object identifiers by name, for \"openssl req -config\" and \"openssl ca\".\n"
        "# The oid_section line belongs in the default section: include this\n"
        "# file before the first section header; it ends in the default section.\n"
        "oid_section = nodaria_oids\n"
        "\n"
        "[ nodaria_oids ]\n";
    UniqueNames names;
    for (const auto& o : oids) {
        const std::string id = ListName(o);
        // Take is called only for an OID that gets a line, so one without a valid identifier uses
        // up no name.
        if (!id.empty()) out += names.Take(id, o.dotted) + " = " + o.dotted + "\n";
    }
    return out + "\n[ default ]\n";
}

std::string ExportDumpAsn1(const std::vector<ExportedOid>& oids) {
    // dumpasn1 reads lines of up to 256 ASCII characters.
    constexpr std::size_t kValueMax = 240;
    std::string out = "# Object identifiers for dumpasn1 -cFILE: Description is the name a dump\n"
                      "# shows, Comment the title.\n";
    for (const auto& o : oids) {
        // AsciiLine comes first, so every character is one byte and the cut is exact.
        const std::string title = CutUtf8(AsciiLine(o.title), kValueMax);
        std::string name = ListName(o);
        name = name.empty() ? title : name;
        if (name.empty()) continue;
        out += "\nOID = " + SpacedArcs(o.dotted) + "\n";
        // A title standing in for a missing identifier is already the Description and is not
        // repeated as a Comment.
        if (!title.empty() && title != name) out += "Comment = " + title + "\n";
        out += "Description = " + name + "\n";
    }
    return out;
}

PenList PenListOf(const std::vector<ExportedOid>& oids, const std::vector<ExportedRa>& ras) {
    PenList list;
    if (oids.empty()) return list;
    list.arc = oids.front().dotted;
    std::unordered_map<std::string, std::string> ids;
    for (const auto& o : oids)
        if (!o.asn1Ids.empty()) ids.emplace(o.dotted, o.asn1Ids.front());
    // Walks the arcs of the root, looking up the OID that ends at each one and falling back to the
    // number. If only 1.3.6 is known, as dod, the result is "1.3.dod". At the last arc find
    // returns npos, which min turns into the length; pos then passes the end and the loop stops.
    for (std::size_t pos = 0; pos <= list.arc.size();) {
        const auto end = std::min(list.arc.find('.', pos), list.arc.size());
        const auto it = ids.find(list.arc.substr(0, end));
        list.prefix += (pos == 0 ? "" : ".") +
                       (it == ids.end() ? list.arc.substr(pos, end - pos) : it->second);
        pos = end + 1;
    }
    // The closing dot keeps 1.3.60 from passing as a child of 1.3.6. Any further dot after it
    // means a grandchild or deeper, which is left out.
    const std::string below = list.arc + ".";
    for (const auto& o : oids)
        if (o.dotted.compare(0, below.size(), below) == 0 &&
            o.dotted.find('.', below.size()) == std::string::npos && !o.draft)
            list.children.push_back(o);
    list.ras = ras;
    return list;
}

std::string ExportPen(const PenList& list) {
    // The map points into list.ras, which must stay unchanged while it is in use; of two RAs with
    // the same name the first counts.
    std::unordered_map<std::string, const ExportedRa*> ras;
    for (const auto& r : list.ras)
        ras.emplace(r.name, &r);
    // The date shown is the latest creation or update among the children listed. It stays 0.0
    // without children, and then the line is left out.
    double updated = 0.0;
    for (const auto& o : list.children)
        updated = std::max({updated, o.created, o.updated});
    const auto orNone = [](const std::string& text) { return text.empty() ? "---none---" : text; };
    std::string out = "PRIVATE ENTERPRISE NUMBERS\n\n";
    if (updated > 1.0) out += "(last updated " + FormatIsoDate(updated) + ")\n\n";
    out += "SMI Network Management Private Enterprise Codes:\n\n"
           "Prefix: " +
           Latin1ToUtf8(list.prefix) + " (" + list.arc +
           ")\n\n"
           "Decimal\n| Organization\n| | Contact\n| | | Email\n| | | |\n";
    for (const auto& o : list.children) {
        const auto dot = o.dotted.rfind('.');
        std::string contact, email;
        // With contacts off, or an RA that is not in the list, both strings stay empty and come
        // out as "---none---", so an entry always has its four lines.
        if (const auto it = ras.find(o.ra); list.contacts && it != ras.end()) {
            contact = OneLine(it->second->contactName);
            email = OneLine(it->second->contactEmail);
            std::replace(email.begin(), email.end(), '@', '&');
        }
        out += (dot == std::string::npos ? o.dotted : o.dotted.substr(dot + 1)) + "\n  " +
               orNone(OneLine(o.title)) + "\n    " + orNone(contact) + "\n      " + orNone(email) +
               "\n";
    }
    return out + "End of Document\n";
}

} // namespace nodaria
