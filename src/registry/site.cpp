/*
 * Turns lists of OIDs and RAs into a static web site of HTML pages with a style sheet, a search
 * script and its index. SiteInputOf finds each OID's parent, Builder makes one page at a time in a
 * reused buffer and hands it to a sink, and WriteSite supplies a sink that ends in files. There
 * the build runs on its own thread and sends batches through PagePipe to the writing thread. All
 * files go into a temporary folder, which takes the target's name only when complete.
 */
#include "registry/site.h"

#include "registry/utf8.h"
#include "text/text.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <condition_variable>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <deque>
#include <exception>
#include <filesystem>
#include <map>
#include <mutex>
#include <string_view>
#include <thread>
#include <unordered_map>
#include <unordered_set>

namespace nodaria {

namespace {

// Tells a folder this program wrote from any other, so that only such a folder is replaced.
const char* const kMarkerName = ".nodaria-site";
// IsEmptyOrSite looks only for the file's presence; this text is not read back.
const char* const kMarker = "A site exported from a Nodaria registry; the next export replaces "
                            "this folder whole.\n";

// The raw string passes "\203A" through as a CSS escape; in an ordinary literal C++ would take
// \203 as an octal escape of its own. The dark scheme redefines only the variables in :root, so
// rules below should take their colours from those.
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
void AppendHtml(std::string& out, std::string_view latin1) {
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
            // 0x7F to 0x9F are control characters in Latin-1 just as those below 0x20 are. The tab
            // has its own case above and does not get here.
            if (c < 0x20 || (c >= 0x7F && c < 0xA0)) {
                out += "\xEF\xBF\xBD";
            } else if (c < 0x80) {
                out.push_back(ch);
            } else {
                // A Latin-1 byte is its own code point, so from 0xA0 up two UTF-8 bytes are
                // enough: 0xE9 becomes 0xC3 0xA9.
                out.push_back(static_cast<char>(0xC0 | (c >> 6)));
                out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
            }
        }
    }
}

// A file name of any bytes: letters, digits and "-" stay, every other byte is "_XX".
void AppendSafeName(std::string& out, std::string_view bytes) {
    static const char hex[] = "0123456789ABCDEF";
    for (const char ch : bytes) {
        const auto c = static_cast<unsigned char>(ch);
        // The underscore is not among the bytes kept, so different names keep different file
        // names: "A B" gives "A_20B", while a literal "A_20B" gives "A_5F20B".
        if (IsAsciiDigit(ch) || IsAsciiUpper(ch) || IsAsciiLower(ch) || ch == '-') {
            out.push_back(ch);
        } else {
            out.push_back('_');
            out.push_back(hex[c >> 4]);
            out.push_back(hex[c & 15]);
        }
    }
}

// Digits and dots keep their readable form, so 1.3.6 gives 1.3.6.html. Any other text is encoded
// behind "oid-", which keeps it from taking the name index.html or that of an RA's page.
void AppendOidPageName(std::string& out, std::string_view dotted) {
    if (dotted.empty()) {
        out += "index.html";
    } else if (dotted.find_first_not_of("0123456789.") == std::string_view::npos) {
        out.append(dotted).append(".html");
    } else {
        out += "oid-";
        AppendSafeName(out, dotted);
        out += ".html";
    }
}

// OidPage builds the same name piece by piece for its RA link; the two must stay alike or the
// links lead nowhere.
std::string RaPageName(const std::string& name) {
    std::string out = "ra-";
    AppendSafeName(out, name);
    return out + ".html";
}

// What a page is written with: texts as they stand, Esc{} escaped, Page{} an OID's page name.
struct Esc {
    std::string_view text;
};
struct Page {
    std::string_view dotted;
};
// Writes straight into the string it refers to, which must outlive it and may also be appended to
// directly between two outputs. The argument's type picks the treatment: a plain string_view goes
// out as markup, so text from the registry has to be wrapped in Esc.
class Out {
public:
    explicit Out(std::string& s) : s_(s) {}
    Out& operator<<(std::string_view text) {
        s_.append(text);
        return *this;
    }
    Out& operator<<(Esc e) {
        AppendHtml(s_, e.text);
        return *this;
    }
    Out& operator<<(Page p) {
        AppendOidPageName(s_, p.dotted);
        return *this;
    }

private:
    std::string& s_;
};

