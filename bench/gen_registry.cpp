#include "gen_registry.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <map>
#include <stdexcept>
#include <unistd.h>
#include <vector>

namespace nodaria::bench {

namespace {

// Bump whenever the files written change, so that caches are made anew.
constexpr int kGeneratorVersion = 1;
constexpr int kMaxDepth = 10;
constexpr std::uint64_t kSeed = 0x4e6f64617269610fULL;

// splitmix64: the standard library's distributions differ between implementations.
class Random {
public:
    explicit Random(std::uint64_t seed) : state_(seed) {}
    std::uint64_t Next() {
        std::uint64_t z = (state_ += 0x9e3779b97f4a7c15ULL);
        z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9ULL;
        z = (z ^ (z >> 27)) * 0x94d049bb133111ebULL;
        return z ^ (z >> 31);
    }
    // Uniform in [0, n).
    int Below(int n) { return static_cast<int>(Next() % static_cast<std::uint64_t>(n)); }
    int Between(int lo, int hi) { return lo + Below(hi - lo + 1); }
    bool Percent(int p) { return Below(100) < p; }

private:
    std::uint64_t state_;
};

struct Node {
    int parent = -1;
    int depth = 0;
    std::string oid;
    std::int32_t fileNo = 0;
    std::vector<int> children;
    // content
    bool rich = false; // ASN.1 identifiers and a description
    int ra = -1;
    bool draft = false;
    bool unil = false;
    int created = 0;  // days since 2015-01-01
    int updated = -1; // days since 2015-01-01, -1 for none
};

const char* const kWords[] = {"sensor",   "network", "module",  "schema",    "policy",   "device",
                              "record",   "archive", "ledger",  "transport", "metering", "station",
                              "profile",  "catalog", "beacon",  "gateway",   "registry", "signal",
                              "channel",  "vault",   "cluster", "payload",   "routing",  "service",
                              "identity", "storage", "process", "telemetry"};
constexpr int kWordCount = static_cast<int>(sizeof(kWords) / sizeof(kWords[0]));

const char* const kRaFirst[] = {"NORTH",   "SOUTH",   "EAST",   "WEST",     "ALPINE",
                                "COASTAL", "CENTRAL", "UNITED", "GLOBAL",   "OPEN",
                                "CIVIC",   "POLAR",   "RIVER",  "SUMMIT",   "HARBOR",
                                "PRAIRIE", "DELTA",   "CANYON", "MERIDIAN", "ORBIT"};
const char* const kRaSecond[] = {"REGISTRY", "STANDARDS", "INSTITUTE", "LABS",       "NETWORKS",
                                 "SYSTEMS",  "AUTHORITY", "COUNCIL",   "FOUNDATION", "WORKS",
                                 "TELECOM",  "ARCHIVES",  "AGENCY",    "UNION",      "GROUP",
                                 "OFFICE",   "BUREAU",    "ALLIANCE",  "DESK",       "TRUST"};
const char* const kPeople[] = {"Ada",   "Brook", "Chen",  "Dana",  "Emil", "Farah", "Goran",
                               "Hana",  "Ivo",   "Jule",  "Kemal", "Lena", "Milo",  "Nora",
                               "Oskar", "Pia",   "Quinn", "Rosa",  "Sven", "Tara"};

std::string Pad8(std::int32_t n) {
    char buf[16];
    std::snprintf(buf, sizeof buf, "%08d", n);
    return buf;
}

// Days since 2015-01-01 as YYYY-MM-DD (civil-from-days, proleptic Gregorian).
std::string IsoDate(int daysSince2015) {
    std::int64_t z = daysSince2015 + 16436 + 719468; // 16436: 2015-01-01 after 1970-01-01
    const std::int64_t era = z / 146097;
    const std::int64_t doe = z - era * 146097;
    const std::int64_t yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    std::int64_t y = yoe + era * 400;
    const std::int64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const std::int64_t mp = (5 * doy + 2) / 153;
    const std::int64_t d = doy - (153 * mp + 2) / 5 + 1;
    const std::int64_t m = mp < 10 ? mp + 3 : mp - 9;
    if (m <= 2) ++y;
    char buf[48];
    std::snprintf(buf, sizeof buf, "%04d-%02d-%02d", static_cast<int>(y), static_cast<int>(m),
                  static_cast<int>(d));
    return buf;
}

void WriteBytes(const std::string& path, const std::string& bytes) {
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0) throw std::runtime_error("cannot create " + path + ": " + std::strerror(errno));
    const char* p = bytes.data();
    std::size_t left = bytes.size();
    while (left > 0) {
        const ssize_t n = ::write(fd, p, left);
        if (n < 0) {
            if (errno == EINTR) continue;
            const int e = errno;
            ::close(fd);
            throw std::runtime_error("cannot write " + path + ": " + std::strerror(e));
        }
        p += n;
        left -= static_cast<std::size_t>(n);
    }
    ::close(fd);
}

void Line(std::string& out, const char* tag, const std::string& value) {
    out += tag;
    out += value;
    out += "\r\n";
}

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

std::string Sentence(Random& rnd, int words) {
    std::string s;
    for (int i = 0; i < words; ++i) {
        if (i > 0) s += ' ';
        s += kWords[rnd.Below(kWordCount)];
    }
    s[0] = static_cast<char>(s[0] - 'a' + 'A');
    return s;
}

class Builder {
public:
    Builder(int oidCount, int raCount) : n_(oidCount), ras_(raCount), rnd_(kSeed) {}

