/*
 * Checks the exported 3D files and prints their contents as text. Bytes come from memory or a file
 * through a source, and a reader takes big-endian fields from it, moving one shared position
 * forward. The decoders call each other from the outside in: database, stream, object, then its
 * faces, segments, materials and bitmaps, in the order the bytes are stored. A breach of the
 * layout throws an exception that ends the decoding and becomes the error text. A database is
 * first joined into one payload, which is then decoded like a bare stream.
 */
#include "export/StreamDecoder.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <fstream>
#include <sstream>
#include <stdexcept>

#include "platform/FileSystem.h"
#include "export/ZO3VStreamDB.h"
#include "platform/ByteStream.h"
#include "platform/NumberFormat.h"

namespace StreamDecoder {
namespace {

// The record count is a word and each record a "DBLK" block of at most
// 4096 bytes with its entry in the record list.
constexpr uint64_t MaxDatabaseRecords = 65535, MaxRecordData = 4096;
// The 78-byte header, then per record 8 bytes in the record list, 8 of signature and length, and
// the data: 78 + 65535 * 4112 = 269479998 bytes.
constexpr uint64_t MaxDatabaseSize = 78 + MaxDatabaseRecords * (8 + 8 + MaxRecordData);

// Thrown for any breach of the layout. DecodeSource catches this type alone, so other exceptions,
// such as a failed allocation, pass through to the caller.
class Malformed : public std::runtime_error {
public:
  using std::runtime_error::runtime_error;
};

// Where the bytes come from: memory, or a file read field by field, so that
// decoding a large file costs what is decoded of it, not its size.
class Source {
public:
  virtual ~Source() = default;
  virtual size_t Size() const = 0;
  // `count` bytes at `offset`, all within Size().
  virtual void Read(size_t offset, void* into, size_t count) = 0;
};

class MemorySource : public Source {
public:
  explicit MemorySource(std::vector<uint8_t> bytes) : bytes_(std::move(bytes)) {}
  size_t Size() const override { return bytes_.size(); }
  void Read(size_t offset, void* into, size_t count) override {
    // An empty vector may have a null data pointer, which memcpy must not be given even for 0
    // bytes.
    if (count) std::memcpy(into, bytes_.data() + offset, count);
  }

private:
  std::vector<uint8_t> bytes_;
};

// The size is fixed at construction. If the file turns out shorter while it is being read, the
// failed read is reported as malformed.
class FileSource : public Source {
public:
  FileSource(const std::string& path, size_t size) : in_(path, std::ios::binary), size_(size) {}
  bool IsOpen() const { return in_.is_open(); }
  size_t Size() const override { return size_; }
  // Fields follow one another, so the file is only repositioned for a jump
  // and otherwise read through its buffer.
  void Read(size_t offset, void* into, size_t count) override {
    if (offset != next_) in_.seekg(static_cast<std::streamoff>(offset));
    if (!in_.read(static_cast<char*>(into), static_cast<std::streamsize>(count)))
      throw Malformed("the file cannot be read at offset " + std::to_string(offset));
    // Moved on after a successful read, so it matches the stream's real position.
    next_ = offset + count;
  }

private:
  std::ifstream in_;
  size_t size_;
  size_t next_ = 0;
};

// Big-endian reads that name the field and its offset when the bytes end.
class Reader {
public:
  // Holds a reference, so the source must outlive the reader.
  explicit Reader(Source& source) : source_(source) {}

