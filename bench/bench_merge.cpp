// merge-resolve after a git merge of two branches of a generated registry, each of which
// created 1,000 OIDs under the same numbers, beside a plain git merge of the same commits: its
// time follows the records that changed, not the registry.

#include "gen_cache.h"
#include "report_support.h"
#include "store/oid_file.h"

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <stdexcept>
#include <string>
#include <vector>

namespace nodaria::bench {
namespace {

constexpr int kCreated = 1000;
constexpr int kRounds = 3;

// Runs argv in dir, its output thrown away; the exit status.
int Run(const std::string& dir, const std::vector<std::string>& args) {
    const pid_t child = ::fork();
    if (child == 0) {
        const int null = ::open("/dev/null", O_RDWR);
        ::dup2(null, 0);
        ::dup2(null, 1);
        ::dup2(null, 2);
        if (::chdir(dir.c_str()) != 0) ::_exit(127);
        std::vector<char*> argv;
        for (const auto& arg : args)
            argv.push_back(const_cast<char*>(arg.c_str()));
        argv.push_back(nullptr);
        ::execvp(argv[0], argv.data());
        ::_exit(127);
    }
    int status = 0;
    ::waitpid(child, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

void Must(const std::string& dir, const std::vector<std::string>& args) {
    if (Run(dir, args) != 0) throw std::runtime_error("failed: " + args[0] + " " + args[1]);
}

std::string Slurp(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

void Spit(const std::string& path, const std::string& bytes) {
    std::ofstream(path, std::ios::binary) << bytes;
}

// kCreated children of the registry's inner OID, from one number above the highest file,
// arcs from firstArc on; committed on a branch of its own.
void CreateOnBranch(const std::string& repo, const RegistryInfo& registry,
                    const std::string& branch, int firstArc) {
    Must(repo, {"git", "checkout", "-q", "-b", branch, "base"});
    const std::string parentFile = repo + registry.innerFileId + ".OID";
    OidDef parent;
    ParseOidRecord(Slurp(parentFile), parent);
    for (int i = 0; i < kCreated; ++i) {
        OidDef child;
        child.FileId = PadNumber(registry.oidCount + 1 + i, 8);
        child.Oid = registry.innerOid + "." + std::to_string(firstArc + i);
        child.ParentFileId = parent.FileId;
        child.ParentOid = parent.Oid;
        child.Description = "Made on " + branch;
        child.Created = ParseIsoDate("2026-01-02");
        Spit(repo + child.FileId + ".OID", FormatOidRecord(child));
        parent.Children.push_back(child.FileId + child.Oid);
    }
    Spit(parentFile, FormatOidRecord(parent));
    Must(repo, {"git", "add", "-A"});
    Must(repo, {"git", "commit", "-q", "-m", branch});
}

// A repository of the registry with the branches ours and theirs, made once per size.
std::string MakeRepository(int oids) {
    const RegistryInfo registry = CachedRegistry(oids);
    const std::string repo =
        BenchDataRoot() + "/merge-" + std::to_string(oids) + "-" + std::to_string(::getpid()) + "/";
    std::filesystem::remove_all(repo);
    std::filesystem::copy(registry.dir, repo, std::filesystem::copy_options::recursive);
    Must(repo, {"git", "init", "-q"});
    for (const auto& [key, value] : std::vector<std::pair<std::string, std::string>>{
             {"user.name", "Bench"},
             {"user.email", "bench@example.org"},
             {"merge.renames", "false"},
             {"gc.auto", "0"},
             {"merge.nodaria.driver", std::string(NODARIA_CLI) + " merge-file %O %A %B %P"}})
        Must(repo, {"git", "config", key, value});
    Must(repo, {"git", "add", "-A"});
    Must(repo, {"git", "commit", "-q", "-m", "base"});
    Must(repo, {"git", "branch", "-q", "base"});
    RegistryInfo inRepo = registry;
    CreateOnBranch(repo, inRepo, "ours", 900000);
    CreateOnBranch(repo, inRepo, "theirs", 800000);
    return repo;
}

struct Times {
    double plain = 1e300, driver = 1e300, resolve = 1e300;
};

// Each round from ours' commit: git's own line merge, then the merge with the record driver
// and merge-resolve after it. The driver is switched on through .git/info/attributes, which
// no commit holds, so the plain merge sees none.
Times MeasureMerges(const std::string& repo) {
    Times best;
    const std::string attributes = repo + ".git/info/attributes";
    std::filesystem::create_directories(repo + ".git/info");
    for (int round = 0; round < kRounds; ++round) {
        std::filesystem::remove(attributes);
        // Detached, so that no branch moves with the merges.
        Must(repo, {"git", "checkout", "-q", "-f", "--detach", "ours"});
        double start = NowNs();
        Run(repo, {"git", "merge", "-q", "--no-edit", "theirs"}); // conflicts, as expected
        best.plain = std::min(best.plain, NowNs() - start);
        Must(repo, {"git", "merge", "--abort"});

        Spit(attributes, "*.OID merge=nodaria\n*.RA_ merge=nodaria\n");
        start = NowNs();
        Must(repo, {"git", "merge", "-q", "--no-edit", "theirs"});
        best.driver = std::min(best.driver, NowNs() - start);
        start = NowNs();
        Must(repo, {NODARIA_CLI, "--data", repo, "merge-resolve"});
        best.resolve = std::min(best.resolve, NowNs() - start);
        if (Run(repo, {NODARIA_CLI, "--data", repo, "check"}) != 0)
            throw std::runtime_error("check finds faults after merge-resolve");
    }
    std::filesystem::remove(attributes);
    return best;
}

} // namespace
} // namespace nodaria::bench

int main() {
    using namespace nodaria::bench;
    // git never looks above the repositories made here, into the project's own.
    ::setenv("GIT_CEILING_DIRECTORIES", BenchDataRoot().c_str(), 1);
    try {
        const std::string small = MakeRepository(10000);
        const std::string large = MakeRepository(100000);
        const Times t10 = MeasureMerges(small);
        const Times t100 = MeasureMerges(large);
        std::filesystem::remove_all(small);
        std::filesystem::remove_all(large);
        for (const auto& [label, t] : {std::pair{"10,000", t10}, std::pair{"100,000", t100}})
            std::printf("merge of two branches of %s OIDs, each with %d new: plain git merge "
                        "%.0f ms, with the record driver %.0f ms, merge-resolve %.0f ms\n",
                        label, kCreated, Ms(t.plain), Ms(t.driver), Ms(t.resolve));
        Figure("git merge with the record driver against a plain git merge, 100,000 OIDs",
               t100.driver / t100.plain, "x");
        Check("merge-resolve against a plain git merge of the same commits, 100,000 OIDs",
              t100.resolve / t100.plain, "x", 1.0);
        Check("merge-resolve at 100,000 OIDs against 10,000, the same 1,000 new on each side",
              t100.resolve / t10.resolve, "x", 1.5);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "bench_merge: %s\n", e.what());
        return 1;
    }
    return 0;
}
