#include "registry/site.h"

#include "registry/utf8.h"
#include "text/text.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <map>
#include <unordered_map>

namespace nodaria {

namespace {

// Tells a folder this program wrote from any other, so that only such a folder is replaced.
const char* const kMarkerName = ".nodaria-site";
const char* const kMarker = "A site exported from a Nodaria registry; the next export replaces "
                            "this folder whole.\n";

const char* const kStyle = R"(:root {
  color-scheme: light dark;
  --text: #1d1d1f; --back: #ffffff; --muted: #5f6368; --link: #0b57d0; --rule: #d8dadf;
}
@media (prefers-color-scheme: dark) {
  :root { --text: #e8eaed; --back: #17181b; --muted: #9aa0a6; --link: #8ab4f8; --rule: #3c4043; }
}
* { box-sizing: border-box; }
body {
  margin: 0 auto; padding: 1rem; max-width: 50rem;
  font: 1rem/1.5 system-ui, sans-serif; color: var(--text); background: var(--back);
  overflow-wrap: anywhere;
}
a { color: var(--link); }
code { font-family: ui-monospace, monospace; font-size: 0.95em; }
header { border-bottom: 1px solid var(--rule); margin-bottom: 1rem; }
nav ol { list-style: none; display: flex; flex-wrap: wrap; gap: 0.25rem; margin: 0; padding: 0; }
nav li + li::before { content: "\203A"; color: var(--muted); margin-right: 0.25rem; }
.search { margin: 0.75rem 0; }
.search input { width: 100%; font: inherit; padding: 0.3rem; }
.search ul { margin: 0.25rem 0 0; padding-left: 1.25rem; }
h1 { font-size: 1.6rem; line-height: 1.25; }
dl { display: grid; grid-template-columns: max-content minmax(0, 1fr); gap: 0.3rem 1rem; }
dt { color: var(--muted); grid-column: 1; }
dd { margin: 0; grid-column: 2; min-width: 0; }
.draft { display: inline-block; border: 1px solid currentColor; padding: 0 0.4rem; }
ul.children { padding-left: 1.25rem; }
footer { border-top: 1px solid var(--rule); margin-top: 2rem; color: var(--muted); font-size: 0.9rem; }
@media (max-width: 30rem) {
  dl { grid-template-columns: minmax(0, 1fr); gap: 0; }
  dt, dd { grid-column: 1; }
  dd { margin-bottom: 0.4rem; }
}
)";

// The index loads on the first key press, so that a page of a large site opens at once.
const char* const kScript = R"((function () {
  "use strict";
  var form = document.querySelector("form.search");
  if (!form) return;
  var box = form.querySelector("input"), hits = form.querySelector("ul"), index = null;
  form.hidden = false;
  function load(then) {
    if (index) return then();
    var script = document.createElement("script");
    script.src = "search-index.js";
    script.onload = function () { index = window.nodariaIndex || []; then(); };
    document.head.appendChild(script);
  }
  function show() {
    var query = box.value.trim().toLowerCase(), shown = 0;
    hits.textContent = "";
    if (!query) return;
    for (var i = 0; i < index.length && shown < 50; i++) {
      var e = index[i];
      if (e[0].indexOf(query) !== 0 && e[1].toLowerCase().indexOf(query) < 0 &&
          e[2].toLowerCase().indexOf(query) < 0) continue;
      var item = document.createElement("li"), link = document.createElement("a");
      link.href = e[3];
      link.textContent = e[0] + (e[2] ? " " + e[2] : "");
      item.appendChild(link);
      hits.appendChild(item);
      shown++;
    }
    if (!shown) hits.textContent = "Nothing found.";
  }
  box.addEventListener("input", function () { load(show); });
  form.addEventListener("submit", function (event) {
    event.preventDefault();
    var first = hits.querySelector("a");
    if (first) window.location.href = first.href;
  });
})();
)";

