#include "registry/record_scan.h"

#include "store/file_ops.h"
#include "store/record_lines.h"
#include "store/store_error.h"
#include "text/arc_order.h"
#include "text/text.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <memory>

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
// directory read does: no fstat but for a file that fills the first read, reads as empty or
// fails, so a record file costs its open and its reads, while a device or a FIFO is refused
// after one buffer and no file is read past the size of the largest record. False when it
// cannot be opened or is no regular file (errno says why, or a store code); a read error is
// thrown.
bool ReadListedFile(int dirFd, const std::string& name, const std::string& dataPath,
                    const std::string& recordName, std::string& bytes) {
    char buffer[16384];
    bytes.clear();
    int fd;
    do
        fd = CurrentFileOps().OpenAt(dirFd, name, O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    while (fd < 0 && errno == EINTR);
    if (fd < 0) return false;
    bool looked = false;
    // 0 when it is a regular file of a record's size, else why it is none.
    const auto look = [&]() -> int {
        looked = true;
        struct stat st {};
        if (::fstat(fd, &st) != 0) return errno;
        if (!S_ISREG(st.st_mode)) return NotRegularFileCode(st.st_mode);
        if (st.st_size > kRecordSizeLimit) return kTooLargeForRecord;
        return 0;
    };
    const auto refuse = [&](int err) {
        ::close(fd);
        errno = err;
        return false;
    };
    for (;;) {
        const ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n > 0) {
            if (!looked && n == static_cast<ssize_t>(sizeof buffer))
                if (const int err = look(); err != 0) return refuse(err);
            if (bytes.size() + static_cast<std::size_t>(n) >
                static_cast<std::size_t>(kRecordSizeLimit))
                return refuse(kTooLargeForRecord);
            bytes.append(buffer, static_cast<std::size_t>(n));
            continue;
        }
        if (n < 0 && errno == EINTR) continue;
        const int err = n < 0 ? errno : 0;
        if (!looked && (bytes.empty() || err != 0))
            if (const int notRecord = look(); notRecord != 0) return refuse(notRecord);
        ::close(fd);
        if (err != 0) ThrowIoError(err, dataPath + recordName);
        return true;
    }
}

// One file's bytes as read, or why it did not read.
struct ReadSlot {
    std::string bytes;
    ReadOutcome failure;
};

void ReadInto(ReadSlot& slot, int dirFd, const std::string& entry, const std::string& dataPath,
              const std::string& name) {
    slot.failure = {};
    try {
        if (!ReadListedFile(dirFd, entry, dataPath, name, slot.bytes)) {
            const int err = errno;
            slot.failure = {ReadStatus::CannotOpen, IoErrorText(err, dataPath + name), err};
        }
    } catch (const EInOutError& e) {
        slot.failure = {ReadStatus::ReadError, e.what()};
    }
}

// The record of one file read into def; the outcome follows the rules of TryReadOidFile and
// TryReadRaFile.
template <class Def, class Parse, class TryRead>
void ParseOne(const ReadSlot& slot, const std::string& dataPath, ScannedFile& file, Def& def,
              Parse parse, TryRead tryRead) {
    if (!slot.failure.Ok()) {
        file.outcome = slot.failure;
        return;
    }
    const std::string& bytes = slot.bytes;
    if (const std::string_view notWhole = NotWholeCauseOf(bytes); !notWhole.empty()) {
        // What was read still tells the check what the record links.
        try {
            parse(bytes, def);
        } catch (const EConvertError&) {
        }
        file.outcome = {ReadStatus::NotWhole, std::string(notWhole)};
        return;
    }
    try {
        if (parse(bytes, def)) {
            // The parse read every date, so only a line over the limit is left to find.
            if (bytes.size() > kShortMax) ScanLines(bytes, file);
            return;
        }
    } catch (const EConvertError&) {
    }
    ScanLines(bytes, file);
    // Only a file that is no good is read a second time, by the store's reader, which tells
    // the cause as the window's load message does; the record keeps what the first read got.
    file.outcome = tryRead(dataPath + file.name);
    if (file.outcome.Ok()) file.outcome = {ReadStatus::ReadError, "changed while it was read"};
}

