#pragma once
// The renderer: camera, light, light levels, colours, frame buffer and
// z-buffer, and the integer rasterizer that draws a scene into them.
//
// Setters only store (with their range checks); nothing is drawn until
// Render. Whoever shows the frame decides when to draw and copies
// FrameBuffer to its window.
#include <cstdint>
#include <memory>
#include <vector>

#include "platform/Bitmap24.h"
#include "scene/MathTools.h"

class T3DScene;
struct TRasterWork;  // working storage of the rasterizer, render/RasterWork.h
struct TBand;

constexpr uint8_t dmFlat = 0;
constexpr uint8_t dmInterpolated = 1;
constexpr uint8_t rmWired = 0;
constexpr uint8_t rmSolid = 1;

class TRenderer {
public:
  TRenderer();
  ~TRenderer();
  TRenderer(const TRenderer&) = delete;
  TRenderer& operator=(const TRenderer&) = delete;

  // Absent vectors are passed as nullptr.
  void SetCamera(const T3DVector* position, const T3DVector* target);
  void SetLight(const T3DVector* position, const T3DVector* target);
  // False, with nothing stored, for a level outside 0 to 1.
  bool SetAmbientLevel(double level);
  bool SetDiffuseLevel(double level);
  // False when the value is the one already set.
  bool SetDiffuseModel(uint8_t model);
  bool SetRenderMode(uint8_t mode);
  void SetBackColor(TColor color) { BackColor = color; }
  void SetPixelPerUnit(double value) { PixelPerUnit = value; }
  // Sizes both buffers and clears the picture to the background colour.
  void SetViewport(int32_t width, int32_t height);
  // Whether spans may be filled eight pixels at a time, as they are where
  // the processor can; the pictures are the same either way.
  void SetWideSpans(bool on);
  // The most threads a frame is drawn on, held within 1 to MaxThreads; at
  // first the processor's count, at most MaxThreads. A frame is cut into
  // horizontal bands, one a thread, each drawn with every element in the
  // order a single thread would draw them, so the picture is the same for
  // every count. Small frames are drawn on the calling thread alone.
  static constexpr int32_t MaxThreads = 8;
  void SetThreads(int32_t count);
  int32_t Threads() const;

  T3DVector ToCameraSpace(const T3DVector& v) const;
  // Screen position and 16.16 depth of a vertex. Held in 64 bits so that
  // depths beyond the 32-bit range stay ordered; every value that fits in
  // 32 bits is the same as in 32-bit arithmetic.
  struct TScreenPoint {
    int64_t X = 0;
    int64_t Y = 0;
    int64_t Depth = 0;
  };
  TScreenPoint ProjectVertex(const T3DVector& vertex) const;

  // Draws the scene into the frame buffer and z-buffer: outlines in wired
  // mode; in solid mode z-buffered faces, lit and optionally textured, then
  // z-buffered polylines.
  void Render(const T3DScene& scene);
  // The frames Render has drawn into a picture of at least one pixel, the
  // background alone included: what a command spends on drawing.
  int64_t FramesDrawn() const { return DrawnFrames; }

  T3DVector CamPosition;
  T3DVector CamTarget;
  T3DVector CamDirection;
  T3DVector CamRight;
  T3DVector CamDown;
  double ViewMatrix[3][3] = {};
  T3DVector LightPosition;
  T3DVector LightTarget;
  T3DVector LightDirection;
  int32_t CenterX = 0;
  int32_t CenterY = 0;
  int32_t ViewWidth = 0;
  int32_t ViewHeight = 0;
  TBitmap24 FrameBuffer;
  // ZBuffer[y * ViewWidth + x], smaller is nearer; undefined until the next
  // Render, which clears it to ZBufferClear.
  static constexpr int64_t ZBufferClear = INT64_MAX;
  std::vector<int64_t> ZBuffer;
  TColor BackColor = 0x808080;
  TColor WireColor = 0xFFFFFF;
  double FocalDistance = 15.0;
  double PixelPerUnit = 40.0;
  uint8_t DiffuseModel = dmFlat;
  double AmbientLevel = 0.2;
  double DiffuseLevel = 0;
  int32_t AmbientFixed = 0;
  int32_t DiffuseFixed = 0;
  uint8_t RenderMode = rmSolid;

private:
  // Steps of Render (render/Rasterizer.cpp), each drawing only the rows of
  // its band.
  int32_t BandCount(const T3DScene& scene, int32_t& threads);
  void DrawBand(const T3DScene& scene, TBand& band);
  void DrawElementWire(const T3DScene& scene, int32_t index, TBand& band);
  void DrawFace(const T3DScene& scene, int32_t index, TBand& band);
  void DrawLine(const T3DScene& scene, int32_t index, const TBand& band);

  std::unique_ptr<TRasterWork> RasterWork;
  int64_t DrawnFrames = 0;
};