// Latin-1 as escaped UTF-8 text; a control character, which no page may hold, shows as U+FFFD.
std::string Html(const std::string& latin1) {
    std::string out;
    out.reserve(latin1.size() + 8);
    for (const char ch : latin1) {
        const auto c = static_cast<unsigned char>(ch);
        switch (ch) {
        case '&':
            out += "&amp;";
            break;
        case '<':
            out += "&lt;";
            break;
        case '>':
            out += "&gt;";
            break;
        case '"':
            out += "&quot;";
            break;
        case '\'':
            out += "&#39;";
            break;
        case '\t':
            out += ' ';
            break;
        default:
            if (c < 0x20 || (c >= 0x7F && c < 0xA0)) {
                out += "\xEF\xBF\xBD";
            } else if (c < 0x80) {
                out.push_back(ch);
            } else {
                out.push_back(static_cast<char>(0xC0 | (c >> 6)));
                out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
            }
        }
    }
    return out;
}

// A file name of any bytes: letters, digits and "-" stay, every other byte is "_XX".
std::string SafeName(const std::string& bytes) {
    static const char hex[] = "0123456789ABCDEF";
    std::string out;
    for (const char ch : bytes) {
        const auto c = static_cast<unsigned char>(ch);
        if (IsAsciiDigit(ch) || IsAsciiUpper(ch) || IsAsciiLower(ch) || ch == '-') {
            out.push_back(ch);
        } else {
            out.push_back('_');
            out.push_back(hex[c >> 4]);
            out.push_back(hex[c & 15]);
        }
    }
    return out;
}

std::string RaPageName(const std::string& name) {
    return "ra-" + SafeName(name) + ".html";
}

std::string DateRow(const char* label, double date) {
    if (date <= 1.0) return {};
    const std::string iso = FormatIsoDate(date);
    return std::string("<dt>") + label + "</dt><dd><time datetime=\"" + iso + "\">" + iso +
           "</time></dd>\n";
}

// The description's further lines, each a line of the page.
std::string Lines(const std::string& text) {
    std::string out;
    std::size_t pos = 0;
    while (pos <= text.size()) {
        const auto end = std::min(text.find("\r\n", pos), text.size());
        out += (pos == 0 ? "" : "<br>\n") + Html(text.substr(pos, end - pos));
        pos = end + 2;
    }
    return out;
}

class Builder {
public:
    Builder(const SiteInput& input, const SiteSink& sink) : in_(input), sink_(sink) {}

    void Run() {
        const auto& oids = in_.oids;
        if (oids.empty()) throw SiteError("there is no OID to export");
        if (oids.size() != in_.parents.size()) throw SiteError("every OID needs its parent");
        if (!in_.drafts && oids[0].draft && !oids[0].dotted.empty())
            throw SiteError(oids[0].dotted + " is a draft: give --drafts to publish drafts");
        Select();
        for (const auto& r : in_.ras)
            ras_.emplace(r.name, &r);
        sink_("style.css", kStyle);
        sink_("search.js", kScript);
        sink_("search-index.js", SearchIndex());
        const std::string root = OidPage(0);
        sink_("index.html", root);
        if (!oids[0].dotted.empty()) sink_(OidPageName(oids[0].dotted), root);
        for (std::size_t i = 1; i < oids.size(); ++i)
            if (included_[i]) sink_(OidPageName(oids[i].dotted), OidPage(i));
        for (const auto& [name, pages] : raOids_)
            if (ras_.count(name)) sink_(RaPageName(name), RaPage(*ras_.at(name), pages));
    }

private:
    // Which OIDs get a page, their children, their first identifiers and the RAs they name.
    void Select() {
        const auto& oids = in_.oids;
        included_.assign(oids.size(), false);
        children_.assign(oids.size(), {});
        included_[0] = true;
        std::unordered_map<std::string, bool> paged;
        for (std::size_t i = 0; i < oids.size(); ++i) {
            const int parent = in_.parents[i];
            if (i > 0) {
                // A parent comes first; an OID listed twice gets the first one's page.
                const bool parentIn = parent >= 0 && static_cast<std::size_t>(parent) < i &&
                                      included_[static_cast<std::size_t>(parent)];
                included_[i] = parentIn && (in_.drafts || !oids[i].draft) &&
                               !paged.count(oids[i].dotted) && oids[0].dotted != oids[i].dotted;
                if (!included_[i]) continue;
                children_[static_cast<std::size_t>(parent)].push_back(i);
            }
            paged.emplace(oids[i].dotted, true);
            if (!oids[i].asn1Ids.empty()) firstIds_.emplace(oids[i].dotted, oids[i].asn1Ids[0]);
            if (!oids[i].ra.empty()) raOids_[oids[i].ra].push_back(i);
        }
    }

