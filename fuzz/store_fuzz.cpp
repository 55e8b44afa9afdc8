// Feeds arbitrary bytes to the OID and RA record readers and to the settings reader.
// The first byte picks the reader. Besides memory errors it checks that a record written
// from what was read reads back to the same record (a second write gives the same bytes),
// that the lines are the same however the bytes are cut into pieces, that RA bytes taken as
// the writer's own are what the writer writes of them, and that a key written into a
// settings file is read back.
#include "store/ini_file.h"
#include "store/oid_file.h"
#include "store/ra_file.h"
#include "store/ra_record_bytes.h"
#include "store/record_lines.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

namespace {

using namespace nodaria;

template <class Rec, class Parse, class Format>
void CheckRecord(std::string_view bytes, Parse parse, Format format) {
    Rec first;
    try {
        parse(bytes, first);
    } catch (const EConvertError&) {
        return; // a malformed date in the input is a reported failure, not a fault
    }
    const std::string written = format(first);
    Rec second;
    parse(written, second);
    if (format(second) != written) std::abort();
}

// The file reader gets the bytes in pieces of its buffer's size; cut them at a few places.
void CheckLinesInPieces(std::string_view bytes) {
    std::vector<std::string> whole;
    ForEachRecordLine(bytes, [&](std::string_view line) { whole.emplace_back(line); });
    for (std::size_t step : {std::size_t{1}, std::size_t{7}, bytes.size() / 2 + 1}) {
        std::vector<std::string> pieces;
        auto add = [&](std::string_view line) { pieces.emplace_back(line); };
        RecordLineSplitter splitter;
        for (std::size_t at = 0; at < bytes.size(); at += step)
            splitter.Feed(bytes.substr(at, step), add);
        splitter.Finish(add);
        if (pieces != whole) std::abort();
    }
}

// Bytes changed in place must be the writer's own: they read whole, as they are written.
void CheckRaBytesInWriterLayout(std::string_view bytes) {
    auto rec = RaRecordBytes::InWriterLayout(std::string(bytes));
    if (!rec) return;
    RaDef read;
    if (!ParseRaRecord(bytes, read) || !NotWholeCauseOf(bytes).empty()) std::abort();
    if (FormatRaRecord(read) != bytes) std::abort();
    rec->AppendChild("00000001A");
    rec->SetUpdated(739000);
    read.Children.push_back("00000001A");
    read.Updated = 739000;
    if (FormatRaRecord(read) != rec->Bytes()) std::abort();
}

void CheckSettings(std::string_view bytes) {
    IniDocument doc{std::string(bytes)};
    (void)doc.SectionKeys("SETTINGS");
    (void)doc.ReadString("SETTINGS", "DATAPATH", "default");
    for (const char* value : {"", "data/"}) {
        doc.WriteString("SETTINGS", "DATAPATH", value);
        const IniDocument reread(doc.Bytes());
        if (reread.ReadString("settings", "datapath", "absent") != value) std::abort();
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0) return 0;
    const std::string_view bytes(reinterpret_cast<const char*>(data) + 1, size - 1);
    switch (data[0] % 3) {
    case 0:
        CheckLinesInPieces(bytes);
        CheckRecord<OidDef>(
            bytes, [](std::string_view b, OidDef& r) { ParseOidRecord(b, r); },
            [](OidDef& r) { return FormatOidRecord(r); });
        break;
    case 1:
        CheckRecord<RaDef>(
            bytes, [](std::string_view b, RaDef& r) { ParseRaRecord(b, r); },
            [](RaDef& r) { return FormatRaRecord(r); });
        CheckRaBytesInWriterLayout(bytes);
        break;
    default:
        CheckSettings(bytes);
        break;
    }
    return 0;
}