// A date of 1.0 or less counts as not set and gives no row.
void DateRow(Out& out, const char* label, double date) {
    if (date <= 1.0) return;
    const std::string iso = FormatIsoDate(date);
    out << "<dt>" << label << "</dt><dd><time datetime=\"" << iso << "\">" << iso
        << "</time></dd>\n";
}

// The description's further lines, each a line of the page.
void Lines(Out& out, std::string_view text) {
    // The min turns a search that found nothing into the end of the text. For "a\r\nb" the first
    // pass writes a and moves pos to 3, the second writes b and moves it to 6, past the size of 4.
    // With <= a text ending in a line break still yields its last, empty line.
    for (std::size_t pos = 0; pos <= text.size();) {
        const auto end = std::min(text.find("\r\n", pos), text.size());
        if (pos > 0) out << "<br>\n";
        out << Esc{text.substr(pos, end - pos)};
        pos = end + 2;
    }
}

// Makes one site from one input. It holds references to the input and the sink, and paged_ and
// ras_ point into the input's strings and records, so the input must outlive the builder and stay
// unchanged while it runs.
class Builder {
public:
    Builder(const SiteInput& input, const SiteSink& sink) : in_(input), sink_(sink) {
        page_.reserve(16384);
    }

    // Select has to come before any page, since pages ask it for children and for what is
    // included. The sink is handed page_ itself, which the next page overwrites, so a sink must
    // copy what it keeps. Whatever the sink throws ends the build.
    void Run() {
        const auto& oids = in_.oids;
        if (oids.empty()) throw SiteError("there is no OID to export");
        if (oids.size() != in_.parents.size()) throw SiteError("every OID needs its parent");
        // Select includes the first OID without testing it, so a draft in that place has to be
        // refused here. The unnamed root is exempt.
        if (!in_.drafts && oids[0].draft && !oids[0].dotted.empty())
            throw SiteError(oids[0].dotted + " is a draft: give --drafts to publish drafts");
        Select();
        // Where a name is listed twice, emplace keeps the first RA.
        for (const auto& r : in_.ras)
            ras_.emplace(r.name, &r);
        sink_("style.css", kStyle);
        sink_("search.js", kScript);
        SearchIndex();
        sink_("search-index.js", page_);
        OidPage(0);
        sink_("index.html", page_);
        // A top OID with a dotted form gets its page twice: as index.html, where the footer leads,
        // and under its own name, which the breadcrumbs use.
        if (!oids[0].dotted.empty()) sink_(OidPageName(oids[0].dotted), page_);
        std::string name;
        for (std::size_t i = 1; i < oids.size(); ++i) {
            if (!included_[i]) continue;
            OidPage(i);
            name.clear();
            AppendOidPageName(name, oids[i].dotted);
            sink_(name, page_);
        }
        for (const auto& [ra, pages] : raOids_) {
            // An RA that OIDs name but the input does not describe gets no page, and OidPage then
            // shows its name without a link. An RA that no included OID names gets none either.
            if (!ras_.count(ra)) continue;
            RaPage(*ras_.at(ra), pages);
            sink_(RaPageName(ra), page_);
        }
    }

private:
    // Which OIDs get a page, their children, their first identifiers and the RAs they name.
    void Select() {
        const auto& oids = in_.oids;
        included_.assign(oids.size(), false);
        firstChild_.assign(oids.size(), kNone);
        lastChild_.assign(oids.size(), kNone);
        nextSibling_.assign(oids.size(), kNone);
        paged_.reserve(oids.size());
        included_[0] = true;
        for (std::size_t i = 0; i < oids.size(); ++i) {
            const int parent = in_.parents[i];
            if (i > 0) {
                // A parent comes first; an OID listed twice gets the first one's page.
                const bool parentIn = parent >= 0 && static_cast<std::size_t>(parent) < i &&
                                      included_[static_cast<std::size_t>(parent)];
                // An OID is left out when its parent is, so without drafts a draft takes
                // everything below it along.
                included_[i] = parentIn && (in_.drafts || !oids[i].draft) &&
                               !paged_.count(oids[i].dotted) && oids[0].dotted != oids[i].dotted;
                if (!included_[i]) continue;
                // Appends i to its parent's list. If OID 1 has the children 4 and 7,
                // firstChild_[1] is 4, nextSibling_[4] is 7 and lastChild_[1] is 7.
                const auto p = static_cast<std::size_t>(parent);
                (lastChild_[p] == kNone ? firstChild_[p] : nextSibling_[lastChild_[p]]) = i;
                lastChild_[p] = i;
            }
            paged_.emplace(oids[i].dotted, i);
            // The indexes go in ascending, so an RA's page lists its OIDs in the order of the
            // input.
            if (!oids[i].ra.empty()) raOids_[oids[i].ra].push_back(i);
        }
    }

