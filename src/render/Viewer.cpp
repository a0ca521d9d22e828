#include "render/Viewer.h"

#include <algorithm>
#include <cmath>
#include <numbers>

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

// Pitch of an angle change: false when it lies beyond ±π/2 and is refused.
bool AcceptPitch(double pitch, double& stored) {
  if (std::fabs(pitch) > Pi / 2) return false;
  stored = pitch;
  return true;
}

}  // namespace

// ---- the picture ----

void TViewer::Redraw() {
  Renderer.Render(Scene);
  PaintFrame();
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
  const T3DVector position = OrbitPosition(CamYaw, CamPitch, CamDepth);
  Renderer.SetCamera(&position, nullptr);
}

void TViewer::PlaceLight() {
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
  T3DVector position, origin;
  MakeVector(position, 0, 0, 300);
  Renderer.SetCamera(&position, &origin);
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

// ---- drawing zone ----

void TViewer::ResizeView(TPaintTarget surface, int32_t width, int32_t height) {
  Renderer.SetViewport(width, height);
  PaintTarget = std::move(surface);
  // The zone repaints the freshly cleared buffer before the new picture.
  MessagePump::ProcessMessages();
  Redraw();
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
