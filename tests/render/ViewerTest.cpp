// View controls: the orbit, the mouse in the drawing zone, the light track
// bars, the projection scale and the picture capture.
#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <stdexcept>

#include "RenderFixture.h"
#include "TestSupport.h"
#include "platform/FileSystem.h"
#include "platform/ImageFile.h"
#include "platform/MessagePump.h"

using namespace rendertest;

namespace {

constexpr double Pi = std::numbers::pi;

class Viewer : public ::testing::Test {
protected:
  RenderScene rs;
  TViewer& v = rs.viewer;
  T3DScene& s = rs.Scene();
  TRenderer& r = rs.Renderer();

  void Drag(int x, int y) { v.MoveView(mbLeft, x, y, 400, 300); }
  void Press(int x, int y, unsigned buttons = mbLeft) { v.BeginViewMove(buttons, x, y, 400, 300); }
};

TEST_F(Viewer, InitCameraResetsViewLevelsAndControls) {
  v.CamAngleChange(1, 0.3);
  v.LightAngleChange(-1, 0.2);
  v.ApplyTo = atLight;
  r.SetPixelPerUnit(70);
  v.InitCamera();
  EXPECT_EQ(v.CamYaw, 0);
  EXPECT_EQ(v.CamDepth, 300);
  EXPECT_EQ(v.LightDepth, 300);
  EXPECT_EQ(v.ApplyTo, atCamera);
  EXPECT_EQ(r.CamPosition.z, 300);
  EXPECT_EQ(r.LightPosition.z, 300);
  EXPECT_EQ(r.AmbientFixed, 13107);
  EXPECT_EQ(r.DiffuseFixed, 65536);
  EXPECT_EQ(v.Controls.TBAmbiantLightPosition, 2);
  EXPECT_EQ(v.Controls.TBDiffuseLightPosition, 10);
  EXPECT_EQ(v.Controls.CBPixelPerUnitItemIndex, 6);  // the scale is shown, not reset
  EXPECT_EQ(r.PixelPerUnit, 70);
}

TEST_F(Viewer, CameraOrbitRefusesPitchBeyondAQuarterTurnButNotesTheYaw) {
  const T3DVector before = r.CamPosition;
  v.CamAngleChange(1.0, 2.0);
  EXPECT_EQ(v.CamYaw, 1.0);
  EXPECT_EQ(v.CamPitch, 0);
  EXPECT_EQ(r.CamPosition.x, before.x);
  EXPECT_EQ(r.CamPosition.z, before.z);
  v.CamAngleChange(1.0, 0.5);
  EXPECT_NEAR(r.CamPosition.x, 300 * std::cos(0.5) * std::sin(1.0), 1e-9);
  EXPECT_NEAR(r.CamPosition.y, -300 * std::sin(0.5), 1e-9);
  EXPECT_NEAR(r.CamPosition.z, 300 * std::cos(0.5) * std::cos(1.0), 1e-9);
  v.CamAngleChange(0, Pi / 2);  // the limit itself is accepted
  EXPECT_NEAR(r.CamPosition.y, -300, 1e-9);
  EXPECT_NEAR(r.CamPosition.z, 0, 1e-9);
}

TEST_F(Viewer, LightOrbitRedrawsAndRefusesTheSamePitches) {
  int paints = rs.paints;
  v.LightAngleChange(0.5, -2.0);
  EXPECT_EQ(v.LightYaw, 0.5);
  EXPECT_EQ(rs.paints, paints);
  v.LightAngleChange(0.5, -Pi / 4);
  EXPECT_NEAR(r.LightPosition.y, 300 * std::sin(Pi / 4), 1e-9);
  EXPECT_EQ(rs.paints, paints + 1);
  v.LightDepthChange(50);
  EXPECT_NEAR(VectorLength(r.LightPosition), 50, 1e-9);
  EXPECT_EQ(rs.paints, paints + 2);
  paints = rs.paints;
  v.CamDepthChange(40);
  EXPECT_EQ(rs.paints, paints);  // moving the camera alone draws nothing
}

struct RotateCase {
  int x, y;
  bool invert;
  double yaw, pitch;  // expected camera angles
};

TEST_F(Viewer, RotateDragsSetTheCameraAnglesFromThePointerPlace) {
  v.MouseMode = mmRotate;
  const RotateCase cases[] = {
      {200, 150, false, 0, 0}, {0, 150, false, Pi, 0}, {200, 0, false, 0, Pi / 2}, {400, 300, false, -Pi, -Pi / 2},
      {0, 150, true, -Pi, 0},  {200, 0, true, 0, -Pi / 2},
  };
  for (const RotateCase& c : cases) {
    v.InvertCamMovement = c.invert;
    v.CamAngleChange(0, 0);
    Drag(c.x, c.y);
    EXPECT_DOUBLE_EQ(v.CamYaw, c.yaw) << c.x << "," << c.y;
    EXPECT_DOUBLE_EQ(v.CamPitch, c.pitch) << c.x << "," << c.y;
  }
  v.InvertCamMovement = false;
  Drag(0, 150);
  EXPECT_NEAR(r.CamPosition.z, -300, 1e-9);  // behind the object
  Drag(200, 0);
  EXPECT_NEAR(r.CamPosition.y, -300, 1e-9);  // below the target
  Drag(200, -10);                            // beyond the zone: refused
  EXPECT_DOUBLE_EQ(v.CamPitch, Pi / 2);
}

TEST_F(Viewer, LightMovedAloneGoesWhereThePointerPoints) {
  v.MouseMode = mmRotate;
  v.ApplyTo = atLight;
  for (bool invert : {false, true}) {
    v.InvertCamMovement = invert;
    Drag(200, 0);
    EXPECT_DOUBLE_EQ(v.LightPitch, -Pi / 2);
    EXPECT_NEAR(r.LightPosition.y, 300, 1e-9);  // above its target
  }
  EXPECT_EQ(r.CamPosition.z, 300);
}

TEST_F(Viewer, LightFollowingTheCameraTakesTheSameAnglesAndDrawsOnce) {
  v.MouseMode = mmRotate;
  v.SetLightFollowsCamera(true);
  EXPECT_FALSE(v.ApplyToEnabled());
  v.ApplyTo = atLight;  // ignored while following
  const int paints = rs.paints;
  Drag(100, 75);
  EXPECT_DOUBLE_EQ(v.CamYaw, Pi / 2);
  EXPECT_DOUBLE_EQ(v.CamPitch, Pi / 4);
  EXPECT_DOUBLE_EQ(v.LightYaw, Pi / 2);
  EXPECT_DOUBLE_EQ(v.LightPitch, Pi / 4);
  EXPECT_EQ(rs.paints, paints + 1);
}

TEST_F(Viewer, DragsNeedTheLeftButtonAndDoNothingInFreezeMode) {
  v.MouseMode = mmRotate;
  v.MoveView(mbRight, 0, 150, 400, 300);
  EXPECT_EQ(v.CamYaw, 0);
  v.MouseMode = mmFreeze;
  Drag(0, 150);
  EXPECT_EQ(v.CamYaw, 0);
}

struct DepthPressCase {
  double depth;
  int y;
  double expected;
};

TEST_F(Viewer, DepthClicksMoveTenUnitsAndRefuseToPassTheFocalDistance) {
  v.MouseMode = mmDepth;
  const DepthPressCase cases[] = {{300, 200, 310}, {300, 150, 290}, {300, 0, 290}, {20, 150, 20}, {25, 150, 15}};
  for (const DepthPressCase& c : cases) {
    v.CamDepthChange(c.depth);
    Press(100, c.y);
    EXPECT_EQ(v.CamDepth, c.expected) << c.depth << " at " << c.y;
  }
  v.ApplyTo = atLight;
  Press(100, 200);
  EXPECT_EQ(v.LightDepth, 310);
  Press(100, 200, mbRight);  // only the left button changes the depth
  EXPECT_EQ(v.LightDepth, 310);
}

TEST_F(Viewer, RealtimeDepthDragsFollowThePointerOnePixelPerUnit) {
  v.MouseMode = mmDepth;
  Press(50, 100);
  Drag(50, 105);
  EXPECT_EQ(v.CamDepth, 290);  // no realtime update: only the press counted
  v.RealTimeDepthUpdate = true;
  Press(50, 100);
  Drag(50, 105);
  EXPECT_EQ(v.CamDepth, 285);
  v.ApplyTo = atLight;
  Press(50, 100);
  Drag(50, 105);
  EXPECT_EQ(v.LightDepth, 295);
  // A refused depth still uses up the pointer movement.
  v.LightDepthChange(16);
  v.ApplyTo = atLight;
  v.LastMouseY = 100;
  Drag(50, 90);
  EXPECT_EQ(v.LightDepth, 16);
  EXPECT_EQ(v.LastMouseY, 90);
}

TEST_F(Viewer, WiredOutlinesWhileTheCameraMoves) {
  struct Case {
    uint8_t applyTo;
    bool follows;
    bool wired;
  };
  for (const Case c : {Case{atCamera, false, true}, Case{atLight, false, false}, Case{atLight, true, true}}) {
    v.ApplyTo = c.applyTo;
    v.LightFollowsCamera = c.follows;
    v.MouseMode = mmRotate;
    Press(10, 10);
    Drag(20, 20);
    EXPECT_EQ(r.RenderMode, c.wired ? rmWired : rmSolid) << int(c.applyTo) << c.follows;
    v.EndViewMove();
    EXPECT_EQ(r.RenderMode, rmSolid);
  }
  v.ApplyTo = atCamera;
  v.MouseMode = mmFreeze;
  Press(10, 10, mbRight);  // any button, any mode
  EXPECT_EQ(r.RenderMode, rmWired);
  v.EndViewMove();
  EXPECT_EQ(r.RenderMode, rmSolid);
  v.WiredWhileMoving = false;
  Press(10, 10);
  EXPECT_EQ(r.RenderMode, rmSolid);
}

TEST_F(Viewer, PixelPerUnitItems) {
  v.SetPixelPerUnitItem(6);
  EXPECT_EQ(r.PixelPerUnit, 70);
  v.SetPixelPerUnitItem(-1);  // typed text selects no item
  EXPECT_EQ(r.PixelPerUnit, 70);
  v.SetPixelPerUnitItem(0);
  EXPECT_EQ(r.PixelPerUnit, 10);
}

TEST_F(Viewer, LightTrackBarsSetTheLevelAndItsLabel) {
  struct Case {
    int position;
    char separator;
    const char* label;
  };
  for (const Case c : {Case{2, '.', "0.2"}, Case{10, '.', "1"}, Case{0, '.', "0"}, Case{7, ',', "0,7"}}) {
    v.DecimalSeparator = c.separator;
    v.SetAmbientLevel(c.position);
    v.SetDiffuseLevel(c.position);
    EXPECT_EQ(v.Controls.LBAmbiantLightCaption, c.label);
    EXPECT_EQ(v.Controls.LBDiffuseLightCaption, c.label);
    EXPECT_EQ(r.AmbientLevel, c.position / 10.0);
  }
}

TEST_F(Viewer, ResetMovesTheTrackBarsAndRelabelsOnlyThoseThatMove) {
  EXPECT_EQ(v.Controls.LBDiffuseLightCaption, "1.0");  // as the window starts
  v.SetAmbientLevel(5);
  v.InitCamera();
  EXPECT_EQ(v.Controls.LBAmbiantLightCaption, "0.2");
  EXPECT_EQ(v.Controls.LBDiffuseLightCaption, "1.0");  // position unchanged: handler not run
  v.SetDiffuseLevel(3);
  v.InitCamera();
  EXPECT_EQ(v.Controls.LBDiffuseLightCaption, "1");
}

TEST_F(Viewer, DiffuseModelItems) {
  v.SetDiffuseModelItem(1);
  EXPECT_EQ(r.DiffuseModel, dmInterpolated);
  v.SetDiffuseModelItem(-1);
  EXPECT_EQ(r.DiffuseModel, dmInterpolated);
  v.SetDiffuseModelItem(0);
  EXPECT_EQ(r.DiffuseModel, dmFlat);
}

TEST_F(Viewer, WireColourShowsAtTheNextOutlineDrawing) {
  rs.AddLine({{10, 10}, {30, 10}});
  r.SetRenderMode(rmWired);
  rs.Render();
  v.SetWireColor(MakeColor(255, 0, 0));
  EXPECT_EQ(rs.ColorAt(15, 10), (Bgr{255, 255, 255}));
  rs.Render();
  EXPECT_EQ(rs.ColorAt(15, 10), (Bgr{0, 0, 255}));
  const int paints = rs.paints;
  v.SetBackColor(MakeColor(0, 0, 0));
  EXPECT_EQ(rs.paints, paints + 1);
  EXPECT_EQ(rs.ColorAt(100, 100), (Bgr{0, 0, 0}));
}

TEST_F(Viewer, LoadedSceneIsSeenFromFocalDistanceInFrontOfItsNearestZ) {
  s.MaxZ = 7;
  v.CamAngleChange(1, 1);
  v.ViewLoadedScene();
  EXPECT_EQ(v.CamDepth, 22);
  EXPECT_NEAR(r.CamPosition.z, 22, 1e-12);
  v.ZoomAutoAfterLoading = false;
  v.ViewLoadedScene();
  EXPECT_EQ(v.CamDepth, 22);
}

TEST_F(Viewer, ResizeClearsAndRedraws) {
  rs.AddFace({{1, 1}, {30, 1}, {30, 30}});
  int painted = 0;
  v.ResizeView([&](const TBitmap24& frame) { painted += frame.Width() == 64; }, 64, 48);
  EXPECT_EQ(painted, 1);
  EXPECT_EQ(r.ViewWidth, 64);
  EXPECT_EQ(r.ZBuffer.size(), 64u * 48u);
}

// The window's first size comes while it pumps its events, which may run
// the load of a file given at start: the load and the size make one frame.
TEST_F(Viewer, ACommandRunDuringAResizeSharesItsFrame) {
  rs.AddFace({{1, 1}, {30, 1}, {30, 30}});
  MessagePump::SetHandler([&] { v.ViewLoadedScene(); });
  const int64_t frames = r.FramesDrawn();
  v.ResizeView(nullptr, 64, 48);
  MessagePump::SetHandler(nullptr);
  EXPECT_EQ(r.FramesDrawn(), frames + 1);
}

// A command of several steps draws one frame, whatever each step would
// draw alone, and that frame is the one the steps drawn one by one end with.
TEST_F(Viewer, AChangeOfSeveralStepsDrawsOnceTheirLastPicture) {
  rs.AddFace({{100, 100}, {300, 100}, {200, 250}});
  const auto steps = [&] {
    v.ViewLoadedScene();
    v.FitView();
    v.LightDepthChange(120);
    v.LightAngleChange(0.4, 0.2);
    v.SetDiffuseModelItem(1);
  };
  steps();
  const TBitmap24 oneByOne = r.FrameBuffer;
  v.InitCamera();
  const int64_t frames = r.FramesDrawn();
  const int paints = rs.paints;
  v.ChangeView([&] {
    steps();
    v.ChangeView(steps);  // an inner change leaves the drawing to the outer one
    EXPECT_EQ(r.FramesDrawn(), frames);
  });
  EXPECT_EQ(r.FramesDrawn(), frames + 1);
  EXPECT_EQ(rs.paints, paints + 1);
  EXPECT_TRUE(r.FrameBuffer == oneByOne);

  v.ChangeView([&] { v.CamDepthChange(200); });  // a step that draws nothing alone
  EXPECT_EQ(r.FramesDrawn(), frames + 1);
}

TEST_F(Viewer, AChangeThatFailsShowsWhatItSetAndLetsTheNextOneDraw) {
  const int64_t frames = r.FramesDrawn();
  EXPECT_THROW(v.ChangeView([&] {
    v.SetBackColor(MakeColor(0, 0, 90));
    throw std::runtime_error("stopped");
  }),
               std::runtime_error);
  EXPECT_EQ(r.FramesDrawn(), frames + 1);
  EXPECT_EQ(r.FrameBuffer.Pixel(0, 0), MakeColor(0, 0, 90));
  v.SetBackColor(MakeColor(0, 90, 0));
  EXPECT_EQ(r.FramesDrawn(), frames + 2);
}

// A view without pixels, the command line's, draws no frame at all.
TEST_F(Viewer, AViewWithoutPixelsCountsNoFrame) {
  rs.AddFace({{1, 1}, {30, 1}, {30, 30}});
  r.SetViewport(0, 0);
  const int64_t frames = r.FramesDrawn();
  v.ViewLoadedScene();
  v.FitView();
  v.SetBackColor(MakeColor(1, 2, 3));
  EXPECT_EQ(r.FramesDrawn(), frames);
}

TEST(CaptureFileName, ExtensionRules) {
  struct Case {
    const char* typed;
    int filter;
    const char* written;
  };
  const Case cases[] = {
      {"scene", cfBitmap, "scene.bmp"},
      {"scene.bmp", cfBitmap, "scene.bmp"},  // not scene.bmp.bmp
      {"scene.BMP", cfBitmap, "scene.BMP"},
      {"scene.jpg", cfBitmap, "scene.jpg.bmp"},
      {"scene.bmp", cfJPEG, "scene.jpg"},
      {"scene", cfJPEG, "scene.jpg"},
      {"dir.v2/scene", cfJPEG, "dir.v2/scene.jpg"},
  };
  for (const Case& c : cases) EXPECT_EQ(TViewer::CaptureFileName(c.typed, c.filter), c.written) << c.typed;
}

TEST_F(Viewer, SaveCaptureWritesTheFrameAsBitmapOrJpeg) {
  testsupport::TempDir dir;
  rs.AddFace({{10, 10}, {300, 20}, {150, 250}}, rs.AddMaterial(250, 120, 30));
  rs.Render();
  ASSERT_TRUE(v.SaveCapture(dir.File("scene"), cfBitmap));
  TBitmap24 read;
  ASSERT_TRUE(ImageFile::ReadBMP(dir.File("scene.bmp"), read));
  EXPECT_TRUE(read == r.FrameBuffer);
  ASSERT_TRUE(v.SaveCapture(dir.File("scene.bmp"), cfJPEG));
  ASSERT_TRUE(ImageFile::ReadJPEG(dir.File("scene.jpg"), read));
  EXPECT_EQ(read.Width(), 400);
  EXPECT_FALSE(FileSystem::FileExists(dir.File("scene.bmp.bmp")));
  EXPECT_FALSE(v.SaveCapture(dir.File("missing/scene"), cfBitmap));
  EXPECT_STREQ(SaveCaptureError, "Unable to save scene capture");
}

}  // namespace