    // The ASN.1 notation (without its closing " }") and the encoding of OID i, from its
    // parent's where it is the parent's OID and one arc more, as it is in all but odd
    // registries: a large site asks for them once per page, and each arc once per page below.
    // Leaves a page's notation in note_ and its encoding in der_ (empty where it has none);
    // an OID with children keeps them for its children.
    void Notations(std::size_t i) {
        if (keptNote_.empty()) {
            keptNote_.resize(in_.oids.size());
            keptDer_.resize(in_.oids.size());
        }
        const std::string& dotted = in_.oids[i].dotted;
        const int parent = in_.parents[i];
        // For a parent of -1 this is no valid index; it is used only once parent >= 0 has been
        // tested.
        const auto p = static_cast<std::size_t>(parent);
        std::string_view arc;
        // Pages are made in input order and a parent precedes its children, so its entry is
        // already filled if it has an encoding. An empty entry sends this OID through the full
        // encoding below.
        if (parent >= 0 && !keptDer_[p].empty()) {
            const std::string& above = in_.oids[p].dotted;
            // The dot must follow the parent's text directly, or 1.20 would pass as lying below
            // 1.2.
            if (dotted.size() > above.size() + 1 && dotted.compare(0, above.size(), above) == 0 &&
                dotted[above.size()] == '.')
                arc = std::string_view(dotted).substr(above.size() + 1);
        }
        // Eighteen digits fit into the 64 bits std::stoull can return. A longer arc, several arcs
        // at once or a leading zero go the long way through EncodeOidDer.
        if (!arc.empty() && arc.size() <= 18 &&
            arc.find_first_not_of("0123456789") == std::string_view::npos &&
            (arc.size() == 1 || arc[0] != '0')) {
            // The kept notation has no closing brace, so the new arc is simply added behind it, as
            // id(6) or plain 6; OidPage writes the " }".
            note_ = keptNote_[p];
            note_ += ' ';
            if (const std::string* id = FirstId(dotted)) {
                note_.append(*id).append("(").append(arc).append(")");
            } else {
                note_.append(arc);
            }
            WithArc(keptDer_[p], std::stoull(std::string(arc)), der_);
        } else {
            try {
                der_ = EncodeOidDer(dotted);
                note_ = Asn1ValueNotation(dotted, [this](const std::string& d) {
                    const std::string* id = FirstId(d);
                    return id ? *id : std::string();
                });
                note_.resize(note_.size() - 2); // the closing " }"
            } catch (const NotationError&) {
                // A record's OID that no encoding has: the page shows it as it stands.
                der_.clear();
            }
        }
        // Where there is no encoding, der_ is empty and note_ may still hold text of an earlier
        // page, so a reader has to test der_ first, as OidPage does.
        if (firstChild_[i] != kNone) {
            keptNote_[i] = note_;
            keptDer_[i] = der_;
        }
    }

