/*
 * Checks the vector arithmetic and the scene container that a loader fills: its arrays, elements,
 * materials and groups. Data goes in through the scene's Add methods, which append at a count and
 * throw ELoaderError at the limit. AddElement and AddMaterial also move CurrentElement and
 * CurrentMaterial, through which corners and properties are then set, so an element has to be
 * added before its corners. A new element is entered in the group selected at that moment, which
 * makes the order of SelectGroup and AddElement matter. Several tests write counts, flags or
 * arrays directly to reach states that the Add methods alone do not give.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <span>
#include <string>
#include <vector>

#include "scene/Structure3D.h"

// Alike in every component; global, so that comparing arrays of them finds it.
static bool operator==(const T3DVector& a, const T3DVector& b) {
  // Exact equality without a tolerance suits entries that are copied and not computed; w counts
  // too, so a copy that drops it is noticed.
  return a.x == b.x && a.y == b.y && a.z == b.z && a.w == b.w;
}

namespace {

T3DVector Vec(double x, double y, double z, double w = 0) { return {x, y, z, w}; }

// The zero vector has no length to divide by and must come back unchanged. For (3, 0, 4) the
// length is 5, giving 0.6 and 0.8; the w of 1 takes no part, or the divisor would be the root of
// 26.
TEST(MathTools, NormalizeKeepsZeroAndW) {
  T3DVector zero = Vec(0, 0, 0, 5);
  NormalizeVector(zero);
  EXPECT_EQ(zero.x, 0);
  EXPECT_EQ(zero.z, 0);
  EXPECT_EQ(zero.w, 5);
  T3DVector v = Vec(3, 0, 4, 1.0);
  NormalizeVector(v);
  EXPECT_DOUBLE_EQ(v.x, 0.6);
  EXPECT_DOUBLE_EQ(v.z, 0.8);
  EXPECT_EQ(v.w, 1.0);
}

TEST(MathTools, CrossProductAndMakeVector) {
  // The 7 in w is a marker: CrossProduct and MakeVector write x, y and z and must leave w as it
  // was.
  T3DVector r = Vec(9, 9, 9, 7);
  CrossProduct(Vec(1, 0, 0), Vec(0, 1, 0), r);
  EXPECT_EQ(r.x, 0);
  EXPECT_EQ(r.y, 0);
  EXPECT_EQ(r.z, 1);
  EXPECT_EQ(r.w, 7);
  // Parallel vectors have a zero cross product, here (12 - 12, 6 - 6, 4 - 4), so normalizing it
  // takes the zero-length path again.
  CrossProduct(Vec(1, 2, 3), Vec(2, 4, 6), r);
  NormalizeVector(r);
  EXPECT_EQ(VectorLength(r), 0);
  MakeVector(r, 1, 2, 3);
  EXPECT_EQ(r.w, 7);
  EXPECT_EQ(DotProduct(Vec(1, 2, 3), Vec(4, 5, 6)), 32);
}

using AddFn = void (T3DScene::*)(const T3DVector&);
using AddRunFn = void (T3DScene::*)(std::span<const T3DVector>);
// Pointers to members let one test body run on each of the scene's vector arrays. The members of a
// case must belong to the same array, or the count read would not be the one the add changes.
struct CapacityCase {
  AddFn add;
  AddRunFn addRun;
  int32_t T3DScene::*count;
  std::vector<T3DVector> T3DScene::*array;
  const char* message;
};

class ArrayCapacity : public testing::TestWithParam<CapacityCase> {};

TEST_P(ArrayCapacity, LastEntryFitsNextRaisesAndChangesNothing) {
  const CapacityCase& c = GetParam();
  T3DScene scene;
  // Stops one short of the limit, so that the next add takes the last free place and the one after
  // it must throw.
  for (int i = 0; i < MaxVertices - 1; ++i) (scene.*c.add)(Vec(i, 0, 0));
  (scene.*c.add)(Vec(1, 2, 3, 1.0));
  EXPECT_EQ(scene.*c.count, MaxVertices);
  try {
    (scene.*c.add)(Vec(4, 5, 6));
    FAIL() << "no error at capacity";
  } catch (const ELoaderError& e) {
    EXPECT_EQ(std::string(e.what()), c.message);
  }
  EXPECT_EQ(scene.*c.count, MaxVertices);
  // Each array counts only its own entries.
  const int32_t others = scene.VertexCount + scene.NormalCount + scene.TexCoordCount + scene.ParamVertexCount;
  // The array under test holds MaxVertices entries by itself, so the sum over the four counts
  // matches only if the other three are still 0.
  EXPECT_EQ(others, MaxVertices);
}

// A run that passes the capacity adds the entries that fit, in order, and
// then fails as the entry after them would; one that fills it exactly fits.
TEST_P(ArrayCapacity, RunPastCapacityAddsWhatFitsThenRaises) {
  const CapacityCase& c = GetParam();
  T3DScene scene;
  std::vector<T3DVector> run;
  // Leaves three places free for a run of four: the first three entries must be stored and the
  // fourth must raise the error.
  for (int i = 0; i < MaxVertices - 3; ++i) run.push_back(Vec(i, 0, 0));
  (scene.*c.addRun)(run);
  const std::vector<T3DVector> last = {Vec(1, 2, 3, 1), Vec(4, 5, 6, 2), Vec(7, 8, 9, 3), Vec(-1, -2, -3, 4)};
  try {
    (scene.*c.addRun)(last);
    FAIL() << "no error past capacity";
  } catch (const ELoaderError& e) {
    EXPECT_EQ(std::string(e.what()), c.message);
  }
  EXPECT_EQ(scene.*c.count, MaxVertices);
  const std::vector<T3DVector>& array = scene.*c.array;
  ASSERT_EQ(array.size(), size_t{MaxVertices});
  for (int i = 0; i < 3; ++i) EXPECT_EQ(array[MaxVertices - 3 + i], last[i]) << i;
  // The entry just before the second run is still the last of the first run, so the run began at
  // the count and overwrote nothing.
  EXPECT_EQ(array[MaxVertices - 4], run.back());

  T3DScene exact;
  // Grows the run by three zero vectors to exactly the capacity; only the length matters here.
  run.resize(MaxVertices);
  EXPECT_NO_THROW((exact.*c.addRun)(run));
  EXPECT_EQ(exact.*c.count, MaxVertices);
  EXPECT_THROW((exact.*c.addRun)(std::span(last).first(1)), ELoaderError);
  // An empty run has no entry that could fail, so even a full array accepts it.
  EXPECT_NO_THROW((exact.*c.addRun)({}));
}

INSTANTIATE_TEST_SUITE_P(
    Scene, ArrayCapacity,
    testing::Values(CapacityCase{&T3DScene::AddVertex, &T3DScene::AddVertices, &T3DScene::VertexCount,
                                 &T3DScene::Vertices, "Number of Vertices out of limits"},
                    CapacityCase{&T3DScene::AddNormal, &T3DScene::AddNormals, &T3DScene::NormalCount,
                                 &T3DScene::Normals, "Number of Vertices Normal Average out of limits"},
                    CapacityCase{&T3DScene::AddTexCoord, &T3DScene::AddTexCoords, &T3DScene::TexCoordCount,
                                 &T3DScene::TexCoords, "Number of Vertices Texture out of limits"},
                    CapacityCase{&T3DScene::AddParamVertex, &T3DScene::AddParamVertices, &T3DScene::ParamVertexCount,
                                 &T3DScene::ParamVertices, "Number of Vertices Parameter Space out of limits"}));

// A run lands where the same entries added one by one land: over what the
// optimizer's removals left past the count, or after zeros where the count
// was set past the entries.
TEST(Scene, RunOfEntriesLandsAsEntriesAddedOneByOne) {
  // Adding starts at the count, not at the array's end. With 6 held and a count of 2, two entries
  // replace indexes 2 and 3, while seven replace 2 to 5 and go on to 8. With 2 held and a count of
  // 4, indexes 2 and 3 are a gap to be filled before the first new entry at 4.
  const struct {
    int32_t held;   // entries in the array before
    int32_t count;  // the count before
    int32_t added;
  } cases[] = {{0, 0, 5}, {3, 3, 4}, {6, 2, 2}, {6, 2, 7}, {2, 4, 3}, {0, 0, 0}};
  for (const auto& c : cases) {
    std::vector<T3DVector> run;
    for (int i = 0; i < c.added; ++i) run.push_back(Vec(i + 1, -i, 0.5, 1));
    T3DScene one, bulk;
    // Both scenes are prepared by hand, past AddVertex, because the count and the array size have
    // to disagree in some cases.
    for (T3DScene* scene : {&one, &bulk}) {
      for (int i = 0; i < c.held; ++i) scene->Vertices.push_back(Vec(100 + i, 0, 0));
      scene->VertexCount = c.count;
    }
    for (const T3DVector& v : run) one.AddVertex(v);
    bulk.AddVertices(run);
    EXPECT_EQ(bulk.VertexCount, one.VertexCount) << c.held << ' ' << c.count << ' ' << c.added;
    // Compares the whole arrays, so their sizes and what lies past the count must agree as well.
    EXPECT_EQ(bulk.Vertices, one.Vertices) << c.held << ' ' << c.count << ' ' << c.added;
  }
}

TEST(Scene, AddVertexKeepsAllFourComponents) {
  T3DScene scene;
  scene.AddVertex(Vec(1, 2, 3, 1.0));
  EXPECT_EQ(scene.Vertices[0].w, 1.0);
  EXPECT_EQ(scene.Vertices[0].y, 2);
}

TEST(Scene, ElementAndMaterialCapacities) {
  T3DScene scene;
  for (int i = 0; i < MaxElements; ++i) scene.AddElement(ekFace);
  // The inner handler checks the message and throws again, so that EXPECT_THROW still sees the
  // exception and checks its type.
  EXPECT_THROW(
      {
        try {
          scene.AddElement(ekFace);
        } catch (const ELoaderError& e) {
          EXPECT_STREQ(e.what(), "Number of Elements out of limits");
          throw;
        }
      },
      ELoaderError);
  EXPECT_EQ(scene.ElementCount, MaxElements);
  EXPECT_EQ(scene.MainGroup.CurrentGroup->IndexCount, MaxGroupElements);

  // Starts at 1 because a new scene already holds the "default" material; 99 more reach the limit
  // of 100.
  for (int i = 1; i < MaxMaterials; ++i) {
    std::string name = "material";
    name += std::to_string(i);
    scene.AddMaterial(name);
  }
  EXPECT_EQ(scene.MaterialCount, 100);
  try {
    scene.AddMaterial("one too many");
    FAIL();
  } catch (const ELoaderError& e) {
    EXPECT_STREQ(e.what(), "Number of Materials out of limits");
  }
  // The refused material must not become the current one, or later properties would go to the
  // wrong place.
  EXPECT_EQ(scene.CurrentMaterial->Name, "material99");
}

TEST(Scene, ElementVertexCapacity) {
  T3DScene scene;
  scene.AddElement(ekLine);
  // The scene has no vertices at all: an element stores corner indexes without checking that they
  // name an entry.
  for (int i = 0; i < MaxElementVertices; ++i) scene.CurrentElement->AddVertexIndex(i, 0, 0);
  try {
    scene.CurrentElement->AddVertexIndex(1, 0, 0);
    FAIL();
  } catch (const ELoaderError& e) {
    EXPECT_STREQ(e.what(), "Number of Vertex per Element out of limits");
  }
  EXPECT_EQ(scene.CurrentElement->VertexCount, 300);
}

TEST(Scene, ConstructionAndClear) {
  T3DScene scene;
  ASSERT_EQ(scene.MaterialCount, 1);
  TMaterial& m0 = *scene.Materials[0];
  EXPECT_EQ(m0.Name, "default");
  // The default colour stands in the RGB vector alone; the separate B and Bf fields stay 0, so
  // code reading one form cannot count on the other.
  EXPECT_EQ(m0.Kd.RGB.z, 1);
  EXPECT_EQ(m0.Kd.B, 0);
  EXPECT_EQ(m0.Kd.Bf, 0);
  EXPECT_FALSE(scene.Optimized);

  // A material made by AddMaterial has an Ns of 100, so a 7 found after Clear shows that material
  // 0 was kept and not built anew.
  m0.Ns = 7;
  scene.AddVertex(Vec(1, 1, 1));
  scene.AddNormal(Vec(1, 1, 1));
  scene.AddTexCoord(Vec(1, 1, 1));
  scene.AddParamVertex(Vec(1, 1, 1));
  scene.AddElement(ekFace);
  scene.AddMaterial("red");
  scene.MainGroup.SelectGroup(true, "wall");
  scene.MainGroup.SelectGroup(true, "floor");
  scene.Optimized = true;
  scene.MaxX = 5;
  scene.MinY = -3;
  scene.Clear();
  EXPECT_EQ(scene.MaterialCount, 1);
  EXPECT_EQ(scene.Materials[0]->Name, "default");
  EXPECT_EQ(scene.Materials[0]->Ns, 7);
  // The current material was "red", which Clear removes; the pointer has to move back to material
  // 0 so as not to dangle.
  EXPECT_EQ(scene.CurrentMaterial, scene.Materials[0].get());
  EXPECT_EQ(scene.CurrentElement, nullptr);
  EXPECT_EQ(scene.VertexCount + scene.NormalCount + scene.TexCoordCount + scene.ParamVertexCount + scene.ElementCount, 0);
  EXPECT_FALSE(scene.Optimized);
  // Clear leaves the bounds alone, so a scene filled again starts with the old ones until
  // something sets them.
  EXPECT_EQ(scene.MaxX, 5);
  EXPECT_EQ(scene.MinY, -3);
  ASSERT_EQ(scene.MainGroup.Items.size(), 1u);
  EXPECT_EQ(scene.MainGroup.Items[0]->Name, "default");
  EXPECT_EQ(scene.MainGroup.CurrentGroup->IndexCount, 0);
}

TEST(Scene, MaterialDefaults) {
  T3DScene scene;
  scene.AddMaterial("new");
  const TMaterial& m = *scene.CurrentMaterial;
  EXPECT_EQ(m.Ns, 100.0);
  EXPECT_EQ(m.Ni, 1.0);
  EXPECT_EQ(m.D, 1.0);
  EXPECT_EQ(m.Sharpness, 60.0);
  EXPECT_EQ(m.Illum, 0);
  EXPECT_FALSE(m.Halo);
  for (const TMColor* c : {&m.Ka, &m.Kd, &m.Ks, &m.Tf}) {
    EXPECT_EQ(c->Kind, ckRGB);
    EXPECT_EQ(c->R + c->G + c->B, 0);
    EXPECT_EQ(c->RGB.z, 0);
  }
  for (const TMmapK* map : {&m.MapKa, &m.MapKd, &m.MapKs, &m.MapD, &m.MapNs}) {
    EXPECT_TRUE(map->BlendU);
    EXPECT_TRUE(map->BlendV);
    EXPECT_EQ(map->Gain, 1.0);
    EXPECT_EQ(map->Scale.u, 1);
    EXPECT_EQ(map->Scale.w, 1);
    EXPECT_EQ(map->ImfChan, 'l');
    EXPECT_FALSE(map->Loaded);
    EXPECT_EQ(map->Bitmap, nullptr);
  }
}

TEST(Element, NormalOrientationAndDegenerateFaces) {
  T3DScene scene;
  scene.AddVertex(Vec(0, 0, 0));
  scene.AddVertex(Vec(1, 0, 0));
  scene.AddVertex(Vec(0, 1, 0));
  scene.AddVertex(Vec(2, 0, 0));
  // The order of the corners decides the side a face looks to: 0, 1, 2 runs counter-clockwise seen
  // from +z and gives 1, the reverse gives -1. Vertices 0, 1 and 3 lie on one line and give no
  // direction, hence 0.
  struct {
    int a, b, c;
    double z;
  } cases[] = {{0, 1, 2, 1}, {0, 2, 1, -1}, {0, 1, 3, 0}};
  for (const auto& c : cases) {
    scene.AddElement(ekFace);
    TElement& e = *scene.CurrentElement;
    e.AddVertexIndex(c.a, 0, 0);
    e.AddVertexIndex(c.b, 0, 0);
    e.AddVertexIndex(c.c, 0, 0);
    e.ComputeNormal();
    EXPECT_EQ(e.Normal.z, c.z);
    EXPECT_EQ(e.Normal.x, 0);
  }
  scene.AddElement(ekFace);
  scene.CurrentElement->AddVertexIndex(0, 0, 0);
  scene.CurrentElement->AddVertexIndex(1, 0, 0);
  scene.CurrentElement->ComputeNormal();
  EXPECT_EQ(VectorLength(scene.CurrentElement->Normal), 0);
}

TEST(Element, ListsWhoseFlagIsOffKeepZeros) {
  T3DScene scene;
  scene.AddElement(ekFace);
  TElement& e = *scene.CurrentElement;
  e.HasNormals = true;
  // The arguments are vertex, texture coordinate and normal, in that order. Only HasNormals is on,
  // so the 9 is kept and the 7 is dropped.
  e.AddVertexIndex(4, 7, 9);
  EXPECT_EQ(e.VertexIndex(0), 4);
  EXPECT_EQ(e.NormalIndex(0), 9);
  EXPECT_EQ(e.TexCoordIndex(0), 0);
  EXPECT_EQ(e.MaterialIndex, 0);
}

// The scene keeps all corner lists in one place, element after element; an
// element given corners after a later one must keep both its own and the
// later one's, and a corner set past its last reads zeros before it.
TEST(Element, CornersAddedToAnEarlierElementKeepEveryList) {
  T3DScene scene;
  scene.AddElement(ekFace);
  TElement& first = *scene.CurrentElement;
  first.HasNormals = first.HasTexCoords = true;
  first.AddVertexIndex(1, 2, 3);
  scene.AddElement(ekLine);
  TElement& second = *scene.CurrentElement;
  second.AddVertexIndex(7, 8, 9);
  // This corner arrives after the second element has stored its own, so the first element's lists
  // must grow without running into them.
  first.AddVertexIndex(4, 5, 6);
  // Sets corner 3 of an element with one corner. Corners 1 and 2 then read as 0, and VertexCount
  // stays 1, since only AddVertexIndex raises it.
  second.SetVertexIndex(3, 10);
  first.SetTexCoordIndex(1, 11);
  EXPECT_EQ(first.VertexCount, 2);
  EXPECT_EQ(second.VertexCount, 1);
  const std::vector<int32_t> firstLists = {first.VertexIndex(0),   first.VertexIndex(1),   first.NormalIndex(0),
                                           first.NormalIndex(1),   first.TexCoordIndex(0), first.TexCoordIndex(1),
                                           first.VertexIndex(2)};
  EXPECT_EQ(firstLists, (std::vector<int32_t>{1, 4, 3, 6, 2, 11, 0}));
  const std::vector<int32_t> secondLists = {second.VertexIndex(0), second.VertexIndex(1), second.VertexIndex(2),
                                            second.VertexIndex(3), second.NormalIndex(0), second.TexCoordIndex(3)};
  EXPECT_EQ(secondLists, (std::vector<int32_t>{7, 0, 0, 10, 0, 0}));
  EXPECT_THROW(second.SetVertexIndex(MaxElementVertices, 0), ELoaderError);
}

// A textured face without texture coordinates names entry 0 of an array
// that may hold none: it reads as the zero vector, neither below 0 nor
// above 1.
TEST(Scene, TexCoordChecksReadNoEntryAsZero) {
  T3DScene scene;
  // The checks look only at faces whose material has a loaded diffuse map; without this flag they
  // would return false before reading a coordinate.
  scene.Materials[0]->MapKd.Loaded = true;
  scene.AddElement(ekFace);
  for (int i = 0; i < 3; ++i) scene.CurrentElement->AddVertexIndex(i, 0, 0);
  // The corners name vertices 0 to 2 of an empty array, so the normal too must come from zero
  // vectors and end up zero.
  scene.CurrentElement->ComputeNormal();
  EXPECT_FALSE(scene.HasTexCoordsBelowZero());
  EXPECT_FALSE(scene.HasTexCoordsAboveOne());
  EXPECT_EQ(VectorLength(scene.CurrentElement->Normal), 0);
}

// Clear keeps the elements for the next fill; one used again must be what
// a new element is, down to the index entries its flags leave unused.
TEST(Element, ElementUsedAgainAfterClearIsLikeNew) {
  T3DScene scene;
  scene.AddVertex(Vec(0, 0, 0));
  scene.AddVertex(Vec(1, 0, 0));
  scene.AddVertex(Vec(0, 1, 0));
  for (int k = 0; k < 3; ++k) {
    scene.AddElement(ekFace);
    TElement& e = *scene.CurrentElement;
    e.HasNormals = e.HasTexCoords = true;
    // Fills every corner slot, with normal and texture indexes that are never 0, so that anything
    // left over after Clear shows up below.
    for (int i = 0; i < MaxElementVertices; ++i) e.AddVertexIndex(i % 3, 5 + i, 7 + i);
    e.MaterialIndex = 3;
    e.ComputeNormal();
  }
  TElement* const first = scene.Elements[0].get();
  scene.Clear();
  // Element 0 was a face before, so using it as a line also shows that Kind is set again.
  scene.AddElement(ekLine);
  scene.AddElement(ekFace);
  EXPECT_EQ(scene.Elements[0].get(), first);
  const TElement fresh;
  for (int k = 0; k < 2; ++k) {
    const TElement& e = *scene.Elements[k];
    EXPECT_EQ(e.Kind, k == 0 ? ekLine : ekFace);
    EXPECT_EQ(e.Scene, &scene);
    EXPECT_FALSE(e.HasNormals || e.HasTexCoords);
    EXPECT_EQ(e.MaterialIndex, 0);
    EXPECT_EQ(e.VertexCount, 0);
    EXPECT_EQ(e.Normal.x, 0);
    EXPECT_EQ(e.Normal.z, 0);
    for (const TCornerList list : {TCornerList::Vertex, TCornerList::Normal, TCornerList::TexCoord})
      for (int i = 0; i < MaxElementVertices; ++i) EXPECT_EQ(e.Index(list, i), fresh.Index(list, i));
  }
  EXPECT_EQ(scene.MainGroup.CurrentGroup->IndexCount, 2);
}

TEST(Groups, SelectGroupRules) {
  T3DScene scene;
  TMainGroup& g = scene.MainGroup;
  scene.AddElement(ekFace);
  // The first argument selects a top-level group when true and one nested in the current top-level
  // group when false.
  g.SelectGroup(true, "wall");  // renames "default", which keeps element 0
  ASSERT_EQ(g.Items.size(), 1u);
  EXPECT_EQ(g.Items[0]->Name, "wall");
  EXPECT_EQ(g.Items[0]->IndexCount, 1);
  g.SelectGroup(true, "floor");
  scene.AddElement(ekFace);
  g.SelectGroup(true, "wall");
  scene.AddElement(ekFace);
  ASSERT_EQ(g.Items.size(), 2u);
  EXPECT_EQ(g.Items[0]->IndexCount, 2);
  // Selecting "wall" again returns to the existing group, so it holds elements 0 and 2, while
  // element 1 went to "floor".
  EXPECT_EQ(g.Items[0]->ElementIndexes[1], 2);
  EXPECT_EQ(g.Items[1]->Name, "floor");
  g.SelectGroup(true, "Wall");  // names are case-sensitive
  EXPECT_EQ(g.Items.size(), 3u);
}

TEST(Groups, NestedNamesAndRenamedNestedDefault) {
  T3DScene scene;
  TMainGroup& g = scene.MainGroup;
  g.SelectGroup(true, "a");
  g.SelectGroup(false, "b");
  g.SelectGroup(true, "a");
  g.SelectGroup(false, "d");
  ASSERT_EQ(g.Items.size(), 1u);
  ASSERT_EQ(g.Items[0]->Items.size(), 2u);
  EXPECT_EQ(g.Items[0]->Items[0]->Name, "b");
  EXPECT_EQ(g.Items[0]->Items[1]->Name, "d");

  T3DScene other;
  TMainGroup& h = other.MainGroup;
  h.SelectGroup(true, "a");
  h.SelectGroup(false, "default");
  // The rename applies to the current group even when it is nested: "b" replaces the inner
  // "default" and no second top-level group appears.
  h.SelectGroup(true, "b");  // one top-level group and the current one is "default"
  ASSERT_EQ(h.Items.size(), 1u);
  EXPECT_EQ(h.Items[0]->Name, "a");
  EXPECT_EQ(h.Items[0]->Items[0]->Name, "b");
}

TEST(Scene, TriangleAndTexCoordChecks) {
  T3DScene scene;
  EXPECT_TRUE(scene.AllFacesTriangular());
  scene.AddVertex(Vec(0, 0, 0));
  scene.AddTexCoord(Vec(-1, -1, 0));
  scene.AddElement(ekLine);
  // Five corners on a line must not matter, because only faces are judged; the face with four
  // corners below is what turns the answer to false.
  for (int i = 0; i < 5; ++i) scene.CurrentElement->AddVertexIndex(0, 0, 0);
  EXPECT_TRUE(scene.AllFacesTriangular());
  scene.AddElement(ekFace);
  for (int i = 0; i < 4; ++i) scene.CurrentElement->AddVertexIndex(0, 0, 0);
  EXPECT_FALSE(scene.AllFacesTriangular());
  // No face material has a loaded diffuse map.
  EXPECT_FALSE(scene.HasTexCoordsBelowZero());
  scene.Materials[0]->MapKd.Loaded = true;
  EXPECT_TRUE(scene.HasTexCoordsBelowZero());  // slot 0 of a face without texture coordinates
  EXPECT_FALSE(scene.HasTexCoordsAboveOne());
  // One component out of range is enough: 0.5 is within 0 to 1, and 1.5 alone makes the upper
  // check true.
  scene.TexCoords[0] = Vec(0.5, 1.5, 0);
  EXPECT_FALSE(scene.HasTexCoordsBelowZero());
  EXPECT_TRUE(scene.HasTexCoordsAboveOne());
}

}  // namespace
