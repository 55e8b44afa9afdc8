/*
 * Turns a RegistryShape into the bytes of its record files and writes them to disk.
 * WriteRegistryFiles drives one RecordWriter through the OID files in node order, then the RA
 * root, then the RA files. The writer fills in texts, names and some dates from a single random
 * stream, so each file depends on the draws made for the files before it. One draw more or less,
 * or another order of calls, changes the bytes of what follows and calls for a new
 * kGeneratorVersion.
 */
#include "gen_files.h"

#include "gen_random.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <stdexcept>

namespace nodaria::bench {

namespace {

// Each word must start with a lower-case ASCII letter, because Asn1Id and Sentence capitalise it
// by arithmetic. Adding, removing or reordering words changes the generated bytes.
const char* const kWords[] = {"sensor",   "network", "module",  "schema",    "policy",   "device",
                              "record",   "archive", "ledger",  "transport", "metering", "station",
                              "profile",  "catalog", "beacon",  "gateway",   "registry", "signal",
                              "channel",  "vault",   "cluster", "payload",   "routing",  "service",
                              "identity", "storage", "process", "telemetry"};
constexpr int kWordCount = static_cast<int>(sizeof(kWords) / sizeof(kWords[0]));

// RaFile draws with a fixed Below(20), so this list has to keep 20 entries: with fewer it would
// read past the end, and with more the extra names would not be drawn.
const char* const kPeople[] = {"Ada",   "Brook", "Chen",  "Dana",  "Emil", "Farah", "Goran",
                               "Hana",  "Ivo",   "Jule",  "Kemal", "Lena", "Milo",  "Nora",
                               "Oskar", "Pia",   "Quinn", "Rosa",  "Sven", "Tara"};

// Days since 2015-01-01 as YYYY-MM-DD (civil-from-days, proleptic Gregorian).
std::string IsoDate(int daysSince2015) {
    // Counts from 0000-03-01, so that a leap day is the last day of its year. Day 0 gives z =
    // 735904, era 5, doe 5419, yoe 14 and doy 306.
    std::int64_t z = daysSince2015 + 16436 + 719468; // 16436: 2015-01-01 after 1970-01-01
    const std::int64_t era = z / 146097;
    const std::int64_t doe = z - era * 146097;
    const std::int64_t yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    std::int64_t y = yoe + era * 400;
    const std::int64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    // Months count from March = 0. For doy 306, mp is 10 and d is 1, which makes m = 1, January.
    const std::int64_t mp = (5 * doy + 2) / 153;
    const std::int64_t d = doy - (153 * mp + 2) / 5 + 1;
    const std::int64_t m = mp < 10 ? mp + 3 : mp - 9;
    // January and February still belong to the March-based year before: 2014 becomes 2015 here.
    if (m <= 2) ++y;
    char buf[48];
    std::snprintf(buf, sizeof buf, "%04d-%02d-%02d", static_cast<int>(y), static_cast<int>(m),
                  static_cast<int>(d));
    return buf;
}

// Tag and value follow each other without a separator, as in DRFT1, and the line ends in CR LF.
void Line(std::string& out, const char* tag, const std::string& value) {
    out += tag;
    out += value;
    out += "\r\n";
}

// Half of the identifiers get a capitalised second word, as in sensorModule; of the other half, 30
// percent get a hyphen and a word, as in sensor-module. The number of draws varies with the
// outcome.
std::string Asn1Id(Random& rnd) {
    std::string id = kWords[rnd.Below(kWordCount)];
    if (rnd.Percent(50)) {
        std::string second = kWords[rnd.Below(kWordCount)];
        second[0] = static_cast<char>(second[0] - 'a' + 'A');
        id += second;
    } else if (rnd.Percent(30)) {
        id += "-";
        id += kWords[rnd.Below(kWordCount)];
    }
    if (rnd.Percent(60)) id += std::to_string(rnd.Between(1, 99));
    return id;
}

// Needs words >= 1, since the first letter is capitalised in place; the callers pass 1 to 9.
std::string Sentence(Random& rnd, int words) {
    std::string s;
    for (int i = 0; i < words; ++i) {
        if (i > 0) s += ' ';
        s += kWords[rnd.Below(kWordCount)];
    }
    s[0] = static_cast<char>(s[0] - 'a' + 'A');
    return s;
}

// The texts come from their own random stream, so the shape does not depend on them.
class RecordWriter {
public:
    // Holds only a reference to the shape, which must outlive the writer.
    explicit RecordWriter(const RegistryShape& shape)
        : shape_(shape), rnd_(kGeneratorSeed ^ 0x5eed) {}

