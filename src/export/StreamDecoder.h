#pragma once
// Decodes the files the exporter writes (.pdb, .bin, .q3d) and prints their
// structure, checking every count, offset and index against the layout, so
// that a damaged or foreign file is named as such rather than half shown.
#include <cstdint>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

namespace StreamDecoder {

// The stored materials the handheld draws black, as (object, material)
// numbers from 0 in the file's order: colour entries of black that some
// face or segment names.
using TBlackMaterials = std::vector<std::pair<int, int>>;

// `extension` in lower case: ".pdb" reads the database and then the stream
// it carries, ".q3d" one object, anything else a "ZO3V" stream. False with
// the reason in `error` when the bytes break the layout; what was decoded
// before that point has been printed.
bool Decode(const std::string& extension, std::vector<uint8_t> bytes, std::ostream& out, std::string& error);
// Decode of a file read as it is decoded: what is skipped, such as pixel
// rows, is never held in memory, and a database larger than its record
// count can address is refused before its records are read. False with
// "Cannot read" when the file cannot be opened. Given `black`, the black
// materials are added to it.
bool DecodeFile(const std::string& path, const std::string& extension, std::ostream& out, std::string& error,
                TBlackMaterials* black = nullptr);

}  // namespace StreamDecoder
