#pragma once
// A static web site of one subtree: a page per OID named by its dotted form, index.html at the
// subtree's root, a page per RA the pages name, a stylesheet and a search that works from the
// file system. The same input gives the same bytes.

#include "registry/export.h"
#include "registry/notation.h"

#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

namespace nodaria {

// A site that cannot be made or put in place; what() says why.
class SiteError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

struct SiteInput {
    // The subtree in tree order: the root first (dotted "" for the whole registry), then every
    // OID below it, each after its parent.
    std::vector<ExportedOid> oids;
    std::vector<int> parents;    // per OID the index of its parent, -1 for the root
    std::vector<ExportedRa> ras; // the RAs the OIDs may name
    // The first identifiers of the OIDs above the root, for the ASN.1 notation.
    FirstIdentifierLookup above;
    bool drafts = false;   // drafts, and what lies below them, are left out without it
    bool contacts = false; // an RA's contact, e-mail and phone only with it
};

// The site of a list of OIDs in tree order, as the export formats give them: the first OID is
// the root where every other lies below it, else the root is the whole registry's; each OID
// hangs on the nearest OID above it in the list. No drafts, no contacts.
SiteInput SiteInputOf(const std::vector<ExportedOid>& oids, const std::vector<ExportedRa>& ras);

// Receives each file of the site: its name in the site's folder and its bytes.
using SiteSink = std::function<void(const std::string& name, const std::string& bytes)>;

// Every file of the site, in a fixed order. Throws SiteError when the root is a draft left out.
void BuildSite(const SiteInput& input, const SiteSink& sink);

// The name of an OID's page: "1.3.6.1.html".
std::string OidPageName(const std::string& dotted);

// The files that build gives are written into a new folder beside dir, which then takes dir's
// place in one rename, so that a reader sees the old site or the new one. An existing dir is
// replaced only when it is empty or a site written here before. Throws SiteError, and leaves
// no folder of its own behind.
void WriteSite(const std::string& dir, const std::function<void(const SiteSink&)>& build);

} // namespace nodaria
