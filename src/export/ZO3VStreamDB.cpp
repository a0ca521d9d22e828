/*
 * Turns a 3D scene into the byte stream the handheld reads and saves it as a Palm database, a
 * binary file or a single object file; it also packs object files already exported into one
 * database or stream. ConvertScene checks and fits the scene, writes it to DataStream through
 * WriteObject and hands that to WriteTarget; PackToPDB and PackToBin fill the same stream through
 * StartPack and PackFiles. Both ways to a database end in BuildPalmDB, which cuts DataStream into
 * records. The steps share DataStream, Report, ErrorMessage and the settings copied into members,
 * so these must be set before a helper runs, and one instance can carry one run at a time.
 */
#include "export/ZO3VStreamDB.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <charconv>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <ostream>

#include "export/QVBitmap.h"
#include "export/ResizeBitmapBilinear.h"
#include "export/StreamDecoder.h"
#include "platform/Color565.h"
#include "platform/Exception.h"
#include "platform/FileSystem.h"
#include "platform/MessagePump.h"
#include "scene/MaterialColour.h"
#include "scene/ObjectView.h"
#include "scene/Structure3D.h"

namespace {

// Data bytes in a full record, without its block header; only the last record of a database may
// hold fewer.
constexpr int32_t RecordSize = 4096;
// The sum of the fields WriteDatabaseFile puts before the record list, from the 32-byte name to
// the record count. The record offsets are computed from it, so a field added there must be
// counted here.
constexpr int32_t HeaderSize = 78;
constexpr int32_t RecordEntrySize = 8;
// Each record starts with a 4-byte signature and a 4-byte length, so records lie RecordSize + 8 =
// 4104 bytes apart.
constexpr int32_t BlockHeaderSize = 8;
constexpr int32_t StreamAttribute = 0x0080;
constexpr int32_t BackupAttribute = 0x0008;
constexpr int32_t BundleAttribute = 0x0800;
// 66 years with 17 leap days: 24107 days of 86400 seconds. Added to a Unix time it gives the Palm
// stamp, subtracted from a stamp it gives the Unix time.
constexpr int64_t SecondsFrom1904To1970 = 2082844800;

const std::string Hyphens(60, '-');

std::string Quoted(const std::string& text) { return "\"" + text + "\""; }

// Names, types and creators are 7-bit text without NUL.
bool IsPlainText(const std::string& text) {
  for (unsigned char c : text)
    if (c < 1 || c > 126) return false;
  // Empty text passes; IsValidDBName and CheckTypeCreator test the length themselves.
  return true;
}

std::string NameWithoutExtension(const std::string& path) {
  return FileSystem::ChangeFileExt(FileSystem::FileName(path), "");
}

// Tells only that a texture was loaded. The bitmap itself may still be absent or empty, which
// WriteTexture refuses.
bool HasTexture(const TMaterial& material) { return material.MapKd.Loaded; }

}  // namespace

// ---- field writers ----

void TQV3DStreamDB::WriteSignature(ByteStream& stream, const std::string& text) {
  // Exactly four bytes go out: shorter text is filled up with zeros, longer text is cut.
  char bytes[4] = {};
  std::memcpy(bytes, text.data(), std::min<size_t>(text.size(), 4));
  stream.Write(bytes, 4);
}

void TQV3DStreamDB::WriteByte(ByteStream& stream, uint8_t value) { stream.WriteU8(value); }

void TQV3DStreamDB::WriteWord(ByteStream& stream, int32_t value) {
  // Only the low 16 bits are kept, so -1 is written as 65535 and 65536 as 0. Callers check ranges
  // first, as CheckIndexes does for indexes.
  stream.WriteBE16(static_cast<uint16_t>(value));
}

void TQV3DStreamDB::WriteLong(ByteStream& stream, uint32_t value) { stream.WriteBE32(value); }

void TQV3DStreamDB::WriteDouble(ByteStream& stream, double value) { stream.WriteBEDouble(value); }

void TQV3DStreamDB::WriteCString(ByteStream& stream, const std::string& text) {
  stream.WriteString(text);
  stream.WriteU8(0);
}

void TQV3DStreamDB::WritePaddedString(ByteStream& stream, const std::string& text, int32_t width) {
  // Text as long as the field or longer is written whole and without padding, which would shift
  // the fields after it. The database name is at most 29 bytes when it gets here, so its 32-byte
  // field ends in at least three zeros.
  stream.WriteString(text);
  const int64_t length = static_cast<int64_t>(text.size());
  if (width >= length + 1) stream.Write(std::string(static_cast<size_t>(width - length), '\0').data(), width - length);
}

// ---- database rules ----

uint32_t TQV3DStreamDB::PalmDateNow() {
  // A fixed time in the environment makes repeated exports carry the same dates. It is taken as it
  // stands, without the local time offset added below.
  if (const char* fixed = std::getenv("SOURCE_DATE_EPOCH")) {
    const char* end = fixed + std::strlen(fixed);
    int64_t seconds = 0;
    const auto [stop, error] = std::from_chars(fixed, end, seconds);
    // The whole value must be one number: an empty value or "12x" is ignored and the clock is used
    // instead.
    if (error == std::errc() && stop == end && stop != fixed)
      return static_cast<uint32_t>(seconds + SecondsFrom1904To1970);
  }
  const std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  // The wall clock as the device shows it: local time without a zone.
  return static_cast<uint32_t>(static_cast<int64_t>(now) + local.tm_gmtoff + SecondsFrom1904To1970);
}

