/*
 * Moves small meshes into the scene and checks what arrives, and that a mesh the scene cannot hold
 * is refused whole. The tests start from the mesh built by SmallModel, hand it to MoveMeshToScene
 * and read the scene's elements, box, materials and group tree; one of them goes back through
 * SceneToMesh and compares with a second, untouched copy. The parameterized cases enlarge or
 * damage the model first, then expect an ELoaderError with the exact text and a scene that still
 * holds what it held before.
 */
#include "process/MeshToScene.h"

#include <gtest/gtest.h>

#include <functional>

#include "MeshFixture.h"
#include "platform/Exception.h"

using namespace meshtest;

namespace {
// Two faces of two materials and a polyline; groups a (with b inside) and c.
TMesh SmallModel() {
  TMesh mesh;
  // The extents are chosen to differ per axis: x runs -1..2, y 0..3 and z 0..5. The box checks
  // depend on these figures.
  mesh.Positions = {P(-1, 0, 0), P(2, 0, 0), P(2, 3, 0), P(0, 3, 5)};
  mesh.TexCoords = {P(0, 0), P(1, 0), P(1, 1)};
  mesh.Normals = {P(0, 0, 1)};
  mesh.ParamVertices = {P(0.5, 0.5)};
  // Index 0 belongs to the "default" material, so the textured one gets index 1.
  const int32_t textured = AddTexturedMaterial(mesh);
  // Corners are position, texture and normal indexes. This face gives all three; the next face and
  // the polyline give positions only, which must turn their texture and normal flags off in the
  // scene.
  AddFace(mesh, {{0, 0, 0}, {1, 1, 0}, {2, 2, 0}}, textured);
  AddFace(mesh, {{0}, {2}, {3}, {1}});
  AddFace(mesh, {{3}, {0}}, 0, ekLine);
  mesh.IndexCorners();
  // A group is written as name, own elements, children: "a" owns element 0 and holds "b" with
  // element 1, while "c" owns the polyline, element 2.
  mesh.Groups.Children = {{"a", {0}, {{"b", {1}, {}}}}, {"c", {2}, {}}};
  return mesh;
}

std::vector<int32_t> Indexes(const TGroup& group) { return group.ElementIndexes; }
}  // namespace

TEST(MeshToScene, FillsEntriesElementsGroupsAndBox) {
  TMesh mesh = SmallModel();
  // The address is taken before the move, since the mesh hands its materials over; the same
  // address in the scene afterwards proves that the bitmap was not duplicated.
  const TBitmap24* bitmap = mesh.Materials[1]->MapKd.Bitmap.get();
  T3DScene scene;
  MoveMeshToScene(mesh, scene);
  EXPECT_EQ(scene.VertexCount, 4);
  EXPECT_EQ(scene.TexCoordCount, 3);
  EXPECT_EQ(scene.NormalCount, 1);
  EXPECT_EQ(scene.ParamVertexCount, 1);
  ASSERT_EQ(scene.ElementCount, 3);
  const TElement& textured = *scene.Elements[0];
  EXPECT_TRUE(textured.HasTexCoords && textured.HasNormals);
  EXPECT_EQ(textured.MaterialIndex, 1);
  EXPECT_EQ(textured.TexCoordIndex(2), 2);
  // The face runs counter-clockwise in the plane z = 0, so its normal points along +z, as does the
  // normal stored for its corners.
  EXPECT_DOUBLE_EQ(textured.Normal.z, 1);
  const TElement& plain = *scene.Elements[1];
  EXPECT_FALSE(plain.HasTexCoords || plain.HasNormals);
  EXPECT_EQ(plain.VertexCount, 4);
  // An absent texture index reads as 0, which is also a valid entry, so only HasTexCoords tells
  // the two apart.
  EXPECT_EQ(plain.TexCoordIndex(0), 0);
  EXPECT_EQ(scene.Elements[2]->Kind, ekLine);
  // A polyline spans no area, and its normal stays zero.
  EXPECT_EQ(scene.Elements[2]->Normal.z, 0);
  // The box grows from the origin.
  EXPECT_EQ(scene.MinX, -1);
  EXPECT_EQ(scene.MaxY, 3);
  EXPECT_EQ(scene.MinZ, 0);
  EXPECT_EQ(scene.MaxZ, 5);
  ASSERT_EQ(scene.MaterialCount, 2);
  EXPECT_EQ(scene.Materials[1]->MapKd.Bitmap.get(), bitmap) << "the texture moves, not copied";
  EXPECT_EQ(scene.Materials[0]->Name, "default");
  // Every element has a group, so "a" takes the place of "default".
  const auto& top = scene.MainGroup.Items;
  ASSERT_EQ(top.size(), 2u);
  EXPECT_EQ(top[0]->Name, "a");
  EXPECT_EQ(Indexes(*top[0]), std::vector<int32_t>{0});
  ASSERT_EQ(top[0]->Items.size(), 1u);
  EXPECT_EQ(top[0]->Items[0]->Name, "b");
  EXPECT_EQ(Indexes(*top[0]->Items[0]), std::vector<int32_t>{1});
  EXPECT_EQ(Indexes(*top[1]), std::vector<int32_t>{2});
}

// With only the polyline grouped, elements 0 and 1 are left over. They are collected in "default",
// which then stays in front of the model's own groups.
TEST(MeshToScene, ElementsInNoGroupStayInDefault) {
  TMesh mesh = SmallModel();
  mesh.Groups.Children = {{"c", {2}, {}}};
  T3DScene scene;
  MoveMeshToScene(mesh, scene);
  const auto& top = scene.MainGroup.Items;
  ASSERT_EQ(top.size(), 2u);
  EXPECT_EQ(top[0]->Name, "default");
  EXPECT_EQ(Indexes(*top[0]), (std::vector<int32_t>{0, 1}));
  EXPECT_EQ(top[1]->Name, "c");
}

