/*
 * Checks EarClip, which turns one polygon into index triples, and TriangulateFaces, which replaces
 * the large faces of a mesh by triangles. The polygon cases are judged by properties that hold for
 * any correct split (count, turning direction, summed area, centroids), so they do not fix which
 * ears are cut first. The mesh tests check what surrounds the split: corner data, groups, element
 * order and the returned counts.
 */
#include "process/Triangulate.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <numbers>

#include "MeshFixture.h"

using namespace meshtest;

namespace {
struct PolygonCase {
  const char* name;
  std::vector<T3DVector> points;
};
void PrintTo(const PolygonCase& c, std::ostream* os) { *os << c.name; }

// Even corners lie on the outer radius and odd ones on the inner, half a spike apart, so every
// second corner is a notch. Star(5, 2, 0.7) has 10 corners, one each 36 degrees, counterclockwise.
std::vector<T3DVector> Star(int spikes, double outer, double inner) {
  std::vector<T3DVector> points;
  for (int i = 0; i < 2 * spikes; ++i) {
    const double r = i % 2 ? inner : outer, a = std::numbers::pi * i / spikes;
    points.push_back(P(r * std::cos(a), r * std::sin(a)));
  }
  return points;
}

std::vector<T3DVector> Circle(int corners) {
  std::vector<T3DVector> points;
  for (int i = 0; i < corners; ++i) {
    const double a = 2 * std::numbers::pi * i / corners;
    points.push_back(P(std::cos(a), std::sin(a)));
  }
  return points;
}

// A comb: teeth pointing up, so that most ears are blocked by the corners
// of the next tooth.
std::vector<T3DVector> Comb(int teeth) {
  // The outline runs counterclockwise: up the right side, over the teeth from right to left, then
  // down to the origin. Each tooth adds four corners, so 20 teeth give 2 + 80 + 1 = 83.
  std::vector<T3DVector> points = {P(teeth * 2.0, 0), P(teeth * 2.0, 1)};
  for (int t = teeth - 1; t >= 0; --t)
    for (const T3DVector& p : {P(2 * t + 1.5, 1), P(2 * t + 1.0, 5), P(2 * t + 0.5, 1), P(2 * t + 0.0, 1)})
      points.push_back(p);
  points.back() = P(0, 1);
  points.push_back(P(0, 0));
  return points;
}

// The same points turned about an axis out of every coordinate plane.
std::vector<T3DVector> Tilted(std::vector<T3DVector> points) {
  for (T3DVector& p : points) p = P(p.x * 0.8 - p.z * 0.6, p.y * 0.6 + p.x * 0.48, p.x * 0.36 + p.y * 0.8);
  return points;
}

// Even-odd rule in the plane z = 0.
bool Inside(const std::vector<T3DVector>& polygon, double x, double y) {
  bool inside = false;
  for (size_t i = 0, j = polygon.size() - 1; i < polygon.size(); j = i++) {
    const T3DVector &a = polygon[i], &b = polygon[j];
    // The first test skips horizontal edges, so the division is never by zero, and it counts a
    // corner lying exactly at height y only once. For the unit square and (0.5, 0.5) only the
    // right edge passes both tests, which flips the result once, to inside.
    if ((a.y > y) != (b.y > y) && x < a.x + (y - a.y) * (b.x - a.x) / (b.y - a.y)) inside = !inside;
  }
  return inside;
}

class EarClipTest : public testing::TestWithParam<PolygonCase> {};
}  // namespace

// Triangles that tile the polygon exactly: as many as corners − 2, turning
// the polygon's way, their areas seen along its normal adding up to the
// polygon's (an overlap or a triangle outside would add more), and for flat
// cases every centroid inside.
TEST_P(EarClipTest, TrianglesTileThePolygon) {
  const std::vector<T3DVector>& points = GetParam().points;
  const auto triangles = EarClip(points);
  ASSERT_EQ(triangles.size(), points.size() - 2);
  const T3DVector polygonArea = AreaVector(points);
  // Measuring along the polygon's own normal lets clockwise and tilted cases use the same checks.
  // It also holds for the non-planar quad, because the vector areas of the triangles add up to
  // that of the outline they share.
  T3DVector normal = polygonArea;
  NormalizeVector(normal);
  const bool flat = std::all_of(points.begin(), points.end(), [](const T3DVector& p) { return p.z == 0; });
  double sum = 0;
  for (const auto& t : triangles) {
    const T3DVector area = AreaVector({points[t[0]], points[t[1]], points[t[2]]});
    EXPECT_GE(DotProduct(area, polygonArea), -1e-12) << "triangle turned round";
    sum += DotProduct(area, normal);
    const double cx = (points[t[0]].x + points[t[1]].x + points[t[2]].x) / 3;
    const double cy = (points[t[0]].y + points[t[1]].y + points[t[2]].y) / 3;
    // A triangle on collinear corners has no area and its centroid lies on the outline, where the
    // even-odd rule may answer either way, so it is left out.
    if (flat && VectorLength(area) > 1e-9) {
      EXPECT_TRUE(Inside(points, cx, cy)) << cx << ", " << cy;
    }
  }
  EXPECT_NEAR(sum, VectorLength(polygonArea), 1e-9 * std::max(1.0, sum));
}

