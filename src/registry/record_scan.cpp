#include "registry/record_scan.h"

#include "store/file_ops.h"
#include "store/store_error.h"
#include "text/text.h"

#include <dirent.h>

#include <algorithm>
#include <cerrno>

namespace nodaria {

namespace {

bool IsDigits(const std::string& s, std::size_t from, std::size_t count) {
    if (s.size() < from + count) return false;
    return std::all_of(s.begin() + static_cast<std::ptrdiff_t>(from),
                       s.begin() + static_cast<std::ptrdiff_t>(from + count),
                       [](char c) { return c >= '0' && c <= '9'; });
}

// "NNNNNNNN.EXT" exactly, the names the numbering counts.
bool IsRecordName(const std::string& rest, const char* extension) {
    return rest.size() == kFileIdWidth + 4 && IsDigits(rest, 0, kFileIdWidth) &&
           rest[kFileIdWidth] == '.' && rest.compare(kFileIdWidth + 1, 3, extension) == 0;
}

// "." + record name + "." + six letters or digits: the temporary file of a replacement.
bool IsTempName(const std::string& name, const std::string& prefix) {
    const std::size_t recordSize = kFileIdWidth + 4;
    if (name.size() != 1 + prefix.size() + recordSize + 7 || name[0] != '.' ||
        name.compare(1, prefix.size(), prefix) != 0)
        return false;
    const std::string record = name.substr(1 + prefix.size(), recordSize);
    if (!IsRecordName(record, kOidExtension) && !IsRecordName(record, kRaExtension)) return false;
    if (name[1 + prefix.size() + recordSize] != '.') return false;
    return std::all_of(name.end() - 6, name.end(), [](char c) {
        return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
    });
}

// What the reader cannot tell: lines it cuts, and where a date stops it. Lines are split as
// the reader splits them, counted before the cut.
void ScanLines(const std::string& bytes, ScannedFile& file) {
    const std::size_t eof = std::min(bytes.find('\x1a'), bytes.size());
    std::size_t pos = 0;
    int number = 0;
    while (pos < eof) {
        const std::size_t cr = std::min(bytes.find('\r', pos), eof);
        ++number;
        if (cr - pos > kShortMax) file.longLines.push_back(number);
        const std::string line = bytes.substr(pos, std::min(cr - pos, kShortMax));
        if (line.compare(0, 4, "CDAT") == 0 || line.compare(0, 4, "UDAT") == 0) {
            try {
                ParseIsoDate(line.substr(4));
            } catch (const EConvertError& e) {
                file.badDates.push_back("line " + std::to_string(number) + ": " + line + ": " +
                                        e.what());
            }
        }
        pos = cr;
        if (pos < eof && ++pos < eof && bytes[pos] == '\n') ++pos;
    }
}

// One read of the file; the outcome follows the rules of TryReadOidFile and TryReadRaFile.
template <class Def, class Parse, class TryRead>
void ReadOne(const std::string& fullName, ScannedFile& file, std::unique_ptr<Def>& def, Parse parse,
             TryRead tryRead) {
    def = std::make_unique<Def>();
    std::string bytes;
    try {
        errno = 0;
        if (!ReadWholeFile(fullName, bytes)) {
            file.outcome = {ReadStatus::CannotOpen,
                            errno != 0 ? IoErrorText(errno, fullName) : "not a regular file"};
            return;
        }
    } catch (const EInOutError& e) {
        file.outcome = {ReadStatus::ReadError, e.what()};
        return;
    }
    ScanLines(bytes, file);
    try {
        if (parse(bytes, *def)) return;
    } catch (const EConvertError&) {
    }
    // Only a file that is no good is read a second time, by the store's reader, which tells
    // the cause as the window's load message does; the record keeps what the first read got.
    Def again;
    file.outcome = tryRead(fullName, again);
    if (file.outcome.Ok()) file.outcome = {ReadStatus::ReadError, "changed while it was read"};
}

bool CarriesNumber(const std::string& fileId) {
    return fileId.size() == kFileIdWidth && IsAllDigits(fileId);
}

// A record as the window's load takes it: an OID file with an 8-digit SELF number, whatever
// its version line says.
bool ParseOid(const std::string& bytes, OidDef& rec) {
    ParseOidRecord(bytes, rec);
    return CarriesNumber(rec.FileId);
}

bool ParseRa(const std::string& bytes, RaDef& rec) {
    return ParseRaRecord(bytes, rec) || CarriesNumber(rec.FileId);
}

} // namespace

void SplitDataPath(const std::string& dataPath, std::string& dir, std::string& prefix) {
    const auto slash = dataPath.rfind('/');
    if (slash == std::string::npos) {
        dir = ".";
        prefix = dataPath;
    } else {
        dir = dataPath.substr(0, slash + 1);
        prefix = dataPath.substr(slash + 1);
    }
}

const ScannedFile* RecordScan::FindOid(const std::string& fileId) const {
    const auto it = oidIndex.find(fileId);
    return it == oidIndex.end() ? nullptr : &oids[it->second];
}

const ScannedFile* RecordScan::FindRa(const std::string& fileId) const {
    const auto it = raIndex.find(fileId);
    return it == raIndex.end() ? nullptr : &ras[it->second];
}

RecordScan ScanRecords(const std::string& dataPath) {
    std::string dir, prefix;
    SplitDataPath(dataPath, dir, prefix);
    RecordScan scan;

    DIR* d = ::opendir(dir.c_str());
    if (d == nullptr) ThrowIoError(errno, dir);
    while (const dirent* entry = ::readdir(d)) {
        const std::string name = entry->d_name;
        if (IsTempName(name, prefix)) {
            scan.tempFiles.push_back(name);
            continue;
        }
        if (name.compare(0, prefix.size(), prefix) != 0) continue;
        const std::string rest = name.substr(prefix.size());
        const bool isOid = IsRecordName(rest, kOidExtension);
        if (!isOid && !IsRecordName(rest, kRaExtension)) continue;
        ScannedFile file;
        file.name = rest;
        file.fileId = rest.substr(0, kFileIdWidth);
        const int number = std::stoi(file.fileId);
        int& max = isOid ? scan.maxOidNumber : scan.maxRaNumber;
        max = std::max(max, number);
        (isOid ? scan.oids : scan.ras).push_back(std::move(file));
    }
    ::closedir(d);

    const auto byName = [](const ScannedFile& a, const ScannedFile& b) { return a.name < b.name; };
    std::sort(scan.oids.begin(), scan.oids.end(), byName);
    std::sort(scan.ras.begin(), scan.ras.end(), byName);
    std::sort(scan.tempFiles.begin(), scan.tempFiles.end());

    for (std::size_t i = 0; i < scan.oids.size(); ++i) {
        ScannedFile& file = scan.oids[i];
        ReadOne(dataPath + file.name, file, file.oid, ParseOid, TryReadOidFile);
        scan.oidIndex.emplace(file.fileId, i);
    }
    for (std::size_t i = 0; i < scan.ras.size(); ++i) {
        ScannedFile& file = scan.ras[i];
        ReadOne(dataPath + file.name, file, file.ra, ParseRa, TryReadRaFile);
        scan.raIndex.emplace(file.fileId, i);
    }
    return scan;
}

} // namespace nodaria
