#pragma once
// Many files put in place at once, each as SaveFileAtomically puts one: a temporary file
// beside it, renamed over it. The disk starts writing each file as soon as it is written, all
// of them are flushed before the first rename, and each directory is synced once after the
// last, instead of once a file: what a command that rewrites a thousand records needs.

#include <string>
#include <utility>
#include <vector>

namespace nodaria {

// Each (file name, bytes) in the order given. A reader sees each file old or new, never a
// part; after a failure the files renamed before it are new, the others untouched, and no
// temporary file is left. Throws EInOutError naming the file.
void SaveFilesAtomically(const std::vector<std::pair<std::string, std::string>>& files);

} // namespace nodaria