std::string TQV3DStreamDB::PalmDateText(uint32_t stamp) {
  // The stamp counts wall-clock seconds, so reading it as UTC gives the
  // wall time back unchanged.
  const std::time_t wall = static_cast<std::time_t>(static_cast<int64_t>(stamp) - SecondsFrom1904To1970);
  std::tm fields{};
  gmtime_r(&wall, &fields);
  char text[32];
  std::strftime(text, sizeof text, "%Y-%m-%d %H:%M:%S", &fields);
  return text;
}

int32_t TQV3DStreamDB::GetFileSize(const std::string& path) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return 0;
  struct stat st {};
  const bool known = ::fstat(fd, &st) == 0;
  ::close(fd);
  // A file that cannot be opened or examined counts as 0 bytes. The result goes into report lines
  // only.
  return known ? static_cast<int32_t>(st.st_size) : 0;
}

bool TQV3DStreamDB::IsValidDBName(const std::string& text) {
  // The name counts bytes, not characters.
  return !text.empty() && text.size() <= 29 && IsPlainText(text);
}

std::string TQV3DStreamDB::DatabaseNameFor(const std::string& fileName) {
  const std::string name = NameWithoutExtension(fileName);
  // A name that is valid already is returned untouched. Otherwise each character outside 7-bit
  // text becomes one underscore and the result is cut to 29 bytes; an empty name stays empty, so
  // the result can still fail IsValidDBName.
  if (IsValidDBName(name)) return name;
  std::string plain;
  bool replaced = false;
  for (unsigned char c : name) {
    // The continuation bytes of a UTF-8 character belong to its replacement.
    const bool continuation = (c & 0xC0) == 0x80;
    // For "café" the first byte of the last letter gives '_' and its second byte is dropped, so
    // the result is "caf_". A stray continuation byte with nothing replaced before it still gets
    // an underscore of its own.
    if (!(continuation && replaced)) plain += c >= 1 && c <= 126 ? static_cast<char>(c) : '_';
    replaced = c > 126;
  }
  return plain.substr(0, 29);
}

bool TQV3DStreamDB::CheckTypeCreator(const std::string& text) { return text.size() == 4 && IsPlainText(text); }

// ---- report ----

void TQV3DStreamDB::Add(const std::string& line) {
  // Without a report the line is dropped, so these helpers can be called before one is set.
  if (Report) Report->Add(line);
}

void TQV3DStreamDB::Fail(const std::string& line) {
  if (Report) Report->Add(TLineKind::Error, line);
}

void TQV3DStreamDB::AddCountLine(int64_t count, const std::string& what) {
  Add("Converting " + std::to_string(count) + " " + what);
  MessagePump::ProcessMessages();
}

void TQV3DStreamDB::AddResultBlock(const std::string& firstLine, const std::vector<std::string>& sizeLines) {
  Add(firstLine);
  Add("");
  Add(Hyphens);
  for (const std::string& line : sizeLines) Add(line);
  Add(Hyphens);
}

// Every output replaces its target in one step, so a failed write leaves
// the previous file as it was and nothing partial behind.
bool TQV3DStreamDB::SaveFile(const std::string& path, const ByteStream& bytes) {
  std::string why;
  if (FileSystem::WriteFileAtomic(path, bytes.Bytes(), &why)) return true;
  // The reason is kept in ErrorMessage only; the report line for a failed save comes from the
  // callers.
  ErrorMessage = "Cannot write " + path + ": " + why;
  return false;
}

// ---- Palm database ----

namespace {
// Rounds up: 4096 bytes need one record, 4097 need two, and 0 bytes need none.
int64_t RecordsFor(int64_t size) { return size / RecordSize + (size % RecordSize > 0); }
}  // namespace

// The record count is a word.
bool TQV3DStreamDB::FitsDatabase(int64_t size) {
  // Reports the refusal itself. PackFiles calls it with the size the stream would reach, before a
  // file is read, and BuildPalmDB with the size it has.
  if (RecordsFor(size) <= QVMaxWord) return true;
  Fail("Processus aborted: Data size to pack is " + std::to_string(size) + " bytes, more than " +
      std::to_string(QVMaxWord) + " records of " + std::to_string(RecordSize) + " bytes.");
  return false;
}

