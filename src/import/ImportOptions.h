#pragma once
#include <cstdint>

// The options of the OBJ import dialog, which mean the same for every model
// format; the parser keeps them between imports.
struct TImportOptions {
  bool ReverseV = true;
  bool ReverseU = false;
  // 1: faces run clockwise, 2: counter-clockwise.
  uint8_t VertexOrder = 2;
};