    std::string FirstId(const std::string& dotted) const {
        if (const auto it = firstIds_.find(dotted); it != firstIds_.end()) return it->second;
        return in_.above ? in_.above(dotted) : std::string();
    }

    std::string PageOf(std::size_t i) const { return OidPageName(in_.oids[i].dotted); }

    std::string Label(std::size_t i) const {
        const auto& dotted = in_.oids[i].dotted;
        return dotted.empty() ? "Object Identifiers" : Html(dotted);
    }

    std::string Crumbs(std::size_t current) const {
        std::vector<std::size_t> chain;
        for (int k = static_cast<int>(current); k >= 0;
             k = in_.parents[static_cast<std::size_t>(k)])
            chain.insert(chain.begin(), static_cast<std::size_t>(k));
        std::string out = "<nav aria-label=\"Breadcrumb\"><ol>\n";
        for (const std::size_t k : chain)
            out += k == current ? "<li aria-current=\"page\">" + Label(k) + "</li>\n"
                                : "<li><a href=\"" + PageOf(k) + "\">" + Label(k) + "</a></li>\n";
        return out + "</ol></nav>\n";
    }

    std::string Page(const std::string& title, const std::string& crumbs,
                     const std::string& main) const {
        return "<!DOCTYPE html>\n<html lang=\"en\">\n<head>\n<meta charset=\"utf-8\">\n"
               "<meta name=\"viewport\" content=\"width=device-width, initial-scale=1\">\n"
               "<title>" +
               title +
               "</title>\n<link rel=\"stylesheet\" href=\"style.css\">\n"
               "<script src=\"search.js\" defer></script>\n</head>\n<body>\n<header>\n" +
               crumbs +
               "<form class=\"search\" role=\"search\" hidden>\n<label>Search "
               "<input type=\"search\" name=\"q\" placeholder=\"OID, identifier or title\" "
               "autocomplete=\"off\"></label>\n<ul></ul>\n</form>\n</header>\n<main>\n" +
               main + "</main>\n<footer><p><a href=\"index.html\">" + Label(0) +
               "</a></p></footer>\n</body>\n</html>\n";
    }

    std::string OidPage(std::size_t i) const {
        const ExportedOid& o = in_.oids[i];
        const std::string heading = o.title.empty() ? Label(i) : Html(o.title);
        std::string main = "<h1>" + heading + "</h1>\n";
        if (o.draft) main += "<p><strong class=\"draft\">Draft</strong></p>\n";
        main += "<dl>\n";
        if (!o.dotted.empty()) {
            main += "<dt>OID</dt><dd><code>" + Html(o.dotted) + "</code></dd>\n";
            try {
                const std::string der = EncodeOidDerHex(o.dotted);
                const std::string notation = Asn1ValueNotation(
                    o.dotted, [this](const std::string& d) { return FirstId(d); });
                main += "<dt>ASN.1</dt><dd><code>" + Html(notation) + "</code></dd>\n";
                main += "<dt>DER</dt><dd><code>" + der + "</code></dd>\n";
            } catch (const NotationError&) {
                // A record's OID that no encoding has: the page shows it as it stands.
            }
        }
        for (std::size_t k = 0; k < o.asn1Ids.size(); ++k)
            main += std::string(k == 0 ? "<dt>Identifiers</dt>" : "") + "<dd><code>" +
                    Html(o.asn1Ids[k]) + "</code></dd>\n";
        if (!o.title.empty()) main += "<dt>Title</dt><dd>" + Html(o.title) + "</dd>\n";
        if (!o.ra.empty()) {
            main += "<dt>RA</dt><dd>";
            main += ras_.count(o.ra) ? "<a href=\"" + RaPageName(o.ra) + "\">" + Html(o.ra) + "</a>"
                                     : Html(o.ra);
            main += "</dd>\n";
        }
        main += DateRow("Created", o.created) + DateRow("Updated", o.updated) + "</dl>\n";
        if (!o.description.empty())
            main += "<section>\n<h2>Description</h2>\n<p>" + Lines(o.description) +
                    "</p>\n</section>\n";
        if (!children_[i].empty()) {
            main += "<section>\n<h2>Children</h2>\n<ul class=\"children\">\n";
            for (const std::size_t c : children_[i]) {
                const auto& child = in_.oids[c];
                main += "<li><a href=\"" + PageOf(c) + "\"><code>" + Html(child.dotted) +
                        "</code></a>" + (child.title.empty() ? "" : " " + Html(child.title)) +
                        (child.draft ? " <strong class=\"draft\">Draft</strong>" : "") + "</li>\n";
            }
            main += "</ul>\n</section>\n";
        }
        const std::string title =
            o.dotted.empty() ? heading : Html(o.dotted) + (o.title.empty() ? "" : " " + heading);
        return Page(title, Crumbs(i), main);
    }