INSTANTIATE_TEST_SUITE_P(
    Polygons, EarClipTest,
    testing::Values(PolygonCase{"square", {P(0, 0), P(1, 0), P(1, 1), P(0, 1)}},
                    PolygonCase{"concave_star", Star(5, 2, 0.7)},
                    PolygonCase{"L_shape", {P(0, 0), P(2, 0), P(2, 1), P(1, 1), P(1, 2), P(0, 2)}},
                    PolygonCase{"collinear_corners",
                                {P(0, 0), P(1, 0), P(2, 0), P(2, 1), P(2, 2), P(1, 2), P(0, 2), P(0, 1)}},
                    PolygonCase{"non_planar_quad", {P(0, 0, 0), P(1, 0, 0.02), P(1, 1, 0), P(0, 1, 0.03)}},
                    PolygonCase{"clockwise_concave", {P(0, 0), P(0, 2), P(1, 1), P(2, 2), P(2, 0)}},
                    PolygonCase{"tilted_star", Tilted(Star(7, 3, 1))},
                    PolygonCase{"comb", Comb(20)},
                    PolygonCase{"circle_300", Circle(300)},
                    PolygonCase{"star_150_spikes", Star(150, 1, 0.9)}),
    [](const testing::TestParamInfo<PolygonCase>& info) { return std::string(info.param.name); });

// Points on one line have no area and so no normal to tell an ear by, yet the count must still be
// corners minus two.
TEST(EarClip, PointsOnOneLineStillGiveCornersMinusTwoTriangles) {
  EXPECT_EQ(EarClip({P(0, 0), P(1, 0), P(2, 0), P(3, 0)}).size(), 2u);
  EXPECT_TRUE(EarClip({P(0, 0), P(1, 0)}).empty());
}

// Six quads become twelve triangles over the same six square units, each
// keeping its quad's corners and turning outward like its side's normal.
TEST(TriangulateFaces, QuadCubeBecomesTwelveTrianglesOfTheSameArea) {
  TMesh mesh = QuadCube();
  mesh.Groups.Children.push_back({"box", {0, 1, 2, 3, 4, 5}, {}});
  const TMesh before = QuadCube();
  const TTriangulation result = TriangulateFaces(mesh);
  EXPECT_EQ(result.Polygons, 6);
  EXPECT_EQ(result.Triangles, 12);
  EXPECT_EQ(result.ReportLine(), "6 polygons split into 12 triangles");
  ASSERT_EQ(mesh.ElementCount(), 12);
  EXPECT_NEAR(TotalArea(mesh), 6.0, 1e-12);
  for (int32_t e = 0; e < 12; ++e) {
    ASSERT_EQ(mesh.CornerCounts[e], 3);
    // The check relies on side n of the cube using normal n: the normal's index then also finds
    // the quad the triangle came from in the untouched copy.
    const int32_t side = Corner(mesh, e, 0).Normal;
    for (int32_t i = 0; i < 3; ++i) {
      const TMeshCorner& c = Corner(mesh, e, i);
      EXPECT_EQ(c.Normal, side) << "a corner's normal left its side";
      const auto quad = before.Corners.begin() + before.CornerStarts()[side];
      EXPECT_NE(std::find(quad, quad + 4, c), quad + 4);
    }
    EXPECT_GT(DotProduct(AreaVector(FacePoints(mesh, e)), mesh.Normals[side]), 0);
  }
  std::vector<int32_t> all(12);
  for (int32_t e = 0; e < 12; ++e) all[e] = e;
  // The group listed the six quads by number; after the split it must list both triangles of each,
  // 0 to 11.
  EXPECT_EQ(mesh.Groups.Children[0].Elements, all);
}

// Triangles, lines and faces under the limit stay as they are, in place.
TEST(TriangulateFaces, KeepsLinesTrianglesAndFacesWithinTheLimit) {
  TMesh mesh;
  mesh.Positions = {P(0, 0), P(1, 0), P(1, 1), P(0, 1), P(0.5, 1.5)};
  AddFace(mesh, {{0}, {1}, {2}, {3}, {4}}, 0, ekLine);
  AddFace(mesh, {{0}, {1}, {2}});
  // Position 4 is the peak between positions 2 and 3, hence the order. With a limit of 4 only this
  // face is split, into 5 - 2 = 3 triangles that take its place before the quad.
  AddFace(mesh, {{0}, {1}, {2}, {4}, {3}});
  AddFace(mesh, {{0}, {1}, {2}, {3}});
  mesh.IndexCorners();
  const TTriangulation result = TriangulateFaces(mesh, 4);
  EXPECT_EQ(result.Polygons, 1);
  EXPECT_EQ(result.Triangles, 3);
  EXPECT_EQ(mesh.Kinds, (std::vector<uint8_t>{ekLine, ekFace, ekFace, ekFace, ekFace, ekFace}));
  EXPECT_EQ(mesh.CornerCounts, (std::vector<int32_t>{5, 3, 3, 3, 3, 4}));
}