bool CarriesNumber(const std::string& fileId) {
    return fileId.size() == kFileIdWidth && IsAllDigits(fileId);
}

// The lines of an OID file the scan keeps, read by the rules of the store's reader, which
// reads every other line as well only to keep it: dates are parsed all the same, since a bad
// one stops the window's load.
class ScannedOidReader {
public:
    explicit ScannedOidReader(ScannedOid& rec) : rec_(rec) {}

    void operator()(std::string_view line) {
        const std::string_view tag = line.substr(0, std::min<std::size_t>(line.size(), 4));
        const std::string_view value = line.size() > 4 ? line.substr(4) : std::string_view();
        if (tag == "CHLD") {
            rec_.Children.emplace_back(value);
        } else if (tag == "SELF") {
            SplitRecordNumber(value, rec_.FileId, rec_.Oid);
        } else if (tag == "VERS") {
            version_.assign(value);
        } else if (tag == "RA__") {
            rec_.Ra.assign(value);
        } else if (tag == "CDAT" || tag == "UDAT") {
            date_.assign(value);
            ParseIsoDate(date_);
        }
    }

    bool Finish() {
        SortChildren(rec_.Children);
        return version_ == "2022" && !rec_.FileId.empty();
    }

private:
    ScannedOid& rec_;
    std::string version_;
    std::string date_;
};

} // namespace

// A record as the window's load takes it: an OID file with an 8-digit SELF number, whatever
// its version line says.
bool ParseScannedOid(std::string_view bytes, ScannedOid& rec) {
    rec = ScannedOid{};
    ScannedOidReader reader(rec);
    ForEachRecordLine(bytes, reader);
    return reader.Finish() && CarriesNumber(rec.FileId);
}

namespace {

bool ParseRa(const std::string& bytes, RaDef& rec) {
    return ParseRaRecord(bytes, rec) || CarriesNumber(rec.FileId);
}

} // namespace

void SplitDataPath(const std::string& dataPath, std::string& dir, std::string& prefix) {
    dir = DirectoryPart(dataPath);
    prefix = dataPath.substr(dir.size());
    if (dir.empty()) dir.assign(1, '.');
}

namespace {

// The numbers of the files, sorted, and where each file is.
RecordScan::Index NumberIndex(const std::vector<ScannedFile>& files) {
    std::vector<std::uint64_t> keys;
    keys.reserve(files.size());
    for (std::size_t i = 0; i < files.size(); ++i) {
        std::uint64_t number = 0;
        for (const char c : files[i].fileId)
            number = number * 10 + static_cast<std::uint64_t>(c - '0');
        keys.push_back(number << 32 | i);
    }
    std::sort(keys.begin(), keys.end());
    RecordScan::Index index;
    index.numbers.reserve(keys.size());
    index.positions.reserve(keys.size());
    for (const std::uint64_t key : keys) {
        index.numbers.push_back(static_cast<std::uint32_t>(key >> 32));
        index.positions.push_back(static_cast<std::uint32_t>(key));
    }
    // Numbers are given out one after another, so a table by number is seldom much larger.
    if (!keys.empty() && index.numbers.back() < 2 * keys.size() + 1024) {
        index.byNumber.assign(index.numbers.back() + 1, 0);
        for (std::size_t i = 0; i < keys.size(); ++i)
            index.byNumber[index.numbers[i]] = index.positions[i] + 1;
    }
    return index;
}

std::optional<std::size_t> IndexIn(const RecordScan::Index& index, std::string_view fileId) {
    if (fileId.size() != kFileIdWidth || !std::all_of(fileId.begin(), fileId.end(), IsAsciiDigit))
        return std::nullopt;
    std::uint32_t number = 0;
    for (const char c : fileId)
        number = number * 10 + static_cast<std::uint32_t>(c - '0');
    if (!index.byNumber.empty()) {
        if (number >= index.byNumber.size() || index.byNumber[number] == 0) return std::nullopt;
        return index.byNumber[number] - 1;
    }
    const auto it = std::lower_bound(index.numbers.begin(), index.numbers.end(), number);
    if (it == index.numbers.end() || *it != number) return std::nullopt;
    return index.positions[static_cast<std::size_t>(it - index.numbers.begin())];
}

} // namespace

