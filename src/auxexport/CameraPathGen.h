#pragma once
// A camera path for the handheld engine, modelled as the first polyline of
// the scene: its points as big-endian doubles, each followed by its number,
// then the number of points. There is no header.
#include <string>

#include "platform/OutputName.h"

class ByteStream;
class T3DScene;

class TCamPathGen {
public:
  // Writes FileName with its extension replaced by ".bin", the points in the
  // line's order or reversed. False when the scene has no line or the file
  // cannot be written (a previous file of that name stays as it was).
  bool SaveLineAsPath(const std::string& fileName, bool reversed, const T3DScene& scene,
                      TOutputName naming = TOutputName::TargetExtension);

  // Why the last save failed.
  std::string ErrorMessage;

private:
  static void WriteDouble(ByteStream& stream, double value);
};