// ---- framing: Fit view, the wheel, the judgement of a picture ----

// A square of side 20 facing +z around (500, -300, 200), far outside the
// view a load sets; large enough to be framed farther than the focal
// distance.
void AddFarSquare(RenderScene& rs) {
  std::vector<T3DVector> corners(4);
  MakeVector(corners[0], 490, -310, 200);
  MakeVector(corners[1], 510, -310, 200);
  MakeVector(corners[2], 510, -290, 200);
  MakeVector(corners[3], 490, -290, 200);
  rs.AddElement(ekFace, corners);
}

TEST_F(Viewer, FitViewFramesAFarAwayModelAroundItsCentreWithTheAnglesKept) {
  AddFarSquare(rs);
  s.ExtendBoundingBox();
  v.ViewLoadedScene();
  EXPECT_EQ(v.Framing(), TFraming::Outside);
  v.CamAngleChange(0.3, 0.2);
  const int paints = rs.paints;
  v.FitView();
  EXPECT_EQ(rs.paints, paints + 1);
  EXPECT_EQ(v.CamYaw, 0.3);
  EXPECT_EQ(v.CamPitch, 0.2);
  EXPECT_EQ(r.CamTarget.x, 500);
  EXPECT_EQ(r.CamTarget.y, -300);
  EXPECT_EQ(r.CamTarget.z, 200);
  const double share = static_cast<double>(rs.Drawn().size()) / (400 * 300);
  EXPECT_GT(share, 0.10);
  EXPECT_LT(share, 0.95);
  EXPECT_EQ(v.Framing(), TFraming::Framed);
  // The farthest corner from the middle lies at 40 % of the smaller side.
  int64_t reach = 0;
  for (int32_t i = 0; i < s.VertexCount; ++i) {
    const TRenderer::TScreenPoint p = r.ProjectVertex(s.Vertices[i]);
    reach = std::max({reach, std::abs(p.X - r.CenterX), std::abs(p.Y - r.CenterY)});
  }
  EXPECT_NEAR(reach, 120, 1);

  // A load puts the orbit back around the origin.
  v.ViewLoadedScene();
  EXPECT_EQ(r.CamTarget.x, 0);
  EXPECT_EQ(r.CamPosition.x, 0);
  EXPECT_EQ(v.Framing(), TFraming::Outside);
}

