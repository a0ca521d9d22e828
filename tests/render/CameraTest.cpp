// Render state: construction values, camera basis, projection, light
// levels, the setters' redraw rules and the raster buffers.
#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <stdexcept>

#include "RenderFixture.h"

using namespace rendertest;

namespace {

T3DVector V(double x, double y, double z) {
  T3DVector v;
  MakeVector(v, x, y, z);
  return v;
}

void ExpectVector(const T3DVector& v, double x, double y, double z) {
  EXPECT_NEAR(v.x, x, 1e-12);
  EXPECT_NEAR(v.y, y, 1e-12);
  EXPECT_NEAR(v.z, z, 1e-12);
}

TEST(Camera, ConstructionValues) {
  T3DScene scene;
  ExpectVector(scene.CamPosition, 0, 0, 100);
  ExpectVector(scene.CamTarget, 0, 0, 0);
  ExpectVector(scene.LightPosition, 0, 0, 30);
  ExpectVector(scene.LightDirection, 0, 0, 1);
  EXPECT_EQ(scene.BackColor, 0x808080u);
  EXPECT_EQ(scene.WireColor, 0xFFFFFFu);
  EXPECT_EQ(scene.DiffuseModel, dmFlat);
  EXPECT_EQ(scene.RenderMode, rmSolid);
  EXPECT_EQ(scene.AmbientLevel, 0.2);
  EXPECT_EQ(scene.AmbientFixed, 0);  // only its setter writes it
  EXPECT_EQ(scene.DiffuseLevel, 0);
  EXPECT_EQ(scene.PixelPerUnit, 40.0);
  EXPECT_EQ(scene.FocalDistance, 15.0);
  EXPECT_FALSE(scene.TargetCanvas);
  EXPECT_TRUE(scene.FrameBuffer.Empty());
  EXPECT_EQ(scene.ViewWidth, 0);
}

TEST(Camera, BasisOfTheResetView) {
  T3DScene scene;
  const T3DVector position = V(0, 0, 300), target = V(0, 0, 0);
  scene.SetCamera(&position, &target);
  ExpectVector(scene.CamDirection, 0, 0, -1);
  ExpectVector(scene.CamRight, 1, 0, 0);
  ExpectVector(scene.CamDown, 0, -1, 0);
  // Rows of the matrix hold the x, y and z parts of the three columns.
  const double expected[3][3] = {{1, 0, 0}, {0, -1, 0}, {0, 0, -1}};
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j) EXPECT_NEAR(scene.ViewMatrix[i][j], expected[i][j], 1e-12);
}

TEST(Camera, AbsentVectorsKeepTheirValueAndAllFourPartsAreCopied) {
  T3DScene scene;
  T3DVector position = V(10, 0, 0);
  position.w = 7;
  scene.SetCamera(&position, nullptr);
  EXPECT_EQ(scene.CamPosition.w, 7);
  ExpectVector(scene.CamTarget, 0, 0, 0);
  ExpectVector(scene.CamDirection, -1, 0, 0);
  // The camera looks along -x: screen right is world -z.
  ExpectVector(scene.CamRight, 0, 0, -1);
}

TEST(Camera, ToCameraSpace) {
  T3DScene scene;
  const T3DVector position = V(0, 0, 300), target = V(0, 0, 0);
  scene.SetCamera(&position, &target);
  ExpectVector(scene.ToCameraSpace(V(1, 2, 3)), 1, -2, -3);
}

struct ProjectionCase {
  T3DVector vertex;
  int64_t x, y, depth;
};

TEST(Camera, ProjectionOfTheResetView) {
  RenderScene rs;
  const ProjectionCase cases[] = {
      {V(1, 0, 0), 202, 150, 786432000},
      {V(-1, 0, 0), 199, 150, 786432000},  // truncation toward zero
      {V(0, 1, 0), 200, 149, 786432000},   // world up is screen up
      // Trunc(x + 0.5) of the projected values 1.5, -1.2 and -2.0.
      {V(0.75, 0, 0), 202, 150, 786432000},
      {V(-0.6, 0, 0), 200, 150, 786432000},
      {V(-1.0, 0, 0), 199, 150, 786432000},
      // Camera-space depth 0 is divided by 0.001; its depth is 0.
      {V(1, 0, 300), 600200, 150, 0},
      // Behind the camera: mirrored through the centre, negative depth.
      {V(1, 1, 400), 195, 156, -262144000},
  };
  for (const ProjectionCase& c : cases) {
    const T3DScene::TScreenPoint p = rs.Scene().ProjectVertex(c.vertex);
    EXPECT_EQ(p.X, c.x) << c.vertex.x << " " << c.vertex.y << " " << c.vertex.z;
    EXPECT_EQ(p.Y, c.y) << c.vertex.x << " " << c.vertex.y << " " << c.vertex.z;
    EXPECT_EQ(p.Depth, c.depth) << c.vertex.x << " " << c.vertex.y << " " << c.vertex.z;
  }
}

