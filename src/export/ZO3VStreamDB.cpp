#include "export/ZO3VStreamDB.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <charconv>
#include <cstdlib>
#include <cstring>
#include <ctime>

#include "export/QVBitmap.h"
#include "export/ResizeBitmapBilinear.h"
#include "platform/Exception.h"
#include "platform/FileSystem.h"
#include "platform/MessagePump.h"
#include "scene/Structure3D.h"

namespace {

constexpr int32_t RecordSize = 4096;
constexpr int32_t HeaderSize = 78;
constexpr int32_t RecordEntrySize = 8;
constexpr int32_t BlockHeaderSize = 8;
constexpr int32_t StreamAttribute = 0x0080;
constexpr int32_t BackupAttribute = 0x0008;
constexpr int32_t BundleAttribute = 0x0800;
constexpr int64_t SecondsFrom1904To1970 = 2082844800;

const std::string Hyphens(60, '-');

std::string Quoted(const std::string& text) { return "\"" + text + "\""; }

// Names, types and creators are 7-bit text without NUL.
bool IsPlainText(const std::string& text) {
  for (unsigned char c : text)
    if (c < 1 || c > 126) return false;
  return true;
}

std::string NameWithoutExtension(const std::string& path) {
  return FileSystem::ChangeFileExt(FileSystem::FileName(path), "");
}

int64_t FaceCount(const T3DScene& scene) {
  int64_t count = 0;
  for (int32_t e = 0; e < scene.ElementCount; ++e) count += scene.Elements[e]->Kind == ekFace;
  return count;
}

// Polylines travel as their two-point segments.
int64_t SegmentCount(const T3DScene& scene) {
  int64_t count = 0;
  for (int32_t e = 0; e < scene.ElementCount; ++e) {
    const TElement& element = *scene.Elements[e];
    if (element.Kind == ekLine && element.VertexCount >= 2) count += element.VertexCount - 1;
  }
  return count;
}

bool HasTexture(const TMaterial& material) { return material.MapKd.Loaded; }

}  // namespace

// ---- field writers ----

void TQV3DStreamDB::WriteSignature(ByteStream& stream, const std::string& text) {
  char bytes[4] = {};
  std::memcpy(bytes, text.data(), std::min<size_t>(text.size(), 4));
  stream.Write(bytes, 4);
}

void TQV3DStreamDB::WriteByte(ByteStream& stream, uint8_t value) { stream.WriteU8(value); }

void TQV3DStreamDB::WriteWord(ByteStream& stream, int32_t value) {
  stream.WriteBE16(static_cast<uint16_t>(value));
}

void TQV3DStreamDB::WriteLong(ByteStream& stream, uint32_t value) { stream.WriteBE32(value); }

void TQV3DStreamDB::WriteDouble(ByteStream& stream, double value) { stream.WriteBEDouble(value); }

void TQV3DStreamDB::WriteCString(ByteStream& stream, const std::string& text) {
  stream.WriteString(text);
  stream.WriteU8(0);
}

void TQV3DStreamDB::WritePaddedString(ByteStream& stream, const std::string& text, int32_t width) {
  stream.WriteString(text);
  const int64_t length = static_cast<int64_t>(text.size());
  if (width >= length + 1) stream.Write(std::string(static_cast<size_t>(width - length), '\0').data(), width - length);
}

// ---- database rules ----

