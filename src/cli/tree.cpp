#include "cli/cli.h"
#include "registry/utf8.h"
#include "text/text.h"

namespace nodaria::cli {
namespace {

int RunTree(Context& context, const std::vector<std::string>& args) {
    const Args parsed = ParseArgs(args, {}, {"--depth"});
    if (!parsed.positionals.empty()) throw UsageError("tree takes no arguments");
    int depth = -1;
    if (const auto it = parsed.values.find("--depth"); it != parsed.values.end()) {
        if (!IsAllDigits(it->second) || it->second.size() > 4)
            throw UsageError("--depth needs a number, not '" + it->second + "'");
        depth = std::stoi(it->second);
    }
    CommandTree loaded(context.DataPath());
    TOutline& tree = loaded.Tree();
    std::string out;
    for (int k = 0; k < tree.Count(); ++k) {
        if (depth >= 0 && tree.ItemAt(k + 1).Level() - 1 > depth) continue;
        out += Latin1ToUtf8(tree.Lines(k)) + "\n";
    }
    Print(out);
    return kOk;
}

} // namespace

const Command kTreeCommand = {
    "tree", "tree [--depth N]", "the tree as the window shows it",
    "Prints the registry's tree as the window shows it after start-up: one caption a line,\n"
    "indented by one tab per level below the branch item, the \"Object Identifiers\" branch\n"
    "and then the \"Registration Authorities\" branch.\n"
    "\n"
    "  --depth N   show only N levels below the branch items (0: the branch items alone)\n",
    RunTree};

} // namespace nodaria::cli
