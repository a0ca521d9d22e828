#pragma once
// Constants of the handheld formats and the export settings record.
#include <cstdint>
#include <string>

#include "platform/OutputName.h"

// Header constants of the Palm bitmap stream.
inline constexpr char QVBitmapSignature[] = "bm";
inline constexpr int32_t QVBitmapVersion = 2;

// Signature of the 3D object stream and of the data records of a stream
// database.
inline constexpr char QVStreamSignature[] = "ZO3V";
inline constexpr char QVDataBlockSignature[] = "DBLK";

// Counts, indexes and the record number are 16-bit words on the device.
inline constexpr int64_t QVMaxWord = 65535;

// The export settings. A value-initialised record has every field empty,
// false or 0 but Reduce, as the pack flows want it; `InitialConvInfo` gives
// the values an export starts from.
struct TQVConvInfo {
  std::string DBType;
  std::string FileName;
  std::string DBCreator;
  std::string DBName;
  bool SetBundle = false;
  bool SetBackup = false;
  bool ForceEvenDimensions = false;
  int32_t PixelPerUnit = 0;
  bool ExportPixelPerUnit = false;
  bool SizeOptimization = false;
  std::string ObjectName;
  bool MakeQ3D = false;
  bool MakeBin = false;
  bool MakePDB = false;
  TOutputName Naming = TOutputName::TargetExtension;
  // Largest side of a texture's bitmap in pixels; 0 keeps every size.
  int32_t MaxTexture = 0;
  // Off: an object over the stream's counts is refused with its figures
  // instead of reduced.
  bool Reduce = true;
};

TQVConvInfo InitialConvInfo();