bool TQV3DStreamDB::BuildPalmDB() {
  try {
    Add("Starting Palm database generation...");
    MessagePump::ProcessMessages();
    // Everything is checked before the output is touched: the size first, then name, type and
    // creator. Each refusal adds its own report line, and callers add a closing error line after
    // it.
    const int64_t size = static_cast<int64_t>(DataStream.Size());
    if (size == 0) {
      Fail("Processus aborted: Data size to pack is 0 bytes.");
      return false;
    }
    if (!FitsDatabase(size)) return false;
    const int64_t records = RecordsFor(size);
    const uint32_t date = PalmDateNow();
    // The file name used in place of an empty DBName is not adapted by DatabaseNameFor, so a file
    // name over 29 bytes is refused below.
    const std::string name = DBName.empty() ? NameWithoutExtension(FileName) : DBName;
    const int32_t attributes =
        StreamAttribute | (SetBackup ? BackupAttribute : 0) | (SetBundle ? BundleAttribute : 0);
    if (!IsValidDBName(name)) {
      Fail("Processus aborted: Invalid database NAME " + Quoted(name) + " (please check string content).");
      return false;
    }
    if (!CheckTypeCreator(DBType)) {
      Fail("Processus aborted: Invalid database TYPE " + Quoted(DBType) + "(please check string content).");
      return false;
    }
    if (!CheckTypeCreator(DBCreator)) {
      Fail("Processus aborted: Invalid database CREATOR " + Quoted(DBCreator) + "(please check string content).");
      return false;
    }
    // Announces the number of records before the first is built; OnProgressDB then follows once
    // for each record, so the two together give a progress share.
    if (OnRecordCount) OnRecordCount(*this, static_cast<int32_t>(records));
    const bool written = WriteDatabaseFile(name, attributes, date, static_cast<int32_t>(records));
    // Also called when the write failed, so a listener that opened something at OnRecordCount can
    // close it in both cases.
    if (OnEndingDB) OnEndingDB(*this);
    return written;
  } catch (...) {
    return false;
  }
}

// The whole file is assembled in memory first, then saved in one piece.
bool TQV3DStreamDB::WriteDatabaseFile(const std::string& name, int32_t attributes, uint32_t date,
                                      int32_t records) {
  try {
    const size_t size = DataStream.Size();
    ByteStream file;
    // The exact final size, so the buffer need not grow: 5000 data bytes make two records and a
    // file of 78 + 2 * 16 + 5000 = 5110 bytes.
    file.Reserve(HeaderSize + static_cast<size_t>(records) * (RecordEntrySize + BlockHeaderSize) + size);
    WritePaddedString(file, name, 32);
    WriteWord(file, attributes);
    WriteWord(file, 1);  // version
    for (int i = 0; i < 3; ++i) WriteLong(file, date);  // creation, modification, last backup
    WriteLong(file, 1);  // modification number
    WriteLong(file, 0);  // application info
    WriteLong(file, 0);  // sort info
    WriteSignature(file, DBType);
    WriteSignature(file, DBCreator);
    WriteLong(file, 0);  // unique ID seed
    WriteLong(file, 0);  // next record list
    WriteWord(file, records);

    // The first block follows the record list directly. With two records it starts at 78 + 16 = 94
    // and the second at 94 + 4104 = 4198.
    const uint32_t firstRecord = HeaderSize + RecordEntrySize * static_cast<uint32_t>(records);
    for (int32_t i = 0; i < records; ++i) {
      WriteLong(file, firstRecord + static_cast<uint32_t>(i) * (RecordSize + BlockHeaderSize));
      WriteByte(file, 0);  // record attributes
      // The record's unique ID takes three bytes, the high byte here and the low word after it.
      // IDs count from 1, so the first record gets 0, 0, 1.
      WriteByte(file, static_cast<uint8_t>((i + 1) >> 16));
      WriteWord(file, i + 1);
    }
    for (int32_t i = 0; i < records; ++i) {
      const size_t offset = static_cast<size_t>(i) * RecordSize;
      // The last record takes what is left: 5000 bytes are split into 4096 and 904. The record
      // count is rounded up from the same size, so the offset stays below it and the subtraction
      // cannot wrap.
      const size_t length = std::min<size_t>(RecordSize, size - offset);
      WriteSignature(file, QVDataBlockSignature);
      WriteLong(file, static_cast<uint32_t>(length));
      file.Write(DataStream.Bytes().data() + offset, length);
      if (OnProgressDB) OnProgressDB(*this);
    }
    return SaveFile(FileName, file);
  } catch (const std::exception& e) {
    ErrorMessage = e.what();
    return false;
  }
}

// ---- 3D object stream ----

