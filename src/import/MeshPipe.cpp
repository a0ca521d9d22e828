/*
 * Flattens a model or an error line into one byte message and rebuilds it. A single set of
 * Transfer functions walks the data, with TWriter appending bytes and TReader consuming them, so
 * the order of calls inside those functions is the message layout. A 13-byte header of magic,
 * version and kind comes first, and Decode checks it before touching the body. A mesh that has
 * been read in full must then pass CheckMesh before its corners are indexed. Bad input is thrown
 * as EMalformed and turned by Decode into a result, with the half-filled model dropped.
 */
#include "import/MeshPipe.h"

#include <algorithm>
#include <cstring>
#include <new>
#include <type_traits>

#include "platform/Exception.h"
#include "platform/ImageFile.h"

namespace MeshPipe {
namespace {

// Eight characters without a terminating zero, so this is compared by its length and not as a C
// string.
constexpr char Magic[8] = {'V', 'U', '3', 'D', 'M', 'E', 'S', 'H'};
// Parent and child are the same build, so host byte order serves; the
// version guards against a reader program of another build.
constexpr uint32_t Version = 1;
constexpr uint8_t MeshKind = 'M';
constexpr uint8_t ErrorKind = 'E';

// Known only in this file. Decode catches it as Exception; the encoders do not catch it, so their
// callers can only meet it as its base class.
class EMalformed : public Exception {
public:
  using Exception::Exception;
};

class TWriter {
public:
  template <class T>
  void Scalar(const T& value) {
    Raw(&value, sizeof value);
  }
  void Raw(const void* bytes, size_t count) {
    const auto* p = static_cast<const uint8_t*>(bytes);
    Bytes.insert(Bytes.end(), p, p + count);
  }
  // The least item size matters only when reading; it is accepted here so that the Transfer
  // functions can call either class alike.
  void Count(uint64_t& count, size_t) { Scalar(count); }

  static constexpr bool Reading = false;
  std::vector<uint8_t> Bytes;
};

// A cursor over bytes it does not own: the buffer must outlive it. Every advance goes through Raw,
// which keeps the position and the bytes left in step.
class TReader {
public:
  TReader(const uint8_t* bytes, size_t count) : at_(bytes), left_(count) {}

  template <class T>
  void Scalar(T& value) {
    Raw(&value, sizeof value);
  }
  void Raw(void* bytes, size_t count) {
    Expect(count);
    // An empty string or vector may hand over a null pointer, which memcpy must not be given even
    // for zero bytes.
    if (count > 0) std::memcpy(bytes, at_, count);
    at_ += count;
    left_ -= count;
  }
  // Items of at least `least` bytes each cannot outnumber the bytes left,
  // so a false count never allocates more than the message could fill.
  void Count(uint64_t& count, size_t least) {
    Scalar(count);
    // Dividing avoids the overflow that multiplying a huge count could cause. With 100 bytes left
    // and items of at least 24, a count of 4 passes and 5 is refused.
    if (count > left_ / least) throw EMalformed("a count larger than the message");
  }
  // Refuses a claim of more bytes than are left before anything is made for them.
  void Expect(uint64_t count) const {
    if (count > left_) throw EMalformed("the message ends early");
  }
  bool AtEnd() const { return left_ == 0; }

