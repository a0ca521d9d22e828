// Render state: construction values, camera basis, projection, light
// levels, the redraw rules of the view commands and the raster buffers.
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

// Compares x, y and z only, within 1e-12 to absorb the rounding of normalised vectors; a test that
// cares about w has to check it separately.
void ExpectVector(const T3DVector& v, double x, double y, double z) {
  EXPECT_NEAR(v.x, x, 1e-12);
  EXPECT_NEAR(v.y, y, 1e-12);
  EXPECT_NEAR(v.z, z, 1e-12);
}

// These are the values before any setter runs. Other tests lean on them, such as the target at the
// origin when SetCamera gets no target.
TEST(Camera, ConstructionValues) {
  TRenderer renderer;
  ExpectVector(renderer.CamPosition, 0, 0, 100);
  ExpectVector(renderer.CamTarget, 0, 0, 0);
  ExpectVector(renderer.LightPosition, 0, 0, 30);
  ExpectVector(renderer.LightDirection, 0, 0, 1);
  EXPECT_EQ(renderer.BackColor, 0x808080u);
  EXPECT_EQ(renderer.WireColor, 0xFFFFFFu);
  EXPECT_EQ(renderer.DiffuseModel, dmFlat);
  EXPECT_EQ(renderer.RenderMode, rmSolid);
  EXPECT_EQ(renderer.AmbientLevel, 0.2);
  EXPECT_EQ(renderer.AmbientFixed, 0);  // only its setter writes it
  EXPECT_EQ(renderer.DiffuseLevel, 0);
  EXPECT_EQ(renderer.PixelPerUnit, 40.0);
  EXPECT_EQ(renderer.FocalDistance, 15.0);
  EXPECT_FALSE(TViewer(renderer, T3DScene()).PaintTarget);
  EXPECT_TRUE(renderer.FrameBuffer.Empty());
  EXPECT_EQ(renderer.ViewWidth, 0);
}

TEST(Camera, BasisOfTheResetView) {
  TRenderer renderer;
  const T3DVector position = V(0, 0, 300), target = V(0, 0, 0);
  renderer.SetCamera(&position, &target);
  // The direction is target minus position at length one: (0, 0, -300) becomes (0, 0, -1). Screen
  // y grows downward, so CamDown is world -y.
  ExpectVector(renderer.CamDirection, 0, 0, -1);
  ExpectVector(renderer.CamRight, 1, 0, 0);
  ExpectVector(renderer.CamDown, 0, -1, 0);
  // Rows of the matrix hold the x, y and z parts of the three columns.
  const double expected[3][3] = {{1, 0, 0}, {0, -1, 0}, {0, 0, -1}};
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j) EXPECT_NEAR(renderer.ViewMatrix[i][j], expected[i][j], 1e-12);
}

TEST(Camera, AbsentVectorsKeepTheirValueAndAllFourPartsAreCopied) {
  TRenderer renderer;
  T3DVector position = V(10, 0, 0);
  // A w of its own shows that SetCamera copies the whole vector and not just the three parts used
  // for the basis.
  position.w = 7;
  renderer.SetCamera(&position, nullptr);
  EXPECT_EQ(renderer.CamPosition.w, 7);
  ExpectVector(renderer.CamTarget, 0, 0, 0);
  ExpectVector(renderer.CamDirection, -1, 0, 0);
  // The camera looks along -x: screen right is world -z.
  ExpectVector(renderer.CamRight, 0, 0, -1);
}

// ToCameraSpace only turns the vector into the camera's axes and does not subtract the camera
// position. With the camera at z = 300, the z of 3 becomes -3; an offset from the camera would
// have given 297.
TEST(Camera, ToCameraSpace) {
  TRenderer renderer;
  const T3DVector position = V(0, 0, 300), target = V(0, 0, 0);
  renderer.SetCamera(&position, &target);
  ExpectVector(renderer.ToCameraSpace(V(1, 2, 3)), 1, -2, -3);
}

// The fields are 64 bits wide because a projected depth can exceed 32 bits.
struct ProjectionCase {
  T3DVector vertex;
  int64_t x, y, depth;
};

