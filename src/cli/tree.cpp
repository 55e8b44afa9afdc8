/*
 * Prints the registry's outline, or one subtree of it, as tab-indented lines. RunTree parses the
 * arguments, loads the tree from the data directory, narrows it to a range of item indexes in
 * display order, filters that range by level and prints the text in one go. kTreeCommand ties the
 * function to its command name, usage and help.
 */
#include "cli/cli.h"
#include "registry/utf8.h"
#include "store/vocabulary.h"
#include "text/text.h"

namespace nodaria::cli {
namespace {

int RunTree(Context& context, const std::vector<std::string>& args) {
    const Args parsed = ParseArgs(args, {}, {"--depth"});
    if (parsed.positionals.size() > 1) throw UsageError("tree takes at most one OID");
    // -1 stands for no limit, so that a given 0 can still mean the starting items alone.
    int depth = -1;
    if (const auto it = parsed.values.find("--depth"); it != parsed.values.end()) {
        // Four digits at most keep std::stoi within 0 to 9999; "12345" is a usage error, not an
        // overflow.
        if (!IsAllDigits(it->second) || it->second.size() > 4)
            throw UsageError("--depth needs a number, not '" + it->second + "'");
        depth = std::stoi(it->second);
    }
    CommandTree loaded(context.DataPath());
    TOutline& tree = loaded.Tree();
    // Items count from 1, so an empty tree gives last = 0 and the loop does not run.
    int first = 1, last = tree.Count();
    // Levels count from the branch items, or from the subtree's OID, which has no tab.
    int top = 1;
    if (!parsed.positionals.empty()) {
        const std::string dotted =
            WithoutPrefix(TrimBlanks(ArgToLatin1(parsed.positionals.front())), kOidPrefix);
        first = loaded.FindOid(dotted);
        if (first == 0) throw Refusal(kOidPrefix + dotted + " is not in the registry");
        last = tree.LastDescendantIndex(first);
        top = tree.ItemAt(first).Level();
    }
    std::string out;
    for (int i = first; i <= last; ++i) {
        const int level = tree.ItemAt(i).Level() - top;
        // Skips rather than stops: a shallower item may follow a deep one.
        if (depth >= 0 && level > depth) continue;
        // Lines counts from 0, items from 1. For a subtree at level 3 the two leading tabs are
        // cut, so its caption starts the line.
        out += Latin1ToUtf8(tree.Lines(i - 1).substr(static_cast<std::size_t>(top - 1))) + "\n";
    }
    Print(out);
    // The records skipped were named on standard error; the tree printed misses them.
    return loaded.Failures() > 0 ? kFound : kOk;
}

} // namespace

const Command kTreeCommand = {
    "tree", "tree [--depth N] [OID]", "the tree as the window shows it",
    "Prints the registry's tree as the window shows it after start-up: one caption a line,\n"
    "indented by one tab per level below the branch item, the \"Object Identifiers\" branch\n"
    "and then the \"Registration Authorities\" branch. With OID only the subtree of OID, its\n"
    "caption first and without a tab; exit status 1 when it is not in the registry, or when\n"
    "records could not be read (each is named on standard error), so the tree printed misses\n"
    "them.\n"
    "\n"
    "  --depth N   show only N levels below the branch items, or below OID (0: those alone)\n",
    RunTree};

} // namespace nodaria::cli
