#pragma once
// The record files of a generated registry.
//
// The generator writes the bytes with its own code, not with the program's writer, for two
// reasons. The benchmarks measure that writer: their input must stay the same when it changes,
// or a change would move both sides of a comparison at once. And the program's writer replaces
// each file atomically with two fsyncs, which for 100,000 files would take minutes for a cache
// that can always be made again. A test reads every generated file with the program's reader
// and writes it back with the program's formatter, so the two cannot drift apart unnoticed.

#include "gen_shape.h"

#include <cstdint>
#include <string>

namespace nodaria::bench {

// Bump whenever the bytes written change, so that cached registries are made anew.
constexpr int kGeneratorVersion = 1;

// The OID and RA record files of the shape (and the RA root) into dir, which ends with '/'.
void WriteRegistryFiles(const RegistryShape& shape, const std::string& dir);

// dir/NODARIA.INI naming dir as the data path.
void WriteSettings(const std::string& dir);

// Creates or truncates path and writes bytes; throws std::runtime_error.
void WriteBytes(const std::string& path, const std::string& bytes);

// The 8-digit record number of a file name.
std::string Pad8(std::int32_t n);

} // namespace nodaria::bench
