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

// ---- orbit ----

void TViewer::CamAngleChange(double yaw, double pitch) {
  CamYaw = yaw;
  if (!AcceptPitch(pitch, CamPitch)) return;
  const T3DVector position = OrbitPosition(CamYaw, CamPitch, CamDepth);
  Scene.SetCamera(&position, nullptr);
}

void TViewer::CamDepthChange(double depth) {
  CamDepth = depth;
  const T3DVector position = OrbitPosition(CamYaw, CamPitch, CamDepth);
  Scene.SetCamera(&position, nullptr);
}

void TViewer::LightAngleChange(double yaw, double pitch) {
  LightYaw = yaw;
  if (!AcceptPitch(pitch, LightPitch)) return;
  const T3DVector position = OrbitPosition(LightYaw, LightPitch, LightDepth);
  Scene.SetLight(&position, nullptr);
}

void TViewer::LightDepthChange(double depth) {
  LightDepth = depth;
  const T3DVector position = OrbitPosition(LightYaw, LightPitch, LightDepth);
  Scene.SetLight(&position, nullptr);
}

void TViewer::InitLight() {
  LightYaw = 0;
  LightPitch = 0;
  LightDepth = 300;
  T3DVector position, origin;
  MakeVector(position, 0, 0, 300);
  Scene.SetLight(&position, &origin);
}

void TViewer::InitCamera() {
  CamYaw = 0;
  CamPitch = 0;
  CamDepth = 300;
  T3DVector position, origin;
  MakeVector(position, 0, 0, 300);
  Scene.SetCamera(&position, &origin);
  ApplyTo = atCamera;
  SetAmbiantLightPosition(2);
  Scene.SetAmbientLevel(0.2);
  SetDiffuseLightPosition(10);
  Scene.SetDiffuseLevel(1.0);
  // The combo shows the scene's scale without setting it again.
  const double item = std::trunc(Scene.PixelPerUnit / 10) - 1;
  Controls.CBPixelPerUnitItemIndex = item >= 0 && item <= 9 ? static_cast<int>(item) : -1;
  InitLight();
}

void TViewer::ViewLoadedScene() {
  Scene.RenderEnabled = false;
  InitCamera();
  CamDepthChange(Scene.MaxZ + Scene.FocalDistance);
  Scene.RenderEnabled = true;
  Scene.Redraw();
}

// ---- drawing zone ----

void TViewer::PanelZoneResize(TPaintTarget surface, int32_t width, int32_t height) {
  Scene.SetViewport(std::move(surface), width, height);
  // The zone repaints the freshly cleared buffer before the new picture.
  MessagePump::ProcessMessages();
  Scene.Redraw();
}

void TViewer::TargetDepthChange(double depth) {
  if (ApplyTo == atLight)
    LightDepthChange(depth);
  else
    CamDepthChange(depth);
}

void TViewer::DrawingZoneMouseDown(unsigned heldButtons, int32_t x, int32_t y, int32_t, int32_t zoneHeight) {
  LastMouseX = x;
  LastMouseY = y;
  if (WiredWhileMoving && (ApplyTo == atCamera || LightFollowsCamera)) Scene.SetRenderMode(rmWired);
  if (!(heldButtons & mbLeft) || MouseMode != mmDepth) return;
  // A press on the centre row or above it moves closer, below it away.
  const int32_t offset = y - zoneHeight / 2;
  const double depth = offset > 0 ? TargetDepth() + 10 : TargetDepth() - 10;
  if (depth < Scene.FocalDistance) return;
  TargetDepthChange(depth);
  Scene.Redraw();
}

void TViewer::DrawingZoneMouseMove(unsigned heldButtons, int32_t x, int32_t y, int32_t zoneWidth,
                                   int32_t zoneHeight) {
  if (!(heldButtons & mbLeft)) return;
  if (MouseMode == mmRotate) {
    Rotate(x, y, zoneWidth, zoneHeight);
  } else if (MouseMode == mmDepth && RealTimeDepthUpdate) {
    // One pixel down is one unit away; the movement is used up even when
    // the depth is refused.
    const double depth = TargetDepth() + (y - LastMouseY);
    LastMouseY = y;
    if (depth < Scene.FocalDistance) return;
    Scene.RenderEnabled = false;
    TargetDepthChange(depth);
    Scene.RenderEnabled = true;
    Scene.Redraw();
  }
}