    // An encoding with one arc more.
    void WithArc(const DerBytes& der, unsigned long long arc, DerBytes& out) {
        // Finds where the content starts, after the tag and the length. A length byte below 0x80
        // stands alone, giving 2; 0x82 announces two more bytes, giving 4.
        const std::size_t header = der[1] < 0x80 ? 2 : 2 + (der[1] & 0x7F);
        DerBytes& content = content_;
        content.assign(der.begin() + static_cast<std::ptrdiff_t>(header), der.end());
        std::uint8_t groups[10];
        int n = 0;
        // Splits the arc into groups of 7 bits, lowest first; the next loop writes them highest
        // first, with the top bit set on all but the last. 113549 splits into 0D, 77, 06 and is
        // written as 86 F7 0D. The do loop gives arc 0 its one byte, and 18 digits need at most
        // nine groups.
        do {
            groups[n++] = static_cast<std::uint8_t>(arc & 0x7F);
            arc >>= 7;
        } while (arc > 0);
        while (n > 0) {
            --n;
            content.push_back(static_cast<std::uint8_t>(groups[n] | (n > 0 ? 0x80 : 0)));
        }
        out.assign(1, 0x06);
        // The length has to be made anew, as the added arc may push the content over the limit of
        // the short form. 200 bytes are written as 81 C8: the count of length bytes, then the
        // length with its highest byte first.
        if (content.size() < 0x80) {
            out.push_back(static_cast<std::uint8_t>(content.size()));
        } else {
            std::uint8_t bytes[8];
            int k = 0;
            for (std::size_t size = content.size(); size > 0; size >>= 8)
                bytes[k++] = static_cast<std::uint8_t>(size & 0xFF);
            out.push_back(static_cast<std::uint8_t>(0x80 | k));
            while (k > 0)
                out.push_back(bytes[--k]);
        }
        out.insert(out.end(), content.begin(), content.end());
    }

    // The first identifier of the OID with this dotted form; none where it has none.
    const std::string* FirstId(const std::string& dotted) {
        if (const auto it = paged_.find(dotted); it != paged_.end()) {
            const auto& ids = in_.oids[it->second].asn1Ids;
            if (!ids.empty()) return &ids.front();
        }
        if (!in_.above) return nullptr;
        aboveId_ = in_.above(dotted);
        return aboveId_.empty() ? nullptr : &aboveId_;
    }

    void LabelOf(Out& out, std::size_t i) const {
        const auto& dotted = in_.oids[i].dotted;
        if (dotted.empty())
            out << "Object Identifiers";
        else
            out << Esc{dotted};
    }

    void Crumbs(Out& out, std::size_t current) const {
        // Collects the OIDs from the current one upwards and writes them in reverse, top first.
        // The walk ends at a parent of -1, which the first OID must therefore have, as SiteInputOf
        // gives it; for the others Select requires a parent that comes earlier.
        std::vector<std::size_t> chain;
        for (int k = static_cast<int>(current); k >= 0;
             k = in_.parents[static_cast<std::size_t>(k)])
            chain.push_back(static_cast<std::size_t>(k));
        out << "<nav aria-label=\"Breadcrumb\"><ol>\n";
        for (auto k = chain.rbegin(); k != chain.rend(); ++k) {
            if (*k == current) {
                out << "<li aria-current=\"page\">";
            } else {
                out << "<li><a href=\"" << Page{in_.oids[*k].dotted} << "\">";
            }
            LabelOf(out, *k);
            out << (*k == current ? "</li>\n" : "</a></li>\n");
        }
        out << "</ol></nav>\n";
    }

    // Leaves the title element open: the page writes its title text next and Top closes it. The
    // pieces fit only in the order Head, title, Top, breadcrumbs, Search, content, Bottom, since
    // Search closes the header and opens main, which Bottom closes.
    void Head(Out& out) const {
        out << "<!DOCTYPE html>\n<html lang=\"en\">\n<head>\n<meta charset=\"utf-8\">\n"
               "<meta name=\"viewport\" content=\"width=device-width, initial-scale=1\">\n"
               "<title>";
    }

    void Top(Out& out) const {
        out << "</title>\n<link rel=\"stylesheet\" href=\"style.css\">\n"
               "<script src=\"search.js\" defer></script>\n</head>\n<body>\n<header>\n";
    }

    // The form is hidden in the markup and search.js reveals it, so a browser without scripts
    // shows no field that does nothing.
    void Search(Out& out) const {
        out << "<form class=\"search\" role=\"search\" hidden>\n<label>Search "
               "<input type=\"search\" name=\"q\" placeholder=\"OID, identifier or title\" "
               "autocomplete=\"off\"></label>\n<ul></ul>\n</form>\n</header>\n<main>\n";
    }

    void Bottom(Out& out) const {
        out << "</main>\n<footer><p><a href=\"index.html\">";
        LabelOf(out, 0);
        out << "</a></p></footer>\n</body>\n</html>\n";
    }

    void Heading(Out& out, std::size_t i) const {
        const ExportedOid& o = in_.oids[i];
        if (o.title.empty())
            LabelOf(out, i);
        else
            out << Esc{o.title};
    }

