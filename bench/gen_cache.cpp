/*
 * Keeps generated registries on disk and hands out one that still fits the request, or builds it
 * anew. Beside each registry directory lie up to two files: a manifest telling what the directory
 * holds, and a .changed mark telling that its records may no longer be the generated ones.
 * CachedRegistry reads both, while ChangeMark sets and clears the mark, so the two must arrive at
 * the same mark path.
 */
#include "gen_cache.h"

#include "gen_files.h"

#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>

namespace nodaria::bench {

namespace {

std::string WithSlash(std::string dir) {
    if (dir.empty() || dir.back() != '/') dir += '/';
    return dir;
}

// ReadManifest looks up these same keys, so a field added here has to be added there too.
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

// Splits at the first '=', so a value may hold more of them. A missing key reads as an empty
// string or 0. When the result is false, r is as the caller passed it.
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

// 200 RAs, the default, stay out of the name: 50 OIDs give oids-50 with 200 RAs and oids-50-ras-5
// with 5.
std::string CacheName(int oidCount, int raCount, Shape shape) {
    std::string name =
        (shape == Shape::Enterprise ? "enterprise-" : "oids-") + std::to_string(oidCount);
    if (raCount != 200) name += "-ras-" + std::to_string(raCount);
    return name;
}

} // namespace

std::string BenchDataRoot() {
    if (const char* env = std::getenv("NODARIA_BENCH_DATA"); env && *env) return env;
#ifdef NODARIA_BENCH_DATA_DIR
    return NODARIA_BENCH_DATA_DIR;
#else
    return (std::filesystem::temp_directory_path() / "nodaria-bench-data").string();
#endif
}

RegistryInfo CachedRegistry(int oidCount, int raCount, Shape shape) {
    namespace fs = std::filesystem;
    const fs::path root = fs::absolute(BenchDataRoot()).lexically_normal();
    const std::string name = CacheName(oidCount, raCount, shape);
    const std::string dir = WithSlash((root / name).string());
    const std::string manifest = (root / (name + ".manifest")).string();
    const std::string mark = (root / (name + ".changed")).string();
    RegistryInfo info;
    // The directory is compared too, so a cache moved together with its manifest is generated
    // again. The record files themselves are not looked at.
    if (!fs::exists(mark) && ReadManifest(manifest, info) && info.dir == dir &&
        info.oidCount == oidCount && info.raCount == raCount && fs::is_directory(dir)) {
        WriteSettings(dir);
        return info;
    }
    // The manifest goes first: a run that stops during the generation leaves none, and the next
    // call starts over.
    fs::remove(manifest);
    fs::remove_all(dir);
    std::fprintf(stderr, "generating a registry of %d OIDs and %d RAs in %s ...\n", oidCount,
                 raCount, dir.c_str());
    const auto start = std::chrono::steady_clock::now();
    info = GenerateRegistry(dir, oidCount, raCount, shape);
    const std::chrono::duration<double> took = std::chrono::steady_clock::now() - start;
    std::fprintf(stderr, "generated in %.1f s\n", took.count());
    fs::remove(mark);
    WriteBytes(manifest, ManifestOf(info)); // last: a registry without one is incomplete
    return info;
}

// The slash has to go before the suffix is added: /data/oids-50/ gives /data/oids-50.changed, the
// sibling path that CachedRegistry checks.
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

} // namespace nodaria::bench