    std::string RaPage(const ExportedRa& ra, const std::vector<std::size_t>& oids) const {
        std::string main =
            "<h1>" + Html(ra.name) + "</h1>\n<dl>\n<dt>RA</dt><dd>" + Html(ra.name) + "</dd>\n";
        if (in_.contacts) {
            if (!ra.contactName.empty())
                main += "<dt>Contact</dt><dd>" + Html(ra.contactName) + "</dd>\n";
            if (!ra.contactEmail.empty())
                main += "<dt>E-mail</dt><dd>" + Html(ra.contactEmail) + "</dd>\n";
            if (!ra.contactPhone.empty())
                main += "<dt>Phone</dt><dd>" + Html(ra.contactPhone) + "</dd>\n";
        }
        main += DateRow("Created", ra.created) + DateRow("Updated", ra.updated) + "</dl>\n";
        main += "<section>\n<h2>OIDs</h2>\n<ul class=\"children\">\n";
        for (const std::size_t i : oids) {
            if (!included_[i]) continue;
            const auto& o = in_.oids[i];
            main += "<li><a href=\"" + PageOf(i) + "\"><code>" + Label(i) + "</code></a>" +
                    (o.title.empty() ? "" : " " + Html(o.title)) + "</li>\n";
        }
        main += "</ul>\n</section>\n";
        const std::string crumbs =
            "<nav aria-label=\"Breadcrumb\"><ol>\n<li><a href=\"index.html\">" + Label(0) +
            "</a></li>\n<li aria-current=\"page\">" + Html(ra.name) + "</li>\n</ol></nav>\n";
        return Page(Html(ra.name), crumbs, main);
    }

    // [dotted, identifiers, title, page] per OID, as a script: a page opened from the file
    // system may load a script beside it, but not read a file.
    std::string SearchIndex() const {
        std::string out = "window.nodariaIndex = [\n";
        bool first = true;
        for (std::size_t i = 0; i < in_.oids.size(); ++i) {
            if (!included_[i]) continue;
            const auto& o = in_.oids[i];
            std::string ids;
            for (const auto& id : o.asn1Ids)
                ids += (ids.empty() ? "" : " ") + id;
            out += std::string(first ? "" : ",\n") + "[" + JsonString(o.dotted) + "," +
                   JsonString(ids) + "," + JsonString(o.title) + ",\"" + PageOf(i) + "\"]";
            first = false;
        }
        return out + "\n];\n";
    }

    const SiteInput& in_;
    const SiteSink& sink_;
    std::vector<bool> included_;
    std::vector<std::vector<std::size_t>> children_;
    std::unordered_map<std::string, std::string> firstIds_;
    std::map<std::string, std::vector<std::size_t>> raOids_; // by name: a fixed page order
    std::unordered_map<std::string, const ExportedRa*> ras_;
};

std::string Cause(const std::string& path) {
    return path + ": " + std::strerror(errno);
}

void WriteFile(const std::string& path, const std::string& bytes) {
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd < 0) throw SiteError(Cause(path));
    std::size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            const std::string cause = Cause(path);
            ::close(fd);
            throw SiteError(cause);
        }
        done += static_cast<std::size_t>(n);
    }
    if (::close(fd) != 0) throw SiteError(Cause(path));
}

bool IsEmptyOrSite(const std::filesystem::path& dir) {
    std::error_code ec;
    if (std::filesystem::exists(dir / kMarkerName, ec)) return true;
    return std::filesystem::is_empty(dir, ec) && !ec;
}

} // namespace