bool TQV3DStreamDB::ConvertScene(const T3DScene& scene, const TQVConvInfo& info, ::Report& report) {
  // Working from a copy keeps the run consistent if the caller's settings change while messages
  // are processed.
  const TQVConvInfo settings = info;
  Report = &report;
  ErrorMessage.clear();
  Add("");
  // When several targets are set, the database wins over the binary file and that over the single
  // object. With none set the call ends here, before any file name is made.
  const char* extension = settings.MakePDB ? ".pdb" : settings.MakeBin ? ".bin" : settings.MakeQ3D ? ".q3d" : nullptr;
  if (!extension) return false;
  FileName = OutputPath(settings.FileName, extension, settings.Naming);
  DBName = settings.DBName;
  DBType = settings.DBType;
  DBCreator = settings.DBCreator;
  SetBundle = settings.SetBundle;
  SetBackup = settings.SetBackup;
  ForceEvenDimensions = settings.ForceEvenDimensions;
  MaxTexture = settings.MaxTexture;
  PixelPerUnit = settings.ExportPixelPerUnit ? settings.PixelPerUnit : 1;
  // CheckEmpty and CheckIndexes read the scene through this pointer, so it must be set before
  // them.
  Scene = &scene;

  Add("Starting 3D conversion...");
  MessagePump::ProcessMessages();
  // Stays empty when the scene can be written as it is. It is declared here so that a fitted mesh
  // lives as long as the view made from it.
  std::optional<TStreamFit> fit;
  if (!CheckEmpty() || !FitToStream(scene, settings.Reduce, fit)) return false;
  // A scene the fit leaves alone is written from its own arrays, as it was
  // before any fit existed.
  const TObjectView object = fit ? ViewOf(fit->Mesh) : ViewOf(scene);
  // CheckIndexes reads the elements of the original scene, so it is run only when those are what
  // gets written.
  if ((!fit && !CheckIndexes()) || !CheckTextureRows(object)) return false;
  if (object.TexCoordsAboveOne) Report->Add(TLineKind::Warning, "Warning: Found some Vt > 1 (texture interpolant).");
  if (const std::string warning = NoColourWarning(object); !warning.empty())
    Report->Add(TLineKind::Warning, "Warning: " + warning);
  try {
    TTextureBytes textures;
    DataStream.Clear();
    // A single object file has neither signature nor object count. That is why PackFiles can write
    // one signature and one count and append such files unchanged.
    if (settings.MakePDB || settings.MakeBin) {
      WriteSignature(DataStream, QVStreamSignature);
      WriteWord(DataStream, 1);
    }
    WriteCString(DataStream, settings.ObjectName);
    WriteObject(object, textures);
    // Needs the complete object in DataStream, so it comes after WriteObject and before the bytes
    // are saved.
    WarnAboutTextureBytes(textures);
    Add("");
    return WriteTarget(settings, object, textures);
  } catch (...) {
    // Closes the report after a more specific line where one was added: an undefined texture
    // bitmap gives two error lines. When saving a binary or object file fails, the reason is in
    // ErrorMessage and this is the only error line.
    Fail(settings.MakePDB   ? "ERROR: Fail to create Palm database."
        : settings.MakeBin ? "ERROR: Fail to create Binary file."
                           : "ERROR: Fail to create Q3D file.");
    return false;
  }
}

bool TQV3DStreamDB::CheckEmpty() {
  // Elements include lines, so a scene with lines and no faces passes.
  const char* failure = Scene->VertexCount == 0    ? "Processus aborted: No vertices found (empty 3D object?)."
                        : Scene->ElementCount == 0 ? "Processus aborted: No polygonal faces found (empty 3D object?)."
                                                   : nullptr;
  if (failure) Fail(failure);
  return !failure;
}

// The fit's lines stand where the refusals of polygons, of coordinates
// below 0 and of counts over a word stood before.
bool TQV3DStreamDB::FitToStream(const T3DScene& scene, bool reduce, std::optional<TStreamFit>& fit) {
  try {
    // Runs before the try block of ConvertScene is entered, so these exceptions are turned into
    // report lines here.
    fit = FitSceneToStream(scene, reduce);
  } catch (const Exception& e) {
    Fail(e.Message());
    return false;
  } catch (const std::bad_alloc&) {
    Fail("Processus aborted: Not enough memory to fit the object to the stream.");
    return false;
  }
  if (fit)
    for (const TFitNote& note : fit->Notes) Report->Add(note.Kind == TFitNote::Warning ? TLineKind::Warning : TLineKind::Report, note.Text);
  return true;
}

// Indexes travel as 16-bit words; the counts are the fit's to keep within
// them.
bool TQV3DStreamDB::CheckIndexes() {
  for (int32_t e = 0; e < Scene->ElementCount; ++e) {
    const TElement& element = *Scene->Elements[e];
    const bool face = element.Kind == ekFace;
    if (!face && element.Kind != ekLine) continue;
    // Only what will be written is checked: three corners of a face, every vertex of a line, and
    // nothing of a line with fewer than two vertices.
    const int32_t written = face ? 3 : element.VertexCount >= 2 ? element.VertexCount : 0;
    for (int32_t i = 0; i < written; ++i) {
      // Lines carry no normals or texture coordinates; the 0 in their place passes the check.
      const std::pair<int32_t, const char*> indexes[] = {
          {element.VertexIndex(i), "vertex"},
          {face ? element.NormalIndex(i) : 0, "normal"},
          {face ? element.TexCoordIndex(i) : 0, "texture UV"}};
      for (const auto& [index, what] : indexes) {
        // WriteWord would cut an index outside the range without notice, so -1 would point at
        // entry 65535.
        if (index >= 0 && index <= QVMaxWord) continue;
        Fail("Processus aborted: Element " + std::to_string(e) + " uses " + what + " index " +
            std::to_string(index) + ", outside the limit of 0 to " + std::to_string(QVMaxWord) + ".");
        return false;
      }
    }
  }
  return true;
}