    // The order of the lines matters: the tests parse each record and expect FormatOidRecord to
    // give back the same bytes. Node 0 is the root and names itself as parent with eight zeros and
    // no OID.
    std::string OidFile(std::size_t i) {
        const GenNode& n = shape_.nodes[i];
        std::string out;
        // A rough size to save reallocations, mainly for arcs with many children; a longer record
        // still fits, as the string grows.
        out.reserve(256 + n.children.size() * 40);
        Line(out, "VERS", "2022");
        Line(out, "SELF", Pad8(n.fileNo) + n.oid);
        if (i == 0) {
            Line(out, "SUPR", "00000000");
        } else {
            const GenNode& parent = shape_.nodes[static_cast<std::size_t>(n.parent)];
            Line(out, "SUPR", Pad8(parent.fileNo) + parent.oid);
        }
        for (int c : n.children) {
            const GenNode& child = shape_.nodes[static_cast<std::size_t>(c)];
            Line(out, "CHLD", Pad8(child.fileNo) + child.oid);
        }
        if (n.rich) {
            Line(out, "ASN1", Asn1Id(rnd_));
            if (rnd_.Percent(25)) Line(out, "ASN1", Asn1Id(rnd_));
        }
        if (n.unil) Line(out, "UNIL", "/" + Sentence(rnd_, 1) + "/" + Sentence(rnd_, 1));
        if (n.rich) {
            Line(out, "DESC", Sentence(rnd_, rnd_.Between(2, 6)));
            // Zero to two longer lines follow the first description line.
            const int body = rnd_.Below(3);
            for (int b = 0; b < body; ++b)
                Line(out, "DESC", Sentence(rnd_, rnd_.Between(4, 9)) + ".");
        }
        if (n.ra >= 0) Line(out, "RA__", shape_.raNames[static_cast<std::size_t>(n.ra)]);
        Line(out, "DRFT", n.draft ? "1" : "0");
        Line(out, "CDAT", IsoDate(i == 0 ? 0 : n.created));
        if (n.updated >= 0) Line(out, "UDAT", IsoDate(n.updated));
        return out;
    }

    // Draws nothing from the random stream. The RA at index i has the number i + 1, because 0 is
    // this root; RaFile and the file names in WriteRegistryFiles count the same way.
    std::string RaRootFile() const {
        std::string root;
        Line(root, "VERS", "2024");
        Line(root, "SELF", "00000000");
        Line(root, "SUPR", "00000000");
        for (std::size_t i = 0; i < shape_.raNames.size(); ++i)
            Line(root, "CHLD", Pad8(static_cast<std::int32_t>(i + 1)) + shape_.raNames[i]);
        Line(root, "CDAT", IsoDate(0));
        Line(root, "UDAT", IsoDate(3000));
        return root;
    }

    std::string RaFile(std::size_t i) {
        std::string out;
        Line(out, "VERS", "2024");
        Line(out, "SELF", Pad8(static_cast<std::int32_t>(i + 1)) + shape_.raNames[i]);
        Line(out, "SUPR", "00000000");
        const std::string first = kPeople[rnd_.Below(20)];
        const std::string last = kPeople[rnd_.Below(20)];
        Line(out, "NAME", first + " " + last + "son");
        if (rnd_.Percent(80)) Line(out, "MAIL", first + "." + last + "@example.org");
        if (rnd_.Percent(70))
            Line(out, "PHON",
                 "+49 " + std::to_string(rnd_.Between(20, 99)) + " " +
                     std::to_string(rnd_.Between(100000, 9999999)));
        // The update date is drawn as an offset of 0 to 599 days, so it cannot fall before the
        // creation date.
        const int created = rnd_.Below(3000);
        Line(out, "CDAT", IsoDate(created));
        if (rnd_.Percent(50)) Line(out, "UDAT", IsoDate(created + rnd_.Below(600)));
        return out;
    }

private:
    const RegistryShape& shape_;
    Random rnd_;
};

} // namespace

// Pads to at least 8 digits: 42 gives 00000042. A number above 99999999 would come out longer and
// no longer fit the 8-digit file ids.
std::string Pad8(std::int32_t n) {
    char buf[16];
    std::snprintf(buf, sizeof buf, "%08d", n);
    return buf;
}

void WriteBytes(const std::string& path, const std::string& bytes) {
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0) throw std::runtime_error("cannot create " + path + ": " + std::strerror(errno));
    const char* p = bytes.data();
    std::size_t left = bytes.size();
    // write may take only part of the bytes, so the loop goes on from where it stopped; an empty
    // input skips it and leaves an empty file.
    while (left > 0) {
        const ssize_t n = ::write(fd, p, left);
        if (n < 0) {
            if (errno == EINTR) continue;
            // Saved first, because close may overwrite errno before the message is built.
            const int e = errno;
            ::close(fd);
            throw std::runtime_error("cannot write " + path + ": " + std::strerror(e));
        }
        p += n;
        left -= static_cast<std::size_t>(n);
    }
    ::close(fd);
}

void WriteRegistryFiles(const RegistryShape& shape, const std::string& dir) {
    RecordWriter writer(shape);
    // A registry without OIDs has no OID root file either.
    if (shape.nodes.size() > 1)
        for (std::size_t i = 0; i < shape.nodes.size(); ++i)
            WriteBytes(dir + Pad8(shape.nodes[i].fileNo) + ".OID", writer.OidFile(i));
    // Without RAs there is no RA root file either.
    if (!shape.raNames.empty()) {
        WriteBytes(dir + "00000000.RA_", writer.RaRootFile());
        for (std::size_t i = 0; i < shape.raNames.size(); ++i)
            WriteBytes(dir + Pad8(static_cast<std::int32_t>(i + 1)) + ".RA_", writer.RaFile(i));
    }
}

// The name is simply appended, so dir must end with '/'.
void WriteSettings(const std::string& dir) {
    WriteBytes(dir + "NODARIA.INI", "[SETTINGS]\nDATAPATH=" + dir + "\n");
}

} // namespace nodaria::bench