    RegistryInfo Build(const std::string& dir) {
        RegistryInfo info;
        info.dir = dir;
        info.oidCount = n_;
        info.raCount = ras_;
        MakeRaNames();
        MakeShape();
        NumberFiles();
        DecideContent();
        PickSamples(info);
        if (bigArc_ >= 0) {
            info.bigArcFileId = Pad8(nodes_[bigArc_].fileNo);
            info.bigArcOid = nodes_[bigArc_].oid;
            info.bigArcChildren = static_cast<int>(nodes_[bigArc_].children.size());
        }
        WriteFiles(dir);
        return info;
    }

private:
    int Total() const { return static_cast<int>(nodes_.size()) - 1; }

    int AddChild(int parent, int arc) {
        Node child;
        child.parent = parent;
        child.depth = nodes_[parent].depth + 1;
        child.oid = nodes_[parent].oid.empty() ? std::to_string(arc)
                                               : nodes_[parent].oid + "." + std::to_string(arc);
        nodes_.push_back(std::move(child));
        const int index = static_cast<int>(nodes_.size()) - 1;
        nodes_[parent].children.push_back(index);
        return index;
    }

    // Gives the node k children with distinct ascending arcs (so CHLD lines come out in arc
    // order); forced, when not -1, is one of them. Returns the index of the forced child.
    int Expand(int node, int k, int forced = -1) {
        const Node& n = nodes_[node];
        int range = std::max(k * 3, forced + 1);
        if (n.depth == 1 && (n.oid == "0" || n.oid == "1")) range = std::min(range, 40);
        int need = k - (forced >= 0 ? 1 : 0);
        int left = range - (forced >= 0 ? 1 : 0);
        int forcedIndex = -1;
        for (int arc = 0; arc < range; ++arc) { // selection sampling: sorted, distinct
            if (arc == forced) {
                forcedIndex = AddChild(node, arc);
                continue;
            }
            if (need > 0 && rnd_.Below(left) < need) {
                AddChild(node, arc);
                --need;
            }
            --left;
        }
        return forcedIndex;
    }

    void MakeShape() {
        nodes_.push_back(Node{}); // the root
        if (n_ <= 0) return;
        const int top = std::min(n_, 3);
        for (int arc = 0; arc < top; ++arc)
            AddChild(0, arc);
        // 1.3.6.1.4.1 with a fifth of all OIDs as children
        const int path[] = {3, 6, 1, 4, 1};
        const int big = n_ / 5;
        if (n_ >= 3 + 5 + big && big > 0) {
            int at = 2; // node "1"
            for (int level = 0; level < 5; ++level) {
                const int reserve = (4 - level) + big;
                const int k = std::clamp(rnd_.Between(2, 12), 1, n_ - Total() - reserve);
                at = Expand(at, k, path[level]);
                path_.push_back(at);
            }
            bigArc_ = at;
            int arc = 0;
            for (int i = 0; i < big; ++i) {
                arc += rnd_.Percent(90) ? 1 : rnd_.Between(2, 6);
                AddChild(bigArc_, arc);
            }
        }
        // Two pools, so that the subtrees below the big arc get only half of what is left.
        std::vector<int> pools[2];
        for (int i = 1; i < static_cast<int>(nodes_.size()); ++i)
            if (i != bigArc_ && nodes_[i].children.empty() && nodes_[i].depth < kMaxDepth)
                pools[nodes_[i].parent == bigArc_ ? 1 : 0].push_back(i);
        while (Total() < n_ && (!pools[0].empty() || !pools[1].empty())) {
            const int which = pools[0].empty() ? 1 : pools[1].empty() ? 0 : rnd_.Below(2);
            std::vector<int>& pool = pools[which];
            const int pick = rnd_.Below(static_cast<int>(pool.size()));
            const int node = pool[pick];
            pool[pick] = pool.back();
            pool.pop_back();
            const int k = std::min(rnd_.Between(2, 12), n_ - Total());
            const std::size_t first = nodes_.size();
            Expand(node, k);
            for (std::size_t c = first; c < nodes_.size(); ++c)
                if (nodes_[c].depth < kMaxDepth) pool.push_back(static_cast<int>(c));
        }
    }