uint32_t TQV3DStreamDB::PalmDateNow() {
  if (const char* fixed = std::getenv("SOURCE_DATE_EPOCH")) {
    const char* end = fixed + std::strlen(fixed);
    int64_t seconds = 0;
    const auto [stop, error] = std::from_chars(fixed, end, seconds);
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
  return known ? static_cast<int32_t>(st.st_size) : 0;
}

bool TQV3DStreamDB::IsValidDBName(const std::string& text) {
  return !text.empty() && text.size() <= 29 && IsPlainText(text);
}

std::string TQV3DStreamDB::DatabaseNameFor(const std::string& fileName) {
  const std::string name = NameWithoutExtension(fileName);
  if (IsValidDBName(name)) return name;
  std::string plain;
  bool replaced = false;
  for (unsigned char c : name) {
    // The continuation bytes of a UTF-8 character belong to its replacement.
    const bool continuation = (c & 0xC0) == 0x80;
    if (!(continuation && replaced)) plain += c >= 1 && c <= 126 ? static_cast<char>(c) : '_';
    replaced = c > 126;
  }
  return plain.substr(0, 29);
}

bool TQV3DStreamDB::CheckTypeCreator(const std::string& text) { return text.size() == 4 && IsPlainText(text); }

// ---- report ----

void TQV3DStreamDB::Add(const std::string& line) {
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
  ErrorMessage = "Cannot write " + path + ": " + why;
  return false;
}

// ---- Palm database ----

bool TQV3DStreamDB::BuildPalmDB() {
  try {
    Add("Starting Palm database generation...");
    MessagePump::ProcessMessages();
    const int64_t size = static_cast<int64_t>(DataStream.Size());
    if (size == 0) {
      Fail("Processus aborted: Data size to pack is 0 bytes.");
      return false;
    }
    const int64_t records = size / RecordSize + (size % RecordSize > 0);
    if (records > QVMaxWord) {
      Fail("Processus aborted: Data size to pack is " + std::to_string(size) + " bytes, more than " +
          std::to_string(QVMaxWord) + " records of " + std::to_string(RecordSize) + " bytes.");
      return false;
    }
    const uint32_t date = PalmDateNow();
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
    if (OnRecordCount) OnRecordCount(*this, static_cast<int32_t>(records));
    const bool written = WriteDatabaseFile(name, attributes, date, static_cast<int32_t>(records));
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

    const uint32_t firstRecord = HeaderSize + RecordEntrySize * static_cast<uint32_t>(records);
    for (int32_t i = 0; i < records; ++i) {
      WriteLong(file, firstRecord + static_cast<uint32_t>(i) * (RecordSize + BlockHeaderSize));
      WriteByte(file, 0);  // record attributes
      WriteByte(file, static_cast<uint8_t>((i + 1) >> 16));
      WriteWord(file, i + 1);
    }
    for (int32_t i = 0; i < records; ++i) {
      const size_t offset = static_cast<size_t>(i) * RecordSize;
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
  const TQVConvInfo settings = info;
  Report = &report;
  ErrorMessage.clear();
  Add("");
  const char* extension = settings.MakePDB ? ".pdb" : settings.MakeBin ? ".bin" : settings.MakeQ3D ? ".q3d" : nullptr;
  if (!extension) return false;
  FileName = OutputPath(settings.FileName, extension, settings.Naming);
  DBName = settings.DBName;
  DBType = settings.DBType;
  DBCreator = settings.DBCreator;
  SetBundle = settings.SetBundle;
  SetBackup = settings.SetBackup;
  ForceEvenDimensions = settings.ForceEvenDimensions;
  PixelPerUnit = settings.ExportPixelPerUnit ? settings.PixelPerUnit : 1;
  Scene = &scene;

  Add("Starting 3D conversion...");
  MessagePump::ProcessMessages();
  if (!CheckScene()) return false;
  if (scene.HasTexCoordsAboveOne()) Report->Add(TLineKind::Warning, "Warning: Found some Vt > 1 (texture interpolant).");
  try {
    int64_t lowResolution = 0, doubleResolution = 0;
    DataStream.Clear();
    if (settings.MakePDB || settings.MakeBin) {
      WriteSignature(DataStream, QVStreamSignature);
      WriteWord(DataStream, 1);
    }
    WriteCString(DataStream, settings.ObjectName);
    WriteObject(lowResolution, doubleResolution);
    Add("");
    return WriteTarget(settings, lowResolution, doubleResolution);
  } catch (...) {
    Fail(settings.MakePDB   ? "ERROR: Fail to create Palm database."
        : settings.MakeBin ? "ERROR: Fail to create Binary file."
                           : "ERROR: Fail to create Q3D file.");
    return false;
  }
}

bool TQV3DStreamDB::CheckScene() {
  const char* failure = nullptr;
  if (!Scene->AllFacesTriangular())
    failure = "Processus aborted: All faces must be triangular polygons.";
  else if (Scene->VertexCount == 0)
    failure = "Processus aborted: No vertices found (empty 3D object?).";
  else if (Scene->ElementCount == 0)
    failure = "Processus aborted: No polygonal faces found (empty 3D object?).";
  else if (Scene->HasTexCoordsBelowZero())
    failure = "Processus aborted: Found some Vt < 0 (texture interpolant), can't export with this version.";
  if (failure) {
    Fail(failure);
    return false;
  }
  return CheckWordLimits() && CheckTextureRows();
}

// Counts and indexes travel as 16-bit words.
bool TQV3DStreamDB::CheckWordLimits() {
  const std::pair<int64_t, const char*> counts[] = {
      {Scene->VertexCount, "vertices"},          {Scene->NormalCount, "normal vertices"},
      {Scene->TexCoordCount, "texture UV interpolants"}, {FaceCount(*Scene), "polygonal faces"},
      {SegmentCount(*Scene), "line segments"},   {Scene->MaterialCount - 1, "materials"}};
  for (const auto& [count, what] : counts) {
    if (count <= QVMaxWord) continue;
    Fail("Processus aborted: " + std::to_string(count) + " " + what + " exceed the limit of " +
        std::to_string(QVMaxWord) + ".");
    return false;
  }
  for (int32_t e = 0; e < Scene->ElementCount; ++e) {
    const TElement& element = *Scene->Elements[e];
    const bool face = element.Kind == ekFace;
    if (!face && element.Kind != ekLine) continue;
    const int32_t written = face ? 3 : element.VertexCount >= 2 ? element.VertexCount : 0;
    for (int32_t i = 0; i < written; ++i) {
      const std::pair<int32_t, const char*> indexes[] = {
          {element.VertexIndexes[i], "vertex"},
          {face ? element.NormalIndexes[i] : 0, "normal"},
          {face ? element.TexCoordIndexes[i] : 0, "texture UV"}};
      for (const auto& [index, what] : indexes) {
        if (index >= 0 && index <= QVMaxWord) continue;
        Fail("Processus aborted: Element " + std::to_string(e) + " uses " + what + " index " +
            std::to_string(index) + ", outside the limit of 0 to " + std::to_string(QVMaxWord) + ".");
        return false;
      }
    }
  }
  return true;
}

// The double-density bitmap has the widest rows; each must fit the row
// buffer of the bitmap converter.
bool TQV3DStreamDB::CheckTextureRows() {
  for (int32_t m = 1; m < Scene->MaterialCount; ++m) {
    const TMmapK& map = Scene->Materials[m]->MapKd;
    if (!HasTexture(*Scene->Materials[m]) || !map.Bitmap || map.Bitmap->Empty()) continue;
    const int32_t width = map.Bitmap->Width();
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
void WriteVectors(ByteStream& stream, const std::vector<T3DVector>& vectors, int32_t count, bool withZ) {
  for (int32_t i = 0; i < count; ++i) {
    TQV3DStreamDB::WriteDouble(stream, vectors[i].x);
    TQV3DStreamDB::WriteDouble(stream, vectors[i].y);
    if (withZ) TQV3DStreamDB::WriteDouble(stream, vectors[i].z);
  }
}
}  // namespace

// The object after its name: the body size, filled in once the body is
// complete, then geometry, faces, segments and materials.
void TQV3DStreamDB::WriteObject(int64_t& lowResolution, int64_t& doubleResolution) {
  const size_t sizePosition = DataStream.Position();
  WriteLong(DataStream, 0);
  const size_t bodyStart = DataStream.Position();
  WriteWord(DataStream, 1);
  WriteWord(DataStream, PixelPerUnit < 1 ? 1 : PixelPerUnit);

  WriteWord(DataStream, Scene->VertexCount);
  AddCountLine(Scene->VertexCount, "vertices");
  WriteVectors(DataStream, Scene->Vertices, Scene->VertexCount, true);
  WriteWord(DataStream, Scene->NormalCount);
  AddCountLine(Scene->NormalCount, "normal vertices");
  WriteVectors(DataStream, Scene->Normals, Scene->NormalCount, true);
  WriteWord(DataStream, Scene->TexCoordCount);
  AddCountLine(Scene->TexCoordCount, "texture UV interpolants");
  WriteVectors(DataStream, Scene->TexCoords, Scene->TexCoordCount, false);
  WriteFaces();
  WriteSegments();
  WriteMaterials(lowResolution, doubleResolution);

  const size_t end = DataStream.Position();
  DataStream.Seek(sizePosition);
  WriteLong(DataStream, static_cast<uint32_t>(end - bodyStart));
  DataStream.Seek(end);
}

void TQV3DStreamDB::WriteFaces() {
  const int64_t faces = FaceCount(*Scene);
  WriteWord(DataStream, static_cast<int32_t>(faces));
  AddCountLine(faces, "polygonal faces");
  for (int32_t e = 0; e < Scene->ElementCount; ++e) {
    const TElement& face = *Scene->Elements[e];
    if (face.Kind != ekFace) continue;
    for (const int32_t* indexes : {face.VertexIndexes, face.NormalIndexes, face.TexCoordIndexes})
      for (int i = 0; i < 3; ++i) WriteWord(DataStream, indexes[i]);
    WriteWord(DataStream, face.MaterialIndex - 1);
    WriteDouble(DataStream, face.Normal.x);
    WriteDouble(DataStream, face.Normal.y);
    WriteDouble(DataStream, face.Normal.z);
  }
}

void TQV3DStreamDB::WriteSegments() {
  const int64_t segments = SegmentCount(*Scene);
  WriteWord(DataStream, static_cast<int32_t>(segments));
  AddCountLine(segments, "lines and polylines");
  for (int32_t e = 0; e < Scene->ElementCount; ++e) {
    const TElement& line = *Scene->Elements[e];
    if (line.Kind != ekLine) continue;
    for (int32_t k = 0; k + 1 < line.VertexCount; ++k) {
      WriteWord(DataStream, line.MaterialIndex - 1);
      WriteWord(DataStream, 0);
      WriteWord(DataStream, line.VertexIndexes[k]);
      WriteWord(DataStream, line.VertexIndexes[k + 1]);
    }
  }
}

void TQV3DStreamDB::WriteMaterials(int64_t& lowResolution, int64_t& doubleResolution) {
  const int32_t materials = Scene->MaterialCount - 1;
  WriteWord(DataStream, materials);
  AddCountLine(materials, "materials");
  TQVBitmap converter;
  TBitmap24 work;
  for (int32_t m = 1; m <= materials; ++m) {
    const TMaterial& material = *Scene->Materials[m];
    if (HasTexture(material)) {
      WriteTexture(m, converter, work, lowResolution, doubleResolution);
      continue;
    }
    WriteByte(DataStream, 0);
    WriteByte(DataStream, 0);
    WriteByte(DataStream, static_cast<uint8_t>(material.Kd.R));
    WriteByte(DataStream, static_cast<uint8_t>(material.Kd.G));
    WriteByte(DataStream, static_cast<uint8_t>(material.Kd.B));
  }
}

// The texture twice: at double density from the full picture (made even
// when asked), and at low density from a half-size copy of the original.
void TQV3DStreamDB::WriteTexture(int32_t m, TQVBitmap& converter, TBitmap24& work, int64_t& lowResolution,
                                 int64_t& doubleResolution) {
  const TBitmap24* texture = Scene->Materials[m]->MapKd.Bitmap.get();
  if (!texture || texture->Empty()) {
    const std::string line = "Processus aborted: Texture bitmap of material " + std::to_string(m - 1) + " not defined";
    Fail(line);
    throw EQV3DStreamFileDB(line);
  }
  WriteByte(DataStream, 1);
  work = *texture;
  const int32_t W = work.Width(), H = work.Height();
  const int32_t evenW = W - W % 2, evenH = H - H % 2;
  if (ForceEvenDimensions && (evenW != W || evenH != H)) ResizeBitmap(work, evenW, evenH);

  const size_t sizesPosition = DataStream.Position();
  WriteLong(DataStream, 0);
  WriteLong(DataStream, 0);
  auto save = [&](int32_t density) {
    converter.SetSource(work);
    converter.SetOptions({16, density, 0xFFFFFFFF});
    const size_t start = DataStream.Position();
    converter.SaveToStream(&DataStream);
    return static_cast<uint32_t>(DataStream.Position() - start);
  };
  const uint32_t doubleSize = save(144);
  work = *texture;
  ResizeBitmap(work, W / 2, H / 2);
  const uint32_t lowSize = save(72);

  const size_t end = DataStream.Position();
  DataStream.Seek(sizesPosition);
  WriteLong(DataStream, doubleSize);
  WriteLong(DataStream, lowSize);
  DataStream.Seek(end);
  doubleResolution += doubleSize;
  lowResolution += lowSize;
}

bool TQV3DStreamDB::WriteTarget(const TQVConvInfo& settings, int64_t lowResolution, int64_t doubleResolution) {
  std::string firstLine, sizeLine;
  if (settings.MakePDB) {
    if (!BuildPalmDB()) {
      Fail("ERROR: Fail to create Palm database.");
      return false;
    }
    firstLine = "Palm database " + Quoted(FileName) + " successfully created.";
    sizeLine = "  Database = " + std::to_string(GetFileSize(FileName)) + " bytes.";
  } else {
    if (!SaveFile(FileName, DataStream)) throw EFileError(ErrorMessage);
    firstLine = "Binary file " + Quoted(FileName) + " successfully created.";
    sizeLine = "  File size = " + std::to_string(GetFileSize(FileName)) + " bytes.";
  }
  auto bytes = [](const std::string& label, int64_t value) { return label + std::to_string(value) + " bytes."; };
  AddResultBlock(firstLine, {sizeLine, "  Heap memory used :",
                             bytes("    Vertices        = ", 12 * int64_t{Scene->VertexCount}),
                             bytes("    Normal vertices = ", 12 * int64_t{Scene->NormalCount}),
                             bytes("    UV interpolants = ", 8 * int64_t{Scene->TexCoordCount}),
                             bytes("    Polygonal faces = ", 32 * FaceCount(*Scene)),
                             bytes("    Polygon & lines = ", 8 * SegmentCount(*Scene)),
                             bytes("    Low resolution Texture bitmaps    = ", lowResolution),
                             bytes("    Double resolution Texture bitmaps = ", doubleResolution)});
  return true;
}

// ---- packing ----

// A pack starts from an empty stream and an empty report.
void TQV3DStreamDB::StartPack(::Report& report) {
  Report = &report;
  ErrorMessage.clear();
  DataStream.Clear();
  report.Clear();
}

bool TQV3DStreamDB::PackFiles(const std::vector<std::string>& files) {
  if (static_cast<int64_t>(files.size()) > QVMaxWord) {
    Fail("Processus aborted: " + std::to_string(files.size()) + " files to pack exceed the limit of " +
        std::to_string(QVMaxWord) + ".");
    return false;
  }
  WriteSignature(DataStream, QVStreamSignature);
  WriteWord(DataStream, static_cast<int32_t>(files.size()));
  std::vector<uint8_t> bytes;
  for (const std::string& path : files) {
    Add("Packing file: " + path);
    std::string why;
    if (!FileSystem::ReadFile(path, bytes, &why)) {
      ErrorMessage = WithReason("Cannot read " + path, why);
      throw EFileError(ErrorMessage);
    }
    DataStream.Write(bytes.data(), bytes.size());
  }
  return true;
}

bool TQV3DStreamDB::PackToPDB(const std::vector<std::string>& files, const TQVConvInfo& settings,
                              ::Report& report) {
  if (files.empty()) return false;
  try {
    StartPack(report);
    FileName = OutputPath(settings.FileName, ".pdb", settings.Naming);
    DBName = settings.DBName.empty() ? NameWithoutExtension(FileName) : settings.DBName;
    DBType = settings.DBType;
    DBCreator = settings.DBCreator;
    SetBundle = settings.SetBundle;
    SetBackup = settings.SetBackup;
    if (!PackFiles(files)) return false;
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
    const std::string output = OutputPath(settings.FileName, ".bin", settings.Naming);
    if (!PackFiles(files)) return false;
    if (!SaveFile(output, DataStream)) throw EFileError(ErrorMessage);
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
