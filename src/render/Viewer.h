#pragma once
// The view controls of the main window without the window: the orbit of
// camera and light around the origin, the mouse in the drawing zone, the
// light-level track bars, the projection scale and the picture capture.
// Operations take plain arguments (pointer position, held buttons, zone
// size); what the controls must show afterwards is kept in `Controls`.
//
// The viewer shows the renderer's frame: each operation that changes the
// picture draws it once at its end and hands it to the paint target, and a
// change of several steps at once (ChangeView) draws once at its end.
#include <cstdint>
#include <functional>
#include <string>

#include "render/Renderer.h"
#include "scene/Structure3D.h"

// Where PaintFrame copies the finished picture; the window installs it.
using TPaintTarget = std::function<void(const TBitmap24& frame)>;

constexpr uint8_t mmFreeze = 0;  // drags do nothing
constexpr uint8_t mmDepth = 1;   // clicks and drags change the depth
constexpr uint8_t mmRotate = 2;  // drags set the angles

constexpr uint8_t atCamera = 0;
constexpr uint8_t atLight = 1;

// Pointer buttons, as a set of bits.
constexpr unsigned mbLeft = 1;
constexpr unsigned mbRight = 2;
constexpr unsigned mbMiddle = 4;

// How much of the picture a model covers, for the advice to frame it.
enum class TFraming { Framed, Small, Outside };

// Filter index of the capture dialog.
constexpr int cfBitmap = 1;
constexpr int cfJPEG = 2;

// What the view controls show; the window copies it into its widgets after
// each call.
struct TViewControls {
  int TBAmbiantLightPosition = 2;   // track bars, 0 to 10
  int TBDiffuseLightPosition = 10;
  std::string LBAmbiantLightCaption = "0.2";
  std::string LBDiffuseLightCaption = "1.0";
  int CBPixelPerUnitItemIndex = 3;  // items "10" to "100"; -1 for none
};

class TViewer {
public:
  TViewer(TRenderer& renderer, const T3DScene& scene) : Renderer(renderer), Scene(scene) {}

  // ---- the picture ----
  // Draws the scene and shows it; within ChangeView, at its end.
  void Redraw();
  // Runs `change`, any number of the operations below, holding their
  // drawings: the picture is drawn once at the end, when any of them asked
  // for it, also when `change` throws. Changes may nest; the outermost draws.
  void ChangeView(const std::function<void()>& change);
  // How the last picture shows the model: Outside when no pixel of it
  // stands out from the background, Small below 1 % of the pixels. A pixel
  // counts when it differs from the background at the handheld's 16-bit
  // colour, so that the judgement is the same for its preview.
  TFraming Framing() const;
  // Shows the frame as it is; nothing without a paint target.
  void PaintFrame();

  // ---- orbit ----
  // The camera moved alone draws nothing: the picture follows at the next
  // drawing.
  void CamAngleChange(double yaw, double pitch);
  void CamDepthChange(double depth);
  void LightAngleChange(double yaw, double pitch);
  void LightDepthChange(double depth);
  void InitLight();
  void InitCamera();
  // The view a successful load sets: reset, then the camera FocalDistance
  // in front of the object's nearest z extent (unless the user turned the
  // automatic zoom off), drawn once.
  void ViewLoadedScene();
  // Moves the orbit centre to the centre of the vertices' extent and sets
  // the depth at which that extent fills about 80 % of the picture's
  // smaller side, yaw and pitch kept; drawn once. Nothing without vertices
  // or a picture.
  void FitView();
  // The camera depth scaled by 0.9 per notch of the wheel (forward is
  // nearer; fractions of a notch give smooth steps), never nearer than
  // FocalDistance; drawn once when it changes.
  void Zoom(double notches);

  // ---- drawing zone ----
  // Sizes the view to the zone, which `surface` then shows; drawn once.
  void ResizeView(TPaintTarget surface, int32_t width, int32_t height);
  // A press, drag and release of the pointer in the zone: outlines while
  // the camera moves, clicks and drags of depth, drags of the angles.
  void BeginViewMove(unsigned heldButtons, int32_t x, int32_t y, int32_t zoneWidth, int32_t zoneHeight);
  void MoveView(unsigned heldButtons, int32_t x, int32_t y, int32_t zoneWidth, int32_t zoneHeight);
  void EndViewMove();