TEST(MeshToScene, SceneBackToMeshGivesTheSameModel) {
  TMesh original = SmallModel();
  // The model is built twice because the move takes the contents out of its mesh; the first one
  // stays whole for the comparison.
  TMesh moved = SmallModel();
  T3DScene scene;
  MoveMeshToScene(moved, scene);
  const TMesh back = SceneToMesh(scene);
  EXPECT_EQ(back.Kinds, original.Kinds);
  EXPECT_EQ(back.CornerCounts, original.CornerCounts);
  EXPECT_EQ(back.ElementMaterials, original.ElementMaterials);
  // Whole corners are compared, so the plain face must come back without texture and normal
  // indexes, although the scene reads its texture index as 0.
  EXPECT_EQ(back.Corners, original.Corners);
  EXPECT_EQ(back.Positions.size(), 4u);
  EXPECT_EQ(back.ParamVertices.size(), 1u);
  ASSERT_EQ(back.Materials.size(), 2u);
  ASSERT_TRUE(back.Materials[1]->MapKd.Loaded);
  // The picture is shared, not copied.
  EXPECT_EQ(back.Materials[1]->MapKd.Bitmap, scene.Materials[1]->MapKd.Bitmap);
  ASSERT_EQ(back.Groups.Children.size(), 2u);
  EXPECT_EQ(back.Groups.Children[0].Children[0].Name, "b");
  EXPECT_EQ(back.Groups.Children[0].Children[0].Elements, std::vector<int32_t>{1});
}

namespace {
// `name` becomes the suffix of the test's name, `grow` pushes a fresh SmallModel over one limit or
// breaks one index, and `message` is the complete text expected.
struct CapacityCase {
  const char* name;
  std::function<void(TMesh&)> grow;
  std::string message;
};
// GoogleTest finds this overload by argument-dependent lookup and prints the case's name instead
// of its raw bytes.
void PrintTo(const CapacityCase& c, std::ostream* os) { *os << c.name; }

class MeshCapacityTest : public testing::TestWithParam<CapacityCase> {};
}  // namespace

// One past each capacity gives today's message with the model's figure and
// the limit, and leaves the scene as it was.
TEST_P(MeshCapacityTest, RefusesWithTheFigures) {
  TMesh mesh = SmallModel();
  GetParam().grow(mesh);
  // The capacity check is asked directly only when the indexes are sound; for a damaged model just
  // the message of the thrown error counts.
  if (mesh.IndexError().empty()) {
    EXPECT_EQ(SceneCapacityExcess(mesh), GetParam().message);
  }
  T3DScene scene;
  // One vertex is put in beforehand, so a refusal that had already cleared or partly filled the
  // scene would change the count checked at the end.
  scene.AddVertex(P(7, 7, 7));
  try {
    MoveMeshToScene(mesh, scene);
    FAIL() << "no refusal";
  } catch (const ELoaderError& e) {
    EXPECT_EQ(e.Message(), GetParam().message);
  }
  EXPECT_EQ(scene.VertexCount, 1);
}

INSTANTIATE_TEST_SUITE_P(
    Limits, MeshCapacityTest,
    testing::Values(
        CapacityCase{"vertices", [](TMesh& m) { m.Positions.resize(MaxVertices + 1); },
                     "Number of Vertices out of limits: the model has 100001, the scene holds 100000; "
                     "reduce the model to fit"},
        CapacityCase{"texcoords", [](TMesh& m) { m.TexCoords.resize(MaxVertices + 1); },
                     "Number of Vertices Texture out of limits: the model has 100001, the scene holds 100000; "
                     "reduce the model to fit"},
        CapacityCase{"elements",
                     [](TMesh& m) {
                       // SmallModel already has 3 elements, so 4998 more make 5001, one past the
                       // limit of 5000.
                       for (int i = 0; i < MaxElements - 2; ++i) AddFace(m, {{0}, {1}, {2}});
                       m.IndexCorners();
                     },
                     "Number of Elements out of limits: the model has 5001, the scene holds 5000; "
                     "reduce the model to fit"},
        CapacityCase{"materials",
                     [](TMesh& m) {
                       while (m.Materials.size() <= MaxMaterials) m.MaterialIndex(std::to_string(m.Materials.size()));
                     },
                     "Number of Materials out of limits: the model has 101, the scene holds 100"},
        CapacityCase{"corners",
                     [](TMesh& m) {
                       // All 301 corners sit at position 1: the shape is degenerate, but only the
                       // number of corners matters here.
                       AddFace(m, std::vector<TMeshCorner>(MaxElementVertices + 1, TMeshCorner{1}));
                       m.IndexCorners();
                     },
                     "Number of Vertex per Element out of limits: the model has 301, the scene holds 300; "
                     "reduce the model to fit"},
        CapacityCase{"bad_position",
                     [](TMesh& m) {
                       // The first face takes corners 0..2, so corner 4 is the second corner of
                       // the second face. There are 4 positions, which makes index 4 the first one
                       // out of range.
                       m.Corners[4].Position = 4;
                     },
                     "Element refers to a missing vertex"},
        CapacityCase{"bad_group", [](TMesh& m) { m.Groups.Children[1].Elements.push_back(3); },
                     "Group refers to a missing element"},
        CapacityCase{"counts_off", [](TMesh& m) { m.CornerCounts[1] = 5; }, "Corner counts do not match the corners"}),
    [](const testing::TestParamInfo<CapacityCase>& info) { return std::string(info.param.name); });