    // Record numbers are handed out as OIDs were created over time, not in tree order.
    void NumberFiles() {
        std::vector<std::int32_t> numbers(nodes_.size() - 1);
        for (std::size_t i = 0; i < numbers.size(); ++i)
            numbers[i] = static_cast<std::int32_t>(i + 1);
        for (std::size_t i = numbers.size(); i > 1; --i)
            std::swap(numbers[i - 1],
                      numbers[static_cast<std::size_t>(rnd_.Below(static_cast<int>(i)))]);
        for (std::size_t i = 1; i < nodes_.size(); ++i)
            nodes_[i].fileNo = numbers[i - 1];
    }

    void DecideContent() {
        for (std::size_t i = 1; i < nodes_.size(); ++i) {
            Node& n = nodes_[i];
            n.rich = rnd_.Percent(20);
            if (ras_ > 0 && rnd_.Percent(60)) n.ra = rnd_.Below(ras_);
            n.draft = rnd_.Percent(5);
            n.unil = rnd_.Percent(2);
            n.created = rnd_.Below(3650);
            if (rnd_.Percent(40)) n.updated = n.created + rnd_.Below(3650 - n.created + 1);
        }
    }

    bool OnPath(int i) const {
        return i == bigArc_ || std::find(path_.begin(), path_.end(), i) != path_.end();
    }

    void PickSamples(RegistryInfo& info) {
        int leaf = -1, inner = -1;
        for (int pass = 0; pass < 2 && (leaf < 0 || inner < 0); ++pass) {
            const int minDepth = pass == 0 ? 6 : 1;
            for (int i = 1; i < static_cast<int>(nodes_.size()); ++i) {
                const Node& n = nodes_[i];
                if (n.depth < minDepth || OnPath(i)) continue;
                if (leaf < 0 && n.children.empty() && n.parent != bigArc_) leaf = i;
                const auto kids = n.children.size();
                if (inner < 0 && kids >= 2 && kids <= 12) inner = i;
            }
        }
        if (inner < 0) { // a tiny registry: take the deepest small OID on the path
            for (int i : path_)
                if (nodes_[i].children.size() <= 12) inner = i;
        }
        if (leaf >= 0) {
            nodes_[leaf].rich = true;
            if (ras_ > 0 && nodes_[leaf].ra < 0) nodes_[leaf].ra = 0;
            info.leafFileId = Pad8(nodes_[leaf].fileNo);
            info.leafOid = nodes_[leaf].oid;
        }
        if (inner >= 0) {
            info.innerFileId = Pad8(nodes_[inner].fileNo);
            info.innerOid = nodes_[inner].oid;
        }
    }

    void MakeRaNames() {
        const int firsts = static_cast<int>(sizeof(kRaFirst) / sizeof(kRaFirst[0]));
        const int seconds = static_cast<int>(sizeof(kRaSecond) / sizeof(kRaSecond[0]));
        std::vector<std::string> all;
        for (int a = 0; a < firsts; ++a) {
            all.push_back(kRaFirst[a]);
            for (int b = 0; b < seconds; ++b)
                all.push_back(std::string(kRaFirst[a]) + "-" + kRaSecond[b]);
        }
        for (std::size_t i = all.size(); i > 1; --i)
            std::swap(all[i - 1], all[static_cast<std::size_t>(rnd_.Below(static_cast<int>(i)))]);
        for (int i = 0; i < ras_; ++i) {
            const int round = i / static_cast<int>(all.size());
            raNames_.push_back(all[static_cast<std::size_t>(i) % all.size()] +
                               (round > 0
                                    ? "-" + std::string(1, static_cast<char>('A' + round % 26))
                                    : std::string()));
        }
    }

