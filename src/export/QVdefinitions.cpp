/*
 * Supplies the settings an export starts from; fields not assigned here keep their struct
 * defaults.
 */
#include "export/QVdefinitions.h"

TQVConvInfo InitialConvInfo() {
  TQVConvInfo info;
  info.DBType = "strm";
  info.DBCreator = "ZZZZ";
  info.ForceEvenDimensions = true;
  info.PixelPerUnit = 10;
  info.ExportPixelPerUnit = true;
  info.SizeOptimization = true;
  return info;
}
