/*
 * Runs BringTexturesIntoTiles on small meshes built in memory and compares what it leaves in them
 * with coordinates worked out from the input. TiledQuad builds a face that crosses tile borders
 * and has to be cut; Triangle builds the faces that are moved, left alone or refused. Both call
 * IndexCorners after their last AddFace, before the mesh is used. The tests then read the changed
 * mesh back face by face and the counts from the returned TTextureTiles.
 */
#include "process/TextureTiles.h"

#include <gtest/gtest.h>

#include <cmath>

#include "MeshFixture.h"
#include "platform/Exception.h"

using namespace meshtest;

namespace {
// The unit square with texture coordinates running over `tiles` × `tiles`
// repeats, with one normal per corner leaning differently.
TMesh TiledQuad(double tiles, double from = 0) {
  TMesh mesh;
  const int32_t textured = AddTexturedMaterial(mesh);
  mesh.Positions = {P(0, 0), P(1, 0), P(1, 1), P(0, 1)};
  for (const T3DVector& p : mesh.Positions) {
    mesh.TexCoords.push_back(P(from + tiles * p.x, from + tiles * p.y));
    // The normals lean away from the middle, so one blended between two corners comes out short:
    // halfway along the bottom edge it is (0, -0.5, 1) / 1.225, of length 0.913. The unit-length
    // check on the pieces therefore fails if cut corners are not normalized again.
    T3DVector n = P(p.x - 0.5, p.y - 0.5, 1);
    NormalizeVector(n);
    mesh.Normals.push_back(n);
  }
  AddFace(mesh, {{0, 0, 0}, {1, 1, 1}, {2, 2, 2}, {3, 3, 3}}, textured);
  mesh.IndexCorners();
  return mesh;
}

TMesh Triangle(const std::vector<T3DVector>& uv, bool textured = true) {
  TMesh mesh;
  const int32_t material = textured ? AddTexturedMaterial(mesh) : 0;
  mesh.Positions = {P(0, 0), P(1, 0), P(0, 1)};
  mesh.TexCoords = uv;
  AddFace(mesh, {{0, 0}, {1, 1}, {2, 2}}, material);
  mesh.IndexCorners();
  return mesh;
}

std::vector<T3DVector> FaceTexCoords(const TMesh& mesh, int32_t e) {
  std::vector<T3DVector> uv;
  for (int32_t i = 0; i < mesh.CornerCounts[e]; ++i) uv.push_back(mesh.TexCoords[Corner(mesh, e, i).TexCoord]);
  return uv;
}
}  // namespace

namespace {
struct TilingCase {
  const char* name;
  double tiles, from;
};
void PrintTo(const TilingCase& c, std::ostream* os) { *os << c.name; }
class TextureTilingTest : public testing::TestWithParam<TilingCase> {};
}  // namespace

// A texture repeated over a quad: every piece lies in one tile, every
// coordinate in 0..1, the pieces cover the quad once (their areas add up
// to its own, all turning its way), and each corner still shows the texel
// it showed: its coordinate is what it was less the piece's tile. Cut
// corners get unit normals.
TEST_P(TextureTilingTest, PiecesCoverTheQuadOnceAndShowTheTiling) {
  const double tiles = GetParam().tiles, from = GetParam().from;
  TMesh mesh = TiledQuad(tiles, from);
  const TTextureTiles result = BringTexturesIntoTiles(mesh);
  EXPECT_EQ(result.Split, 1);
  EXPECT_EQ(result.Shifted, 0);
  EXPECT_EQ(result.Pieces, mesh.ElementCount());
  EXPECT_EQ(mesh.IndexError(), "");
  double area = 0;
  for (int32_t e = 0; e < mesh.ElementCount(); ++e) {
    ASSERT_EQ(mesh.CornerCounts[e], 3);
    const std::vector<T3DVector> points = FacePoints(mesh, e);
    const T3DVector a = AreaVector(points);
    EXPECT_GT(a.z, 0) << "piece " << e << " turned round or empty";
    area += a.z;
    const auto original = [&](double x) { return from + tiles * x; };
    // The tile comes from the piece's centroid, since a corner on a border belongs to two tiles.
    // With four tiles, a piece reaching from x = 0 to 0.25 has its centroid in tile 0, while floor
    // at its corner 0.25 would give tile 1.
    const double tileU = std::floor(original((points[0].x + points[1].x + points[2].x) / 3));
    const double tileV = std::floor(original((points[0].y + points[1].y + points[2].y) / 3));
    const std::vector<T3DVector> uv = FaceTexCoords(mesh, e);
    for (int32_t i = 0; i < 3; ++i) {
      EXPECT_TRUE(uv[i].x >= 0 && uv[i].x <= 1 && uv[i].y >= 0 && uv[i].y <= 1);
      EXPECT_NEAR(uv[i].x, original(points[i].x) - tileU, 1e-9);
      EXPECT_NEAR(uv[i].y, original(points[i].y) - tileV, 1e-9);
      EXPECT_NEAR(VectorLength(mesh.Normals[Corner(mesh, e, i).Normal]), 1.0, 1e-12);
    }
  }
  EXPECT_NEAR(area, 1.0, 1e-12);
}

