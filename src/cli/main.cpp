// nodaria-cli: the registry's command-line companion. The commands are the nodaria_cli
// library, each in its own file.

#include "cli/cli.h"

#include <string>
#include <vector>

int main(int argc, char** argv) {
    return nodaria::cli::RunCommandLine(std::vector<std::string>(argv + 1, argv + argc));
}