    void OidPage(std::size_t i) {
        page_.clear();
        Out out(page_);
        const ExportedOid& o = in_.oids[i];
        Head(out);
        // The window title is the dotted form and then the title, or the dotted form alone where
        // there is no title. The unnamed root gets its heading only.
        if (!o.dotted.empty()) out << Esc{o.dotted} << (o.title.empty() ? "" : " ");
        if (o.dotted.empty() || !o.title.empty()) Heading(out, i);
        Top(out);
        Crumbs(out, i);
        Search(out);
        out << "<h1>";
        Heading(out, i);
        out << "</h1>\n";
        if (o.draft) out << "<p><strong class=\"draft\">Draft</strong></p>\n";
        out << "<dl>\n";
        if (!o.dotted.empty()) {
            out << "<dt>OID</dt><dd><code>" << Esc{o.dotted} << "</code></dd>\n";
            Notations(i);
            if (!der_.empty()) {
                out << "<dt>ASN.1</dt><dd><code>" << Esc{note_} << " }</code></dd>\n"
                    << "<dt>DER</dt><dd><code>";
                static const char digits[] = "0123456789ABCDEF";
                for (std::size_t k = 0; k < der_.size(); ++k) {
                    // The buffer starts with a space, which the first byte skips, so that 0x06 and
                    // 0x03 come out as "06 03".
                    const char hex[3] = {' ', digits[der_[k] >> 4], digits[der_[k] & 15]};
                    out << std::string_view(hex + (k == 0 ? 1 : 0), k == 0 ? 2 : 3);
                }
                out << "</code></dd>\n";
            }
        }
        for (std::size_t k = 0; k < o.asn1Ids.size(); ++k)
            out << (k == 0 ? "<dt>Identifiers</dt>" : "") << "<dd><code>" << Esc{o.asn1Ids[k]}
                << "</code></dd>\n";
        if (!o.title.empty()) out << "<dt>Title</dt><dd>" << Esc{o.title} << "</dd>\n";
        if (!o.ra.empty()) {
            out << "<dt>RA</dt><dd>";
            // Every included OID has entered its RA in raOids_, so where ras_ knows the name, Run
            // also writes that page and the link has a target.
            if (ras_.count(o.ra)) {
                out << "<a href=\"ra-";
                AppendSafeName(page_, o.ra);
                out << ".html\">" << Esc{o.ra} << "</a>";
            } else
                out << Esc{o.ra};
            out << "</dd>\n";
        }
        DateRow(out, "Created", o.created);
        DateRow(out, "Updated", o.updated);
        out << "</dl>\n";
        if (!o.description.empty()) {
            out << "<section>\n<h2>Description</h2>\n<p>";
            Lines(out, o.description);
            out << "</p>\n</section>\n";
        }
        // Select linked only included OIDs, so each child listed here has a page.
        if (firstChild_[i] != kNone) {
            out << "<section>\n<h2>Children</h2>\n<ul class=\"children\">\n";
            for (std::size_t c = firstChild_[i]; c != kNone; c = nextSibling_[c]) {
                const auto& child = in_.oids[c];
                out << "<li><a href=\"" << Page{child.dotted} << "\"><code>" << Esc{child.dotted}
                    << "</code></a>";
                if (!child.title.empty()) out << " " << Esc{child.title};
                if (child.draft) out << " <strong class=\"draft\">Draft</strong>";
                out << "</li>\n";
            }
            out << "</ul>\n</section>\n";
        }
        Bottom(out);
    }

