#pragma once
#include <cstdint>

// The options of the import dialog, which mean the same for every model
// format; they are kept between imports.
struct TImportOptions {
  bool ReverseV = true;
  bool ReverseU = false;
  // 1: faces run clockwise, 2: counter-clockwise.
  uint8_t VertexOrder = 2;
  // Faces a model may keep after a load; 0 for as many as the scene holds.
  int64_t MaxFaces = 0;
  // Off: a model over the scene's capacity or MaxFaces is refused rather
  // than reduced.
  bool Reduce = true;
};