namespace {
struct TPictureSize {
  int32_t Width, Height;
};

// The size within a largest side of `limit` pixels (0: any), in the
// picture's proportions.
TPictureSize LimitedSize(int32_t width, int32_t height, int32_t limit) {
  const int32_t side = std::max(width, height);
  // 1024 x 512 with a limit of 256 becomes 256 x 128. A picture already within the limit is never
  // enlarged.
  if (limit <= 0 || side <= limit) return {width, height};
  auto scaled = [&](int32_t length) {
    // The product is 64-bit so that a large side times the limit cannot overflow. A thin picture
    // keeps at least one pixel: 1000 x 3 with a limit of 100 gives 100 x 1, since 3 * 100 / 1000
    // rounds down to 0.
    return std::max<int32_t>(1, static_cast<int32_t>(int64_t{length} * limit / side));
  };
  return {scaled(width), scaled(height)};
}

std::string TextureName(const TMaterial& material) { return Quoted(FileSystem::FileName(material.MapKd.FileName)); }
}  // namespace

// The double-density bitmap has the widest rows; each must fit the row
// buffer of the bitmap converter.
bool TQV3DStreamDB::CheckTextureRows(const TObjectView& object) {
  // Entry 0 is passed over here and in WriteMaterials; messages and the stream number the
  // materials from 0, hence m - 1.
  for (size_t m = 1; m < object.Materials.size(); ++m) {
    const TMmapK& map = object.Materials[m]->MapKd;
    // A texture without a bitmap is let through here; WriteTexture reports it and stops the
    // conversion.
    if (!HasTexture(*object.Materials[m]) || !map.Bitmap || map.Bitmap->Empty()) continue;
    // The width after the same limit LimitedTexture applies, so a wide texture that will be made
    // smaller is not refused.
    const int32_t width = LimitedSize(map.Bitmap->Width(), map.Bitmap->Height(), MaxTexture).Width;
    const int32_t rowBytes = TQVBitmap::RowBytesFor(16, TQVBitmap::ConvertedSize(width, 144));
    if (rowBytes <= TQVBitmap::RowBufferSize) continue;
    Fail("Processus aborted: Texture bitmap of material " + std::to_string(m - 1) + " is " + std::to_string(width) +
        " pixels wide: its rows of " + std::to_string(rowBytes) + " bytes exceed the limit of " +
        std::to_string(TQVBitmap::RowBufferSize) + " bytes.");
    return false;
  }
  return true;
}

namespace {
void WriteVectors(ByteStream& stream, std::span<const T3DVector> vectors, bool withZ) {
  for (const T3DVector& v : vectors) {
    TQV3DStreamDB::WriteDouble(stream, v.x);
    TQV3DStreamDB::WriteDouble(stream, v.y);
    if (withZ) TQV3DStreamDB::WriteDouble(stream, v.z);
  }
}

int32_t Count(const auto& entries) { return static_cast<int32_t>(entries.size()); }
}  // namespace

// The object after its name: the body size, filled in once the body is
// complete, then geometry, faces, segments and materials.
void TQV3DStreamDB::WriteObject(const TObjectView& object, TTextureBytes& textures) {
  // The size is known only at the end, so a zero holds its place. It counts what follows the size
  // field, without the name or the field itself: the eight fixed words alone give 16 bytes, and
  // each segment adds 8.
  const size_t sizePosition = DataStream.Position();
  WriteLong(DataStream, 0);
  const size_t bodyStart = DataStream.Position();
  WriteWord(DataStream, 1);
  // A scale below 1 is raised to 1.
  WriteWord(DataStream, PixelPerUnit < 1 ? 1 : PixelPerUnit);

  WriteWord(DataStream, Count(object.Vertices));
  AddCountLine(Count(object.Vertices), "vertices");
  WriteVectors(DataStream, object.Vertices, true);
  WriteWord(DataStream, Count(object.Normals));
  AddCountLine(Count(object.Normals), "normal vertices");
  WriteVectors(DataStream, object.Normals, true);
  WriteWord(DataStream, Count(object.TexCoords));
  AddCountLine(Count(object.TexCoords), "texture UV interpolants");
  WriteVectors(DataStream, object.TexCoords, false);
  WriteFaces(object);
  WriteSegments(object);
  WriteMaterials(object, textures);

  const size_t end = DataStream.Position();
  DataStream.Seek(sizePosition);
  WriteLong(DataStream, static_cast<uint32_t>(end - bodyStart));
  // Back to the end, or whatever is written next would land inside the body.
  DataStream.Seek(end);
}

void TQV3DStreamDB::WriteFaces(const TObjectView& object) {
  WriteWord(DataStream, Count(object.Faces));
  AddCountLine(Count(object.Faces), "polygonal faces");
  for (const TObjectFace& face : object.Faces) {
    // The order is three vertex, three normal and three texture indexes, not corner by corner.
    for (const int32_t* indexes : {face.Vertices, face.Normals, face.TexCoords})
      for (int i = 0; i < 3; ++i) WriteWord(DataStream, indexes[i]);
    // The view counts materials from 1 and the stream from 0. The entry WriteMaterials leaves out
    // explains the shift, and segments use the same one.
    WriteWord(DataStream, face.Material - 1);
    WriteDouble(DataStream, face.Normal.x);
    WriteDouble(DataStream, face.Normal.y);
    WriteDouble(DataStream, face.Normal.z);
  }
}

