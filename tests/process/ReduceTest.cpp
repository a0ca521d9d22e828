/*
 * Checks the reduction of meshes to a face budget, and the fit that uses it to bring a mesh within
 * the scene's limits. The first tests call ReduceFaces on generated grids and spheres, whose
 * areas, radii and face counts are known beforehand, so damage to shape, texture, materials or
 * groups shows as a wrong figure. The later ones call FitMeshToScene, which changes the mesh in
 * place and returns notes on what it did, or throws when the mesh cannot be fitted under the given
 * options.
 */
#include "process/Reduce.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <iterator>
#include <set>

#include "MeshFixture.h"
#include "platform/Exception.h"
#include "process/MeshToScene.h"
#include "process/SceneFit.h"

using namespace meshtest;

namespace {
// Coordinates are compared exactly, without tolerance: it serves for vertices that must not move
// at all.
bool Has(const TMesh& mesh, const T3DVector& p) {
  return std::any_of(mesh.Positions.begin(), mesh.Positions.end(),
                     [&](const T3DVector& q) { return q.x == p.x && q.y == p.y && q.z == p.z; });
}

int64_t FacesOf(const TMesh& mesh, int32_t material) {
  return std::count(mesh.ElementMaterials.begin(), mesh.ElementMaterials.end(), material);
}

// Elements are summed without a look at their kind, so the mesh passed in should hold faces only,
// as the grids here do.
double AreaOf(const TMesh& mesh, int32_t material) {
  double area = 0;
  for (int32_t e = 0; e < mesh.ElementCount(); ++e)
    if (mesh.ElementMaterials[e] == material) area += FaceArea(mesh, e);
  return area;
}
}  // namespace

// The sphere keeps its shape and its texture: every corner still has a
// coordinate within 0..1, and the seam (u = 0 and u = 1 at one place) is
// still there.
TEST(ReduceFaces, TexturedSphereFitsWithItsRadiusAndTexture) {
  // 2 × 100 slices × (101 − 1) stacks gives the 20000 faces asserted below.
  TMesh mesh = Sphere(100, 101, 0);
  const int32_t textured = AddTexturedMaterial(mesh);
  // The sphere was built with material 0 before the textured one existed, so its faces are all
  // pointed to the new material here.
  std::fill(mesh.ElementMaterials.begin(), mesh.ElementMaterials.end(), textured);
  ASSERT_EQ(mesh.ElementCount(), 20000);
  const TReduction result = ReduceFaces(mesh, MaxElements);
  EXPECT_LE(result.FacesAfter, MaxElements);
  // With a limit of 5000 the result must lie within 4500..5000; a reduction that overshoots the
  // budget loses detail for nothing.
  EXPECT_GE(result.FacesAfter, MaxElements * 9 / 10);
  EXPECT_EQ(result.FacesAfter, mesh.ElementCount());
  EXPECT_FALSE(result.Coarse);
  EXPECT_EQ(mesh.IndexError(), "");
  for (const T3DVector& p : mesh.Positions) EXPECT_NEAR(VectorLength(p), 1.0, 0.02);
  // Heights of the corners with u = 0 and with u = 1 are gathered apart. A height found in both
  // sets is a place where the two sides of the seam still meet. Sphere gives a whole row of
  // vertices the same z, so exact comparison of doubles works.
  std::set<double> heightsAtLeft, heightsAtRight, onBoth;
  for (const TMeshCorner& c : mesh.Corners) {
    ASSERT_NE(c.TexCoord, TMeshCorner::NoIndex);
    const T3DVector& t = mesh.TexCoords[c.TexCoord];
    EXPECT_TRUE(t.x >= 0 && t.x <= 1 && t.y >= 0 && t.y <= 1);
    if (t.x == 0) heightsAtLeft.insert(mesh.Positions[c.Position].z);
    if (t.x == 1) heightsAtRight.insert(mesh.Positions[c.Position].z);
  }
  // set_intersection needs sorted input, which std::set provides.
  std::set_intersection(heightsAtLeft.begin(), heightsAtLeft.end(), heightsAtRight.begin(), heightsAtRight.end(),
                        std::inserter(onBoth, onBoth.end()));
  EXPECT_GT(onBoth.size(), 10u) << "the seam is gone";
  EXPECT_EQ(FacesOf(mesh, textured), mesh.ElementCount());
  char line[96];
  // Only the start of the line is compared, because the error figure that follows depends on the
  // simplifier's result. rfind with position 0 tests for a prefix.
  std::snprintf(line, sizeof line, "reduced from 20000 to %lld faces, error ", static_cast<long long>(result.FacesAfter));
  EXPECT_EQ(result.ReportLine().rfind(line, 0), 0u) << result.ReportLine();
  EXPECT_LT(result.Error, 0.02);
}