  // ---- view controls ----
  void SetMouseMode(uint8_t mode) { MouseMode = mode; }
  void SetFreezeMode() { MouseMode = mmFreeze; }
  void SetApplyTo(uint8_t target) { ApplyTo = target; }
  void SetLightFollowsCamera(bool down) { LightFollowsCamera = down; }
  // The two "Apply to" radio buttons can be used only while the light does
  // not follow the camera.
  bool ApplyToEnabled() const { return !LightFollowsCamera; }
  // Item of the scale combo, "10" to "100"; -1 (typed text) sets nothing.
  void SetPixelPerUnitItem(int itemIndex);
  // Track bar positions, 0 to 10 for the levels 0 to 1.
  void SetAmbientLevel(int position);
  void SetDiffuseLevel(int position);
  // Track bar positions set in code: the level follows only when the
  // position changes.
  void SetAmbiantLightPosition(int position);
  void SetDiffuseLightPosition(int position);
  // Item of the model combo: 0 flat, 1 interpolated.
  void SetDiffuseModelItem(int itemIndex);
  void SetBackColor(TColor color);
  // Shows at the next outline drawing.
  void SetWireColor(TColor color) { Renderer.WireColor = color; }

  // Writes the frame buffer as BMP (cfBitmap) or JPEG (cfJPEG) under the
  // name the user chose; false when it cannot be written, with the reason in
  // `error`.
  bool SaveCapture(const std::string& fileName, int filterIndex, std::string* error = nullptr) const;
  static std::string CaptureFileName(const std::string& fileName, int filterIndex);

  TRenderer& Renderer;
  const T3DScene& Scene;
  TPaintTarget PaintTarget;
  // Draws the frame in place of the renderer's own picture of the scene
  // when set (the handheld preview).
  std::function<void()> DrawFrame;

  // The point camera orbits around and looks at; a load puts it back at
  // the origin, Fit view at the centre of the model.
  T3DVector OrbitCentre;

  double CamYaw = 0;
  double CamPitch = 0;  // never beyond ±π/2
  double CamDepth = 300;
  double LightYaw = 0;
  double LightPitch = 0;  // never beyond ±π/2
  double LightDepth = 300;

  uint8_t MouseMode = mmFreeze;
  uint8_t ApplyTo = atCamera;
  bool LightFollowsCamera = false;
  int32_t LastMouseX = 0;
  int32_t LastMouseY = 0;

  // "Scene" menu settings, read from the configuration file.
  bool RealTimeDepthUpdate = false;
  bool InvertCamMovement = false;
  bool WiredWhileMoving = true;
  // Stored and shown only: a load always places the camera in front of
  // the object.
  bool ZoomAutoAfterLoading = true;

  // Of the user's locale, for the light labels.
  char DecimalSeparator = '.';

  TViewControls Controls;

private:
  void EndChange();
  // The steps of the operations above; they store and draw nothing.
  bool OrbitCamera(double yaw, double pitch);
  bool OrbitLight(double yaw, double pitch);
  void PlaceCamera();
  // The camera depth at which the box from `low` to `high` around the
  // orbit centre fills the share of the smaller side FitView asks for.
  double FittedDepth(const T3DVector& low, const T3DVector& high);
  void PlaceLight();
  void ResetLight();
  void ResetCamera();
  bool MoveAmbientBar(int position);
  bool MoveDiffuseBar(int position);
  double& TargetDepth() { return ApplyTo == atLight ? LightDepth : CamDepth; }
  void TargetDepthChange(double depth);
  bool Rotate(int32_t x, int32_t y, int32_t zoneWidth, int32_t zoneHeight);

  int heldChanges_ = 0;
  bool framePending_ = false;
};

// Message of a failed SaveCapture.
constexpr const char* SaveCaptureError = "Unable to save scene capture";