TEST(Camera, DepthsBeyondThirtyTwoBitsStayExactAndOrdered) {
  RenderScene rs;
  // 1000 units at 40 pixels per unit is past 2^31 in 16.16.
  EXPECT_EQ(rs.Scene().ProjectVertex(V(0, 0, -700)).Depth, 2621440000);
  EXPECT_LT(rs.Scene().ProjectVertex(V(0, 0, -700)).Depth, rs.Scene().ProjectVertex(V(0, 0, -900)).Depth);
  // Absurd positions are held, not wrapped, and NaN does not poison them.
  const auto far = rs.Scene().ProjectVertex(V(0, 0, -1e300));
  EXPECT_GT(far.Depth, 0);
  EXPECT_LT(far.Depth, T3DScene::ZBufferClear);
  const auto nan = rs.Scene().ProjectVertex(V(std::nan(""), 0, 0));
  EXPECT_EQ(nan.X, 200);
}

TEST(Camera, FixedFormsOfTheLightLevels) {
  RenderScene rs;
  const int32_t expected[] = {0, 6553, 13107, 19660, 26214, 32768, 39321, 45875, 52428, 58982, 65536};
  for (int tenth = 0; tenth <= 10; ++tenth) {
    rs.Scene().SetAmbientLevel(tenth / 10.0);
    rs.Scene().SetDiffuseLevel(tenth / 10.0);
    EXPECT_EQ(rs.Scene().AmbientFixed, expected[tenth]) << tenth;
    EXPECT_EQ(rs.Scene().DiffuseFixed, expected[tenth]) << tenth;
  }
}

TEST(Camera, LightLevelsOutsideZeroToOneChangeNothingAndDrawNothing) {
  RenderScene rs;
  rs.Scene().SetAmbientLevel(1.0);
  EXPECT_EQ(rs.Scene().AmbientFixed, 65536);
  const int paints = rs.paints;
  for (double level : {1.0000001, -0.1, std::nan("")}) {
    rs.Scene().SetAmbientLevel(level);
    rs.Scene().SetDiffuseLevel(level);
  }
  EXPECT_EQ(rs.paints, paints);
  EXPECT_EQ(rs.Scene().AmbientLevel, 1.0);
  EXPECT_EQ(rs.Scene().AmbientFixed, 65536);
  EXPECT_EQ(rs.Scene().DiffuseLevel, 1.0);
}

TEST(Camera, SettersRedrawUnlessTheValueIsTheSame) {
  RenderScene rs;
  T3DScene& s = rs.Scene();
  struct Step {
    const char* what;
    std::function<void()> call;
    int paints;
  };
  const T3DVector far = V(0, 0, 500);
  const Step steps[] = {
      {"same model", [&] { s.SetDiffuseModel(dmFlat); }, 0},
      {"new model", [&] { s.SetDiffuseModel(dmInterpolated); }, 1},
      {"same mode", [&] { s.SetRenderMode(rmSolid); }, 0},
      {"new mode", [&] { s.SetRenderMode(rmWired); }, 1},
      {"same back colour", [&] { s.SetBackColor(s.BackColor); }, 1},
      {"pixel per unit", [&] { s.SetPixelPerUnit(s.PixelPerUnit); }, 1},
      {"light", [&] { s.SetLight(&far, nullptr); }, 1},
      {"camera", [&] { s.SetCamera(&far, nullptr); }, 0},
      {"viewport", [&] { s.SetViewport(s.TargetCanvas, 40, 30); }, 0},
  };
  for (const Step& step : steps) {
    const int before = rs.paints;
    step.call();
    EXPECT_EQ(rs.paints - before, step.paints) << step.what;
  }
}

TEST(Camera, LightDirectionPointsFromTargetToLight) {
  T3DScene scene;
  const T3DVector position = V(0, 30, 0), target = V(0, 10, 0);
  scene.SetLight(&position, &target);
  ExpectVector(scene.LightDirection, 0, 1, 0);
}

TEST(Camera, ViewportSizesBothBuffersAndClearsThePicture) {
  T3DScene scene;
  int painted = 0;
  scene.SetViewport([&](const TBitmap24&) { ++painted; }, 401, 301);
  EXPECT_EQ(scene.CenterX, 200);
  EXPECT_EQ(scene.CenterY, 150);
  EXPECT_EQ(scene.FrameBuffer.Width(), 401);
  EXPECT_EQ(scene.FrameBuffer.Height(), 301);
  EXPECT_EQ(scene.ZBuffer.size(), 401u * 301u);
  EXPECT_EQ(scene.FrameBuffer.Pixel(400, 300), scene.BackColor);
  scene.PaintFrame();
  EXPECT_EQ(painted, 1);
}

TEST(Camera, ImpossibleViewportLeavesNothingToDrawInto) {
  RenderScene rs;
  rs.AddFace({{10, 10}, {20, 10}, {20, 20}});
  for (auto [w, h] : {std::pair{-5, 10}, std::pair{10, 0}, std::pair{0, 0}}) {
    rs.Scene().SetViewport(nullptr, w, h);
    EXPECT_EQ(rs.Scene().ViewWidth, w);
    EXPECT_EQ(rs.Scene().ViewHeight, h);
    rs.Render();  // must not write past the buffers
  }
}

TEST(Camera, PaintFrameNeedsATargetAndRenderEnabled) {
  T3DScene scene;
  int painted = 0;
  scene.SetViewport([&](const TBitmap24&) { ++painted; }, 10, 10);
  scene.RenderEnabled = false;
  scene.PaintFrame();
  EXPECT_EQ(painted, 0);
  scene.RenderEnabled = true;
  scene.TargetCanvas = [](const TBitmap24&) { throw std::runtime_error("surface gone"); };
  EXPECT_NO_THROW(scene.PaintFrame());
}

}  // namespace