    void RaPage(const ExportedRa& ra, const std::vector<std::size_t>& oids) {
        page_.clear();
        Out out(page_);
        Head(out);
        out << Esc{ra.name};
        Top(out);
        out << "<nav aria-label=\"Breadcrumb\"><ol>\n<li><a href=\"index.html\">";
        LabelOf(out, 0);
        out << "</a></li>\n<li aria-current=\"page\">" << Esc{ra.name} << "</li>\n</ol></nav>\n";
        Search(out);
        out << "<h1>" << Esc{ra.name} << "</h1>\n<dl>\n<dt>RA</dt><dd>" << Esc{ra.name}
            << "</dd>\n";
        // Contact details are put into pages only in this block, so this flag alone decides
        // whether they are published.
        if (in_.contacts) {
            if (!ra.contactName.empty())
                out << "<dt>Contact</dt><dd>" << Esc{ra.contactName} << "</dd>\n";
            if (!ra.contactEmail.empty())
                out << "<dt>E-mail</dt><dd>" << Esc{ra.contactEmail} << "</dd>\n";
            if (!ra.contactPhone.empty())
                out << "<dt>Phone</dt><dd>" << Esc{ra.contactPhone} << "</dd>\n";
        }
        DateRow(out, "Created", ra.created);
        DateRow(out, "Updated", ra.updated);
        out << "</dl>\n<section>\n<h2>OIDs</h2>\n<ul class=\"children\">\n";
        for (const std::size_t i : oids) {
            if (!included_[i]) continue;
            const auto& o = in_.oids[i];
            out << "<li><a href=\"" << Page{o.dotted} << "\"><code>";
            LabelOf(out, i);
            out << "</code></a>";
            if (!o.title.empty()) out << " " << Esc{o.title};
            out << "</li>\n";
        }
        out << "</ul>\n</section>\n";
        Bottom(out);
    }

    // [dotted, identifiers, title, page] per OID, as a script: a page opened from the file
    // system may load a script beside it, but not read a file.
    void SearchIndex() {
        // The search script reads the entries by position, e[0] to e[3], so their order here and
        // in kScript must change together.
        page_ = "window.nodariaIndex = [\n";
        Out out(page_);
        bool first = true;
        for (std::size_t i = 0; i < in_.oids.size(); ++i) {
            if (!included_[i]) continue;
            const auto& o = in_.oids[i];
            std::string ids;
            for (const auto& id : o.asn1Ids)
                ids += (ids.empty() ? "" : " ") + id;
            // The page name needs no JsonString, as AppendOidPageName lets no quote or backslash
            // through.
            out << (first ? "" : ",\n") << "[" << JsonString(o.dotted) << "," << JsonString(ids)
                << "," << JsonString(o.title) << ",\"" << Page{o.dotted} << "\"]";
            first = false;
        }
        out << "\n];\n";
    }

    const SiteInput& in_;
    const SiteSink& sink_;
    std::string page_; // the page being made, its room kept from page to page
    std::vector<bool> included_;
    // The children of each OID in order, as lists through the OIDs.
    static constexpr std::size_t kNone = static_cast<std::size_t>(-1);
    // kNone marks an OID without children in firstChild_ and the end of a list in nextSibling_.
    std::vector<std::size_t> firstChild_, lastChild_, nextSibling_;
    std::string note_; // the page's ASN.1 notation without " }", by Notations()
    // der_ is the encoding of the page being made; content_ is working space of WithArc, a member
    // so that its room is reused.
    DerBytes der_, content_;
    std::vector<std::string> keptNote_; // of the OIDs with children
    std::vector<DerBytes> keptDer_;
    std::string aboveId_;
    std::unordered_map<std::string_view, std::size_t> paged_; // dotted: the OID of its page
    std::map<std::string, std::vector<std::size_t>> raOids_;  // by name: a fixed page order
    std::unordered_map<std::string, const ExportedRa*> ras_;
};

// Reads errno, so it must be called before anything else that may set it, such as the close on a
// failed write.
std::string Cause(const std::string& path) {
    return path + ": " + std::strerror(errno);
}

void WriteFile(const std::string& path, const std::string& bytes) {
    // O_EXCL turns a second page of the same name into an error instead of letting it overwrite
    // the first.
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd < 0) throw SiteError(Cause(path));
    std::size_t done = 0;
    while (done < bytes.size()) {
        // write may take only part of the bytes, so the loop goes on from done. An interrupted
        // call is repeated, while a result of 0 counts as a failure, since the loop could
        // otherwise go round without end.
        const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            const std::string cause = Cause(path);
            ::close(fd);
            throw SiteError(cause);
        }
        done += static_cast<std::size_t>(n);
    }
    // Some file systems report a failed write only on close, so its result counts too.
    if (::close(fd) != 0) throw SiteError(Cause(path));
}

// Pages made on one thread while this one writes them: making a page costs about a third of
// writing its file, so the writing alone sets the pace. They go over in batches, so that the
// threads meet once for many files.
using PageBatch = std::vector<std::pair<std::string, std::string>>;

