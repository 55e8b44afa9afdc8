#pragma once
// The registry's work on its data directory, one step of an operation per call, so the window
// composes them in its own order and a failure leaves everything before it done. No call
// keeps the data path: each file name formed reads it anew, so an edit of the settings file
// takes effect at the next file access.

#include <cstdint>
#include <functional>
#include <optional>
#include <string>

#include "registry/pages.h"
#include "store/settings.h"
#include "store/vocabulary.h"

namespace nodaria {

using DataPathSource = std::function<std::string()>;

class Registry {
public:
    explicit Registry(DataPathSource dataPath = GetDataPath);

    // The data path + fileName.
    std::string PathOf(const std::string& fileName) const;

    // A missing file shows as an empty record.
    OidPage ReadOidPage(const std::string& fileName) const;
    RaPage ReadRaPage(const std::string& fileName) const;
    // Re-read the file, take over the fields the page changed and write the file with
    // today's update date, only when one of them differed. True when written.
    bool SaveOidPage(const std::string& fileName, const OidPage& page) const;
    bool SaveRaPage(const std::string& fileName, const RaPage& page) const;

    // The first free record number of a kind; the root's number is never free.
    std::string NewNumber(RecordKind kind) const;

    // Lists the new child in its parent's CHLD lines (the root file gets its identity the
    // first time it is written) and gives back the RA the parent has stored.
    std::string LinkChild(std::int32_t parentNumber, const std::string& childNumber,
                          const std::string& childOid) const;
    // Writes the new child's file; the rest of a file already of that name stays.
    void WriteNewOid(const std::string& number, const std::string& oid, const std::string& ra,
                     std::int32_t parentNumber, const std::string& parentOid) const;
    void WriteNewRa(const std::string& number, const std::string& name) const;
    // Lists the new RA in the RA root, made when it is missing.
    void LinkRa(const std::string& number, const std::string& name) const;

    // True when the file was there and is gone.
    bool DeleteRecordFile(RecordKind kind, std::int32_t number) const;
    // Takes the first CHLD entry of oid out of the parent's file, which is written either way.
    void UnlinkChild(std::int32_t parentNumber, const std::string& oid) const;
    // Takes the RA's entry out of the RA root; the stored name of the entry taken, nothing
    // when no entry lists the number.
    std::optional<std::string> UnlinkRa(std::int32_t number) const;

    const DataPathSource& DataPath() const { return dataPath_; }

private:
    DataPathSource dataPath_;
};

// Deletes every OID file whose stored OID lies below oid, so files no parent lists go too.
// Returns how many were deleted.
int DeleteDescendantFiles(const DataPathSource& dataPath, const std::string& oid);

} // namespace nodaria
