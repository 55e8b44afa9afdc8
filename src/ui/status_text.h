#pragma once
// The texts of the status bar and of the delete question, built from plain values.

#include <string>

namespace nodaria {

// 1825 -> "1,825".
std::string GroupThousands(long long n);

// The DATAPATH the settings file in the working directory names, read without writing the
// key or creating the directory; "" when the file or the key is missing.
std::string DataPathSetting();

// Where the record files are, for a DATAPATH value and the working directory: the path made
// absolute, with a warning when it lacks the trailing "/" and so is a prefix of file names.
std::string DataDirText(const std::string& dataPath, const std::string& workingDir);

// "1,825 OIDs, 12 RAs".
std::string CountsText(int oids, int ras);

// "OID 1.3.6 and the 2 OIDs below it will be deleted: 4 files, 1 of them linked by no
// record.": below counts the tree's items, files and unlinked what the deletion removes.
std::string DeleteOidText(const std::string& dotted, int below, int files, int unlinked);
// "RA ACME will be deleted."
std::string DeleteRaText(const std::string& name);

} // namespace nodaria