  uint8_t Byte(const std::string& what) { return static_cast<uint8_t>(Field(1, what)); }
  uint16_t Word(const std::string& what) { return static_cast<uint16_t>(Field(2, what)); }
  uint32_t Long(const std::string& what) { return static_cast<uint32_t>(Field(4, what)); }
  // Joins the eight bytes into an integer first, so the result does not depend on the byte order
  // of the host.
  double Double(const std::string& what) { return std::bit_cast<double>(Field(8, what)); }
  std::string Text(size_t count, const std::string& what) {
    // Need runs before the string is allocated, so a huge count from a damaged file fails as
    // truncated instead of claiming memory.
    std::string text(Need(count, what), '\0');
    Take(text.data(), count);
    return text;
  }
  std::vector<uint8_t> Bytes(size_t count, const std::string& what) {
    std::vector<uint8_t> bytes(Need(count, what));
    Take(bytes.data(), count);
    return bytes;
  }
  // The terminator is searched for block by block before the text is taken.
  std::string CString(const std::string& what) {
    char block[4096];
    // Searches ahead without moving the position, so the error below still names the start of the
    // text.
    for (size_t at = position_; at < Size(); at += sizeof block) {
      const size_t count = std::min(sizeof block, Size() - at);
      source_.Read(at, block, count);
      if (const void* nul = std::memchr(block, 0, count)) {
        // The count runs from the current position to the zero, and the zero is then stepped over:
        // with the text at 10 and the zero at 15, five characters are taken and reading goes on at
        // 16.
        std::string text = Text(at + static_cast<size_t>(static_cast<const char*>(nul) - block) - position_, what);
        ++position_;
        return text;
      }
    }
    throw Malformed(what + " at offset " + std::to_string(Position()) + " has no end");
  }
  void Skip(size_t count, const std::string& what) { position_ += Need(count, what); }
  // Takes any position; past the end Remaining gives 0, and the next field fails as truncated.
  void Seek(size_t position) { position_ = position; }
  size_t Position() const { return position_; }
  size_t Remaining() const { return position_ < Size() ? Size() - position_ : 0; }
  size_t Size() const { return source_.Size(); }

private:
  size_t Need(size_t count, const std::string& what) const {
    // Compares with what is left rather than adding to the position, so no count can overflow the
    // test.
    if (count > Remaining())
      throw Malformed("truncated " + what + " at offset " + std::to_string(position_) + ": " +
                      std::to_string(count) + " bytes needed, " + std::to_string(Remaining()) + " left");
    return count;
  }
  void Take(void* into, size_t count) {
    source_.Read(position_, into, count);
    position_ += count;
  }
  // A field of `size` bytes, most significant first.
  uint64_t Field(size_t size, const std::string& what) {
    // Room for the widest field, a double; a larger size must not be passed.
    uint8_t bytes[8];
    Take(bytes, Need(size, what));
    uint64_t value = 0;
    // Shifts earlier bytes up as later ones arrive: 0x01 0x02 gives 1 * 256 + 2 = 258.
    for (size_t i = 0; i < size; ++i) value = value << 8 | bytes[i];
    return value;
  }

