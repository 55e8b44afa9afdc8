#pragma once
// A save writes only what the user changed: the page as it was filled is kept beside the page
// as edited, and only the fields that differ between the two are taken over onto the record
// as it is on disk now. A stale page therefore writes nothing, and an edit of another writer
// in a field the user left alone survives.

#include "registry/pages.h"
#include "store/oid_file.h"
#include "store/ra_file.h"

#include <string>
#include <vector>

namespace nodaria {

struct MergeResult {
    bool Changed = false; // the record differs from the file and is to be written
    // The fields the user changed that the file had changed meanwhile too; the user's value
    // was taken.
    std::vector<std::string> Overruled;
};

// The description's first stored line as Title, the lines after it as MemoLines; a line
// break at the end starts no line, as the memo shows none.
OidPage SplitDescription(const std::string& description);

// A record's page as the window shows it: the description split, the dates as yyyy-mm-dd.
OidPage OidPageOf(const OidDef& rec);
RaPage RaPageOf(const RaDef& rec);

// Whether the user changed any field the page saves.
bool OidPageEdited(const OidPage& shown, const OidPage& edited);
bool RaPageEdited(const RaPage& shown, const RaPage& edited);

// Fields compare as a save compares them with the file: the RA and the contact fields byte
// for byte, the description and the identifiers joined and trimmed.
MergeResult MergeOidEdits(const OidPage& shown, const OidPage& edited, OidDef& disk);
MergeResult MergeRaEdits(const RaPage& shown, const RaPage& edited, RaDef& disk);

} // namespace nodaria