std::string OidPageName(const std::string& dotted) {
    if (dotted.empty()) return "index.html";
    const bool plain = dotted.find_first_not_of("0123456789.") == std::string::npos;
    return (plain ? dotted : "oid-" + SafeName(dotted)) + ".html";
}

SiteInput SiteInputOf(const std::vector<ExportedOid>& oids, const std::vector<ExportedRa>& ras) {
    SiteInput site;
    site.ras = ras;
    const auto below = [](const std::string& dotted, const std::string& above) {
        return above.empty() ||
               (dotted.size() > above.size() && dotted.compare(0, above.size(), above) == 0 &&
                dotted[above.size()] == '.');
    };
    const bool rooted =
        !oids.empty() && std::all_of(oids.begin() + 1, oids.end(), [&](const ExportedOid& o) {
            return below(o.dotted, oids.front().dotted);
        });
    if (!rooted) {
        site.oids.push_back(ExportedOid{});
        site.parents.push_back(-1);
    }
    std::unordered_map<std::string, int> at;
    for (const auto& o : oids) {
        // The nearest listed OID above: the dotted form without its last arcs.
        int parent = site.oids.empty() ? -1 : 0;
        for (auto dot = o.dotted.rfind('.'); dot != std::string::npos && dot > 0;
             dot = o.dotted.rfind('.', dot - 1)) {
            if (const auto it = at.find(o.dotted.substr(0, dot)); it != at.end()) {
                parent = it->second;
                break;
            }
        }
        at.emplace(o.dotted, static_cast<int>(site.oids.size()));
        site.oids.push_back(o);
        site.parents.push_back(parent);
    }
    return site;
}

void BuildSite(const SiteInput& input, const SiteSink& sink) {
    Builder(input, sink).Run();
}

void WriteSite(const std::string& dir, const std::function<void(const SiteSink&)>& build) {
    namespace fs = std::filesystem;
    std::string name = dir;
    while (name.size() > 1 && name.back() == '/')
        name.pop_back();
    const fs::path target(name);
    struct stat st {};
    const bool exists = ::lstat(name.c_str(), &st) == 0;
    if (exists && !S_ISDIR(st.st_mode)) throw SiteError(name + ": exists and is not a folder");
    if (exists && !IsEmptyOrSite(target))
        throw SiteError(name + ": a folder that holds no site exported before: name a new "
                               "folder, an empty one or an earlier export");
    const fs::path parent = target.has_parent_path() ? target.parent_path() : fs::path(".");
    std::string temp = (parent / ("." + target.filename().string() + ".new-XXXXXX")).string();
    if (::mkdtemp(temp.data()) == nullptr) throw SiteError(Cause(temp));
    try {
        // mkdtemp makes a folder for its owner alone; a site is for readers.
        const mode_t mask = ::umask(0);
        ::umask(mask);
        if (::chmod(temp.c_str(), 0777 & ~mask) != 0) throw SiteError(Cause(temp));
        build([&temp](const std::string& file, const std::string& bytes) {
            WriteFile(temp + "/" + file, bytes);
        });
        WriteFile(temp + "/" + kMarkerName, kMarker);
        if (!exists) {
            if (::rename(temp.c_str(), name.c_str()) != 0) throw SiteError(Cause(name));
            return;
        }
        // One exchange of the two folders, so that the name never stands for no site; the old
        // one then goes with the temporary name.
        if (::renameat2(AT_FDCWD, temp.c_str(), AT_FDCWD, name.c_str(), RENAME_EXCHANGE) != 0) {
            if (errno != EINVAL && errno != ENOSYS) throw SiteError(Cause(name));
            const std::string old = temp + ".old";
            if (::rename(name.c_str(), old.c_str()) != 0) throw SiteError(Cause(name));
            if (::rename(temp.c_str(), name.c_str()) != 0) {
                const std::string cause = Cause(name);
                ::rename(old.c_str(), name.c_str());
                throw SiteError(cause);
            }
            temp = old;
        }
        std::error_code ec;
        fs::remove_all(temp, ec);
    } catch (...) {
        std::error_code ec;
        fs::remove_all(temp, ec);
        throw;
    }
}

} // namespace nodaria