// The coordinates run over 0..4, -1.5..0.5 and 0.5..1.5. The second range crosses borders at -1
// and 0, where rounding toward zero instead of down would pick the wrong tile.
INSTANTIATE_TEST_SUITE_P(Cases, TextureTilingTest,
                         testing::Values(TilingCase{"four_by_four", 4, 0}, TilingCase{"from_below_zero", 2, -1.5},
                                         TilingCase{"across_one_border", 1, 0.5}),
                         [](const testing::TestParamInfo<TilingCase>& info) { return std::string(info.param.name); });

TEST(TextureTiles, ReportLineGivesTheFigures) {
  TMesh mesh = TiledQuad(4);
  // The quad owns texture coordinates 0 to 3, so these become 4 to 6. They lie in tile -1 across
  // and tile 0 up, so the added face is moved without a cut, and IndexCorners has to run again to
  // take it in.
  mesh.TexCoords.insert(mesh.TexCoords.end(), {P(-0.75, 0.25), P(-0.25, 0.25), P(-0.5, 0.75)});
  AddFace(mesh, {{0, 4}, {1, 5}, {3, 6}}, 1);
  mesh.IndexCorners();
  const TTextureTiles result = BringTexturesIntoTiles(mesh);
  EXPECT_EQ(result.ReportLine(), "texture coordinates brought into 0..1: 1 faces moved by whole tiles, 1 faces cut "
                                 "at tile borders into " + std::to_string(result.Pieces) + " triangles");
  EXPECT_EQ(result.Pieces + 1, mesh.ElementCount());
}

namespace {
struct ShiftCase {
  const char* name;
  std::vector<T3DVector> uv;
  bool textured;
  std::vector<T3DVector> expected;
  int64_t shifted;
};
void PrintTo(const ShiftCase& c, std::ostream* os) { *os << c.name; }
class TextureShiftTest : public testing::TestWithParam<ShiftCase> {};
}  // namespace

// Faces within one tile move by whole tiles; faces in 0..1 (borders
// included) and untextured faces keep their coordinates.
TEST_P(TextureShiftTest, MovesByWholeTiles) {
  TMesh mesh = Triangle(GetParam().uv, GetParam().textured);
  const TTextureTiles result = BringTexturesIntoTiles(mesh);
  EXPECT_EQ(result.Shifted, GetParam().shifted);
  EXPECT_EQ(result.Split, 0);
  ASSERT_EQ(mesh.ElementCount(), 1);
  const std::vector<T3DVector> uv = FaceTexCoords(mesh, 0);
  for (int i = 0; i < 3; ++i) {
    EXPECT_DOUBLE_EQ(uv[i].x, GetParam().expected[i].x);
    EXPECT_DOUBLE_EQ(uv[i].y, GetParam().expected[i].y);
  }
}

// The whole face moves by one amount, so a corner on the far border lands on 1, not 0. In
// below_zero 1 is added both ways and (-0.5, 0) becomes (0.5, 1); in far_tile 2 and 3 are taken
// off and (3, 4) becomes (1, 1).
INSTANTIATE_TEST_SUITE_P(
    Cases, TextureShiftTest,
    testing::Values(ShiftCase{"below_zero", {P(-1, -0.5), P(-0.25, -1), P(-0.5, 0)}, true,
                              {P(0, 0.5), P(0.75, 0), P(0.5, 1)}, 1},
                    ShiftCase{"far_tile", {P(2.25, 3.5), P(2.75, 3.25), P(3, 4)}, true,
                              {P(0.25, 0.5), P(0.75, 0.25), P(1, 1)}, 1},
                    ShiftCase{"within_0_1", {P(0, 0), P(1, 0), P(1, 1)}, true, {P(0, 0), P(1, 0), P(1, 1)}, 0},
                    ShiftCase{"untextured", {P(-3, 0), P(-2.5, 0), P(-2, 1)}, false,
                              {P(-3, 0), P(-2.5, 0), P(-2, 1)}, 0}),
    [](const testing::TestParamInfo<ShiftCase>& info) { return std::string(info.param.name); });

TEST(TextureTiles, CoordinatesThatAreNotNumbersOrTooFarApartAreRefused) {
  // 1e9 is a finite number, but it would stretch the face over a billion tiles.
  for (const double bad : {double(NAN), double(INFINITY), 1e9}) {
    TMesh mesh = Triangle({P(0, 0), P(bad, 0), P(0, 1)});
    EXPECT_THROW(BringTexturesIntoTiles(mesh), EQV3DStreamFileDB) << bad;
  }
}