TEST(Camera, ProjectionOfTheResetView) {
  RenderScene rs;
  // Worked for the first case: the vertex is 300 units ahead, so x is 1 * 40 pixels per unit *
  // focal distance 15 / 300 = 2, added to the centre at 200. The depth is 300 * 40 in 16.16 form,
  // 12000 * 65536 = 786432000.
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
    const TRenderer::TScreenPoint p = rs.Renderer().ProjectVertex(c.vertex);
    EXPECT_EQ(p.X, c.x) << c.vertex.x << " " << c.vertex.y << " " << c.vertex.z;
    EXPECT_EQ(p.Y, c.y) << c.vertex.x << " " << c.vertex.y << " " << c.vertex.z;
    EXPECT_EQ(p.Depth, c.depth) << c.vertex.x << " " << c.vertex.y << " " << c.vertex.z;
  }
}

TEST(Camera, DepthsBeyondThirtyTwoBitsStayExactAndOrdered) {
  RenderScene rs;
  // 1000 units at 40 pixels per unit is past 2^31 in 16.16.
  EXPECT_EQ(rs.Renderer().ProjectVertex(V(0, 0, -700)).Depth, 2621440000);
  // Both depths are past 2^31, where a wrapped 32-bit value could put the farther vertex in front
  // of the nearer one.
  EXPECT_LT(rs.Renderer().ProjectVertex(V(0, 0, -700)).Depth, rs.Renderer().ProjectVertex(V(0, 0, -900)).Depth);
  // Absurd positions are held, not wrapped, and NaN does not poison them.
  const auto far = rs.Renderer().ProjectVertex(V(0, 0, -1e300));
  // A held depth must stay positive and below ZBufferClear, so that it remains distinct from the
  // clear value.
  EXPECT_GT(far.Depth, 0);
  EXPECT_LT(far.Depth, TRenderer::ZBufferClear);
  const auto nan = rs.Renderer().ProjectVertex(V(std::nan(""), 0, 0));
  // A NaN coordinate lands on the centre column, 400 / 2 = 200, rather than on an arbitrary
  // integer.
  EXPECT_EQ(nan.X, 200);
}

TEST(Camera, FixedFormsOfTheLightLevels) {
  RenderScene rs;
  // Each entry is the level times 65536 with the fraction cut off, not rounded: 0.1 gives 6553.6
  // and is stored as 6553.
  const int32_t expected[] = {0, 6553, 13107, 19660, 26214, 32768, 39321, 45875, 52428, 58982, 65536};
  for (int tenth = 0; tenth <= 10; ++tenth) {
    rs.Renderer().SetAmbientLevel(tenth / 10.0);
    rs.Renderer().SetDiffuseLevel(tenth / 10.0);
    EXPECT_EQ(rs.Renderer().AmbientFixed, expected[tenth]) << tenth;
    EXPECT_EQ(rs.Renderer().DiffuseFixed, expected[tenth]) << tenth;
  }
}

TEST(Camera, LightLevelsOutsideZeroToOneChangeNothingAndDrawNothing) {
  RenderScene rs;
  rs.Renderer().SetAmbientLevel(1.0);
  EXPECT_EQ(rs.Renderer().AmbientFixed, 65536);
  const int paints = rs.paints;
  // NaN is listed because it compares false with both limits, so a test for "below 0 or above 1"
  // alone would let it through.
  for (double level : {1.0000001, -0.1, std::nan("")}) {
    EXPECT_FALSE(rs.Renderer().SetAmbientLevel(level));
    EXPECT_FALSE(rs.Renderer().SetDiffuseLevel(level));
  }
  rs.viewer.SetAmbientLevel(11);
  rs.viewer.SetDiffuseLevel(-1);
  EXPECT_EQ(rs.paints, paints);
  EXPECT_EQ(rs.Renderer().AmbientLevel, 1.0);
  EXPECT_EQ(rs.Renderer().AmbientFixed, 65536);
  // The renderer is constructed with a diffuse level of 0; this 1.0 is what the scene fixture set,
  // and the refused calls must leave it.
  EXPECT_EQ(rs.Renderer().DiffuseLevel, 1.0);
}

TEST(Camera, ViewCommandsRedrawUnlessTheValueIsTheSame) {
  RenderScene rs;
  TRenderer& r = rs.Renderer();
  TViewer& v = rs.viewer;
  struct Step {
    const char* what;
    std::function<void()> call;
    int paints;
  };
  // The steps share one scene and run in order, so each starts from the state the last one left.
  // Diffuse model and mode commands paint only on a change, while SetBackColor paints even for the
  // colour already in place. The viewport step calls the renderer directly, which never paints by
  // itself.
  const Step steps[] = {
      {"same model", [&] { v.SetDiffuseModelItem(0); }, 0},
      {"new model", [&] { v.SetDiffuseModelItem(1); }, 1},
      {"same mode", [&] { v.EndViewMove(); }, 0},
      {"new mode", [&] { v.BeginViewMove(mbRight, 0, 0, 400, 300); }, 1},
      {"same back colour", [&] { v.SetBackColor(r.BackColor); }, 1},
      {"pixel per unit", [&] { v.SetPixelPerUnitItem(3); }, 1},
      {"light", [&] { v.LightDepthChange(500); }, 1},
      {"camera", [&] { v.CamDepthChange(500); }, 0},
      {"viewport", [&] { r.SetViewport(40, 30); }, 0},
  };
  for (const Step& step : steps) {
    // Counting from here makes each expectation the paints of that step alone.
    const int before = rs.paints;
    step.call();
    EXPECT_EQ(rs.paints - before, step.paints) << step.what;
  }
}

