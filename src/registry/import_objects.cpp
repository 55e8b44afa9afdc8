// OpenSSL's list of objects, the objects.txt of its sources: "1 2 840 113549 : rsadsi : RSA
// Data Security, Inc.", an entry a line, its OID given in arcs or after a name defined above it
// ("rsadsi 1 : pkcs"). "!module NAME" puts the names that follow under NAME until "!global",
// "!Cname NAME" names the next entry, "!Alias NAME OID" names an OID without an entry.

#include "registry/import_list.h"
#include "registry/rules.h"
#include "text/text.h"

#include <algorithm>
#include <string_view>
#include <unordered_map>

namespace nodaria {

using import_list::Fail;

namespace {

// The key a name is found by: "-", "." and blanks are all "_", as in the names of the C code
// the list is made for.
std::string Key(std::string name) {
    for (char& c : name)
        if (c == '-' || c == '.' || c == ' ' || c == '\t') c = '_';
    return name;
}

class ObjectsParser {
public:
    explicit ObjectsParser(const std::string& fileName) : fileName_(fileName) {}

    void Line(const std::string& raw, int line, ImportList& list) {
        line_ = line;
        const std::string text(StripBlanks(std::string_view(raw).substr(0, raw.find('#'))));
        if (text.empty()) return;
        if (text[0] == '!') return Directive(SplitAtBlanks(text));
        const auto colon = text.find(':');
        if (colon == std::string::npos)
            Fail(fileName_, line_, "an entry is 'OID : short name : long name'");
        const std::string arcs(StripBlanks(std::string_view(text).substr(0, colon)));
        const std::string rest = text.substr(colon + 1);
        const auto second = rest.find(':');
        const std::string shortName(StripBlanks(std::string_view(rest).substr(0, second)));
        const std::string longName(second == std::string::npos
                                       ? std::string_view()
                                       : StripBlanks(std::string_view(rest).substr(second + 1)));
        const std::string cname =
            cname_.empty() ? (shortName.empty() ? longName : shortName) : cname_;
        cname_.clear();
        if (arcs.empty()) return; // a name without an OID, such as a digest's
        ImportOid oid;
        oid.line = line_;
        oid.dotted = Resolve(arcs);
        if (IsValidAsn1Identifier(shortName)) oid.asn1Ids.push_back(shortName);
        const std::string title = longName.empty() ? shortName : longName;
        // A short name no identifier may be is kept where the page shows it.
        const bool kept =
            shortName.empty() || IsValidAsn1Identifier(shortName) || shortName == title;
        oid.description =
            import_list::JoinDescription(title, kept ? "" : "Short name: " + shortName);
        if (!cname.empty()) names_[Key(module_ + cname)] = oid.dotted;
        list.oids.push_back(std::move(oid));
    }

private:
    void Directive(const StringList& words) {
        const std::string& name = words[0];
        if (name == "!global" && words.size() == 1) {
            module_.clear();
        } else if (name == "!module" && words.size() == 2) {
            module_ = words[1] + "_";
        } else if (name == "!Cname" && words.size() == 2) {
            cname_ = words[1];
        } else if (name == "!Alias" && words.size() >= 3) {
            std::string arcs;
            for (std::size_t i = 2; i < words.size(); ++i)
                arcs += (i == 2 ? "" : " ") + words[i];
            names_[Key(module_ + words[1])] = Resolve(arcs);
        } else {
            Fail(fileName_, line_, "'" + name + "' is none of !module, !global, !Cname, !Alias");
        }
    }

    // "1 2 840" or "rsadsi 1": arcs, the first of them perhaps a name defined above.
    std::string Resolve(const std::string& arcs) {
        const StringList words = SplitAtBlanks(arcs);
        std::string dotted;
        for (std::size_t i = 0; i < words.size(); ++i) {
            if (i == 0 && !IsAllDigits(words[0])) {
                auto it = names_.find(Key(words[0]));
                if (it == names_.end()) it = names_.find(Key(module_ + words[0]));
                if (it == names_.end())
                    Fail(fileName_, line_, "'" + words[0] + "' names no OID defined above it");
                dotted = it->second;
                continue;
            }
            dotted += (dotted.empty() ? "" : ".") + words[i];
        }
        if (const auto fault = import_list::OidFault(dotted); !fault.empty())
            Fail(fileName_, line_, fault);
        return dotted;
    }

    const std::string& fileName_;
    int line_ = 0;
    std::string module_;                                 // "pkcs12_" within "!module pkcs12"
    std::string cname_;                                  // the name the next entry is found by
    std::unordered_map<std::string, std::string> names_; // by Key(): dotted OIDs
};

} // namespace

ImportList ParseOpensslObjects(const std::string& raw, const std::string& fileName) {
    const std::string bytes = import_list::ToLatin1(raw, fileName);
    ImportList list;
    ObjectsParser parser(fileName);
    int line = 0;
    for (std::size_t pos = 0; pos <= bytes.size();) {
        const std::size_t end = std::min(bytes.find('\n', pos), bytes.size());
        parser.Line(bytes.substr(pos, end - pos), ++line, list);
        pos = end + 1;
    }
    return list;
}

} // namespace nodaria
