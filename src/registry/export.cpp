#include "registry/export.h"

#include "registry/utf8.h"
#include "store/file_ops.h"
#include "store/store_error.h"

#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <unordered_map>
#include <unordered_set>

namespace nodaria {

namespace {

const char* const kHeader =
    "oid,identifiers,title,description,ra,draft,created,updated,contact,email,phone\r\n";

std::string CsvField(const std::string& latin1) {
    const std::string text = Latin1ToUtf8(latin1);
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

} // namespace

void SplitDescription(const std::string& description, std::string& title, std::string& rest) {
    const auto crlf = description.find("\r\n");
    title = description.substr(0, crlf);
    rest = crlf == std::string::npos ? std::string() : description.substr(crlf + 2);
}

std::string ExportCsv(const std::vector<ExportedOid>& oids, const std::vector<ExportedRa>& ras) {
    std::string out = kHeader;
    for (const auto& o : oids) {
        out += CsvField(o.dotted) + "," + CsvField(JoinWords(o.asn1Ids)) + "," + CsvField(o.title) +
               "," + CsvField(o.description) + "," + CsvField(o.ra) + "," + (o.draft ? "1" : "0") +
               "," + FormatIsoDate(o.created) + "," + FormatIsoDate(o.updated) + ",,,\r\n";
    }
    for (const auto& r : ras) {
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
    std::unordered_set<std::string> taken;              // names assigned
    for (const auto& o : oids) {
        if (o.asn1Ids.empty() || o.asn1Ids.front().empty()) continue;
        // The nearest ancestor assigned above, then the arcs below it.
        std::string base = o.dotted;
        std::string arcs;
        std::string reference;
        while (!base.empty()) {
            const auto dot = base.rfind('.');
            const std::string arc = dot == std::string::npos ? base : base.substr(dot + 1);
            arcs = arc + (arcs.empty() ? "" : " " + arcs);
            base = dot == std::string::npos ? std::string() : base.substr(0, dot);
            if (const auto it = named.find(base); it != named.end()) {
                reference = it->second;
                break;
            }
        }
        // A module defines each name once: a later record of the same identifier is named
        // after its OID as well: "extension-2-5-29-1".
        std::string id = o.asn1Ids.front();
        if (taken.count(id)) {
            std::string suffixed = id + "-" + o.dotted;
            std::replace(suffixed.begin(), suffixed.end(), '.', '-');
            id = suffixed;
            for (int n = 2; taken.count(id); ++n)
                id = suffixed + "-" + std::to_string(n);
        }
        taken.insert(id);
        out += Latin1ToUtf8(id) + " OBJECT IDENTIFIER ::= { " +
               (reference.empty() ? "" : Latin1ToUtf8(reference) + " ") + arcs + " }\n";
        named.emplace(o.dotted, id);
    }
    return out + "\nEND\n";
}

ExportedOid ExportedOidOf(const std::string& dotted, const OidDef& rec) {
    ExportedOid o;
    o.dotted = dotted;
    o.asn1Ids = rec.Asn1Ids;
    SplitDescription(rec.Description, o.title, o.description);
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

const std::vector<ExportFormat>& ExportFormats() {
    static const std::vector<ExportFormat> formats = {
        {"csv", "CSV (RFC 4180), read back by import", ".csv", false, ExportCsv, nullptr},
        {"json", "JSON, the lists \"oids\" and \"ras\"", ".json", false, ExportJson, nullptr},
        {"asn1", "ASN.1 module of value assignments", ".asn", false,
         [](const std::vector<ExportedOid>& oids, const std::vector<ExportedRa>&) {
             return ExportAsn1(oids);
         },
         nullptr},
    };
    return formats;
}

const ExportFormat* FindExportFormat(const std::string& name) {
    for (const ExportFormat& format : ExportFormats())
        if (format.name == name) return &format;
    return nullptr;
}

std::string ExportFormatNames() {
    const auto& formats = ExportFormats();
    std::string out;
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
    if (::mkdir(target.c_str(), 0777) != 0 && errno != EEXIST) {
        const int err = errno;
        throw EInOutError(err, std::strerror(err), target);
    }
    format.writeFolder(oids, ras, target);
}

} // namespace nodaria
