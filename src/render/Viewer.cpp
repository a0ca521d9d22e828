#include "render/Viewer.h"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <utility>

#include "platform/Color565.h"
#include "platform/FileSystem.h"
#include "platform/ImageFile.h"
#include "platform/MessagePump.h"
#include "platform/NumberFormat.h"

namespace {

constexpr double Pi = std::numbers::pi;

// Position on the orbit of yaw, pitch and depth around the origin.
T3DVector OrbitPosition(double yaw, double pitch, double depth) {
  T3DVector v;
  MakeVector(v, depth * std::cos(pitch) * std::sin(yaw), -depth * std::sin(pitch),
             depth * std::cos(pitch) * std::cos(yaw));
  return v;
}

// Share of the picture's smaller side that Fit view gives the model.
constexpr double FittedShare = 0.8;
// Below this share of the pixels a model is too small to work on.
constexpr double SmallShare = 0.01;
// Depth factor of one notch of the wheel.
constexpr double ZoomStep = 0.9;

// Pitch of an angle change: false when it lies beyond ±π/2 and is refused.
bool AcceptPitch(double pitch, double& stored) {
  if (std::fabs(pitch) > Pi / 2) return false;
  stored = pitch;
  return true;
}

}  // namespace

// ---- the picture ----

void TViewer::Redraw() {
  if (heldChanges_ > 0) {
    framePending_ = true;
    return;
  }
  if (DrawFrame)
    DrawFrame();
  else
    Renderer.Render(Scene);
  PaintFrame();
}

void TViewer::ChangeView(const std::function<void()>& change) {
  ++heldChanges_;
  try {
    change();
  } catch (...) {
    // What the change set before it failed is shown all the same.
    EndChange();
    throw;
  }
  EndChange();
}

void TViewer::EndChange() {
  if (--heldChanges_ == 0 && std::exchange(framePending_, false)) Redraw();
}

TFraming TViewer::Framing() const {
  const TBitmap24& frame = Renderer.FrameBuffer;
  if (frame.Empty()) return TFraming::Framed;
  const TColor back = Renderer.BackColor;
  const uint16_t background = PackRGB565(ColorR(back), ColorG(back), ColorB(back));
  int64_t covered = 0;
  // The rows are read as bytes, blue, green and red: a picture of millions
  // of pixels costs the command a few milliseconds.
  for (int y = 0; y < frame.Height(); ++y) {
    const uint8_t* pixel = frame.ScanLine(y);
    for (int x = 0; x < frame.Width(); ++x, pixel += 3)
      covered += PackRGB565(pixel[2], pixel[1], pixel[0]) != background;
  }
  if (covered == 0) return TFraming::Outside;
  const double pixels = static_cast<double>(frame.Width()) * frame.Height();
  return covered < SmallShare * pixels ? TFraming::Small : TFraming::Framed;
}

void TViewer::PaintFrame() {
  if (!PaintTarget) return;
  try {
    PaintTarget(Renderer.FrameBuffer);
  } catch (...) {
    // A surface that cannot be drawn on keeps its old picture.
  }
}

// ---- orbit ----

bool TViewer::OrbitCamera(double yaw, double pitch) {
  CamYaw = yaw;
  if (!AcceptPitch(pitch, CamPitch)) return false;
  PlaceCamera();
  return true;
}

bool TViewer::OrbitLight(double yaw, double pitch) {
  LightYaw = yaw;
  if (!AcceptPitch(pitch, LightPitch)) return false;
  PlaceLight();
  return true;
}

void TViewer::PlaceCamera() {
  const T3DVector offset = OrbitPosition(CamYaw, CamPitch, CamDepth);
  T3DVector position;
  MakeVector(position, OrbitCentre.x + offset.x, OrbitCentre.y + offset.y, OrbitCentre.z + offset.z);
  Renderer.SetCamera(&position, &OrbitCentre);
}

void TViewer::PlaceLight() {
  // The light is directional: its orbit stays around the origin.
  const T3DVector position = OrbitPosition(LightYaw, LightPitch, LightDepth);
  Renderer.SetLight(&position, nullptr);
}

void TViewer::CamAngleChange(double yaw, double pitch) { OrbitCamera(yaw, pitch); }

void TViewer::CamDepthChange(double depth) {
  CamDepth = depth;
  PlaceCamera();
}

void TViewer::LightAngleChange(double yaw, double pitch) {
  if (OrbitLight(yaw, pitch)) Redraw();
}

void TViewer::LightDepthChange(double depth) {
  LightDepth = depth;
  PlaceLight();
  Redraw();
}

void TViewer::ResetLight() {
  LightYaw = 0;
  LightPitch = 0;
  LightDepth = 300;
  T3DVector position, origin;
  MakeVector(position, 0, 0, 300);
  Renderer.SetLight(&position, &origin);
}

void TViewer::InitLight() {
  ResetLight();
  Redraw();
}