  Source& source_;
  size_t position_ = 0;
};

std::string Hex(uint32_t value, int digits) {
  std::ostringstream text;
  text << "0x" << std::uppercase << std::hex;
  // The width applies to the next output alone, so it is set after the prefix: 0x80 with 4 digits
  // prints as 0x0080.
  text.width(digits);
  text.fill('0');
  text << value;
  return text.str();
}

// Shows the word as signed 16-bit, so 0xFFFF prints as -1.
std::string Signed(uint16_t word) { return std::to_string(static_cast<int16_t>(word)); }

// Reads an index and refuses one outside the object's vertices; with no vertices, any index is
// refused.
uint16_t VertexIndex(Reader& in, uint16_t vertices, const std::string& what) {
  const uint16_t index = in.Word(what);
  if (index >= vertices)
    throw Malformed(what + " " + std::to_string(index) + " is outside the " + std::to_string(vertices) + " vertices");
  return index;
}

struct Counts {
  uint16_t vertices = 0, materials = 0;
  // The stored materials some face or segment names.
  std::vector<bool> used;
};

std::string Material(Reader& in, Counts& counts, const std::string& what) {
  const uint16_t word = in.Word(what);
  // 0xFFFF means that no stored material is named; it skips the range check and prints as -1.
  if (word != 0xFFFF) {
    if (word >= counts.materials)
      throw Malformed(what + " " + std::to_string(word) + " is outside the " + std::to_string(counts.materials) +
                      " stored materials");
    // DecodeMaterials later reads these marks. The vector must already have one entry per stored
    // material, which DecodeObject sees to.
    counts.used[word] = true;
  }
  return Signed(word);
}

// The material count comes after the faces and segments that use it, so
// the reader looks ahead for it.
uint16_t MaterialCountAhead(Reader& in, size_t segmentsAt) {
  const size_t back = in.Position();
  in.Seek(segmentsAt);
  const uint16_t segments = in.Word("segment count");
  // A segment is four words: material, reserved word and two vertex indexes.
  in.Skip(size_t{segments} * 8, "segments");
  const uint16_t materials = in.Word("material count");
  // Returns to where the caller was, so the look-ahead leaves no trace in the reading order.
  in.Seek(back);
  return materials;
}

// Reads 44 bytes per face: nine index words and the material word make 20, the three doubles of
// the normal 24. DecodeObject skips by the same figure, so the two must change together.
void DecodeFaces(Reader& in, Counts& counts, std::ostream& out) {
  const uint16_t faces = in.Word("face count");
  out << "  Faces: " << faces << '\n';
  for (uint16_t f = 0; f < faces; ++f) {
    const std::string face = "face " + std::to_string(f);
    // Collected apart and written once the face is read, so a face that breaks off leaves no half
    // line in the output.
    std::ostringstream line;
    line << "    " << face << ": vertices";
    for (int i = 0; i < 3; ++i) line << ' ' << VertexIndex(in, counts.vertices, face + " vertex index");
    // Faces that use no normals or texture coordinates may keep any value
    // there, so those indexes are shown as they are.
    for (const std::string list : {"normals", "texture coordinates"}) {
      line << ", " << list;
      for (int i = 0; i < 3; ++i) line << ' ' << in.Word(face + " " + list);
    }
    line << ", material " << Material(in, counts, face + " material") << ", normal (";
    for (int i = 0; i < 3; ++i) line << (i ? ", " : "") << NumberFormat::FormatGeneral(in.Double(face + " normal"), '.');
    out << line.str() << ")\n";
  }
}

void DecodeSegments(Reader& in, Counts& counts, std::ostream& out) {
  const uint16_t segments = in.Word("segment count");
  out << "  Segments: " << segments << '\n';
  for (uint16_t s = 0; s < segments; ++s) {
    const std::string segment = "segment " + std::to_string(s);
    // Fields are read into variables before printing, which keeps the reads in stored order.
    const std::string material = Material(in, counts, segment + " material");
    if (in.Word(segment + " reserved word") != 0) throw Malformed(segment + " has a reserved word other than 0");
    const uint16_t a = VertexIndex(in, counts.vertices, segment + " vertex index");
    const uint16_t b = VertexIndex(in, counts.vertices, segment + " vertex index");
    out << "    " << segment << ": material " << material << ", vertices " << a << " " << b << '\n';
  }
}

// Reads one bitmap of the announced size and checks that its header, row length and row count
// agree with that size. The pixels are skipped, not shown.
void DecodeBitmap(Reader& in, uint32_t size, const std::string& what, std::ostream& out) {
  out << "      " << what << " bitmap: ";
  if (size == 0) {
    out << "empty\n";
    return;
  }
  const size_t start = in.Position();
  if (size < 16) throw Malformed(what + " bitmap of " + std::to_string(size) + " bytes is shorter than its header");
  if (in.Text(2, what + " bitmap signature") != "bm") throw Malformed(what + " bitmap does not start with \"bm\"");
  // Variables declared together are initialised from left to right, so the width is read before
  // the height.
  const uint16_t width = in.Word(what + " bitmap width"), height = in.Word(what + " bitmap height");
  const uint16_t rowBytes = in.Word(what + " bitmap row bytes");
  const uint8_t pixelSize = in.Byte(what + " bitmap pixel size"), version = in.Byte(what + " bitmap version");
  const uint16_t density = in.Word(what + " bitmap density");
  const uint32_t transparent = in.Long(what + " bitmap transparent value");
  if (density != 72 && density != 144) throw Malformed(what + " bitmap density " + std::to_string(density));
  if (pixelSize != 1 && pixelSize != 2 && pixelSize != 4 && pixelSize != 8 && pixelSize != 16)
    throw Malformed(what + " bitmap pixel size " + std::to_string(pixelSize));
  // The header gives the size in low-density pixels: a height of 50 at density 144 means 100
  // stored rows.
  const uint32_t rows = uint32_t{height} * density / 72;
  const uint32_t pixelsWide = uint32_t{width} * density / 72;
  // Compared in bits, so padding is allowed: 20 pixels at 1 bit fit a row of 4 bytes, 32 bits.
  if (rowBytes * 8u < pixelsWide * pixelSize)
    throw Malformed(what + " bitmap rows of " + std::to_string(rowBytes) + " bytes cannot hold " +
                    std::to_string(pixelsWide) + " pixels");
  // Computed in 64 bits, because the row bytes times the rows can exceed 32 bits.
  if (size != 16 + uint64_t{rowBytes} * rows)
    throw Malformed(what + " bitmap of " + std::to_string(size) + " bytes does not hold " + std::to_string(rows) +
                    " rows of " + std::to_string(rowBytes) + " bytes");
  in.Skip(size - 16, what + " bitmap rows");
  out << width << " x " << height << ", row bytes " << rowBytes << ", " << int{pixelSize} << " bits, version "
      << int{version} << ", density " << density << ", transparent " << Hex(transparent, 8) << ", " << rows
      << " rows\n";
  if (in.Position() != start + size) throw Malformed(what + " bitmap size mismatch");
}

// Each material starts with a kind byte: 0 for a colour, followed by a marker and three channel
// bytes, or 1 for a texture, followed by two sizes and two bitmaps.
void DecodeMaterials(Reader& in, const Counts& counts, int object, TBlackMaterials* black, std::ostream& out) {
  // The same word that MaterialCountAhead read, so m stays inside counts.used.
  const uint16_t materials = in.Word("material count");
  out << "  Materials: " << materials << '\n';
  for (uint16_t m = 0; m < materials; ++m) {
    const std::string material = "material " + std::to_string(m);
    const uint8_t kind = in.Byte(material + " kind");
    if (kind == 0) {
      if (in.Byte(material + " colour marker") != 0) throw Malformed(material + " colour marker is not 0");
      const int r = in.Byte(material + " red"), g = in.Byte(material + " green"), b = in.Byte(material + " blue");
      out << "    " << material << ": colour " << r << " " << g << " " << b << '\n';
      // Lists black materials that a face or segment names; an unused one is left out. A null list
      // turns this off.
      if (black && r == 0 && g == 0 && b == 0 && counts.used[m]) black->emplace_back(object, m);
      continue;
    }
    if (kind != 1) throw Malformed(material + " has kind " + std::to_string(kind) + ", neither colour nor texture");
    // Both sizes come before the first bitmap, and the bitmaps follow in the same order. A size of
    // 0 means that this density has none.
    const uint32_t doubleSize = in.Long(material + " double-density size");
    const uint32_t lowSize = in.Long(material + " low-density size");
    out << "    " << material << ": texture, double density " << doubleSize << " bytes, low density " << lowSize
        << " bytes\n";
    DecodeBitmap(in, doubleSize, "double-density", out);
    DecodeBitmap(in, lowSize, "low-density", out);
  }
}

// A count and its entries of doubles; the values themselves are not shown.
uint16_t DecodeArray(Reader& in, const std::string& label, size_t entrySize, std::ostream& out) {
  const uint16_t count = in.Word(label + " count");
  out << "  " << label << ": " << count << '\n';
  // Skipping still checks that the whole array is there.
  in.Skip(count * entrySize, label);
  return count;
}

// Reads the name, the body size and the body. Faces are passed over once to find the material
// count behind them, then decoded with the count known.
void DecodeObject(Reader& in, int number, TBlackMaterials* black, std::ostream& out) {
  const std::string name = in.CString("object name");
  const uint32_t bodySize = in.Long("body size");
  // The size counts from here; the name and the size field itself are not part of it.
  const size_t bodyStart = in.Position();
  // Refuses an oversized body up front, before anything of the object is printed.
  if (bodySize > in.Remaining())
    throw Malformed("body of " + std::to_string(bodySize) + " bytes runs past the end of the file");
  out << "Object " << number << ": \"" << name << "\", body " << bodySize << " bytes\n";
  if (in.Word("object constant") != 1) throw Malformed("object constant is not 1");
  out << "  Pixel per unit: " << in.Word("pixel per unit") << '\n';
  Counts counts;
  counts.vertices = DecodeArray(in, "Vertices", 24, out);
  DecodeArray(in, "Normals", 24, out);
  DecodeArray(in, "Texture coordinates", 16, out);
  const size_t facesAt = in.Position();
  // Lands on the segment count, where the look-ahead starts.
  in.Skip(size_t{in.Word("face count")} * 44, "faces");
  counts.materials = MaterialCountAhead(in, in.Position());
  // Must be sized before the faces are decoded, as they mark entries in it.
  counts.used.assign(counts.materials, false);
  in.Seek(facesAt);
  DecodeFaces(in, counts, out);
  DecodeSegments(in, counts, out);
  DecodeMaterials(in, counts, number, black, out);
  // Compares the announced size with the bytes actually read, so a wrong size is caught even when
  // the fields decode.
  if (in.Position() - bodyStart != bodySize)
    throw Malformed("body size " + std::to_string(bodySize) + " but the object holds " +
                    std::to_string(in.Position() - bodyStart) + " bytes");
}

void DecodeStream(Reader& in, TBlackMaterials* black, std::ostream& out) {
  if (in.Text(4, "stream signature") != "ZO3V") throw Malformed("the stream does not start with \"ZO3V\"");
  const uint16_t objects = in.Word("object count");
  out << "Stream: ZO3V, " << objects << " object" << (objects == 1 ? "" : "s") << '\n';
  // Objects follow one another without offsets, so each must be read to its exact end for the next
  // to be found.
  for (int i = 0; i < objects; ++i) DecodeObject(in, i, black, out);
}

// Called after the last object; bytes left over make the file malformed.
void ExpectEnd(const Reader& in) {
  if (in.Remaining() != 0)
    throw Malformed(std::to_string(in.Remaining()) + " bytes follow the last object at offset " +
                    std::to_string(in.Position()));
}

std::string AttributeNames(uint16_t attributes) {
  std::string names;
  // Other bits get no name and show up in the hexadecimal value alone; 0x0088 gives "stream,
  // backup".
  for (const auto& [bit, name] : {std::pair{0x0080, "stream"}, {0x0008, "backup"}, {0x0800, "bundle"}})
    if (attributes & bit) names += std::string(names.empty() ? "" : ", ") + name;
  return names;
}

// The raw stamp and the wall time it holds.
std::string Dated(uint32_t stamp) { return std::to_string(stamp) + " (" + TQV3DStreamDB::PalmDateText(stamp) + ")"; }

// The 78-byte header; the record count is what the caller needs of it.
uint16_t DecodeDatabaseHeader(Reader& in, std::ostream& out) {
  const std::string field = in.Text(32, "database name");
  // The name must end inside its 32-byte field; what follows the zero is not printed.
  const size_t end = field.find('\0');
  if (end == std::string::npos) throw Malformed("database name has no terminating zero");
  const uint16_t attributes = in.Word("attributes");
  const uint16_t version = in.Word("version");
  const uint32_t created = in.Long("creation date"), modified = in.Long("modification date");
  const uint32_t backedUp = in.Long("backup date"), modification = in.Long("modification number");
  const uint32_t appInfo = in.Long("application info offset"), sortInfo = in.Long("sort info offset");
  const std::string type = in.Text(4, "type"), creator = in.Text(4, "creator");
  // Skipped without being shown, but needed to reach the record count, the last 2 of the 78 bytes.
  in.Skip(8, "unique ID seed and next record list");
  const uint16_t records = in.Word("record count");
  out << "Palm database: \"" << field.substr(0, end) << "\", " << in.Size() << " bytes\n"
      << "  Attributes: " << Hex(attributes, 4) << " (" << AttributeNames(attributes) << ")\n"
      << "  Version: " << version << ", modification number " << modification << '\n'
      << "  Dates: created " << Dated(created) << ", modified " << Dated(modified) << ", backed up "
      << Dated(backedUp) << '\n'
      << "  Type: \"" << type << "\", creator: \"" << creator << "\"\n"
      << "  Application info: " << appInfo << ", sort info: " << sortInfo << '\n'
      << "  Records: " << records << '\n';
  // Tested after printing, so the header is shown even for a database that is then refused.
  if (!(attributes & 0x0080)) throw Malformed("the database is not marked as a stream");
  if (records == 0) throw Malformed("the database has no records");
  return records;
}

// Reads an 8-byte entry per record: the offset, an attribute byte and a 3-byte ID. The reader ends
// up just past the list, which JoinRecords takes as the lowest valid offset.
std::vector<uint32_t> DecodeRecordList(Reader& in, uint16_t records, std::ostream& out) {
  std::vector<uint32_t> offsets;
  for (uint16_t i = 0; i < records; ++i) {
    offsets.push_back(in.Long("record offset"));
    const uint8_t recordAttributes = in.Byte("record attributes");
    const uint32_t id = uint32_t{in.Byte("record unique ID")} << 16 | in.Word("record unique ID");
    out << "    record " << i << ": offset " << offsets.back() << ", attributes " << Hex(recordAttributes, 2)
        << ", unique ID " << id << '\n';
  }
  return offsets;
}

// Each record is one "DBLK" block that fills the space up to the next
// record (or the end of the file); the payload is their data joined.
std::vector<uint8_t> JoinRecords(Reader& in, const std::vector<uint32_t>& offsets) {
  std::vector<uint8_t> payload;
  for (size_t i = 0; i < offsets.size(); ++i) {
    const std::string record = "record " + std::to_string(i);
    const size_t next = i + 1 < offsets.size() ? offsets[i + 1] : in.Size();
    // The position is the end of the list for the first record and the end of the previous record
    // after that. A gap is thus accepted before the first record, while overlapping or descending
    // offsets are not.
    if (offsets[i] < in.Position() || offsets[i] > next)
      throw Malformed(record + " offset " + std::to_string(offsets[i]) + " is out of order");
    in.Seek(offsets[i]);
    if (in.Text(4, record + " signature") != "DBLK") throw Malformed(record + " does not start with \"DBLK\"");
    const uint32_t length = in.Long(record + " length");
    // The block must end exactly where the next begins: a record at 88 with length 100 ends at 88
    // + 8 + 100 = 196. The sum is 64-bit so that it cannot wrap.
    if (length > MaxRecordData || offsets[i] + 8 + uint64_t{length} != next)
      throw Malformed(record + " of " + std::to_string(next - offsets[i]) + " bytes announces " +
                      std::to_string(length) + " bytes of data");
    const std::vector<uint8_t> data = in.Bytes(length, record + " data");
    // Joined without the block heads, so an object may run across a record boundary.
    payload.insert(payload.end(), data.begin(), data.end());
  }
  return payload;
}

std::vector<uint8_t> DecodeDatabase(Reader& in, std::ostream& out) {
  // Tested on the file size before any field is read, which also bounds the memory that the
  // payload can take.
  if (in.Size() > MaxDatabaseSize)
    throw Malformed("the file holds " + std::to_string(in.Size()) + " bytes, more than the " +
                    std::to_string(MaxDatabaseSize) + " bytes of " + std::to_string(MaxDatabaseRecords) +
                    " records of " + std::to_string(MaxRecordData) + " bytes");
  const uint16_t records = DecodeDatabaseHeader(in, out);
  const std::vector<uint8_t> payload = JoinRecords(in, DecodeRecordList(in, records, out));
  out << "  Payload: " << payload.size() << " bytes\n";
  return payload;
}

// Runs one file kind on its bytes; false with the reason when they break
// the layout.
bool DecodeSource(const std::string& extension, Source& source, std::ostream& out, std::string& error,
                  TBlackMaterials* black) {
  // Text written before a failure stays in the output, so a reader sees how far the decoding got.
  try {
    Reader file(source);
    if (extension == ".q3d") {
      // This kind is a single object with no signature or count before it, hence the fixed number
      // 0.
      DecodeObject(file, 0, black, out);
      ExpectEnd(file);
      return true;
    }
    if (extension == ".pdb") {
      // The payload reader refers to this source, so it is kept in a named variable until decoding
      // ends.
      MemorySource joined(DecodeDatabase(file, out));
      Reader payload(joined);
      DecodeStream(payload, black, out);
      ExpectEnd(payload);
      return true;
    }
    // Any other extension is taken as a bare stream; the signature check refuses what is not one.
    DecodeStream(file, black, out);
    ExpectEnd(file);
    return true;
  } catch (const Malformed& e) {
    error = e.what();
    return false;
  }
}

}  // namespace

bool Decode(const std::string& extension, std::vector<uint8_t> bytes, std::ostream& out, std::string& error) {
  MemorySource source(std::move(bytes));
  // Passes no list, so black materials are not collected for bytes in memory.
  return DecodeSource(extension, source, out, error, nullptr);
}

bool DecodeFile(const std::string& path, const std::string& extension, std::ostream& out, std::string& error,
                TBlackMaterials* black) {
  // Set in advance for both early returns below and cleared once the file is open.
  error = "Cannot read " + path;
  // Only a regular file is opened: a pipe or a device could block or never end.
  const int64_t size = FileSystem::FileSize(path);
  if (size < 0) return false;
  FileSource source(path, static_cast<size_t>(size));
  if (!source.IsOpen()) return false;
  error.clear();
  return DecodeSource(extension, source, out, error, black);
}

}  // namespace StreamDecoder
