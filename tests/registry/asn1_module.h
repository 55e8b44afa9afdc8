#pragma once
// What keeps a module of value assignments from being valid ASN.1: a name defined twice, or a
// reference to a name not defined above it.

#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace nodaria::test {

inline std::vector<std::string> Asn1ModuleFaults(const std::string& module) {
    std::vector<std::string> faults;
    std::set<std::string> defined;
    std::istringstream lines(module);
    for (std::string line; std::getline(lines, line);) {
        const auto assigned = line.find(" OBJECT IDENTIFIER ::= { ");
        if (assigned == std::string::npos) continue;
        const std::string name = line.substr(0, assigned);
        std::istringstream value(line.substr(assigned + 25));
        std::string first;
        value >> first;
        if (!first.empty() && (first[0] < '0' || first[0] > '9') && !defined.count(first))
            faults.push_back(name + " refers to " + first + ", not defined above it");
        if (!defined.insert(name).second) faults.push_back(name + " is defined twice");
    }
    return faults;
}

} // namespace nodaria::test