// The angles follow the pointer's place in the zone: its centre is yaw 0
// and pitch 0, the width spans one turn and the height half a turn.
void TViewer::Rotate(int32_t x, int32_t y, int32_t zoneWidth, int32_t zoneHeight) {
  // A zone without area has no angles to give.
  if (zoneWidth <= 0 || zoneHeight <= 0) return;
  const double a = zoneWidth / 2.0 - x, b = zoneHeight / 2.0 - y;
  Scene.RenderEnabled = false;
  const double sign = InvertCamMovement ? -1 : 1;
  const double yaw = sign * (2 * Pi * a / zoneWidth), pitch = sign * (Pi * b / zoneHeight);
  if (LightFollowsCamera) {
    LightAngleChange(yaw, pitch);
    CamAngleChange(yaw, pitch);
  } else if (ApplyTo == atCamera) {
    CamAngleChange(yaw, pitch);
  } else {
    // The light moved alone goes where the pointer points.
    LightAngleChange(-2 * Pi * a / zoneWidth, -Pi * b / zoneHeight);
  }
  Scene.RenderEnabled = true;
  Scene.Redraw();
}

void TViewer::DrawingZoneMouseUp() {
  if (Scene.RenderMode != rmSolid) Scene.SetRenderMode(rmSolid);
}

// ---- view controls ----

void TViewer::CBPixelPerUnitChange(int itemIndex) {
  if (itemIndex < 0) return;
  Controls.CBPixelPerUnitItemIndex = itemIndex;
  Scene.SetPixelPerUnit((itemIndex + 1) * 10.0);
}

void TViewer::TBAmbiantLightChange(int position) {
  Controls.TBAmbiantLightPosition = position;
  Scene.SetAmbientLevel(position / 10.0);
  Controls.LBAmbiantLightCaption = NumberFormat::FormatGeneral(Scene.AmbientLevel, DecimalSeparator);
}

void TViewer::TBDiffuseLightChange(int position) {
  Controls.TBDiffuseLightPosition = position;
  Scene.SetDiffuseLevel(position / 10.0);
  Controls.LBDiffuseLightCaption = NumberFormat::FormatGeneral(Scene.DiffuseLevel, DecimalSeparator);
}

void TViewer::SetAmbiantLightPosition(int position) {
  position = std::clamp(position, 0, 10);
  if (position != Controls.TBAmbiantLightPosition) TBAmbiantLightChange(position);
}

void TViewer::SetDiffuseLightPosition(int position) {
  position = std::clamp(position, 0, 10);
  if (position != Controls.TBDiffuseLightPosition) TBDiffuseLightChange(position);
}

void TViewer::CBDiffuseLightModelChange(int itemIndex) {
  if (itemIndex == 0) Scene.SetDiffuseModel(dmFlat);
  if (itemIndex == 1) Scene.SetDiffuseModel(dmInterpolated);
}

void TViewer::BackColorChosen(TColor color) { Scene.SetBackColor(color); }

// ---- capture ----

std::string TViewer::CaptureFileName(const std::string& fileName, int filterIndex) {
  if (filterIndex == cfJPEG) return FileSystem::ChangeFileExt(fileName, ".jpg");
  // A name typed with its extension keeps it rather than gaining a second.
  return FileSystem::LowerExt(fileName) == ".bmp" ? fileName : fileName + ".bmp";
}

bool TViewer::SaveCapture(const std::string& fileName, int filterIndex, std::string* error) const {
  const std::string name = CaptureFileName(fileName, filterIndex);
  if (filterIndex == cfBitmap) return ImageFile::WriteBMP(name, Scene.FrameBuffer, error);
  if (filterIndex == cfJPEG) return ImageFile::WriteJPEG(name, Scene.FrameBuffer, 90, error);
  return false;
}