// A bounded queue between one maker and one writer; notify_one is enough because at most one
// thread waits on each condition. Done ends it from the maker's side and lets the queued batches
// be taken, Stop ends it from the writer's side.
class PagePipe {
public:
    // False once the writer has stopped.
    bool Put(PageBatch& batch) {
        std::unique_lock lock(mutex_);
        // stopped_ belongs in the condition: without it the maker would sleep for good on a full
        // queue that no one empties any more.
        room_.wait(lock, [this] { return queue_.size() < kDepth || stopped_; });
        if (stopped_) return false;
        queue_.push_back(std::move(batch));
        // A moved-from vector has no guaranteed content, and the maker goes on filling this one,
        // so it is emptied explicitly.
        batch.clear();
        ready_.notify_one();
        return true;
    }
    // False when the maker is done and everything is taken.
    bool Take(PageBatch& batch) {
        std::unique_lock lock(mutex_);
        ready_.wait(lock, [this] { return !queue_.empty() || done_; });
        if (queue_.empty()) return false;
        batch = std::move(queue_.front());
        queue_.pop_front();
        room_.notify_one();
        return true;
    }
    // The flag is set under the mutex, as otherwise it could change between the writer's check and
    // its going to sleep, and the wake would be missed.
    void Done() {
        std::lock_guard lock(mutex_);
        done_ = true;
        ready_.notify_one();
    }
    void Stop() {
        std::lock_guard lock(mutex_);
        stopped_ = true;
        room_.notify_one();
    }

private:
    // With batches of 128 pages this lets at most 1024 wait in the queue, which bounds the memory
    // when writing is slower than making.
    static constexpr std::size_t kDepth = 8;
    std::mutex mutex_;
    std::condition_variable ready_, room_;
    std::deque<PageBatch> queue_;
    bool done_ = false, stopped_ = false;
};

// The writer stopped: the maker's sink unwinds the build with it.
struct WriterStopped {};

void WriteWhileBuilding(const std::string& folder,
                        const std::function<void(const SiteSink&)>& build) {
    constexpr std::size_t kBatch = 128;
    PagePipe pipe;
    // Set by the maker and read here only after join, which orders the two, so it needs no lock.
    std::exception_ptr failed;
    std::thread maker([&] {
        PageBatch batch;
        try {
            build([&](const std::string& name, const std::string& bytes) {
                // Copies both strings, because the builder reuses its buffers for the next page.
                batch.emplace_back(name, bytes);
                if (batch.size() == kBatch && !pipe.Put(batch)) throw WriterStopped{};
            });
            // The last batch is usually a short one. The build is over by now, so a false from Put
            // needs no unwinding.
            if (!batch.empty()) pipe.Put(batch);
        } catch (const WriterStopped&) {
        } catch (...) {
            // An exception that left the thread's function would end the program, so it is carried
            // over to the calling thread.
            failed = std::current_exception();
        }
        // Reached on each way out of the build; without it Take would wait forever for another
        // batch.
        pipe.Done();
    });
    try {
        std::string path = folder;
        for (PageBatch batch; pipe.Take(batch);) {
            for (const auto& [name, bytes] : batch) {
                // Cuts the path back to the folder, which comes with its slash, before the next
                // name is added.
                path.resize(folder.size());
                path += name;
                WriteFile(path, bytes);
            }
        }
    } catch (...) {
        // Stop comes before join, because the maker may be waiting for room in the queue. The join
        // is needed before leaving, as the maker uses locals of this function and destroying a
        // joinable thread ends the program.
        pipe.Stop();
        maker.join();
        throw;
    }
    maker.join();
    // Batches queued before the build failed have still been written; WriteSite removes them with
    // the temporary folder.
    if (failed) std::rethrow_exception(failed);
}

// An error in either test counts as a no, so a folder that cannot be examined is not replaced.
bool IsEmptyOrSite(const std::filesystem::path& dir) {
    std::error_code ec;
    if (std::filesystem::exists(dir / kMarkerName, ec)) return true;
    return std::filesystem::is_empty(dir, ec) && !ec;
}

} // namespace

std::string OidPageName(const std::string& dotted) {
    std::string name;
    AppendOidPageName(name, dotted);
    return name;
}

