#pragma once
// Working storage of the rasterizer, owned by the renderer and reused by every
// frame so that drawing allocates nothing. Values are 64-bit: far depths and
// far off-screen positions then never wrap, and every value that fits in
// 32 bits is the same as in 32-bit arithmetic.
#include <cstdint>
#include <vector>

#include "render/BandPool.h"
#include "render/Renderer.h"
#include "render/SpanFill.h"
#include "scene/Structure3D.h"

// A projected vertex of the element being drawn.
struct TProjectedVertex {
  TRenderer::TScreenPoint Screen;
  int64_t Intensity = 0;  // 16.16, interpolated model only
  int64_t U = 0;          // texel column and row, textured faces only
  int64_t V = 0;
};

// One edge of a face outline, stepped one scan line at a time; the current
// values and steps of x, u and v are 16.16.
struct TEdgeRecord {
  int64_t StartY, StartX, StartU, StartV;
  int64_t EndY, EndX, EndU, EndV;
  int64_t Height;
  int64_t CurrentX, XStep;
  int64_t CurrentU, UStep;
  int64_t CurrentV, VStep;
  int64_t StartDepth, EndDepth, CurrentDepth, DepthStep;
  int64_t StartIntensity, EndIntensity, CurrentIntensity, IntensityStep;
};

// One side of a face from its top vertex to its bottom vertex. A side of
// the largest face has fewer edges than the face has vertices, so every
// face fits.
struct TEdgeChain {
  TEdgeRecord Edges[MaxElementVertices];
  int32_t Count = 0;
};

// What one thread draws an element with. Its chains are written before
// they are read, so they are left as they come: a renderer that never
// draws then never touches their pages.
struct TElementWork {
  TElementWork() {}

  TProjectedVertex Projected[MaxElementVertices];
  TEdgeChain LeftChain;
  TEdgeChain RightChain;
  // Shade of each channel value at one 16.16 intensity, kept while faces
  // of the same flat intensity follow each other.
  uint8_t ShadeTable[256] = {};
  int64_t ShadeTableIntensity = INT64_MIN;  // none yet: no intensity is this low
};

// The rows from the smallest to the largest y of an element's vertices.
struct TElementRows {
  int64_t First, Last;
};

// Rows Top to Bottom - 1 of the frame, drawn by one thread with its own
// working storage. Its spans for the wide loop go to SpanJobs[Top] on: a
// band adds one a line at most. Rows, when not null, holds the rows of
// every element, so that the band passes over the others at once.
struct TBand {
  int64_t Top, Bottom;
  TElementWork& Work;
  TSpanJob* SpanJobs;
  const TElementRows* Rows;

  bool Reaches(int64_t first, int64_t last) const { return first < Bottom && last >= Top; }
};

struct TRasterWork {
  // One for each thread a frame may be drawn on; never empty.
  std::vector<TElementWork> Elements = std::vector<TElementWork>(1);
  // A solid frame clears each row of the frame buffer and z-buffer when it
  // first draws into it (see Rasterizer.cpp). Sized with the viewport.
  std::vector<uint8_t> RowCleared;     // per row, for the frame being drawn
  std::vector<uint8_t> BackgroundRow;  // one row of the background colour
  // The projections of the frame being drawn, by vertex index: Screen[i]
  // holds vertex i's when ScreenFrame[i] is Frame.
  std::vector<TRenderer::TScreenPoint> Screen;
  std::vector<uint32_t> ScreenFrame;
  uint32_t Frame = 0;
  // The spans of the face being drawn that the wide loop fills, one a line
  // at most. Sized with the viewport.
  std::vector<TSpanJob> SpanJobs;
  // The rows of each element of a frame drawn in several bands.
  std::vector<TElementRows> ElementRows;
  // Spans are filled eight pixels at a time where the processor can.
  bool WideSpans = WideSpansSupported();
  // The most threads a frame is drawn on, and the threads beside the
  // caller's; last, so that its threads end before the storage they use.
  int32_t Threads = 1;
  TBandPool Pool;
};
