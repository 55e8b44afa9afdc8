#pragma once
// What is wrong with a data directory: every fault the window would trip over, or hide,
// found from one read of every record file. Never writes.

#include <string>
#include <vector>

namespace nodaria {

struct Finding {
    std::string file; // the file in which the fault is seen, as named in its directory
    std::string kind; // one word: "orphan", "missing-file", ...
    std::string detail;
};

struct CheckReport {
    int records = 0; // record files read
    std::vector<Finding> findings;
};

struct CheckOptions {
    std::string dataPath;
    // The settings file the data path came from; empty when it was given directly.
    std::string settingsFile;
};

// Findings come sorted by file name (the settings file first), each file's in the order seen.
CheckReport CheckRegistry(const CheckOptions& options);

// "FILE: KIND: detail" lines and the summary "N records, M findings".
std::string FormatFindings(const CheckReport& report);
// A JSON list of {"file", "kind", "detail"} objects, texts in UTF-8.
std::string FindingsJson(const CheckReport& report);

} // namespace nodaria
