// nodaria-gen [--enterprise] DIR COUNT [RAS]: writes a registry of COUNT OIDs and RAS RAs (200
// unless given) into DIR, with a NODARIA.INI there naming DIR as the data directory. With
// --enterprise the OIDs lie below 1.3.6.1.4.1, ten to each of its children.

#include "gen_registry.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <filesystem>
#include <string>

namespace {

bool ParseCount(const char* text, int& out) {
    char* end = nullptr;
    const long value = std::strtol(text, &end, 10);
    if (end == text || *end != '\0' || value < 0 || value > 50000000) return false;
    out = static_cast<int>(value);
    return true;
}

} // namespace

int main(int argc, char** argv) {
    using nodaria::bench::Shape;
    Shape shape = Shape::Mixed;
    if (argc > 1 && std::strcmp(argv[1], "--enterprise") == 0) {
        shape = Shape::Enterprise;
        --argc;
        ++argv;
    }
    int count = 0;
    int ras = 200;
    if (argc < 3 || argc > 4 || !ParseCount(argv[2], count) ||
        (argc == 4 && !ParseCount(argv[3], ras))) {
        std::fprintf(stderr,
                     "usage: nodaria-gen [--enterprise] DIR COUNT [RAS]\n"
                     "  COUNT OIDs and RAS RAs (200 unless given) into DIR\n"
                     "  --enterprise: below 1.3.6.1.4.1, child after child with nine OIDs in "
                     "two levels below each\n");
        return 2;
    }
    const std::filesystem::path dir = argv[1];
    std::error_code error;
    if (std::filesystem::exists(dir, error) && !std::filesystem::is_empty(dir, error)) {
        std::fprintf(stderr, "nodaria-gen: %s is not empty\n", argv[1]);
        return 1;
    }
    try {
        const nodaria::bench::RegistryInfo info =
            nodaria::bench::GenerateRegistry(argv[1], count, ras, shape);
        std::printf("%d OIDs and %d RAs in %s; start the program there: cd %s && nodaria\n",
                    info.oidCount, info.raCount, info.dir.c_str(), info.dir.c_str());
    } catch (const std::exception& e) {
        std::fprintf(stderr, "nodaria-gen: %s\n", e.what());
        return 1;
    }
    return 0;
}
