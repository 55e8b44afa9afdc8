/*
 * Generates one registry: has the shape laid out, writes its record files and settings, and
 * returns a RegistryInfo that points to the sample records the benchmarks work on. The shape
 * refers to those samples by node index, which is translated here into file ids and OIDs.
 */
#include "gen_registry.h"

#include "gen_files.h"
#include "gen_shape.h"

#include <filesystem>

namespace nodaria::bench {

RegistryInfo GenerateRegistry(const std::string& dirIn, int oidCount, int raCount, Shape kind) {
    // The absolute, normalised path goes into NODARIA.INI and info.dir. CachedRegistry builds its
    // path the same way and compares the two as strings.
    std::string dir = std::filesystem::absolute(dirIn).lexically_normal().string();
    if (dir.empty() || dir.back() != '/') dir += '/';
    std::filesystem::create_directories(dir);
    const RegistryShape shape = ShapeRegistry(oidCount, raCount, kind);
    WriteRegistryFiles(shape, dir);
    WriteSettings(dir);

    RegistryInfo info;
    info.dir = dir;
    info.oidCount = oidCount;
    info.raCount = raCount;
    // A negative index means that the shape has no such node; the fields then stay empty.
    if (shape.bigArc >= 0) {
        const GenNode& big = shape.nodes[static_cast<std::size_t>(shape.bigArc)];
        info.bigArcFileId = Pad8(big.fileNo);
        info.bigArcOid = big.oid;
        info.bigArcChildren = static_cast<int>(big.children.size());
    }
    if (shape.leaf >= 0) {
        const GenNode& leaf = shape.nodes[static_cast<std::size_t>(shape.leaf)];
        info.leafFileId = Pad8(leaf.fileNo);
        info.leafOid = leaf.oid;
    }
    if (shape.inner >= 0) {
        const GenNode& inner = shape.nodes[static_cast<std::size_t>(shape.inner)];
        info.innerFileId = Pad8(inner.fileNo);
        info.innerOid = inner.oid;
    }
    return info;
}

std::string OidFileName(const RegistryInfo& registry, const std::string& fileId) {
    return registry.dir + fileId + ".OID";
}

} // namespace nodaria::bench
