// The CSV that export writes: a header line naming the columns, then one OID or RA a row.

#include "registry/import_list.h"
#include "registry/rules.h"

#include <algorithm>
#include <iterator>
#include <unordered_map>

namespace nodaria {

using import_list::Fail;

namespace {

// Turns the text of a CSV list into an ImportList, all or nothing: the first fault goes to Fail,
// and the code after such a call relies on it not returning. ParseCsvList converts the bytes,
// ReadCsv cuts them into records with ReadField, and the header record then maps column names to
// field positions for the rows below it. The index and line counter that ReadCsv owns are advanced
// by ReadField too, so faults can name a line even after quoted line breaks.
const char* const kCsvColumns[] = {"oid",     "identifiers", "title",   "description",
                                   "ra",      "draft",       "created", "updated",
                                   "contact", "email",       "phone"};

// RFC 4180 records: fields split at commas, quoted fields with "" for a quote and line breaks
// inside; a record ends at CR LF or LF.
struct CsvRecord {
    // Line the record starts on; a quoted field may carry the record over several more.
    int line = 0;
    StringList fields;
};

// The field that starts at bytes[i], quoted or not; i stops at what follows it, line counts
// the line breaks inside quotes.
std::string ReadField(const std::string& bytes, std::size_t& i, int& line, int recordLine,
                      const std::string& fileName) {
    std::string field;
    if (i < bytes.size() && bytes[i] == '"') {
        ++i;
        for (;;) {
            // Reports the record's first line, since by now the line counter has run on to the end
            // of the input.
            if (i >= bytes.size()) Fail(fileName, recordLine, "a quoted field never ends");
            if (bytes[i] == '"') {
                // A doubled quote is data and a single one closes the field: "a ""b""" gives a
                // "b".
                if (i + 1 < bytes.size() && bytes[i + 1] == '"') {
                    field.push_back('"');
                    i += 2;
                    continue;
                }
                ++i;
                break;
            }
            if (bytes[i] == '\n') ++line;
            field.push_back(bytes[i++]);
        }
    } else {
        // A CR without an LF after it does not end the field and is kept as data.
        while (i < bytes.size() && bytes[i] != ',' && bytes[i] != '\n' &&
               !(bytes[i] == '\r' && i + 1 < bytes.size() && bytes[i + 1] == '\n')) {
            if (bytes[i] == '"') Fail(fileName, line, "a quote inside an unquoted field");
            field.push_back(bytes[i++]);
        }
    }
    return field;
}

std::vector<CsvRecord> ReadCsv(const std::string& bytes, const std::string& fileName) {
    std::vector<CsvRecord> records;
    std::size_t i = 0;
    int line = 1;
    while (i < bytes.size()) {
        CsvRecord record;
        record.line = line;
        bool ended = false;
        while (!ended) {
            record.fields.push_back(ReadField(bytes, i, line, record.line, fileName));
            // Tested only after a field is read, so input ending in a comma still gets its last,
            // empty field: "a," gives two.
            if (i >= bytes.size()) {
                ended = true;
            } else if (bytes[i] == ',') {
                ++i;
            } else if (bytes[i] == '\r' && i + 1 < bytes.size() && bytes[i + 1] == '\n') {
                i += 2;
                ++line;
                ended = true;
            } else if (bytes[i] == '\n') {
                ++i;
                ++line;
                ended = true;
            } else {
                // Only a quoted field can lead here, as in "a"b, because an unquoted one stops
                // just at a separator or the end.
                Fail(fileName, line, "text after a quoted field");
            }
        }
        // Drops blank lines, which read as one empty field; a row of bare commas has several
        // fields and stays.
        if (!(record.fields.size() == 1 && record.fields[0].empty()))
            records.push_back(std::move(record));
    }
    return records;
}

} // namespace

ImportList ParseCsvList(const std::string& raw, const std::string& fileName) {
    const std::string bytes = import_list::ToLatin1(raw, fileName);
    const auto records = ReadCsv(bytes, fileName);
    if (records.empty()) Fail(fileName, 1, "no header line");
    std::unordered_map<std::string, std::size_t> column;
    for (std::size_t c = 0; c < records[0].fields.size(); ++c) {
        const std::string& name = records[0].fields[c];
        if (std::find(std::begin(kCsvColumns), std::end(kCsvColumns), name) ==
            std::end(kCsvColumns))
            Fail(fileName, 1, "unknown column '" + name + "'");
        // Columns may come in any order, and all but oid may be absent.
        column[name] = c;
    }
    if (!column.count("oid")) Fail(fileName, 1, "no oid column");

    ImportList list;
    for (std::size_t r = 1; r < records.size(); ++r) {
        const CsvRecord& rec = records[r];
        // Equal counts also keep every column index within the row's fields.
        if (rec.fields.size() != records[0].fields.size())
            Fail(fileName, rec.line,
                 std::to_string(rec.fields.size()) + " fields where the header has " +
                     std::to_string(records[0].fields.size()));
        // An absent column and an empty cell both give an empty string; where the difference
        // matters, column is asked directly.
        const auto get = [&](const char* name) {
            const auto it = column.find(name);
            return it == column.end() ? std::string() : rec.fields[it->second];
        };
        const std::string created = get("created");
        const std::string updated = get("updated");
        // A filled oid cell decides the kind of row: ra is then the OID's RA, while with oid empty
        // it names the RA to add.
        if (!get("oid").empty()) {
            ImportOid oid;
            // Kept so the importer can say where an OID listed twice came first; duplicates are
            // not looked for here.
            oid.line = rec.line;
            oid.dotted = get("oid");
            if (const auto fault = import_list::OidFault(oid.dotted); !fault.empty())
                Fail(fileName, rec.line, fault);
            oid.asn1Ids = SplitAtBlanks(get("identifiers"));
            oid.description = import_list::JoinDescription(get("title"), get("description"));
            // With the column there, even an empty cell sets ra, and the importer then stores an
            // empty RA; without the column the new OID takes its parent's.
            if (column.count("ra")) oid.ra = get("ra");
            const std::string draft = get("draft");
            if (!draft.empty() && draft != "0" && draft != "1")
                Fail(fileName, rec.line, "draft is '" + draft + "', not 0 or 1");
            oid.draft = draft == "1";
            // Left unset when empty, in which case the importer uses today's date.
            if (!created.empty()) oid.created = import_list::ParseDate(created, fileName, rec.line);
            if (!updated.empty()) oid.updated = import_list::ParseDate(updated, fileName, rec.line);
            list.oids.push_back(std::move(oid));
        } else if (!get("ra").empty()) {
            ImportRa ra;
            ra.line = rec.line;
            ra.name = get("ra");
            // Names made by hand keep what the window would not let one type, digits among
            // them; blanks at either end the tree would cut.
            if (ra.name.size() > kRaNameMax || TrimBlanks(ra.name) != ra.name)
                Fail(fileName, rec.line, "'" + ra.name + "' is not an RA name");
            ra.contactName = get("contact");
            ra.contactEmail = get("email");
            ra.contactPhone = get("phone");
            if (!created.empty()) ra.created = import_list::ParseDate(created, fileName, rec.line);
            if (!updated.empty()) ra.updated = import_list::ParseDate(updated, fileName, rec.line);
            list.ras.push_back(std::move(ra));
        } else {
            Fail(fileName, rec.line, "a row with neither an OID nor an RA");
        }
    }
    return list;
}

} // namespace nodaria