TEST(Camera, LightDirectionPointsFromTargetToLight) {
  TRenderer renderer;
  const T3DVector position = V(0, 30, 0), target = V(0, 10, 0);
  // Light minus target is (0, 20, 0), which normalises to (0, 1, 0).
  renderer.SetLight(&position, &target);
  ExpectVector(renderer.LightDirection, 0, 1, 0);
}

TEST(Camera, RendererSettersOnlyStore) {
  RenderScene rs;
  TRenderer& r = rs.Renderer();
  rs.AddFace({{10, 10}, {30, 10}, {30, 30}});
  rs.Render();
  // Kept to show that the setters leave the drawn picture alone until the next Render, which then
  // has to differ.
  const TBitmap24 before = r.FrameBuffer;
  const T3DVector far = V(0, 0, 500);
  r.SetCamera(&far, nullptr);
  r.SetLight(&far, nullptr);
  r.SetAmbientLevel(1.0);
  r.SetDiffuseModel(dmInterpolated);
  r.SetRenderMode(rmWired);
  r.SetBackColor(MakeColor(9, 9, 9));
  r.SetPixelPerUnit(90);
  EXPECT_TRUE(r.FrameBuffer == before);
  EXPECT_EQ(rs.paints, 0);
  rs.Render();
  EXPECT_FALSE(r.FrameBuffer == before);
}

TEST(Camera, ViewportSizesBothBuffersAndClearsThePicture) {
  TRenderer renderer;
  T3DScene model;
  TViewer viewer(renderer, model);
  int painted = 0;
  viewer.PaintTarget = [&](const TBitmap24&) { ++painted; };
  // Odd sizes show that the centre is the halved size rounded down: 401 gives 200 and 301 gives
  // 150.
  renderer.SetViewport(401, 301);
  EXPECT_EQ(renderer.CenterX, 200);
  EXPECT_EQ(renderer.CenterY, 150);
  EXPECT_EQ(renderer.FrameBuffer.Width(), 401);
  EXPECT_EQ(renderer.FrameBuffer.Height(), 301);
  EXPECT_EQ(renderer.ZBuffer.size(), 401u * 301u);
  // The last pixel of the last row already holds the background, though nothing has been rendered
  // yet.
  EXPECT_EQ(renderer.FrameBuffer.Pixel(400, 300), renderer.BackColor);
  viewer.PaintFrame();
  // The count covers SetViewport as well, so resizing alone must not have painted.
  EXPECT_EQ(painted, 1);
}

TEST(Camera, ImpossibleViewportLeavesNothingToDrawInto) {
  RenderScene rs;
  rs.AddFace({{10, 10}, {20, 10}, {20, 20}});
  // The sizes are stored as given, even negative, so drawing code cannot take ViewWidth and
  // ViewHeight as proof that the buffers hold pixels.
  for (auto [w, h] : {std::pair{-5, 10}, std::pair{10, 0}, std::pair{0, 0}}) {
    rs.Renderer().SetViewport(w, h);
    EXPECT_EQ(rs.Renderer().ViewWidth, w);
    EXPECT_EQ(rs.Renderer().ViewHeight, h);
    rs.Render();  // must not write past the buffers
  }
}

TEST(Camera, PaintFrameNeedsATargetAndSurvivesAFailingOne) {
  TRenderer renderer;
  T3DScene model;
  TViewer viewer(renderer, model);
  renderer.SetViewport(10, 10);
  // A new viewer has an empty PaintTarget, so PaintFrame must cope without one.
  EXPECT_NO_THROW(viewer.PaintFrame());
  // An exception from the target has to end inside PaintFrame and not reach its caller.
  viewer.PaintTarget = [](const TBitmap24&) { throw std::runtime_error("surface gone"); };
  EXPECT_NO_THROW(viewer.PaintFrame());
}

}  // namespace
