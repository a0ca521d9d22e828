#pragma once
// The exporter: assembles the bytes of an export in memory (one 3D object
// stream, or several object files packed together) and stores them as a
// Palm OS stream database, a binary file or a single-object file.
//
// A stream database is a record database flagged as a stream whose records
// are "DBLK" blocks of at most 4096 bytes; the device reads them back in
// order as one continuous stream.
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "export/QVdefinitions.h"
#include "export/StreamDecoder.h"
#include "platform/Bitmap24.h"
#include "platform/ByteStream.h"
#include "platform/Report.h"
#include "process/StreamFit.h"

class T3DScene;
class TBitmap24;
class TQVBitmap;
struct TObjectView;

// A texture into the bitmap converter at a screen density (72 or 144): a
// half-size copy for the low density, the full picture (made even when
// asked) for the double one.
void ConvertTexture(const TBitmap24& texture, int32_t density, bool forceEven, TQVBitmap& converter,
                    TBitmap24& work);
// The texture as a screen of that density shows it after an export: the
// size the converter stores, every pixel at the 16-bit colour it writes.
TBitmap24 TextureAsExported(const TBitmap24& texture, int32_t density, bool forceEven);

class TQV3DStreamDB {
public:
  using TNotifyEvent = std::function<void(TQV3DStreamDB& sender)>;
  using TOnRecordCount = std::function<void(TQV3DStreamDB& sender, int32_t NBrecord)>;

  // Big-endian field writers, at the stream's current position.
  static void WriteSignature(ByteStream& stream, const std::string& text);
  static void WriteByte(ByteStream& stream, uint8_t value);
  static void WriteWord(ByteStream& stream, int32_t value);
  static void WriteLong(ByteStream& stream, uint32_t value);
  static void WriteDouble(ByteStream& stream, double value);
  static void WriteCString(ByteStream& stream, const std::string& text);
  // The text, then zeros up to `width` bytes when there is room for at least
  // one; otherwise the text alone.
  static void WritePaddedString(ByteStream& stream, const std::string& text, int32_t width);

  // Seconds from 1904-01-01 00:00 to now on the local wall clock, or to the
  // moment SOURCE_DATE_EPOCH names, so that a build can repeat a database.
  static uint32_t PalmDateNow();
  // "2001-09-09 01:46:40": the wall time a stamp holds, with no zone to
  // convert from.
  static std::string PalmDateText(uint32_t stamp);
  // 0 when the file cannot be opened for reading.
  static int32_t GetFileSize(const std::string& path);
  static bool IsValidDBName(const std::string& text);
  // The database name a file gives: its name without folder and extension,
  // or, when that is no valid name, the same with each character outside
  // codes 1 to 126 as "_", cut to 29 characters.
  static std::string DatabaseNameFor(const std::string& fileName);
  static bool CheckTypeCreator(const std::string& text);

  // Stores DataStream as the database FileName. Writes its messages into
  // Report; never throws.
  bool BuildPalmDB();
  // Writes the scene as the target the settings choose; true when the file
  // was written and reported. Never throws. A scene the stream cannot hold
  // as it is (polygons, textured coordinates below 0, counts over a word)
  // is fitted to it first, and the fit says what it changed in the report;
  // the scene itself is not changed.
  bool ConvertScene(const T3DScene& scene, const TQVConvInfo& settings, ::Report& report);
  // The stream header with the file count, then each file's bytes.
  bool PackToPDB(const std::vector<std::string>& files, const TQVConvInfo& settings, ::Report& report);
  bool PackToBin(const std::vector<std::string>& files, const TQVConvInfo& settings, ::Report& report);

  TNotifyEvent OnProgressDB;
  TOnRecordCount OnRecordCount;
  TNotifyEvent OnEndingDB;
  std::string DBType;
  std::string DBCreator;
  bool SetBundle = false;
  bool SetBackup = false;
  std::string FileName;
  std::string DBName;
  ByteStream DataStream;
  ::Report* Report = nullptr;
  int32_t PixelPerUnit = 0;
  bool ForceEvenDimensions = false;
  int32_t MaxTexture = 0;
  const T3DScene* Scene = nullptr;
  // Why the last file to read or write failed; the report lines keep to the
  // exporter's own messages.
  std::string ErrorMessage;

private:
  void Add(const std::string& line);
  // A line that says why the export stops.
  void Fail(const std::string& line);
  bool SaveFile(const std::string& path, const ByteStream& bytes);
  void AddCountLine(int64_t count, const std::string& what);
  void AddResultBlock(const std::string& firstLine, const std::vector<std::string>& sizeLines);
  bool WriteDatabaseFile(const std::string& name, int32_t attributes, uint32_t date, int32_t records);

  // What the textures of one export take in the stream.
  struct TTextureBytes {
    int64_t LowResolution = 0;
    int64_t DoubleResolution = 0;
    std::string Largest;
    int64_t LargestBytes = 0;
  };

  bool CheckEmpty();
  bool FitToStream(const T3DScene& scene, bool reduce, std::optional<TStreamFit>& fit);
  bool CheckIndexes();
  bool CheckTextureRows(const TObjectView& object);
  void WriteObject(const TObjectView& object, TTextureBytes& textures);
  void WriteFaces(const TObjectView& object);
  void WriteSegments(const TObjectView& object);
  void WriteMaterials(const TObjectView& object, TTextureBytes& textures);
  void WriteTexture(const TObjectView& object, int32_t material, TQVBitmap& converter, TBitmap24& work,
                    TTextureBytes& textures);
  const TBitmap24& LimitedTexture(const TMaterial& material, TBitmap24& limited);
  void WarnAboutTextureBytes(const TTextureBytes& textures);
  bool WriteTarget(const TQVConvInfo& settings, const TObjectView& object, const TTextureBytes& textures);

  void StartPack(::Report& report);
  bool PackFiles(const std::vector<std::string>& files, bool palm);
  // Adds the materials the handheld draws black to `black`.
  bool IsObjectFile(const std::string& path, StreamDecoder::TBlackMaterials& black);
  bool FitsDatabase(int64_t size);
};