    std::string OidFile(int i, Random& rnd) const {
        const Node& n = nodes_[i];
        std::string out;
        out.reserve(256 + n.children.size() * 40);
        Line(out, "VERS", "2022");
        Line(out, "SELF", Pad8(n.fileNo) + n.oid);
        if (i == 0)
            Line(out, "SUPR", "00000000");
        else
            Line(out, "SUPR", Pad8(nodes_[n.parent].fileNo) + nodes_[n.parent].oid);
        for (int c : n.children)
            Line(out, "CHLD", Pad8(nodes_[c].fileNo) + nodes_[c].oid);
        if (n.rich) {
            Line(out, "ASN1", Asn1Id(rnd));
            if (rnd.Percent(25)) Line(out, "ASN1", Asn1Id(rnd));
        }
        if (n.unil) Line(out, "UNIL", "/" + Sentence(rnd, 1) + "/" + Sentence(rnd, 1));
        if (n.rich) {
            Line(out, "DESC", Sentence(rnd, rnd.Between(2, 6)));
            const int body = rnd.Below(3);
            for (int b = 0; b < body; ++b)
                Line(out, "DESC", Sentence(rnd, rnd.Between(4, 9)) + ".");
        }
        if (n.ra >= 0) Line(out, "RA__", raNames_[static_cast<std::size_t>(n.ra)]);
        Line(out, "DRFT", n.draft ? "1" : "0");
        Line(out, "CDAT", IsoDate(i == 0 ? 0 : n.created));
        if (n.updated >= 0) Line(out, "UDAT", IsoDate(n.updated));
        return out;
    }

    std::string RaFile(int i, Random& rnd) const {
        std::string out;
        Line(out, "VERS", "2024");
        Line(out, "SELF", Pad8(i + 1) + raNames_[static_cast<std::size_t>(i)]);
        Line(out, "SUPR", "00000000");
        const std::string first = kPeople[rnd.Below(20)];
        const std::string last = kPeople[rnd.Below(20)];
        Line(out, "NAME", first + " " + last + "son");
        if (rnd.Percent(80)) Line(out, "MAIL", first + "." + last + "@example.org");
        if (rnd.Percent(70))
            Line(out, "PHON",
                 "+49 " + std::to_string(rnd.Between(20, 99)) + " " +
                     std::to_string(rnd.Between(100000, 9999999)));
        const int created = rnd.Below(3000);
        Line(out, "CDAT", IsoDate(created));
        if (rnd.Percent(50)) Line(out, "UDAT", IsoDate(created + rnd.Below(600)));
        return out;
    }

    void WriteFiles(const std::string& dir) {
        Random rnd(kSeed ^ 0x5eed);
        if (n_ > 0)
            for (std::size_t i = 0; i < nodes_.size(); ++i)
                WriteBytes(dir + Pad8(nodes_[i].fileNo) + ".OID",
                           OidFile(static_cast<int>(i), rnd));
        if (ras_ > 0) {
            std::string root;
            Line(root, "VERS", "2024");
            Line(root, "SELF", "00000000");
            Line(root, "SUPR", "00000000");
            for (int i = 0; i < ras_; ++i)
                Line(root, "CHLD", Pad8(i + 1) + raNames_[static_cast<std::size_t>(i)]);
            Line(root, "CDAT", IsoDate(0));
            Line(root, "UDAT", IsoDate(3000));
            WriteBytes(dir + "00000000.RA_", root);
            for (int i = 0; i < ras_; ++i)
                WriteBytes(dir + Pad8(i + 1) + ".RA_", RaFile(i, rnd));
        }
    }