void TQV3DStreamDB::WriteSegments(const TObjectView& object) {
  WriteWord(DataStream, Count(object.Segments));
  AddCountLine(Count(object.Segments), "lines and polylines");
  for (const TObjectSegment& segment : object.Segments) {
    WriteWord(DataStream, segment.Material - 1);
    WriteWord(DataStream, 0);
    WriteWord(DataStream, segment.First);
    WriteWord(DataStream, segment.Second);
  }
}

void TQV3DStreamDB::WriteMaterials(const TObjectView& object, TTextureBytes& textures) {
  const int32_t materials = Count(object.Materials) - 1;
  WriteWord(DataStream, materials);
  AddCountLine(materials, "materials");
  // The converter and the working bitmap are shared by all textures of the object; ConvertTexture
  // sets both anew for each.
  TQVBitmap converter;
  TBitmap24 work;
  for (int32_t m = 1; m <= materials; ++m) {
    const TMaterial& material = *object.Materials[m];
    if (HasTexture(material)) {
      WriteTexture(object, m, converter, work, textures);
      continue;
    }
    // The first byte tells the kinds apart: 0 here for a plain colour, 1 in WriteTexture for a
    // texture. A colour entry takes five bytes.
    WriteByte(DataStream, 0);
    WriteByte(DataStream, 0);
    WriteByte(DataStream, static_cast<uint8_t>(material.Kd.R));
    WriteByte(DataStream, static_cast<uint8_t>(material.Kd.G));
    WriteByte(DataStream, static_cast<uint8_t>(material.Kd.B));
  }
}

void ConvertTexture(const TBitmap24& texture, int32_t density, bool forceEven, TQVBitmap& converter,
                    TBitmap24& work) {
  // Resizing changes the picture in place, so it is done on a copy and the scene's texture stays
  // as it is. The copy belongs to the caller and so outlives this call while the converter is in
  // use.
  work = texture;
  const int32_t W = work.Width(), H = work.Height();
  if (density == 72) {
    // Half of the original picture, rounded down: 101 x 64 gives 50 x 32. forceEven has no effect
    // at this density.
    ResizeBitmap(work, W / 2, H / 2);
  } else {
    const int32_t evenW = W - W % 2, evenH = H - H % 2;
    // A side is shortened by at most one pixel: 101 x 64 becomes 100 x 64. An even picture is not
    // resampled, so it keeps its pixels exactly.
    if (forceEven && (evenW != W || evenH != H)) ResizeBitmap(work, evenW, evenH);
  }
  converter.SetSource(work);
  converter.SetOptions({16, density, 0xFFFFFFFF});
}

TBitmap24 TextureAsExported(const TBitmap24& texture, int32_t density, bool forceEven) {
  TQVBitmap converter;
  TBitmap24 work;
  // Goes through the same conversion as WriteTexture, so the picture shown and the one stored
  // cannot drift apart. The size limit MaxTexture is not applied here; a caller that wants it must
  // pass the limited picture.
  ConvertTexture(texture, density, forceEven, converter, work);
  const TPixelBitmap& stored = converter.ConvertedBitmap;
  TBitmap24 shown(stored.Width(), stored.Height());
  // Copied row by row, three bytes a pixel, so the two bitmaps need not pad their rows alike.
  for (int y = 0; y < shown.Height(); ++y)
    std::memcpy(shown.ScanLine(y), stored.ScanLine(y), static_cast<size_t>(shown.Width()) * 3);
  ReduceToRGB565(shown);
  return shown;
}

// The texture twice: at double density from the full picture (made even
// when asked), and at low density from a half-size copy of the original.
void TQV3DStreamDB::WriteTexture(const TObjectView& object, int32_t m, TQVBitmap& converter, TBitmap24& work,
                                 TTextureBytes& textures) {
  const TMaterial& material = *object.Materials[m];
  if (!material.MapKd.Bitmap || material.MapKd.Bitmap->Empty()) {
    const std::string line = "Processus aborted: Texture bitmap of material " + std::to_string(m - 1) + " not defined";
    Fail(line);
    // Thrown after the report line so that the half-written object is abandoned; ConvertScene
    // catches it and saves nothing.
    throw EQV3DStreamFileDB(line);
  }
  WriteByte(DataStream, 1);
  TBitmap24 limited;
  // Limited once for both densities, so both start from the same picture and the resizing is
  // reported once. The reference may point into `limited`, which therefore has to live until both
  // are saved.
  const TBitmap24& texture = LimitedTexture(material, limited);
  // Two sizes stand before the bitmaps, double density first, in the order the bitmaps follow.
  // They are filled in once both are written.
  const size_t sizesPosition = DataStream.Position();
  WriteLong(DataStream, 0);
  WriteLong(DataStream, 0);
  auto save = [&](int32_t density) {
    ConvertTexture(texture, density, ForceEvenDimensions, converter, work);
    const size_t start = DataStream.Position();
    converter.SaveToStream(&DataStream);
    // The size is the distance the stream position moved, so it covers exactly what the converter
    // wrote.
    return static_cast<uint32_t>(DataStream.Position() - start);
  };
  const uint32_t doubleSize = save(144);
  const uint32_t lowSize = save(72);

  const size_t end = DataStream.Position();
  DataStream.Seek(sizesPosition);
  WriteLong(DataStream, doubleSize);
  WriteLong(DataStream, lowSize);
  DataStream.Seek(end);
  textures.DoubleResolution += doubleSize;
  textures.LowResolution += lowSize;
  // The two sizes are added as 64-bit numbers. Of textures equally large, the first is the one
  // named in the warning.
  if (int64_t{doubleSize} + lowSize > textures.LargestBytes) {
    textures.Largest = TextureName(material);
    textures.LargestBytes = int64_t{doubleSize} + lowSize;
  }
}