// Two materials side by side: each keeps its half of the area exactly (the
// boundary between them does not move), and the budget is shared in
// proportion to their faces (three columns to one).
TEST(ReduceFaces, MaterialsAreReducedApartInProportion) {
  // 40 × 40 = 1600 quads over a 4 × 4 square. The left 30 columns cover 3 × 4 = 12 and the right
  // 10 cover 1 × 4 = 4, and a budget of 400 splits into about 300 and 100.
  TMesh mesh = Grid(41, 4.0);
  const int32_t left = mesh.MaterialIndex("left"), right = mesh.MaterialIndex("right");
  // Grid adds its quads row by row, so e % 40 is the column.
  for (int32_t e = 0; e < mesh.ElementCount(); ++e) mesh.ElementMaterials[e] = e % 40 < 30 ? left : right;
  const TReduction result = ReduceFaces(mesh, 400);
  EXPECT_FALSE(result.Coarse);
  EXPECT_LE(result.FacesAfter, 400);
  EXPECT_NEAR(AreaOf(mesh, left), 12.0, 1e-9);
  EXPECT_NEAR(AreaOf(mesh, right), 4.0, 1e-9);
  EXPECT_NEAR(double(FacesOf(mesh, left)) / FacesOf(mesh, right), 3.0, 0.5);
}

// Groups are parts of their own: each group holds only faces of its region.
TEST(ReduceFaces, GroupsKeepTheirOwnFaces) {
  // 20 × 20 = 400 quads, row by row: elements 0..199 are the ten rows with y in 0..1, the others
  // have y in 1..2.
  TMesh mesh = Grid(21, 2.0);
  TMeshGroup low{"low", {}, {}}, high{"high", {}, {}};
  for (int32_t e = 0; e < mesh.ElementCount(); ++e) (e < 200 ? low : high).Elements.push_back(e);
  mesh.Groups.Children = {low, high};
  AddFace(mesh, {{0}, {5}, {7}}, 0, ekLine);
  mesh.IndexCorners();
  // The polyline was appended after the 400 faces, so its index is 400. Once the faces are fewer,
  // the group must refer to it by its new index.
  mesh.Groups.Children[1].Elements.push_back(400);
  ReduceFaces(mesh, 100);
  ASSERT_LE(mesh.ElementCount(), 100);
  EXPECT_EQ(mesh.Kinds.back(), ekLine);
  const auto& groups = mesh.Groups.Children;
  EXPECT_EQ(groups[1].Elements.back(), mesh.ElementCount() - 1) << "the line stays in its group";
  // The bound is exact because the border shared by the two groups, y = 1, must not move.
  for (const int32_t e : groups[0].Elements)
    for (const T3DVector& p : FacePoints(mesh, e)) EXPECT_LE(p.y, 1.0);
  // The polyline belongs to this group but runs along the bottom row, y = 0, so it has to be left
  // out of the check.
  for (const int32_t e : groups[1].Elements)
    if (mesh.Kinds[e] == ekFace) {
      for (const T3DVector& p : FacePoints(mesh, e)) EXPECT_GE(p.y, 1.0);
    }
  // Together the groups list as many entries as there are elements; a face lost from its group or
  // listed twice would upset the sum.
  EXPECT_EQ(groups[0].Elements.size() + groups[1].Elements.size(), size_t(mesh.ElementCount()));
}

// A budget the locked border cannot reach is met by the coarse simplifier,
// and the report line says what that may have moved.
TEST(ReduceFaces, CoarseSimplificationFinishesABudgetBelowTheBorder) {
  // The grid has 4 × 29 = 116 border vertices. If all of them stay, a triangulation needs at least
  // 114 triangles, far above the budget of 10.
  TMesh mesh = Grid(30, 1.0);
  const TReduction result = ReduceFaces(mesh, 10);
  EXPECT_TRUE(result.Coarse);
  EXPECT_LE(mesh.ElementCount(), 10);
  EXPECT_NE(result.ReportLine().find("coarse simplification"), std::string::npos);
  EXPECT_EQ(mesh.IndexError(), "");
}