    int n_;
    int ras_;
    Random rnd_;
    std::vector<Node> nodes_;
    std::vector<int> path_;
    int bigArc_ = -1;
    std::vector<std::string> raNames_;
};

std::string WithSlash(std::string dir) {
    if (dir.empty() || dir.back() != '/') dir += '/';
    return dir;
}

void WriteSettings(const std::string& dir) {
    WriteBytes(dir + "NODARIA.INI", "[SETTINGS]\nDATAPATH=" + dir + "\n");
}

std::string ManifestOf(const RegistryInfo& r) {
    std::string s;
    auto put = [&s](const char* key, const std::string& value) {
        s += key;
        s += '=';
        s += value;
        s += '\n';
    };
    put("version", std::to_string(kGeneratorVersion));
    put("dir", r.dir);
    put("oids", std::to_string(r.oidCount));
    put("ras", std::to_string(r.raCount));
    put("bigArcFileId", r.bigArcFileId);
    put("bigArcOid", r.bigArcOid);
    put("bigArcChildren", std::to_string(r.bigArcChildren));
    put("leafFileId", r.leafFileId);
    put("leafOid", r.leafOid);
    put("innerFileId", r.innerFileId);
    put("innerOid", r.innerOid);
    return s;
}

bool ReadManifest(const std::string& path, RegistryInfo& r) {
    std::ifstream in(path);
    if (!in) return false;
    std::map<std::string, std::string> kv;
    std::string line;
    while (std::getline(in, line)) {
        const auto eq = line.find('=');
        if (eq != std::string::npos) kv[line.substr(0, eq)] = line.substr(eq + 1);
    }
    if (kv["version"] != std::to_string(kGeneratorVersion)) return false;
    r.dir = kv["dir"];
    r.oidCount = std::atoi(kv["oids"].c_str());
    r.raCount = std::atoi(kv["ras"].c_str());
    r.bigArcFileId = kv["bigArcFileId"];
    r.bigArcOid = kv["bigArcOid"];
    r.bigArcChildren = std::atoi(kv["bigArcChildren"].c_str());
    r.leafFileId = kv["leafFileId"];
    r.leafOid = kv["leafOid"];
    r.innerFileId = kv["innerFileId"];
    r.innerOid = kv["innerOid"];
    return true;
}

std::string CacheName(int oidCount, int raCount) {
    std::string name = "oids-" + std::to_string(oidCount);
    if (raCount != 200) name += "-ras-" + std::to_string(raCount);
    return name;
}

} // namespace

RegistryInfo GenerateRegistry(const std::string& dirIn, int oidCount, int raCount) {
    const std::string dir = WithSlash(std::filesystem::absolute(dirIn).lexically_normal().string());
    std::filesystem::create_directories(dir);
    Builder builder(oidCount, raCount);
    RegistryInfo info = builder.Build(dir);
    WriteSettings(dir);
    return info;
}

std::string BenchDataRoot() {
    if (const char* env = std::getenv("NODARIA_BENCH_DATA"); env && *env) return env;
#ifdef NODARIA_BENCH_DATA_DIR
    return NODARIA_BENCH_DATA_DIR;
#else
    return (std::filesystem::temp_directory_path() / "nodaria-bench-data").string();
#endif
}

RegistryInfo CachedRegistry(int oidCount, int raCount) {
    namespace fs = std::filesystem;
    const fs::path root = fs::absolute(BenchDataRoot()).lexically_normal();
    const std::string name = CacheName(oidCount, raCount);
    const std::string dir = WithSlash((root / name).string());
    const std::string manifest = (root / (name + ".manifest")).string();
    const std::string mark = (root / (name + ".changed")).string();
    RegistryInfo info;
    if (!fs::exists(mark) && ReadManifest(manifest, info) && info.dir == dir &&
        info.oidCount == oidCount && info.raCount == raCount && fs::is_directory(dir)) {
        WriteSettings(dir);
        return info;
    }
    fs::remove(manifest);
    fs::remove_all(dir);
    std::fprintf(stderr, "generating a registry of %d OIDs and %d RAs in %s ...\n", oidCount,
                 raCount, dir.c_str());
    const auto start = std::chrono::steady_clock::now();
    info = GenerateRegistry(dir, oidCount, raCount);
    const std::chrono::duration<double> took = std::chrono::steady_clock::now() - start;
    std::fprintf(stderr, "generated in %.1f s\n", took.count());
    fs::remove(mark);
    WriteBytes(manifest, ManifestOf(info)); // last: a registry without one is incomplete
    return info;
}

ChangeMark::ChangeMark(const RegistryInfo& registry) {
    std::string dir = registry.dir;
    while (!dir.empty() && dir.back() == '/')
        dir.pop_back();
    path_ = dir + ".changed";
    WriteBytes(path_, "");
}

ChangeMark::~ChangeMark() {
    if (!keep_) ::unlink(path_.c_str());
}

std::string OidFileName(const RegistryInfo& registry, const std::string& fileId) {
    return registry.dir + fileId + ".OID";
}

} // namespace nodaria::bench