// A model a tenth of a unit across would cover a few pixels at the focal
// distance: Fit view brings the camera nearer than that, as near as the
// picture needs, and the wheel then starts from there.
TEST_F(Viewer, FitViewBringsASmallModelNearerThanTheFocalDistance) {
  for (const auto& [x, y] : {std::pair{0.0, 0.0}, {0.1, 0.0}, {0.1, 0.1}, {0.0, 0.1}}) {
    T3DVector p;
    MakeVector(p, x, y, 0);
    rs.AddVertex(p);
  }
  v.FitView();
  EXPECT_LT(v.CamDepth, r.FocalDistance);
  int64_t reach = 0;
  for (int32_t i = 0; i < s.VertexCount; ++i) {
    const TRenderer::TScreenPoint p = r.ProjectVertex(s.Vertices[i]);
    reach = std::max({reach, std::abs(p.X - r.CenterX), std::abs(p.Y - r.CenterY)});
  }
  EXPECT_NEAR(reach, 120, 1);
  const double fitted = v.CamDepth;
  v.Zoom(1);
  EXPECT_DOUBLE_EQ(v.CamDepth, fitted);
  v.Zoom(-1);
  EXPECT_GT(v.CamDepth, fitted);
}

TEST_F(Viewer, FitViewOfASinglePointStaysAtTheFocalDistance) {
  T3DVector p;
  MakeVector(p, 7, 8, 9);
  rs.AddVertex(p);
  v.FitView();
  EXPECT_EQ(v.CamDepth, r.FocalDistance);
  EXPECT_EQ(r.CamTarget.x, 7);
}