// Bad input where every corner sits at one position with a texture
// coordinate of its own: the reduction ends promptly with a valid mesh.
TEST(ReduceFaces, CornersAllAtOnePositionEndPromptly) {
  TMesh mesh;
  mesh.Positions = {P(0, 0)};
  for (int32_t t = 0; t < 60000; ++t) {
    // Face t uses texture entries 3t..3t + 2, which are appended just after it; they exist by the
    // time the corners are indexed.
    AddFace(mesh, {{0, 3 * t}, {0, 3 * t + 1}, {0, 3 * t + 2}});
    for (int k = 0; k < 3; ++k) mesh.TexCoords.push_back(P(t, k));
  }
  mesh.IndexCorners();
  ReduceFaces(mesh, 100);
  EXPECT_LE(mesh.ElementCount(), 100);
  EXPECT_EQ(mesh.IndexError(), "");
}

// Over the vertex capacity: the grid fits, its four corners and its area
// are kept, and the warning gives the figures.
TEST(FitMeshToScene, GridOverTheVertexCapacityFitsWithItsCorners) {
  // 350 × 350 = 122500 vertices exceed the 100000 the scene holds. The 349 × 349 = 121801 quads
  // become 243602 triangles before the reduction.
  TMesh mesh = Grid(350, 10.0);
  const std::vector<TFitNote> notes = FitMeshToScene(mesh, {});
  EXPECT_EQ(SceneCapacityExcess(mesh), "");
  for (const T3DVector& corner : {P(0, 0), P(10, 0), P(0, 10), P(10, 10)}) EXPECT_TRUE(Has(mesh, corner));
  EXPECT_NEAR(TotalArea(mesh), 100.0, 1e-6);
  ASSERT_EQ(notes.size(), 2u);
  EXPECT_EQ(notes[0], (TFitNote{TFitNote::Report, "121801 polygons split into 243602 triangles"}));
  EXPECT_EQ(notes[1].Kind, TFitNote::Warning);
  // The warning counts from the 121801 polygons of the model, not from the triangles they were
  // split into.
  EXPECT_EQ(notes[1].Text.rfind("reduced from 121801 to ", 0), 0u) << notes[1].Text;
  T3DScene scene;
  // The move throws if anything is still over a limit, so it confirms the fit from the receiving
  // side.
  MoveMeshToScene(mesh, scene);
  EXPECT_LE(scene.ElementCount, MaxElements);
}

// No notes and faces of still 4 corners: quads are not split unless something has to be fitted.
TEST(FitMeshToScene, AModelThatFitsIsLeftAsItIs) {
  TMesh mesh = QuadCube();
  EXPECT_TRUE(FitMeshToScene(mesh, {}).empty());
  EXPECT_EQ(mesh.ElementCount(), 6);
  EXPECT_EQ(mesh.CornerCounts[0], 4);
}

TEST(FitMeshToScene, UnusedEntriesAloneAreDropped) {
  TMesh mesh = QuadCube();
  // The unused vertices go in front, so dropping them forces each corner index to be renumbered,
  // from 100000..100007 back to 0..7.
  mesh.Positions.insert(mesh.Positions.begin(), MaxVertices, P(5, 5, 5));
  for (TMeshCorner& c : mesh.Corners) c.Position += MaxVertices;
  const std::vector<TFitNote> notes = FitMeshToScene(mesh, {});
  ASSERT_EQ(notes.size(), 1u);
  EXPECT_EQ(notes[0], (TFitNote{TFitNote::Warning, "100000 unused vertices, 0 texture coordinates and 0 normals dropped"}));
  EXPECT_EQ(mesh.Positions.size(), 8u);
  EXPECT_EQ(mesh.ElementCount(), 6);
  // An area of 6 shows that the renumbered corners still meet the right vertices.
  EXPECT_NEAR(TotalArea(mesh), 6.0, 1e-12);
}

TEST(FitMeshToScene, FaceBudgetBelowTheCapacity) {
  // 2 × 20 × 20 = 800 faces fit the scene as they are, so the budget alone causes the reduction.
  // The lower bound of 50 catches a result far below it.
  TMesh mesh = Sphere(20, 21, 0);
  FitMeshToScene(mesh, {.MaxFaces = 100});
  EXPECT_LE(mesh.ElementCount(), 100);
  EXPECT_GT(mesh.ElementCount(), 50);
}