void TViewer::ResetCamera() {
  CamYaw = 0;
  CamPitch = 0;
  CamDepth = 300;
  OrbitCentre = T3DVector();
  T3DVector position;
  MakeVector(position, 0, 0, 300);
  Renderer.SetCamera(&position, &OrbitCentre);
  ApplyTo = atCamera;
  // The bars' labels change only with their positions; the levels are set
  // either way.
  if (Controls.TBAmbiantLightPosition != 2) MoveAmbientBar(2);
  Renderer.SetAmbientLevel(0.2);
  if (Controls.TBDiffuseLightPosition != 10) MoveDiffuseBar(10);
  Renderer.SetDiffuseLevel(1.0);
  // The combo shows the renderer's scale without setting it again.
  const double item = std::trunc(Renderer.PixelPerUnit / 10) - 1;
  Controls.CBPixelPerUnitItemIndex = item >= 0 && item <= 9 ? static_cast<int>(item) : -1;
  ResetLight();
}

void TViewer::InitCamera() {
  ResetCamera();
  Redraw();
}

void TViewer::ViewLoadedScene() {
  ResetCamera();
  CamDepthChange(Scene.MaxZ + Renderer.FocalDistance);
  Redraw();
}

void TViewer::FitView() {
  if (Scene.VertexCount <= 0 || Renderer.ViewWidth <= 0 || Renderer.ViewHeight <= 0) return;
  // The bounding box of the scene always holds the origin; the vertices'
  // own extent is what the picture must hold.
  T3DVector low = Scene.Vertices[0], high = low;
  for (int32_t i = 1; i < Scene.VertexCount; ++i) {
    const T3DVector& v = Scene.Vertices[i];
    low.x = std::min(low.x, v.x), low.y = std::min(low.y, v.y), low.z = std::min(low.z, v.z);
    high.x = std::max(high.x, v.x), high.y = std::max(high.y, v.y), high.z = std::max(high.z, v.z);
  }
  MakeVector(OrbitCentre, (low.x + high.x) / 2, (low.y + high.y) / 2, (low.z + high.z) / 2);
  CamDepthChange(FittedDepth(low, high));
  Redraw();
}

// A corner at `side` units across the view and `along` units beyond the
// centre projects PixelPerUnit × FocalDistance × side / (depth + along)
// pixels from the middle of the picture: each corner gives the least depth
// that keeps it within reach. A model smaller than the picture at the
// focal distance is brought nearer than it, so that it fills the picture
// too; no corner comes nearer than a hundredth of the focal distance, as
// the renderer does not clip at the camera plane.
double TViewer::FittedDepth(const T3DVector& low, const T3DVector& high) {
  PlaceCamera();  // the axes of the kept angles, whatever the depth
  const double focal = Renderer.FocalDistance;
  const double reach = FittedShare / 2 * std::min(Renderer.ViewWidth, Renderer.ViewHeight) /
                       (Renderer.PixelPerUnit * focal);
  const double nearest = focal / 100;
  double depth = nearest, widest = 0;
  for (int corner = 0; corner < 8; ++corner) {
    T3DVector c;
    MakeVector(c, (corner & 1 ? high.x : low.x) - OrbitCentre.x, (corner & 2 ? high.y : low.y) - OrbitCentre.y,
               (corner & 4 ? high.z : low.z) - OrbitCentre.z);
    const double side =
        std::max(std::fabs(DotProduct(c, Renderer.CamRight)), std::fabs(DotProduct(c, Renderer.CamDown)));
    const double along = DotProduct(c, Renderer.CamDirection);
    depth = std::max({depth, side / reach - along, nearest - along});
    widest = std::max(widest, side);
  }
  // A model with no width to fill the picture with stays at the focal distance.
  return widest > 0 ? depth : std::max(depth, focal);
}

void TViewer::Zoom(double notches) {
  // The wheel stops at the focal distance, or where Fit view brought a small
  // model nearer than it.
  const double nearest = std::min(CamDepth, Renderer.FocalDistance);
  const double depth = std::max(CamDepth * std::pow(ZoomStep, notches), nearest);
  if (depth == CamDepth) return;
  CamDepthChange(depth);
  Redraw();
}

// ---- drawing zone ----

void TViewer::ResizeView(TPaintTarget surface, int32_t width, int32_t height) {
  // The zone repaints the freshly cleared buffer before the new picture. A
  // command the pump runs meanwhile (the load of a file given at start)
  // shares the one frame of the new size.
  ChangeView([&] {
    Renderer.SetViewport(width, height);
    PaintTarget = std::move(surface);
    MessagePump::ProcessMessages();
    Redraw();
  });
}

void TViewer::TargetDepthChange(double depth) {
  TargetDepth() = depth;
  if (ApplyTo == atLight)
    PlaceLight();
  else
    PlaceCamera();
}

void TViewer::BeginViewMove(unsigned heldButtons, int32_t x, int32_t y, int32_t, int32_t zoneHeight) {
  LastMouseX = x;
  LastMouseY = y;
  bool changed = WiredWhileMoving && (ApplyTo == atCamera || LightFollowsCamera) && Renderer.SetRenderMode(rmWired);
  if ((heldButtons & mbLeft) && MouseMode == mmDepth) {
    // A press on the centre row or above it moves closer, below it away.
    const int32_t offset = y - zoneHeight / 2;
    const double depth = offset > 0 ? TargetDepth() + 10 : TargetDepth() - 10;
    if (depth >= Renderer.FocalDistance) {
      TargetDepthChange(depth);
      changed = true;
    }
  }
  if (changed) Redraw();
}

