/*
 * Creates one RA from a name on the command line: the name is brought to capitals, checked against
 * the RAs already in the tree, and then written by CreateRa. On success the name is printed in the
 * form it was given to the registry.
 */
#include "cli/writing.h"
#include "registry/rules.h"
#include "registry/utf8.h"
#include "tree/children.h"

namespace nodaria::cli {
namespace {

int RunRaAdd(Context& context, const std::vector<std::string>& args) {
    const Args parsed = ParseArgs(args, {}, {});
    if (parsed.positionals.size() != 1) throw UsageError("ra-add takes one name");
    // As the name's field takes it: small letters become capitals.
    const std::string name = RaiseRaName(RaNameArg(parsed.positionals.front()));
    if (name.empty()) throw UsageError("ra-add takes one name");
    WritingRun run(context);
    const int branch = run.RaBranch();
    // The check looks at the tree that run loaded. A refusal is thrown before CreateRa is reached,
    // so a name that is taken or malformed writes nothing.
    if (const auto refusal = NewRaRefusal(name, [&](const std::string& listed) {
            return HasChildRa(run.Tree(), branch, listed);
        }))
        throw Refusal(*refusal);
    Notes notes;
    run.Reg().CreateRa(name, run.Report().LinkedRas, notes);
    WritingRun::Tell("ra-add", notes);
    Print(Latin1ToUtf8(name) + "\n");
    return kOk;
}

} // namespace

const Command kRaAddCommand = {
    "ra-add", "ra-add NAME", "creates an RA",
    "Creates the RA NAME as \"Create RA:\" in the window does, and prints its name. As the\n"
    "window's field, NAME takes capital letters and hyphens, and small letters become\n"
    "capitals. Exit status 1, nothing written, for any other character and for an RA of that\n"
    "name (\"Item already exists\").\n",
    RunRaAdd};

} // namespace nodaria::cli
