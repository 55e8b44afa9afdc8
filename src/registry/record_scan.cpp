#include "registry/record_scan.h"

#include "store/store_error.h"
#include "text/text.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

namespace nodaria {

namespace {

bool IsDigits(const std::string& s, std::size_t from, std::size_t count) {
    if (s.size() < from + count) return false;
    return std::all_of(s.begin() + static_cast<std::ptrdiff_t>(from),
                       s.begin() + static_cast<std::ptrdiff_t>(from + count), IsAsciiDigit);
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
        return IsAsciiDigit(c) || IsAsciiUpper(c) || IsAsciiLower(c);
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
        if (bytes.compare(pos, 4, "CDAT") == 0 || bytes.compare(pos, 4, "UDAT") == 0) {
            const std::string line = bytes.substr(pos, std::min(cr - pos, kShortMax));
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

// Reads a file of the listed directory by its name there, the way the floor of a whole-
// directory read does: no fstat but for a file that reads as empty or not at all. False when
// it cannot be opened or is no regular file (errno says why); a read error is thrown.
bool ReadListedFile(int dirFd, const std::string& name, const std::string& fullName,
                    std::string& bytes) {
    char buffer[16384];
    bytes.clear();
    int fd;
    do
        fd = ::openat(dirFd, name.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    while (fd < 0 && errno == EINTR);
    if (fd < 0) return false;
    for (;;) {
        const ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n > 0) {
            bytes.append(buffer, static_cast<std::size_t>(n));
            continue;
        }
        if (n < 0 && errno == EINTR) continue;
        const int err = n < 0 ? errno : 0;
        struct stat st {};
        if (bytes.empty() && (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode))) {
            ::close(fd);
            errno = EINVAL;
            return false;
        }
        ::close(fd);
        if (err != 0) ThrowIoError(err, fullName);
        return true;
    }
}

// One read of the file; the outcome follows the rules of TryReadOidFile and TryReadRaFile.
// One file's bytes as read, or why it did not read.
struct ReadSlot {
    std::string bytes;
    ReadOutcome failure;
};

void ReadInto(ReadSlot& slot, int dirFd, const std::string& entry, const std::string& fullName) {
    slot.failure = {};
    try {
        if (!ReadListedFile(dirFd, entry, fullName, slot.bytes))
            slot.failure = {ReadStatus::CannotOpen,
                            errno == EINVAL ? "not a regular file" : IoErrorText(errno, fullName)};
    } catch (const EInOutError& e) {
        slot.failure = {ReadStatus::ReadError, e.what()};
    }
}

// The record of one file read; the outcome follows the rules of TryReadOidFile and
// TryReadRaFile.
template <class Def, class Parse, class TryRead>
void ParseOne(const ReadSlot& slot, const std::string& fullName, ScannedFile& file,
              std::optional<Def>& def, Parse parse, TryRead tryRead) {
    def.emplace();
    if (!slot.failure.Ok()) {
        file.outcome = slot.failure;
        return;
    }
    const std::string& bytes = slot.bytes;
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
    dir = DirectoryPart(dataPath);
    prefix = dataPath.substr(dir.size());
    if (dir.empty()) dir = ".";
}

namespace {

std::optional<std::size_t> IndexIn(const std::vector<std::uint32_t>& numbers,
                                   const std::string& fileId) {
    if (fileId.size() != kFileIdWidth || !IsDigits(fileId, 0, kFileIdWidth)) return std::nullopt;
    std::uint32_t number = 0;
    for (const char c : fileId)
        number = number * 10 + static_cast<std::uint32_t>(c - '0');
    const auto it = std::lower_bound(numbers.begin(), numbers.end(), number);
    if (it == numbers.end() || *it != number) return std::nullopt;
    return static_cast<std::size_t>(it - numbers.begin());
}

} // namespace

std::optional<std::size_t> RecordScan::OidIndex(const std::string& fileId) const {
    return IndexIn(oidNumbers, fileId);
}

const ScannedFile* RecordScan::FindOid(const std::string& fileId) const {
    const auto index = IndexIn(oidNumbers, fileId);
    return index ? &oids[*index] : nullptr;
}

const ScannedFile* RecordScan::FindRa(const std::string& fileId) const {
    const auto index = IndexIn(raNumbers, fileId);
    return index ? &ras[*index] : nullptr;
}

RecordScan ScanRecords(const std::string& dataPath) {
    std::string dir, prefix;
    SplitDataPath(dataPath, dir, prefix);
    RecordScan scan;

    DIR* d = ::opendir(dir.c_str());
    if (d == nullptr) ThrowIoError(errno, dir);
    // By number, which is the order of the names; numbers compare faster than names.
    std::vector<std::pair<std::uint32_t, std::string>> oidNames, raNames;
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
        const auto number = static_cast<std::uint32_t>(std::stoul(rest.substr(0, kFileIdWidth)));
        (isOid ? oidNames : raNames).emplace_back(number, name);
    }
    const auto byNumber = [](const auto& a, const auto& b) { return a.first < b.first; };
    std::sort(oidNames.begin(), oidNames.end(), byNumber);
    std::sort(raNames.begin(), raNames.end(), byNumber);
    std::sort(scan.tempFiles.begin(), scan.tempFiles.end());

    ReadSlot slot; // one buffer for every file, so its room is reused
    const auto readAll = [&](const auto& names, auto& files, auto& numbers, int& max, auto member,
                             auto parse, auto tryRead) {
        files.reserve(names.size());
        numbers.reserve(names.size());
        for (const auto& [number, entry] : names) {
            ScannedFile& file = files.emplace_back();
            file.entry = entry;
            file.name = entry.substr(prefix.size());
            file.fileId = file.name.substr(0, kFileIdWidth);
            numbers.push_back(number);
            max = std::max(max, static_cast<int>(number));
            const std::string fullName = dataPath + file.name;
            ReadInto(slot, ::dirfd(d), entry, fullName);
            ParseOne(slot, fullName, file, file.*member, parse, tryRead);
        }
    };
    readAll(oidNames, scan.oids, scan.oidNumbers, scan.maxOidNumber, &ScannedFile::oid, ParseOid,
            TryReadOidFile);
    readAll(raNames, scan.ras, scan.raNumbers, scan.maxRaNumber, &ScannedFile::ra, ParseRa,
            TryReadRaFile);
    ::closedir(d);
    return scan;
}

} // namespace nodaria
