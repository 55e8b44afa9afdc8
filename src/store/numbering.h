#pragma once
// Record file names and the next free record number of one kind.

#include "text/text.h"

#include <string>
#include <string_view>

namespace nodaria {

// Every search below throws EInOutError when the directory cannot be listed to its end; a
// missing directory holds nothing.
//
// 8-digit text; "00000000" when no numbered file of that kind exists. Entries of every kind
// count (a directory named 00000050.OID too); the extension is matched exactly.
// Throws "No free record number" when the largest number is 99999999.
std::string NextFileNumber(const std::string& path, const std::string& extension);
// Names of the directory entries (of any kind) named path, eight characters, "." and EXT (the
// entries NextFileNumber looks at), in directory order, each without the path: path + name is
// the entry. With a path ending in "/" (or an empty one) these are the bare entry names.
StringList FindRecordFiles(const std::string& path, const std::string& extension);
// True when a directory search for "????????." + EXT finds an entry of this name (the part
// after the data path's literal start): "?" matches any character but "." and, at the end of
// the base name, also no character, so the base has at most 8 characters ("7.OID" matches);
// the extension is matched exactly.
bool MatchesRecordMask(std::string_view name, std::string_view extension);
// The entries such a search finds under path, in directory order, each without the path;
// unlike FindRecordFiles also names whose base is shorter than 8 characters.
StringList SearchRecordMask(const std::string& path, const std::string& extension);
// True for an existing entry that is not a directory.
bool FileExists(const std::string& fileName);
enum class EntryState { Absent, Present };
// Whether anything (of any kind) has this name. Only a name that is not there is Absent; a
// failure to look (EIO, EACCES on the way) is thrown as EInOutError, never taken for absence.
EntryState StatEntry(const std::string& fileName);
// Missing or undeletable files are passed over silently.
void DeleteFileQuietly(const std::string& fileName);

} // namespace nodaria