TEST_F(Viewer, WheelZoomScalesTheCameraDepthInEveryModeDownToTheFocalDistance) {
  rs.AddFace({{100, 100}, {300, 100}, {300, 200}});
  struct Step {
    uint8_t mode;
    double notches;
    double depth;
  };
  const Step steps[] = {{mmFreeze, 1, 270}, {mmRotate, -1, 300}, {mmDepth, 0.5, 300 * std::sqrt(0.9)},
                        {mmFreeze, 100, 15}};
  for (const Step& step : steps) {
    v.SetMouseMode(step.mode);
    const int paints = rs.paints;
    v.Zoom(step.notches);
    EXPECT_NEAR(v.CamDepth, step.depth, 1e-9) << step.notches;
    EXPECT_EQ(rs.paints, paints + 1);
  }
  // At the nearest depth a further notch neither moves nor draws.
  const int paints = rs.paints;
  v.Zoom(1);
  EXPECT_EQ(v.CamDepth, 15);
  EXPECT_EQ(rs.paints, paints);
}

TEST_F(Viewer, FramingCountsThePixelsThatStandOutFromTheBackground) {
  struct Case {
    std::vector<Pixel> face;
    TFraming framing;
  };
  // 1 % of 400 × 300 is 1200 pixels.
  const Case cases[] = {{{{-50, -50}, {-10, -50}, {-10, -10}}, TFraming::Outside},
                        {{{10, 10}, {40, 10}, {40, 40}, {10, 40}}, TFraming::Small},
                        {{{10, 10}, {60, 10}, {60, 60}, {10, 60}}, TFraming::Framed}};
  for (const Case& c : cases) {
    RenderScene scene;
    scene.AddFace(c.face, scene.AddMaterial(255, 0, 0));
    scene.viewer.Redraw();
    EXPECT_EQ(scene.viewer.Framing(), c.framing) << scene.Drawn().size();
  }
}

// Each channel is judged at its own 16-bit precision: bits below it do not
// stand out, one within it does.
TEST_F(Viewer, FramingComparesEachChannelAtTheHandheldsPrecision) {
  const TColor back = MakeColor(0x10, 0x80, 0xF0);
  r.SetBackColor(back);
  r.SetViewport(20, 20);
  EXPECT_EQ(v.Framing(), TFraming::Outside);
  r.FrameBuffer.SetPixel(3, 4, MakeColor(0x17, 0x83, 0xF7));
  EXPECT_EQ(v.Framing(), TFraming::Outside);
  r.FrameBuffer.SetPixel(5, 6, MakeColor(0x10, 0x84, 0xF0));
  EXPECT_EQ(v.Framing(), TFraming::Small);
}