std::optional<std::size_t> RecordScan::OidIndex(std::string_view fileId) const {
    return IndexIn(oidIndex, fileId);
}

const ScannedFile* RecordScan::FindOid(const std::string& fileId) const {
    const auto index = IndexIn(oidIndex, fileId);
    return index ? &oids[*index] : nullptr;
}

const ScannedFile* RecordScan::FindRa(const std::string& fileId) const {
    const auto index = IndexIn(raIndex, fileId);
    return index ? &ras[*index] : nullptr;
}

RecordScan ScanRecords(const std::string& dataPath, bool missingIsEmpty) {
    std::string dir, prefix;
    SplitDataPath(dataPath, dir, prefix);
    RecordScan scan;

    FileOps& ops = CurrentFileOps();
    const std::unique_ptr<DIR, int (*)(DIR*)> owned(ops.OpenDir(dir), ::closedir);
    DIR* d = owned.get();
    if (d == nullptr && missingIsEmpty && errno == ENOENT) return scan;
    if (d == nullptr) ThrowIoError(errno, dir);
    // A name is its prefix, its 8 digits and its extension: the number and kind name it.
    std::vector<std::pair<std::uint32_t, bool>> listed; // number, is an OID
    for (;;) {
        errno = 0;
        const dirent* entry = ops.ReadDir(d);
        // A listing cut short must not pass for a registry with fewer records.
        if (entry == nullptr && errno != 0) ThrowIoError(errno, dir);
        if (entry == nullptr) break;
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
        listed.emplace_back(number, isOid);
    }
    std::sort(scan.tempFiles.begin(), scan.tempFiles.end());

    ReadSlot slot; // one buffer for every file, so its room is reused
    std::string entry = prefix;
    const auto start = [&](std::uint32_t number, RecordKind kind, ScannedFile& file) {
        // Numbers come from 8 digits, so they fit.
        char name[kFileIdWidth + 4];
        for (std::size_t i = kFileIdWidth; i-- > 0; number /= 10)
            name[i] = static_cast<char>('0' + number % 10);
        name[kFileIdWidth] = '.';
        std::copy_n(ExtensionOf(kind), 3, name + kFileIdWidth + 1);
        file.name.assign(name, sizeof name);
        file.fileId.assign(name, kFileIdWidth);
        entry.replace(prefix.size(), std::string::npos, file.name);
        ReadInto(slot, ::dirfd(d), entry, dataPath, file.name);
    };
    // In the order listed, which the file system reads fastest.
    for (const auto& [number, isOid] : listed) {
        if (isOid) {
            ScannedFile& file = scan.oids.emplace_back();
            start(number, RecordKind::Oid, file);
            ParseOne(slot, dataPath, file, file.oid.emplace(), ParseScannedOid,
                     [](const std::string& name) {
                         OidDef again;
                         return TryReadOidFile(name, again);
                     });
        } else {
            ScannedFile& file = scan.ras.emplace_back();
            start(number, RecordKind::Ra, file);
            file.ra = std::make_unique<RaDef>();
            ParseOne(slot, dataPath, file, *file.ra, ParseRa, [](const std::string& name) {
                RaDef again;
                return TryReadRaFile(name, again);
            });
        }
    }
    scan.oidIndex = NumberIndex(scan.oids);
    scan.raIndex = NumberIndex(scan.ras);
    if (!scan.oidIndex.numbers.empty())
        scan.maxOidNumber = static_cast<int>(scan.oidIndex.numbers.back());
    if (!scan.raIndex.numbers.empty())
        scan.maxRaNumber = static_cast<int>(scan.raIndex.numbers.back());
    return scan;
}

} // namespace nodaria