// The material's texture, or its copy within MaxTexture pixels a side.
const TBitmap24& TQV3DStreamDB::LimitedTexture(const TMaterial& material, TBitmap24& limited) {
  const TBitmap24& texture = *material.MapKd.Bitmap;
  const TPictureSize size = LimitedSize(texture.Width(), texture.Height(), MaxTexture);
  // The usual case costs no copy. Otherwise the result refers to `limited`, and is valid only as
  // long as that bitmap.
  if (size.Width == texture.Width() && size.Height == texture.Height()) return texture;
  limited = texture;
  ResizeBitmap(limited, size.Width, size.Height);
  Add("Texture " + TextureName(material) + " resized from " + std::to_string(texture.Width()) + " x " +
      std::to_string(texture.Height()) + " to " + std::to_string(size.Width) + " x " + std::to_string(size.Height) +
      " pixels");
  return limited;
}

// The handheld's memory is small: an object over 1 MB mostly because of its
// textures is worth a smaller texture size.
void TQV3DStreamDB::WarnAboutTextureBytes(const TTextureBytes& textures) {
  constexpr int64_t Budget = 1 << 20;
  const int64_t size = static_cast<int64_t>(DataStream.Size());
  // Warns only if the object would be within 1 MB without its textures. At 1500000 bytes the
  // excess is 451424: textures of 500000 bytes bring the warning, textures of 400000 do not, since
  // shrinking them could not be enough.
  if (size <= Budget || textures.LowResolution + textures.DoubleResolution < size - Budget) return;
  Report->Add(TLineKind::Warning, "Warning: The object takes " + std::to_string(size) + " bytes, more than 1 MB; texture " + textures.Largest +
      " takes " + std::to_string(textures.LargestBytes) +
      " of them: a maximum texture size (--max-texture) makes it smaller.");
}

bool TQV3DStreamDB::WriteTarget(const TQVConvInfo& settings, const TObjectView& object,
                                const TTextureBytes& textures) {
  std::string firstLine, sizeLine;
  if (settings.MakePDB) {
    // BuildPalmDB returns false instead of throwing, so the closing error line is added here; the
    // other targets throw and get theirs in ConvertScene.
    if (!BuildPalmDB()) {
      Fail("ERROR: Fail to create Palm database.");
      return false;
    }
    firstLine = "Palm database " + Quoted(FileName) + " successfully created.";
    sizeLine = "  Database = " + std::to_string(GetFileSize(FileName)) + " bytes.";
  } else {
    // Serves both the binary and the single object file, which differ only in what ConvertScene
    // put at the start of DataStream.
    if (!SaveFile(FileName, DataStream)) throw EFileError(ErrorMessage);
    firstLine = "Binary file " + Quoted(FileName) + " successfully created.";
    sizeLine = "  File size = " + std::to_string(GetFileSize(FileName)) + " bytes.";
  }
  // The geometry figures are counts times a fixed size per entry, so 100 vertices show as 1200
  // bytes; they are not the sizes in the stream. The texture figures are the bytes written.
  auto bytes = [](const std::string& label, int64_t value) { return label + std::to_string(value) + " bytes."; };
  AddResultBlock(firstLine, {sizeLine, "  Heap memory used :",
                             bytes("    Vertices        = ", 12 * int64_t{Count(object.Vertices)}),
                             bytes("    Normal vertices = ", 12 * int64_t{Count(object.Normals)}),
                             bytes("    UV interpolants = ", 8 * int64_t{Count(object.TexCoords)}),
                             bytes("    Polygonal faces = ", 32 * int64_t{Count(object.Faces)}),
                             bytes("    Polygon & lines = ", 8 * int64_t{Count(object.Segments)}),
                             bytes("    Low resolution Texture bitmaps    = ", textures.LowResolution),
                             bytes("    Double resolution Texture bitmaps = ", textures.DoubleResolution)});
  return true;
}

// ---- packing ----

// A pack starts from an empty stream and an empty report.
void TQV3DStreamDB::StartPack(::Report& report) {
  Report = &report;
  ErrorMessage.clear();
  DataStream.Clear();
  // Lines from an earlier run are removed, whereas ConvertScene adds to the report it is given.
  report.Clear();
}

namespace {

// "materials 1, 2 of "b.q3d"": the black materials of one object file.
std::string BlackMaterialsOf(const std::string& path, const StreamDecoder::TBlackMaterials& black) {
  // Only the material number is used: each file holds one object, so the object number would tell
  // nothing. The caller leaves out files with an empty list.
  std::string text = black.size() == 1 ? "material " : "materials ";
  for (size_t i = 0; i < black.size(); ++i) text += (i ? ", " : "") + std::to_string(black[i].second);
  return text + " of " + Quoted(path);
}

}  // namespace

