// The renderer's state: camera basis, light, levels, raster buffers and the
// projection every drawing routine shares.
#include "render/Renderer.h"

#include <algorithm>
#include <thread>

#include "render/FixedPoint.h"
#include "render/RasterWork.h"

namespace {

using FixedPoint::TruncHeld;

// Gives the constructor and the projection a vector in one expression, since MakeVector fills an
// existing one.
T3DVector Vector(double x, double y, double z) {
  T3DVector v;
  MakeVector(v, x, y, z);
  return v;
}

// Fixed form of a light level; false when the level lies outside 0 to 1
// (or is no number at all).
bool AcceptLevel(double level, double& stored, int32_t& fixed) {
  // Tested as a negated range because comparisons with NaN are false, so NaN fails here, whereas
  // `level < 0 || level > 1` would let it through.
  if (!(level >= 0 && level <= 1)) return false;
  stored = level;
  // The cast drops the fraction: 0.2 gives 13107.2, stored as 13107, and 1 gives 65536.
  fixed = static_cast<int32_t>(65536 * level);
  return true;
}

// False when `value` is already the one stored.
bool StoreIfNew(uint8_t value, uint8_t& stored) {
  if (value == stored) return false;
  stored = value;
  return true;
}

}  // namespace

TRenderer::TRenderer() : RasterWork(std::make_unique<TRasterWork>()) {
  const T3DVector origin = Vector(0, 0, 0);
  const T3DVector camera = Vector(0, 0, 100);
  const T3DVector light = Vector(0, 0, 30);
  SetCamera(&camera, &origin);
  SetLight(&light, &origin);
  // hardware_concurrency may return 0 when the count is unknown; SetThreads raises that to 1.
  SetThreads(static_cast<int32_t>(std::min<unsigned>(std::thread::hardware_concurrency(), MaxThreads)));
}

// Defined here, where TRasterWork is a complete type, as the unique_ptr needs for deleting it.
TRenderer::~TRenderer() = default;

void TRenderer::SetCamera(const T3DVector* position, const T3DVector* target) {
  if (position) CamPosition = *position;
  if (target) CamTarget = *target;
  // Recomputed even when one argument is null, so the kept point and the new one always give the
  // current basis.
  MakeVector(CamDirection, CamTarget.x - CamPosition.x, CamTarget.y - CamPosition.y,
             CamTarget.z - CamPosition.z);
  NormalizeVector(CamDirection);
  CrossProduct(CamDirection, Vector(0, 1, 0), CamRight);
  NormalizeVector(CamRight);
  CrossProduct(CamDirection, CamRight, CamDown);
  NormalizeVector(CamDown);
  // The axes become columns, so ToCameraSpace's sums are dot products with right, down and view
  // direction, in that order.
  const T3DVector* columns[3] = {&CamRight, &CamDown, &CamDirection};
  for (int j = 0; j < 3; ++j) {
    ViewMatrix[0][j] = columns[j]->x;
    ViewMatrix[1][j] = columns[j]->y;
    ViewMatrix[2][j] = columns[j]->z;
  }
}

void TRenderer::SetLight(const T3DVector* position, const T3DVector* target) {
  if (position) LightPosition = *position;
  if (target) LightTarget = *target;
  // Points from the target towards the light, the reverse of the camera's convention.
  MakeVector(LightDirection, LightPosition.x - LightTarget.x, LightPosition.y - LightTarget.y,
             LightPosition.z - LightTarget.z);
  NormalizeVector(LightDirection);
}

bool TRenderer::SetAmbientLevel(double level) { return AcceptLevel(level, AmbientLevel, AmbientFixed); }

bool TRenderer::SetDiffuseLevel(double level) { return AcceptLevel(level, DiffuseLevel, DiffuseFixed); }

bool TRenderer::SetDiffuseModel(uint8_t model) { return StoreIfNew(model, DiffuseModel); }

void TRenderer::SetThreads(int32_t count) { RasterWork->Threads = std::clamp(count, 1, MaxThreads); }

int32_t TRenderer::Threads() const { return RasterWork->Threads; }

bool TRenderer::SetRenderMode(uint8_t mode) { return StoreIfNew(mode, RenderMode); }

void TRenderer::SetViewport(int32_t width, int32_t height) {
  ViewWidth = width;
  ViewHeight = height;
  CenterX = width / 2;
  CenterY = height / 2;
  try {
    FrameBuffer.SetSize(width, height);
    FrameBuffer.Fill(BackColor);
    // Sized from the bitmap's own dimensions, and widened before multiplying so the product cannot
    // overflow 32 bits.
    ZBuffer.assign(static_cast<size_t>(FrameBuffer.Width()) * FrameBuffer.Height(), ZBufferClear);
    RasterWork->RowCleared.assign(FrameBuffer.Height(), 0);
    RasterWork->BackgroundRow.assign(static_cast<size_t>(FrameBuffer.Width()) * 3, 0);
    RasterWork->SpanJobs.resize(FrameBuffer.Height());
  } catch (...) {
    // A buffer that cannot be had leaves the view empty; Render then draws
    // nothing, since the buffers no longer match the viewport.
  }
}

// Rotates only; a caller with a position subtracts CamPosition first, as ProjectVertex does.
T3DVector TRenderer::ToCameraSpace(const T3DVector& v) const {
  double s[3];
  for (int j = 0; j < 3; ++j) s[j] = v.x * ViewMatrix[0][j] + v.y * ViewMatrix[1][j] + v.z * ViewMatrix[2][j];
  return Vector(s[0], s[1], s[2]);
}

TRenderer::TScreenPoint TRenderer::ProjectVertex(const T3DVector& vertex) const {
  const T3DVector s =
      ToCameraSpace(Vector(vertex.x - CamPosition.x, vertex.y - CamPosition.y, vertex.z - CamPosition.z));
  // Only an exact zero is replaced, to avoid dividing by it; a vertex behind the camera keeps its
  // negative depth.
  const double d = s.z == 0 ? 0.001 : s.z;
  TScreenPoint p;
  // At the default scale and focal distance, a vertex 10 right and 100 ahead gives 600 * 10 / 100
  // + 0.5 = 60.5, so 60 pixels right of CenterX.
  p.X = TruncHeld(PixelPerUnit * FocalDistance * s.x / d + 0.5, FixedPoint::ValueLimit) + CenterX;
  p.Y = TruncHeld(PixelPerUnit * FocalDistance * s.y / d + 0.5, FixedPoint::ValueLimit) + CenterY;
  // Taken from s.z itself, not the substitute d; at 40 pixels per unit it leaves the signed 32-bit
  // range from z = 819.2.
  p.Depth = TruncHeld(PixelPerUnit * s.z * 65536, FixedPoint::DepthLimit);
  return p;
}