SiteInput SiteInputOf(const std::vector<ExportedOid>& oids, const std::vector<ExportedRa>& ras) {
    SiteInput site;
    site.ras = ras;
    const auto below = [](const std::string& dotted, const std::string& above) {
        return above.empty() ||
               (dotted.size() > above.size() && dotted.compare(0, above.size(), above) == 0 &&
                dotted[above.size()] == '.');
    };
    // The first OID can serve as the top only if all others lie below it: 1.3 with 1.3.6 needs
    // nothing more, while 1.3 with 1.4 gets an unnamed root in front. An empty list gets that root
    // too, and begin() + 1 depends on the test for it.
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
        // Where an OID is listed twice emplace keeps the first entry, so later children go under
        // that one.
        at.emplace(o.dotted, static_cast<int>(site.oids.size()));
        site.oids.push_back(o);
        site.parents.push_back(parent);
    }
    return site;
}

void BuildSite(const SiteInput& input, const SiteSink& sink) {
    Builder(input, sink).Run();
}

// The build runs on another thread while the caller waits here, and what it throws comes out of
// this call.
void WriteSite(const std::string& dir, const std::function<void(const SiteSink&)>& build) {
    namespace fs = std::filesystem;
    std::string name = dir;
    // With a slash at the end, lstat would follow a symbolic link and target.filename() would be
    // empty. A lone "/" is kept.
    while (name.size() > 1 && name.back() == '/')
        name.pop_back();
    const fs::path target(name);
    struct stat st {};
    // lstat looks at a symbolic link itself, so a link to a folder is refused below instead of
    // being replaced.
    const bool exists = ::lstat(name.c_str(), &st) == 0;
    if (exists && !S_ISDIR(st.st_mode)) throw SiteError(name + ": exists and is not a folder");
    if (exists && !IsEmptyOrSite(target))
        throw SiteError(name + ": a folder that holds no site exported before: name a new "
                               "folder, an empty one or an earlier export");
    // The temporary folder lies beside the target, because rename works only within one file
    // system. For out/site it is out/.site.new-XXXXXX, whose last six characters mkdtemp replaces
    // in place.
    const fs::path parent = target.has_parent_path() ? target.parent_path() : fs::path(".");
    std::string temp = (parent / ("." + target.filename().string() + ".new-XXXXXX")).string();
    if (::mkdtemp(temp.data()) == nullptr) throw SiteError(Cause(temp));
    try {
        // mkdtemp makes a folder for its owner alone; a site is for readers.
        const mode_t mask = ::umask(0);
        ::umask(mask);
        // The mask can be read only by setting it, hence the two calls above. With a mask of 022
        // the folder gets 0755.
        if (::chmod(temp.c_str(), 0777 & ~mask) != 0) throw SiteError(Cause(temp));
        WriteWhileBuilding(temp + "/", build);
        // Written after all pages, so a folder carries the marker only when its site is complete,
        // and the next export will recognise it.
        WriteFile(temp + "/" + kMarkerName, kMarker);
        if (!exists) {
            if (::rename(temp.c_str(), name.c_str()) != 0) throw SiteError(Cause(name));
            return;
        }
        // One exchange of the two folders, so that the name never stands for no site; the old
        // one then goes with the temporary name.
        if (::renameat2(AT_FDCWD, temp.c_str(), AT_FDCWD, name.c_str(), RENAME_EXCHANGE) != 0) {
            // These two errors mean that the kernel or the file system knows no exchange. Two
            // renames then do the work, with a short moment between them in which the name does
            // not exist.
            if (errno != EINVAL && errno != ENOSYS) throw SiteError(Cause(name));
            const std::string old = temp + ".old";
            if (::rename(name.c_str(), old.c_str()) != 0) throw SiteError(Cause(name));
            if (::rename(temp.c_str(), name.c_str()) != 0) {
                // The cause is taken before the old folder is put back, since that rename may
                // change errno.
                const std::string cause = Cause(name);
                ::rename(old.c_str(), name.c_str());
                throw SiteError(cause);
            }
            // temp now names what is to be deleted: the old site, which an exchange would have
            // left under the temporary name itself.
            temp = old;
        }
        std::error_code ec;
        // An error here is dropped, as the new site is already in place and a leftover folder does
        // not undo the export.
        fs::remove_all(temp, ec);
    } catch (...) {
        std::error_code ec;
        // The form with an error code does not report a failed removal by throwing, so the first
        // failure is the one passed on.
        fs::remove_all(temp, ec);
        throw;
    }
}

} // namespace nodaria
