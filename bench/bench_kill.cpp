// Random creations and deletions on a small registry, killed by SIGKILL at random moments.
// After every kill the directory must hold no link to a missing or foreign record and no
// number linked twice; the program restarts on what the kill left. Prints the faults found
// against a target of none. Arguments: [kills] [seed].

#include "registry/registry.h"
#include "report_support.h"
#include "support/kill_harness.h"

#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <set>
#include <string>
#include <thread>

namespace nodaria::bench {
namespace {

void WriteLines(const std::string& fileName, const std::vector<std::string>& lines) {
    std::ofstream out(fileName, std::ios::binary | std::ios::trunc);
    for (const std::string& line : lines)
        out << line << "\r\n";
}

// Works until it is killed: each step one operation on what a fresh start would load.
[[noreturn]] void Work(const std::string& dir, unsigned seed) {
    std::mt19937 rng(seed);
    const Registry registry([dir] { return dir; });
    for (;;) {
        const test::KnownRegistry known = test::Walk(dir);
        Notes notes;
        const auto pick = rng() % 100;
        try {
            if (pick < 55 || known.oids.size() < 5) {
                const std::size_t k = rng() % (known.oids.size() + 1);
                const OidRef parent = k == known.oids.size() ? OidRef{} : known.oids[k].self;
                const std::string arc = std::to_string(rng() % 1000);
                const std::string oid = parent.Oid.empty() ? arc : parent.Oid + "." + arc;
                registry.CreateOid(parent, oid, known.linkedOids, notes);
            } else if (pick < 75) {
                const auto& victim = known.oids[rng() % known.oids.size()];
                registry.DeleteOid(victim.self, victim.parent, notes);
            } else if (pick < 90 || known.ras.empty()) {
                registry.CreateRa("RA" + std::to_string(rng() % 1000), known.linkedRas, notes);
            } else {
                registry.DeleteRa(known.ras[rng() % known.ras.size()], notes);
            }
        } catch (const std::exception&) {
        }
    }
}

int Main(int argc, char** argv) {
    const int kills = argc > 1 ? std::atoi(argv[1]) : 300;
    const unsigned seed = argc > 2 ? static_cast<unsigned>(std::atoi(argv[2])) : 9;
    char templ[] = "/tmp/nodaria-kill-XXXXXX";
    if (::mkdtemp(templ) == nullptr) return 1;
    const std::string dir = std::string(templ) + "/";
    WriteLines(dir + "00000000.OID", {"VERS2022", "SELF00000000", "SUPR00000000", "DRFT0"});

    std::mt19937 rng(seed);
    std::set<std::string> faults; // a fault stays until something mends it; count it once
    for (int k = 0; k < kills; ++k) {
        const pid_t pid = ::fork();
        if (pid < 0) return 1;
        if (pid == 0) Work(dir, seed * 7919u + static_cast<unsigned>(k));
        std::this_thread::sleep_for(std::chrono::microseconds(rng() % 20000));
        ::kill(pid, SIGKILL);
        int status = 0;
        ::waitpid(pid, &status, 0);
        for (const std::string& fault : test::RegistryFaults(dir))
            if (faults.insert(fault).second && faults.size() <= 10)
                std::printf("after kill %d: %s\n", k + 1, fault.c_str());
    }
    const test::KnownRegistry known = test::Walk(dir);
    std::printf("%d kills; the registry holds %zu OIDs and %zu RAs\n", kills, known.oids.size(),
                known.ras.size());
    std::error_code ec;
    std::filesystem::remove_all(templ, ec);
    Check("faults after " + std::to_string(kills) + " random kills",
          static_cast<double>(faults.size()), "", 0);
    return 0;
}

} // namespace
} // namespace nodaria::bench

int main(int argc, char** argv) {
    return nodaria::bench::Main(argc, argv);
}