void TViewer::MoveView(unsigned heldButtons, int32_t x, int32_t y, int32_t zoneWidth, int32_t zoneHeight) {
  if (!(heldButtons & mbLeft)) return;
  if (MouseMode == mmRotate) {
    if (Rotate(x, y, zoneWidth, zoneHeight)) Redraw();
  } else if (MouseMode == mmDepth && RealTimeDepthUpdate) {
    // One pixel down is one unit away; the movement is used up even when
    // the depth is refused.
    const double depth = TargetDepth() + (y - LastMouseY);
    LastMouseY = y;
    if (depth < Renderer.FocalDistance) return;
    TargetDepthChange(depth);
    Redraw();
  }
}

// The angles follow the pointer's place in the zone: its centre is yaw 0
// and pitch 0, the width spans one turn and the height half a turn. False
// for a zone without area, which has no angles to give; a pitch refused
// still counts as a move.
bool TViewer::Rotate(int32_t x, int32_t y, int32_t zoneWidth, int32_t zoneHeight) {
  if (zoneWidth <= 0 || zoneHeight <= 0) return false;
  const double a = zoneWidth / 2.0 - x, b = zoneHeight / 2.0 - y;
  const double sign = InvertCamMovement ? -1 : 1;
  const double yaw = sign * (2 * Pi * a / zoneWidth), pitch = sign * (Pi * b / zoneHeight);
  if (LightFollowsCamera) {
    OrbitLight(yaw, pitch);
    OrbitCamera(yaw, pitch);
  } else if (ApplyTo == atCamera) {
    OrbitCamera(yaw, pitch);
  } else {
    // The light moved alone goes where the pointer points.
    OrbitLight(-2 * Pi * a / zoneWidth, -Pi * b / zoneHeight);
  }
  return true;
}

void TViewer::EndViewMove() {
  if (Renderer.SetRenderMode(rmSolid)) Redraw();
}

// ---- view controls ----

void TViewer::SetPixelPerUnitItem(int itemIndex) {
  if (itemIndex < 0) return;
  Controls.CBPixelPerUnitItemIndex = itemIndex;
  Renderer.SetPixelPerUnit((itemIndex + 1) * 10.0);
  Redraw();
}

bool TViewer::MoveAmbientBar(int position) {
  Controls.TBAmbiantLightPosition = position;
  const bool accepted = Renderer.SetAmbientLevel(position / 10.0);
  Controls.LBAmbiantLightCaption = NumberFormat::FormatGeneral(Renderer.AmbientLevel, DecimalSeparator);
  return accepted;
}

bool TViewer::MoveDiffuseBar(int position) {
  Controls.TBDiffuseLightPosition = position;
  const bool accepted = Renderer.SetDiffuseLevel(position / 10.0);
  Controls.LBDiffuseLightCaption = NumberFormat::FormatGeneral(Renderer.DiffuseLevel, DecimalSeparator);
  return accepted;
}

void TViewer::SetAmbientLevel(int position) {
  if (MoveAmbientBar(position)) Redraw();
}

void TViewer::SetDiffuseLevel(int position) {
  if (MoveDiffuseBar(position)) Redraw();
}

void TViewer::SetAmbiantLightPosition(int position) {
  position = std::clamp(position, 0, 10);
  if (position != Controls.TBAmbiantLightPosition) SetAmbientLevel(position);
}

void TViewer::SetDiffuseLightPosition(int position) {
  position = std::clamp(position, 0, 10);
  if (position != Controls.TBDiffuseLightPosition) SetDiffuseLevel(position);
}

void TViewer::SetDiffuseModelItem(int itemIndex) {
  const bool changed = (itemIndex == 0 && Renderer.SetDiffuseModel(dmFlat)) ||
                       (itemIndex == 1 && Renderer.SetDiffuseModel(dmInterpolated));
  if (changed) Redraw();
}

void TViewer::SetBackColor(TColor color) {
  Renderer.SetBackColor(color);
  Redraw();
}

// ---- capture ----

std::string TViewer::CaptureFileName(const std::string& fileName, int filterIndex) {
  if (filterIndex == cfJPEG) return FileSystem::ChangeFileExt(fileName, ".jpg");
  // A name typed with its extension keeps it rather than gaining a second.
  return FileSystem::LowerExt(fileName) == ".bmp" ? fileName : fileName + ".bmp";
}

bool TViewer::SaveCapture(const std::string& fileName, int filterIndex, std::string* error) const {
  const std::string name = CaptureFileName(fileName, filterIndex);
  if (filterIndex == cfBitmap) return ImageFile::WriteBMP(name, Renderer.FrameBuffer, error);
  if (filterIndex == cfJPEG) return ImageFile::WriteJPEG(name, Renderer.FrameBuffer, 90, error);
  return false;
}