// Each file is decoded as an object before it is read, and a database pack
// stops before the file that would take it past its record count, so
// nothing is read that could not be packed.
bool TQV3DStreamDB::PackFiles(const std::vector<std::string>& files, bool palm) {
  // The number of files is written as a word, so a longer list is refused before anything is
  // written.
  if (static_cast<int64_t>(files.size()) > QVMaxWord) {
    Fail("Processus aborted: " + std::to_string(files.size()) + " files to pack exceed the limit of " +
        std::to_string(QVMaxWord) + ".");
    return false;
  }
  WriteSignature(DataStream, QVStreamSignature);
  WriteWord(DataStream, static_cast<int32_t>(files.size()));
  std::vector<uint8_t> bytes;
  std::string black;
  for (const std::string& path : files) {
    Add("Packing file: " + path);
    // A fresh list for each file keeps the numbers of one file from appearing under another.
    StreamDecoder::TBlackMaterials blackOfFile;
    // The decode comes first, so a foreign file is reported as such and not as one too large. The
    // size test applies to databases only; a binary file has no record limit.
    if (!IsObjectFile(path, blackOfFile) ||
        (palm && !FitsDatabase(static_cast<int64_t>(DataStream.Size()) + FileSystem::FileSize(path)))) {
      // Both checks have reported their reason. Clearing the stream keeps a partial pack from
      // being taken for a whole one.
      DataStream.Clear();
      return false;
    }
    std::string why;
    if (!FileSystem::ReadFile(path, bytes, &why)) {
      // The reason is stored before the throw, since both callers catch everything and do not look
      // at the exception.
      ErrorMessage = WithReason("Cannot read " + path, why);
      throw EFileError(ErrorMessage);
    }
    DataStream.Write(bytes.data(), bytes.size());
    if (!blackOfFile.empty()) black += (black.empty() ? "" : "; ") + BlackMaterialsOf(path, blackOfFile);
  }
  // An object file keeps neither the names of its materials nor whether
  // their colour was stated, only what the handheld will show.
  if (!black.empty())
    Report->Add(TLineKind::Warning, "Warning: Materials of colour 0 0 0 and no texture, drawn black: " + black + ".");
  return true;
}

// A file that cannot be opened is left to the read that follows, which
// names it as before.
bool TQV3DStreamDB::IsObjectFile(const std::string& path, StreamDecoder::TBlackMaterials& black) {
  // A stream without a buffer drops all it is given, so only the verdict and the black materials
  // of the decode are used.
  std::ostream discard(nullptr);
  std::string why;
  if (StreamDecoder::DecodeFile(path, ".q3d", discard, why, &black) || !FileSystem::FileExists(path)) return true;
  Fail("Processus aborted: " + Quoted(path) + " is not a 3D object: " + why + ".");
  return false;
}

bool TQV3DStreamDB::PackToPDB(const std::vector<std::string>& files, const TQVConvInfo& settings,
                              ::Report& report) {
  // An empty list is refused before the report is cleared, so the caller's report stays as it was.
  if (files.empty()) return false;
  try {
    StartPack(report);
    FileName = OutputPath(settings.FileName, ".pdb", settings.Naming);
    // Follows FileName, because an empty name is taken from the output file.
    DBName = settings.DBName.empty() ? NameWithoutExtension(FileName) : settings.DBName;
    DBType = settings.DBType;
    DBCreator = settings.DBCreator;
    SetBundle = settings.SetBundle;
    SetBackup = settings.SetBackup;
    // The order matters: PackFiles must have filled DataStream, since BuildPalmDB takes its data
    // from there and refuses an empty stream.
    if (!PackFiles(files, true)) return false;
    if (!BuildPalmDB()) {
      Fail("ERROR: Fail to create Palm database.");
      return false;
    }
    AddResultBlock("Palm database " + Quoted(FileName) + " successfully created.",
                   {"  Database size = " + std::to_string(GetFileSize(FileName)) + " bytes."});
    return true;
  } catch (...) {
    DataStream.Clear();
    return false;
  }
}

bool TQV3DStreamDB::PackToBin(const std::vector<std::string>& files, const TQVConvInfo& settings,
                              ::Report& report) {
  if (files.empty()) return false;
  try {
    StartPack(report);
    // The path is kept in a local variable, so FileName and the database settings of an earlier
    // run are left alone.
    const std::string output = OutputPath(settings.FileName, ".bin", settings.Naming);
    // PackFiles has reported the reason by now, so no closing error line is added; that line
    // belongs to the exceptions caught below.
    if (!PackFiles(files, false)) return false;
    if (!SaveFile(output, DataStream)) throw EFileError(ErrorMessage);
    // The size is read from DataStream, so the stream is cleared only afterwards.
    AddResultBlock("Binary file " + Quoted(output) + " successfully created.",
                   {"  Database size = " + std::to_string(DataStream.Size()) + " bytes."});
    DataStream.Clear();
    return true;
  } catch (...) {
    Fail("ERROR: Fail to create binary file.");
    DataStream.Clear();
    return false;
  }
}
