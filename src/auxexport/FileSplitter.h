#pragma once
// Cuts a file into consecutive parts of PartSize bytes (the last one
// shorter) beside it, so that it fits the handheld's transfer limits. Part
// k is named after the source: its extension removed, then "_Part", k with
// at least two digits, and ".bin".
#include <cstdint>
#include <string>

namespace FileSplitter {

constexpr int64_t PartSize = 64000;

// "model.bin", 3 → "model_Part03.bin".
std::string PartName(const std::string& source, int32_t number);

// Writes the parts as one set and sets PartCount to their number (0 for an
// empty file): they replace the files of their names only once all are
// written, and parts of an earlier split beyond the new count are removed.
// False when the source cannot be read or a part cannot be written; then no
// part has changed, and `error` says why.
bool SplitFile(const std::string& source, int32_t& partCount, std::string* error = nullptr);

}  // namespace FileSplitter