  static constexpr bool Reading = true;

private:
  const uint8_t* at_;
  size_t left_;
};

// Fewest bytes one item of each kind takes in a message.
template <class T>
constexpr size_t LeastBytes = std::is_arithmetic_v<T> ? sizeof(T) : 8;
// The general value of 8 fits strings and vectors, which take at least their 64-bit length. A type
// with a larger fixed part gets its own figure, which must never exceed what its Transfer writes,
// or valid messages would be refused.
template <>
constexpr size_t LeastBytes<T3DVector> = 4 * sizeof(double);
template <>
constexpr size_t LeastBytes<TMeshCorner> = 3 * sizeof(int32_t);
// An empty group is three 64-bit counts: name length, elements and children.
template <>
constexpr size_t LeastBytes<TMeshGroup> = 3 * sizeof(uint64_t);
// A lower bound, not the exact size: the four colours alone take 480 bytes with empty file names,
// and the five maps add more.
template <>
constexpr size_t LeastBytes<std::unique_ptr<TMaterial>> = 512;

// One function per type serves both directions: the writer only reads the
// fields, the reader fills them. Encoding takes a const model through the
// same functions; the writer never changes it.

template <class Io, class T>
  requires(std::is_arithmetic_v<T> && !std::is_same_v<T, bool>)
void Transfer(Io& io, T& value) {
  io.Scalar(value);
}

// Goes through a byte because a bool holding anything but 0 or 1 is undefined behaviour, so a
// received value is checked before it becomes one.
template <class Io>
void Transfer(Io& io, bool& flag) {
  auto byte = static_cast<uint8_t>(flag);
  io.Scalar(byte);
  if (byte > 1) throw EMalformed("a flag that is neither 0 nor 1");
  flag = byte == 1;
}

template <class Io>
void Transfer(Io& io, std::string& text) {
  uint64_t count = text.size();
  io.Count(count, 1);
  // When writing, the count is the present size and this changes nothing; when reading, Count has
  // already bounded it by the bytes left.
  text.resize(count);
  io.Raw(text.data(), count);
}

template <class Io, class T>
void Transfer(Io& io, std::vector<T>& items) {
  uint64_t count = items.size();
  io.Count(count, LeastBytes<T>);
  items.resize(count);
  for (T& item : items) Transfer(io, item);
}

template <class Io>
void Transfer(Io& io, T3DVector& v) {
  Transfer(io, v.x);
  Transfer(io, v.y);
  Transfer(io, v.z);
  Transfer(io, v.w);
}

template <class Io>
void Transfer(Io& io, TMeshCorner& corner) {
  Transfer(io, corner.Position);
  Transfer(io, corner.TexCoord);
  Transfer(io, corner.Normal);
}

template <class Io>
void Transfer(Io& io, TUVW& uvw) {
  Transfer(io, uvw.u);
  Transfer(io, uvw.v);
  Transfer(io, uvw.w);
}

template <class Io>
void Transfer(Io& io, TMColor& k) {
  for (int32_t* channel : {&k.R, &k.G, &k.B, &k.Kind}) Transfer(io, *channel);
  for (double* value : {&k.Rf, &k.Gf, &k.Bf, &k.Factor}) Transfer(io, *value);
  Transfer(io, k.RGB);
  Transfer(io, k.XYZ);
  Transfer(io, k.SpectralFile);
}

// Rows without their padding: read into a picture, written from a const one.
template <class Io, class Bitmap>
void TransferRows(Io& io, Bitmap& bitmap) {
  for (int32_t y = 0; y < bitmap.Height(); ++y) io.Raw(bitmap.ScanLine(y), static_cast<size_t>(bitmap.Width()) * 3);
}

// The sides, then the rows. A picture read is built whole before the map
// shares it.
template <class Io>
void TransferPixels(Io& io, TMmapK& map) {
  // A map just created by the reader has no bitmap, so these zeros are overwritten by the received
  // sides. When writing, a loaded map without a bitmap is sent as 0 by 0, which the reader
  // refuses.
  int32_t width = map.Bitmap ? map.Bitmap->Width() : 0, height = map.Bitmap ? map.Bitmap->Height() : 0;
  Transfer(io, width);
  Transfer(io, height);
  if constexpr (Io::Reading) {
    if (width < 1 || height < 1 || width > ImageFile::MaxImageSide || height > ImageFile::MaxImageSide)
      throw EMalformed("a texture of impossible size");
    // Three bytes a pixel, so 2 by 3 claims 18. The product is taken in 64 bits and checked before
    // the bitmap is allocated.
    io.Expect(static_cast<uint64_t>(width) * height * 3);
    auto bitmap = std::make_shared<TBitmap24>(width, height);
    TransferRows(io, *bitmap);
    map.Bitmap = std::move(bitmap);
  } else if (map.Bitmap) {
    TransferRows(io, *map.Bitmap);
  }
}

template <class Io>
void Transfer(Io& io, TMmapK& map) {
  for (bool* flag : {&map.Loaded, &map.BlendU, &map.BlendV, &map.ColorCorrection, &map.Clamp, &map.HasBumpMultiplier,
                     &map.Embedded})
    Transfer(io, *flag);
  for (int32_t* value : {&map.Width, &map.Height, &map.TextureResolution}) Transfer(io, *value);
  for (double* value : {&map.BumpMultiplier, &map.Base, &map.Gain}) Transfer(io, *value);
  Transfer(io, map.ImfChan);
  for (TUVW* uvw : {&map.Offset, &map.Scale, &map.Turbulence}) Transfer(io, *uvw);
  Transfer(io, map.FileName);
  Transfer(io, map.SourcePath);
  // Loaded was transferred with the flags above, so both sides already agree on whether pixels
  // follow.
  if (map.Loaded) TransferPixels(io, map);
}

template <class Io>
void Transfer(Io& io, TMaterial& m) {
  Transfer(io, m.Name);
  Transfer(io, m.Illum);
  for (double* value : {&m.Ns, &m.Ni, &m.D, &m.Sharpness}) Transfer(io, *value);
  Transfer(io, m.Halo);
  for (TMColor* colour : {&m.Ka, &m.Kd, &m.Ks, &m.Tf}) Transfer(io, *colour);
  for (TMmapK* map : {&m.MapKa, &m.MapKd, &m.MapKs, &m.MapD, &m.MapNs}) Transfer(io, *map);
}

template <class Io>
void Transfer(Io& io, std::unique_ptr<TMaterial>& material) {
  // Resizing the vector on reading leaves null pointers, so each gets a material to fill here.
  if (!material) material = std::make_unique<TMaterial>();
  Transfer(io, *material);
}

template <class Io>
void Transfer(Io& io, TMeshGroup& group, int depth) {
  // The root is depth 0. The limit bounds the recursion here and later in CheckGroups, and it
  // applies to writing too, so encoding a deeper tree throws.
  if (depth > AssimpReader::MaxGroupDepth) throw EMalformed("a group tree too deep");
  Transfer(io, group.Name);
  Transfer(io, group.Elements);
  uint64_t count = group.Children.size();
  io.Count(count, LeastBytes<TMeshGroup>);
  group.Children.resize(count);
  for (TMeshGroup& child : group.Children) Transfer(io, child, depth + 1);
}

template <class Io>
void Transfer(Io& io, TMeshRead& read) {
  TMesh& m = read.Mesh;
  // Adding, dropping or reordering fields here or in the functions below this one changes the
  // layout, and Version must change with it.
  for (auto* array : {&m.Positions, &m.TexCoords, &m.Normals, &m.ParamVertices}) Transfer(io, *array);
  Transfer(io, m.Kinds);
  Transfer(io, m.CornerCounts);
  Transfer(io, m.ElementMaterials);
  Transfer(io, m.Corners);
  Transfer(io, m.Materials);
  Transfer(io, m.Groups, 0);
  Transfer(io, read.Warnings);
}

// ---- what the parent may rely on once a mesh is decoded ----

void Require(bool condition, const char* what) {
  if (!condition) throw EMalformed(what);
}

bool IndexIn(int32_t index, size_t count, bool optional) {
  // With a count of 3, indices 0 to 2 pass; NoIndex passes only where the entry is optional.
  return (optional && index == TMeshCorner::NoIndex) || (index >= 0 && static_cast<size_t>(index) < count);
}

void CheckGroups(const TMeshGroup& group, size_t elements) {
  for (const int32_t e : group.Elements) Require(IndexIn(e, elements, false), "a group names a missing element");
  for (const TMeshGroup& child : group.Children) CheckGroups(child, elements);
}

// A loaded map's sides are its bitmap's, which the renderer trusts.
void CheckMaps(const TMaterial& m) {
  for (const TMmapK* map : {&m.MapKa, &m.MapKd, &m.MapKs, &m.MapD, &m.MapNs})
    Require(!map->Loaded || (map->Width == map->Bitmap->Width() && map->Height == map->Bitmap->Height()),
            "a texture whose sides disagree");
}

void CheckMesh(const TMesh& m) {
  const size_t elements = m.Kinds.size();
  // Comes first because the loop below uses one index for all three arrays.
  Require(m.CornerCounts.size() == elements && m.ElementMaterials.size() == elements,
          "element arrays of unequal length");
  // Decode has removed the default material, so an empty list can really arrive.
  Require(!m.Materials.empty(), "no materials");
  for (const auto& material : m.Materials) CheckMaps(*material);
  uint64_t corners = 0;
  for (size_t e = 0; e < elements; ++e) {
    Require(m.Kinds[e] == ekFace || m.Kinds[e] == ekLine, "an element of unknown kind");
    Require(m.CornerCounts[e] >= 1, "an element without corners");
    Require(IndexIn(m.ElementMaterials[e], m.Materials.size(), false), "an element names a missing material");
    // The count is known to be at least 1 here, so the cast cannot wrap a negative. Elements of 3,
    // 4 and 2 corners need exactly 9 entries in Corners.
    corners += static_cast<uint64_t>(m.CornerCounts[e]);
  }
  Require(corners == m.Corners.size(), "corner counts that do not add up");
  for (const TMeshCorner& c : m.Corners)
    Require(IndexIn(c.Position, m.Positions.size(), false) && IndexIn(c.TexCoord, m.TexCoords.size(), true) &&
                IndexIn(c.Normal, m.Normals.size(), true),
            "a corner names a missing entry");
  CheckGroups(m.Groups, elements);
}

std::vector<uint8_t> Header(uint8_t kind) {
  TWriter writer;
  writer.Raw(Magic, sizeof Magic);
  writer.Scalar(Version);
  writer.Scalar(kind);
  return std::move(writer.Bytes);
}

}  // namespace

// The header replaces the writer's empty buffer, and the body is appended after it.
std::vector<uint8_t> EncodeMesh(const TMeshRead& read) {
  TWriter writer;
  writer.Bytes = Header(MeshKind);
  Transfer(writer, const_cast<TMeshRead&>(read));
  return std::move(writer.Bytes);
}

std::vector<uint8_t> EncodeError(const std::string& error) {
  TWriter writer;
  writer.Bytes = Header(ErrorKind);
  Transfer(writer, const_cast<std::string&>(error));
  return std::move(writer.Bytes);
}

TMessage Decode(const uint8_t* bytes, size_t count, TMeshRead& read, std::string& text) {
  read = TMeshRead();
  text.clear();
  try {
    TReader reader(bytes, count);
    char magic[sizeof Magic];
    uint32_t version = 0;
    uint8_t kind = 0;
    reader.Raw(magic, sizeof magic);
    Require(std::equal(magic, magic + sizeof magic, Magic), "not a message of the model reader");
    reader.Scalar(version);
    Require(version == Version, "a message of another version");
    reader.Scalar(kind);
    Require(kind == MeshKind || kind == ErrorKind, "a message of unknown kind");
    if (kind == ErrorKind) {
      Transfer(reader, text);
      Require(reader.AtEnd(), "bytes after the message");
      return TMessage::Error;
    }
    // The mesh's own "default" material gives way to the ones sent.
    read.Mesh.Materials.clear();
    Transfer(reader, read);
    Require(reader.AtEnd(), "bytes after the message");
    CheckMesh(read.Mesh);
    // Must follow CheckMesh, so that it works on counts and indices already known to fit.
    read.Mesh.IndexCorners();
    return TMessage::Mesh;
  } catch (const Exception& e) {
    text = e.Message();
  } catch (const std::bad_alloc&) {
    text = "a message too large to hold";
  }
  // Reached only after a failure, since both good outcomes return inside the try.
  read = TMeshRead();
  return TMessage::Malformed;
}

}  // namespace MeshPipe
