#pragma once
// What the OID and RA readers share when a read reports its outcome instead of throwing.

#include "store/file_ops.h"
#include "store/read_outcome.h"
#include "store/store_error.h"

#include <cstddef>
#include <functional>
#include <new>
#include <string>
#include <string_view>

namespace nodaria {

// Why a file is no record of the kind whose version text is expected.
inline std::string VersionCause(std::size_t lines, bool sawVersion, std::string_view version,
                                std::string_view expected) {
    const std::string line = "VERS" + std::string(expected);
    if (lines == 0) return "empty file";
    // The first line then runs on through the whole file: "2022\nSELF...".
    if (version.find('\n') != std::string_view::npos) return "lines end in LF, not CR LF";
    if (!sawVersion) return "no " + line + " line";
    return "version line is not " + line;
}

// Streams the file into reader and turns every way the read can fail into an outcome;
// finish decides on the lines read.
template <class Reader, class Finish>
ReadOutcome GuardRecordRead(const std::string& fileName, Reader& reader, Finish&& finish) {
    try {
        if (const int err = StreamRecordLines(fileName, std::ref(reader)); err != 0)
            return {ReadStatus::CannotOpen, IoErrorText(err, fileName)};
        return finish();
    } catch (const EConvertError& e) {
        return {ReadStatus::BadField, reader.Tag() + " line: " + e.what()};
    } catch (const EInOutError& e) {
        return {ReadStatus::ReadError, e.what()};
    } catch (const std::bad_alloc&) {
        return {ReadStatus::OutOfMemory, "Out of memory"};
    }
}

} // namespace nodaria