// 400 corners exceed the 300 an element may have. A polygon of n corners splits into n − 2
// triangles, here 398, which is within the element limit, so no reduction note follows.
TEST(FitMeshToScene, PolygonOverTheCornerLimitIsTriangulated) {
  std::vector<T3DVector> circle;
  for (int i = 0; i < 400; ++i) circle.push_back(P(std::cos(i * 2 * M_PI / 400), std::sin(i * 2 * M_PI / 400)));
  TMesh mesh = Polygon(circle);
  const std::vector<TFitNote> notes = FitMeshToScene(mesh, {});
  ASSERT_EQ(notes.size(), 1u);
  EXPECT_EQ(notes[0].Text, "1 polygons split into 398 triangles");
  EXPECT_EQ(mesh.ElementCount(), 398);
}

// `materials` is the number of materials the mesh is filled up to before the fit; 1 adds none to
// the default one.
struct RefusalCase {
  const char* name;
  TSceneFitOptions options;
  int materials;
  std::string message;
};
void PrintTo(const RefusalCase& c, std::ostream* os) { *os << c.name; }
class FitRefusalTest : public testing::TestWithParam<RefusalCase> {};

TEST_P(FitRefusalTest, RefusesWithTheFigures) {
  // 71 × 71 = 5041 quads, 41 more than the scene holds.
  TMesh mesh = Grid(72, 1.0);
  while (mesh.Materials.size() < size_t(GetParam().materials)) mesh.MaterialIndex(std::to_string(mesh.Materials.size()));
  try {
    FitMeshToScene(mesh, GetParam().options);
    FAIL() << "no refusal";
  } catch (const ELoaderError& e) {
    EXPECT_EQ(e.Message(), GetParam().message);
  }
}

// When both the capacity and the budget are exceeded, the capacity is the one reported. Too many
// materials are refused even with reduction allowed, since fewer faces would not lower their
// number.
INSTANTIATE_TEST_SUITE_P(
    Cases, FitRefusalTest,
    testing::Values(RefusalCase{"no_reduce", {.Reduce = false}, 1,
                                "Number of Elements out of limits: the model has 5041, the scene holds 5000; "
                                "reduce the model to fit"},
                    RefusalCase{"no_reduce_budget", {.MaxFaces = 100, .Reduce = false}, 1,
                                "Number of Elements out of limits: the model has 5041, the scene holds 5000; "
                                "reduce the model to fit"},
                    RefusalCase{"materials", {}, 101,
                                "Number of Materials out of limits: the model has 101, the scene holds 100"}),
    [](const testing::TestParamInfo<RefusalCase>& info) { return std::string(info.param.name); });

TEST(FitMeshToScene, BudgetAloneRefusedWithoutReduction) {
  // 10 × 10 = 100 quads are well within the scene's capacity, so the message must name the budget
  // instead.
  TMesh mesh = Grid(11, 1.0);
  try {
    FitMeshToScene(mesh, {.MaxFaces = 50, .Reduce = false});
    FAIL() << "no refusal";
  } catch (const ELoaderError& e) {
    EXPECT_EQ(e.Message(), "Number of Elements over the face budget: the model has 100, the budget is 50; "
                           "reduce the model to fit");
  }
}

// The fit asks before each part and stops at the first refusal.
TEST(FitMeshToScene, StopsBetweenPartsWhenToldTo) {
  TMesh mesh = Grid(41, 4.0);
  const int32_t left = mesh.MaterialIndex("left"), right = mesh.MaterialIndex("right");
  for (int32_t e = 0; e < mesh.ElementCount(); ++e) mesh.ElementMaterials[e] = e % 40 < 30 ? left : right;
  int asked = 0;
  // True means go on: the first call returns 1 < 2, the second 2 < 2 and so stops the fit. Two
  // materials give the two parts needed to get that far.
  const auto stopAtSecond = [&asked] { return ++asked < 2; };
  try {
    FitMeshToScene(mesh, {400, true}, stopAtSecond);
    FAIL() << "not cancelled";
  } catch (const ECancelled& e) {
    EXPECT_STREQ(e.what(), "Load cancelled.");
  }
  // Exactly two calls: after the refusal nothing more is asked.
  EXPECT_EQ(asked, 2);
}
