#include "registry/record_scan.h"

#include "store/store_error.h"
#include "text/text.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <thread>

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
// What the reading thread hands over for one file: its bytes, or why it did not read.
struct ReadSlot {
    std::string bytes;
    ReadOutcome failure;
};

// Reads the files one after another on a thread of its own while the caller parses those
// already read, so the parsing hides behind the reading; the reading stays one file at a time.
class ReadAhead {
public:
    ReadAhead(int dirFd, const std::string& dataPath, const std::string& prefix,
              const std::vector<std::string>& entries)
        : slots_(entries.size()) {
        thread_ = std::thread([this, dirFd, dataPath, prefix, &entries] {
            for (std::size_t i = 0; i < entries.size(); ++i) {
                ReadSlot& slot = slots_[i];
                const std::string fullName = dataPath + entries[i].substr(prefix.size());
                try {
                    if (!ReadListedFile(dirFd, entries[i], fullName, slot.bytes))
                        slot.failure = {ReadStatus::CannotOpen, errno == EINVAL
                                                                    ? "not a regular file"
                                                                    : IoErrorText(errno, fullName)};
                } catch (const EInOutError& e) {
                    slot.failure = {ReadStatus::ReadError, e.what()};
                } catch (const std::bad_alloc&) {
                    slot.failure = {ReadStatus::OutOfMemory, "Out of memory"};
                }
                done_.store(i + 1, std::memory_order_release);
                // A wake-up costs a system call: one for a batch of files.
                if ((i + 1) % 256 == 0 || i + 1 == entries.size()) done_.notify_one();
            }
        });
    }
    ~ReadAhead() { thread_.join(); }
    ReadAhead(const ReadAhead&) = delete;
    ReadAhead& operator=(const ReadAhead&) = delete;

    // Waits until file i is read.
    ReadSlot& Take(std::size_t i) {
        for (std::size_t done; (done = done_.load(std::memory_order_acquire)) <= i;)
            done_.wait(done, std::memory_order_acquire);
        return slots_[i];
    }

private:
    std::vector<ReadSlot> slots_;
    std::atomic<std::size_t> done_{0};
    std::thread thread_;
};

// The record of one file read; the outcome follows the rules of TryReadOidFile and
// TryReadRaFile.
template <class Def, class Parse, class TryRead>
void ParseOne(ReadSlot& slot, const std::string& fullName, ScannedFile& file,
              std::optional<Def>& def, Parse parse, TryRead tryRead) {
    def.emplace();
    if (!slot.failure.Ok()) {
        file.outcome = slot.failure;
        return;
    }
    const std::string bytes = std::move(slot.bytes);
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
    std::vector<std::string> oidNames, raNames;
    while (const dirent* entry = ::readdir(d)) {
        const std::string name = entry->d_name;
        if (IsTempName(name, prefix)) {
            scan.tempFiles.push_back(name);
            continue;
        }
        if (name.compare(0, prefix.size(), prefix) != 0) continue;
        const std::string rest = name.substr(prefix.size());
        if (IsRecordName(rest, kOidExtension))
            oidNames.push_back(name);
        else if (IsRecordName(rest, kRaExtension))
            raNames.push_back(name);
    }
    std::sort(oidNames.begin(), oidNames.end());
    std::sort(raNames.begin(), raNames.end());
    std::sort(scan.tempFiles.begin(), scan.tempFiles.end());

    // OID files first, then RA files, all through one reading thread.
    std::vector<std::string> entries = oidNames;
    entries.insert(entries.end(), raNames.begin(), raNames.end());
    ReadAhead reading(::dirfd(d), dataPath, prefix, entries);
    std::size_t next = 0;
    const auto parseAll = [&](std::size_t count, auto& files, auto& numbers, int& max, auto member,
                              auto parse, auto tryRead) {
        files.reserve(count);
        numbers.reserve(count);
        for (std::size_t k = 0; k < count; ++k, ++next) {
            ScannedFile& file = files.emplace_back();
            file.entry = entries[next];
            file.name = file.entry.substr(prefix.size());
            file.fileId = file.name.substr(0, kFileIdWidth);
            const auto number = static_cast<std::uint32_t>(std::stoul(file.fileId));
            numbers.push_back(number);
            max = std::max(max, static_cast<int>(number));
            ParseOne(reading.Take(next), dataPath + file.name, file, file.*member, parse, tryRead);
        }
    };
    parseAll(oidNames.size(), scan.oids, scan.oidNumbers, scan.maxOidNumber, &ScannedFile::oid,
             ParseOid, TryReadOidFile);
    parseAll(raNames.size(), scan.ras, scan.raNumbers, scan.maxRaNumber, &ScannedFile::ra, ParseRa,
             TryReadRaFile);
    ::closedir(d);
    return scan;
}

} // namespace nodaria
