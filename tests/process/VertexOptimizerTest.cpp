/*
 * Pins down, step by step, how vertex optimization removes unused and duplicated texture
 * coordinates and normals, running each case on both OptimizeVertices and
 * reference::OptimizeVertices. A test fills the fixture's scene, calls Optimize, which picks the
 * implementation, and then compares the remaining entries, the element slots and the flags.
 * Entries are mostly told apart by their x value, so 10, 11, 12 in a test are names for entries
 * while slots are places in the array. The passes run in a fixed order, and since a removal shifts
 * later entries down, many expectations depend on what earlier slots have already removed.
 */
#include <gtest/gtest.h>
#include <gmock/gmock.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <string>
#include <tuple>
#include <vector>

#include "OptimizerFixture.h"
#include "ReferenceOptimizer.h"
#include "scene/Structure3D.h"

namespace {

using namespace optimizertest;
using testing::ElementsAre;
using testing::ElementsAreArray;

// The report is compared with these texts letter for letter and in this order, so rewording a
// message or swapping passes in either implementation breaks the tests that use them.
const std::vector<std::string> FullRunLines = {
    "Optimization Starting...",
    "Scaning and removing useless UV for lines...",
    "Scaning and removing useless Vn for lines...",
    "Scaning and removing useless UV interpolants...",
    "Scaning and removing duplicated UV interpolants...",
    "Scaning and removing duplicated normal vertices...",
    "Optimization done.",
};

enum class Impl { Fast, Reference };

// The result becomes part of test names, which googletest limits to letters, digits and
// underscores.
std::string ImplName(Impl impl) { return impl == Impl::Fast ? "Fast" : "Reference"; }

// Each case runs on the optimizer and on the literal steps alike, so the
// expectations, worked out by hand, hold the yardstick to account too.
class SceneFixture : public testing::Test {
protected:
  // The scene needs at least one vertex, because the optimizer leaves a scene without vertices
  // untouched and the other tests would then check nothing.
  SceneFixture() {
    scene.AddVertex(Vec(0));
    textured = AddTexturedMaterial(scene);
  }

  void Optimize(T3DScene& target, Report& report, const TOptimizerEvents& events = {}) {
    if (impl == Impl::Fast)
      OptimizeVertices(target, report, events);
    else
      reference::OptimizeVertices(target, report, events);
  }
  void Optimize(Report& report) { Optimize(scene, report); }
  // The recorder serves as both report and event sink, so its log shows messages and events in the
  // order they came.
  void Optimize(Recorder& recorder) { Optimize(scene, recorder, recorder.Events); }

  void AddTexCoords(const std::vector<double>& xs) {
    for (double x : xs) scene.AddTexCoord(Vec(x));
  }
  void AddNormals(const std::vector<double>& xs) {
    for (double x : xs) scene.AddNormal(Vec(x));
  }
  // Only the entries below the count are read; removals leave old values in the array behind it.
  std::vector<double> TexCoordsX() const { return LiveX(scene.TexCoords, scene.TexCoordCount); }
  std::vector<double> NormalsX() const { return LiveX(scene.Normals, scene.NormalCount); }

  Impl impl = Impl::Fast;
  T3DScene scene;
  int32_t textured = 0;
  static constexpr int32_t untextured = 0;
};

class VertexOptimizer : public SceneFixture, public testing::WithParamInterface<Impl> {
protected:
  VertexOptimizer() { impl = GetParam(); }
};

INSTANTIATE_TEST_SUITE_P(Both, VertexOptimizer, testing::Values(Impl::Fast, Impl::Reference),
                         [](const testing::TestParamInfo<Impl>& info) { return ImplName(info.param); });

// A table of cases, each run on both implementations.
template <typename Case>
class CaseTable : public SceneFixture, public testing::WithParamInterface<std::tuple<Impl, Case>> {
protected:
  // GetParam belongs to a base class that depends on the template parameter, so it is found only
  // through this->.
  CaseTable() { impl = std::get<0>(this->GetParam()); }
  const Case& C() const { return std::get<1>(this->GetParam()); }
};

template <typename Case>
std::string CaseName(const testing::TestParamInfo<std::tuple<Impl, Case>>& info) {
  return std::string(std::get<1>(info.param).name) + "_" + ImplName(std::get<0>(info.param));
}

// The return comes before even the report is cleared: the old line stays, no event fires, and
// Optimized is not set, so the scene can still be optimized once it has vertices.
TEST_P(VertexOptimizer, SceneWithoutVerticesKeepsReportAndFiresNothing) {
  T3DScene empty;
  empty.AddTexCoord(Vec(1));
  AddElement(empty, ekLine, 0, {0});
  Recorder recorder(empty);
  recorder.Lines = {"old line"};
  Optimize(empty, recorder, recorder.Events);
  EXPECT_THAT(recorder.Lines, ElementsAre("old line"));
  EXPECT_TRUE(recorder.Log.empty());
  EXPECT_FALSE(empty.Optimized);
  EXPECT_EQ(empty.TexCoordCount, 1);
  EXPECT_TRUE(empty.Elements[0]->HasTexCoords);
}

TEST_P(VertexOptimizer, FullRunReportsEveryPassAndEventInOrder) {
  AddTexCoords({1, 2});
  AddNormals({5});
  AddElement(scene, ekFace, textured, {0, 1}, {0, 0});
  AddElement(scene, ekLine, untextured, {1});
  Recorder recorder(scene);
  recorder.Lines = {"old line"};
  Optimize(recorder);
  EXPECT_EQ(recorder.Lines, FullRunLines);
  // The first three passes walk the elements, hence 0 to 1 for two elements, and start before
  // their message. The duplicate passes walk the entries and start after it. Two texture
  // coordinates give one progress step, as the last entry has none after it to compare with; a
  // single normal gives no range at all.
  EXPECT_THAT(recorder.Log,
              ElementsAre("clear", "add Optimization Starting...",  //
                          "start 0 1", "add Scaning and removing useless UV for lines...", "pump", "progress 0",
                          "progress 1",  //
                          "start 0 1", "add Scaning and removing useless Vn for lines...", "pump", "progress 0",
                          "progress 1",  //
                          "start 0 1", "add Scaning and removing useless UV interpolants...", "pump", "progress 0",
                          "progress 1",  //
                          "add Scaning and removing duplicated UV interpolants...", "pump", "start 0 1", "progress 0",
                          "add Scaning and removing duplicated normal vertices...", "pump",  //
                          "end", "add Optimization done."));
  EXPECT_TRUE(scene.Optimized);
  EXPECT_FALSE(scene.Elements[1]->HasTexCoords);
  EXPECT_TRUE(scene.Elements[0]->HasTexCoords);
}

TEST_P(VertexOptimizer, SecondRunSaysAlreadyOptimizedAndChangesNothing) {
  AddTexCoords({1, 1});
  AddElement(scene, ekFace, textured, {0, 1});
  VectorReport first;
  Optimize(first);
  ASSERT_EQ(first.Lines, FullRunLines);
  // A fresh duplicate is added after the first run, so a second run that did any work would merge
  // it. Adding an entry does not reset Optimized, so both entries and the slot on place 1 remain.
  scene.AddTexCoord(Vec(1));
  scene.Elements[0]->SetTexCoordIndex(1, 1);
  Recorder recorder(scene);
  Optimize(recorder);
  EXPECT_THAT(recorder.Lines, ElementsAre("Optimization Starting...", "Already optimized, nothing to do."));
  EXPECT_THAT(recorder.Log, ElementsAre("clear", "add Optimization Starting...",
                                        "add Already optimized, nothing to do."));
  EXPECT_EQ(scene.TexCoordCount, 2);
  EXPECT_THAT(TexSlots(*scene.Elements[0]), ElementsAre(0, 1));
}

TEST_P(VertexOptimizer, ClearAllowsAnotherRun) {
  VectorReport report;
  Optimize(report);
  // Clear resets Optimized but also drops the vertices, so one must be added again or the second
  // run would stop at once.
  scene.Clear();
  scene.AddVertex(Vec(0));
  AddTexCoords({1, 1});
  AddElement(scene, ekFace, untextured, {}, {});
  scene.Elements[0]->SetTexCoordIndex(0, 1);
  scene.Elements[0]->VertexCount = 1;
  Optimize(report);
  EXPECT_EQ(report.Lines, FullRunLines);
  EXPECT_THAT(TexCoordsX(), ElementsAre(1));
  EXPECT_THAT(TexSlots(*scene.Elements[0]), ElementsAre(0));
}

// Entry 2 equals entry 0 and merges into it, so slots reading 2 become 0. Entry 13 then moves from
// place 3 to 2, so slots reading 3 become 2.
TEST_P(VertexOptimizer, MergedEntryTakesEarlierPlaceAndLaterOnesMoveDown) {
  AddTexCoords({10, 11, 10, 13});
  AddElement(scene, ekFace, textured, {1, 2, 3});
  AddElement(scene, ekFace, textured, {3, 2});
  VectorReport report;
  Optimize(report);
  EXPECT_THAT(TexCoordsX(), ElementsAre(10, 11, 13));
  EXPECT_THAT(TexSlots(*scene.Elements[0]), ElementsAre(1, 0, 2));
  EXPECT_THAT(TexSlots(*scene.Elements[1]), ElementsAre(2, 0));
}

struct LineCase {
  const char* name;
  std::vector<int32_t> lineSlots;  // empty: a line without texture coordinates
  bool untexturedFaceWithoutTexCoords;
  std::vector<double> expectedEntries;
  std::vector<int32_t> expectedFaceSlots;
};

using LineTexCoords = CaseTable<LineCase>;

// Entries 10..14; a textured face uses 13 and 14; one line of three vertices.
TEST_P(LineTexCoords, RemovesWhatNoFaceHolds) {
  const LineCase& c = C();
  AddTexCoords({10, 11, 12, 13, 14});
  AddElement(scene, ekFace, textured, {3, 4});
  TElement& line = AddElement(scene, ekLine, untextured, c.lineSlots);
  // A line made without slots has no vertices yet, so three are added by hand. The 7s passed here
  // do not show up: the texture slots are expected to read 0 afterwards.
  if (c.lineSlots.empty())
    for (int i = 0; i < 3; ++i) line.AddVertexIndex(0, 7, 7);
  if (c.untexturedFaceWithoutTexCoords) AddElement(scene, ekFace, untextured, {}, {0, 0, 0});
  VectorReport report;
  Optimize(report);
  EXPECT_EQ(TexCoordsX(), c.expectedEntries);
  EXPECT_EQ(TexSlots(*scene.Elements[0]), c.expectedFaceSlots);
  EXPECT_FALSE(line.HasTexCoords);
  // The flag is cleared but the slots themselves must come out exactly as they went in.
  const std::vector<int32_t> lineSlots = c.lineSlots.empty() ? std::vector<int32_t>(3, 0) : c.lineSlots;
  EXPECT_EQ(TexSlots(line), lineSlots);
}

// The face slots show how many earlier entries went. Three removals of entry 0 take 10, 11 and 12,
// so slots 3 and 4 become 0 and 1; in SharedEntryStays two go, so they become 1 and 2.
INSTANTIATE_TEST_SUITE_P(
    Cases, LineTexCoords,
    testing::Combine(testing::Values(Impl::Fast, Impl::Reference), testing::Values(
        // Every slot reads 0: entry 0 goes once per line vertex.
        LineCase{"NoTexCoordsRemovesEntryZeroPerVertex", {}, false, {13, 14}, {0, 1}},
        // The zeros of a face without texture coordinates hold entry 0.
        LineCase{"FaceZerosKeepEntryZero", {}, true, {10, 11, 12, 13, 14}, {3, 4}},
        // Entry 14 is a face's and stays; entries 11 and 10 go.
        LineCase{"SharedEntryStays", {4, 1, 0}, false, {12, 13, 14}, {1, 2}},
        // Line slots are never renumbered: after entry 10 goes, the 1
        // designates 12 and removes it, and the 2 then designates 14, a
        // face's, so 11 stays although only the line holds it.
        LineCase{"StaleSlotsReadCurrentPlaces", {0, 1, 2}, false, {11, 13, 14}, {1, 2}},
        // Places outside the array remove nothing.
        LineCase{"OutsidePlacesRemoveNothing", {-1, 5, 99}, false, {10, 11, 12, 13, 14}, {3, 4}})),
    CaseName<LineCase>);

TEST_P(VertexOptimizer, LinesRunOutOfEntriesWithoutHarm) {
  AddTexCoords({10, 11});
  // The first two zeros remove 10 and then 11, which has moved into place 0. The last two find an
  // empty array and must neither read it nor take the count below zero.
  TElement& line = AddElement(scene, ekLine, untextured, {0, 0, 0, 0});
  VectorReport report;
  Optimize(report);
  EXPECT_EQ(scene.TexCoordCount, 0);
  EXPECT_FALSE(line.HasTexCoords);
}

// Slot 1 removes 21, which moves 22 to place 1 and the face's slots from 2 to 1. The line's slot 2
// then points past the two entries left and removes nothing. Normal 20 is used by no element and
// still stays, since only entries reached through a line are candidates here.
TEST_P(VertexOptimizer, LineNormalsGoUnlessAFaceHoldsThem) {
  AddNormals({20, 21, 22});
  AddElement(scene, ekFace, textured, {}, {2, 2});
  TElement& line = AddElement(scene, ekLine, untextured, {}, {1, 2});
  VectorReport report;
  Optimize(report);
  EXPECT_THAT(NormalsX(), ElementsAre(20, 22));
  EXPECT_THAT(NormalSlots(*scene.Elements[0]), ElementsAre(1, 1));
  EXPECT_FALSE(line.HasNormals);
  EXPECT_THAT(NormalSlots(line), ElementsAre(1, 2));
}

struct RepeatedSlotCase {
  const char* name;
  int32_t texturedFaceSlot;
  std::vector<double> expectedEntries;
  int32_t expectedTexturedSlot;
};

using UntexturedFace = CaseTable<RepeatedSlotCase>;

// Entries 10..13; an untextured face holds index 1 in both slots. The first
// slot removes entry 11; the second then tests what moved into place 1.
TEST_P(UntexturedFace, SecondSlotTestsTheEntryThatMovedIn) {
  const RepeatedSlotCase& c = C();
  AddTexCoords({10, 11, 12, 13});
  AddElement(scene, ekFace, textured, {c.texturedFaceSlot});
  TElement& face = AddElement(scene, ekFace, untextured, {1, 1});
  VectorReport report;
  Optimize(report);
  EXPECT_EQ(TexCoordsX(), c.expectedEntries);
  EXPECT_THAT(TexSlots(*scene.Elements[0]), ElementsAre(c.expectedTexturedSlot));
  EXPECT_THAT(TexSlots(face), ElementsAre(1, 1));
  EXPECT_FALSE(face.HasTexCoords);
  EXPECT_TRUE(scene.Elements[0]->HasTexCoords);
}

// In both cases the first slot removes 11 and 12 moves into place 1. With slot 2 the textured face
// holds 12, so it stays. With slot 3 that face holds 13, so 12 goes as well and the slot drops
// from 3 to 2 to 1.
INSTANTIATE_TEST_SUITE_P(Cases, UntexturedFace,
                         testing::Combine(testing::Values(Impl::Fast, Impl::Reference),
                                          testing::Values(RepeatedSlotCase{"MovedInEntryIsTextured", 2, {10, 12, 13}, 1},
                                                          RepeatedSlotCase{"MovedInEntryGoesToo", 3, {10, 13}, 1})),
                         CaseName<RepeatedSlotCase>);

// Both entries are shared with the textured face, so nothing is removed; clearing the flag depends
// on the face's material alone, not on whether an entry went.
TEST_P(VertexOptimizer, UntexturedFaceLosesFlagEvenWhenItsEntriesStay) {
  AddTexCoords({10, 11});
  AddElement(scene, ekFace, textured, {0, 1});
  TElement& face = AddElement(scene, ekFace, untextured, {1, 0});
  VectorReport report;
  Optimize(report);
  EXPECT_THAT(TexCoordsX(), ElementsAre(10, 11));
  EXPECT_THAT(TexSlots(face), ElementsAre(1, 0));
  EXPECT_FALSE(face.HasTexCoords);
  EXPECT_TRUE(scene.Elements[0]->HasTexCoords);
}

// Removing 11 turns the array into 10, 12, 13, 13 and removing 10 turns it into 12, 13, 13, 13.
// Only the count shrinks, so both places behind it hold 13.
TEST_P(VertexOptimizer, RemovalsLeaveTheLastValueBehindPastTheCount) {
  AddTexCoords({10, 11, 12, 13});
  AddElement(scene, ekLine, untextured, {1, 0});
  VectorReport report;
  Optimize(report);
  EXPECT_THAT(TexCoordsX(), ElementsAre(12, 13));
  EXPECT_EQ(scene.TexCoords[2].x, 13);
  EXPECT_EQ(scene.TexCoords[3].x, 13);
}

// Entry 11 is the last one, so its removal shifts nothing and just lowers the count to 1. The
// second slot then reads place 1, now outside the array, and must not remove entry 10.
TEST_P(VertexOptimizer, SlotOnTheLastRemovedEntryEndsPastTheArray) {
  AddTexCoords({10, 11});
  AddElement(scene, ekFace, textured, {0});
  TElement& face = AddElement(scene, ekFace, untextured, {1, 1});
  VectorReport report;
  Optimize(report);
  EXPECT_THAT(TexCoordsX(), ElementsAre(10));
  EXPECT_THAT(TexSlots(face), ElementsAre(1, 1));
  EXPECT_EQ(scene.TexCoords[1].x, 11);  // nothing moved over it
}

// Removing entry 0 lowers each face slot above that place by one, whether or not it points into
// the array: 2 becomes 1 and 7 becomes 6, while -1 lies below it and stays.
TEST_P(VertexOptimizer, FaceSlotsOutsideTheArrayFollowTheCount) {
  AddTexCoords({10, 11, 12});
  AddElement(scene, ekFace, textured, {2, 7, -1});
  AddElement(scene, ekLine, untextured, {0});
  VectorReport report;
  Optimize(report);
  EXPECT_THAT(TexCoordsX(), ElementsAre(11, 12));
  EXPECT_THAT(TexSlots(*scene.Elements[0]), ElementsAre(1, 6, -1));
}

// A later duplicate goes only when a face slot points at it. Entries 2 and 3 merge into 0, but no
// slot reads 1, so that equal entry remains and two are left.
TEST_P(VertexOptimizer, UnusedDuplicateSurvives) {
  AddTexCoords({10, 10, 10, 10});
  AddNormals({20, 20, 20});
  AddElement(scene, ekFace, textured, {0, 2, 3}, {1, 2, 1});
  VectorReport report;
  Optimize(report);
  EXPECT_THAT(TexCoordsX(), ElementsAre(10, 10));
  EXPECT_THAT(TexSlots(*scene.Elements[0]), ElementsAre(0, 0, 0));
  // Normal 0 is no face's, yet it is the first of the group and keeps it.
  EXPECT_THAT(NormalsX(), ElementsAre(20));
  EXPECT_THAT(NormalSlots(*scene.Elements[0]), ElementsAre(0, 0, 0));
}

// Entries are compared by the values of x, y and z, not by their bytes, and the first of an equal
// group is kept with its own w and sign. The six entries shrink to four: the two pairs merge,
// while each NaN differs even from another NaN and stays separate.
TEST_P(VertexOptimizer, EqualityIgnoresWAndSignOfZeroButNotNaN) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  scene.AddTexCoord(Vec(0.5, 0.25, 0, 1));
  scene.AddTexCoord(Vec(0.5, 0.25, 0, 2));
  scene.AddTexCoord(Vec(-0.0, 0, 0));
  scene.AddTexCoord(Vec(0.0, -0.0, 0));
  scene.AddTexCoord(Vec(nan, 0, 0));
  scene.AddTexCoord(Vec(nan, 0, 0));
  AddElement(scene, ekFace, textured, {0, 1, 2, 3, 4, 5});
  VectorReport report;
  Optimize(report);
  ASSERT_EQ(scene.TexCoordCount, 4);
  EXPECT_EQ(scene.TexCoords[0].w, 1);
  EXPECT_TRUE(std::signbit(scene.TexCoords[1].x));
  EXPECT_TRUE(std::isnan(scene.TexCoords[2].x));
  EXPECT_TRUE(std::isnan(scene.TexCoords[3].x));
  EXPECT_THAT(TexSlots(*scene.Elements[0]), ElementsAre(0, 0, 1, 1, 2, 3));
}

// The range is announced again only when the count has changed by the next step. Five entries give
// 0 to 4; step 0 merges the second 10, so step 1 starts with 0 to 3. Step 1 merges the second 11,
// leaving three entries, and the last needs no step, so no further range appears.
TEST_P(VertexOptimizer, DuplicateRangeShrinksAsEntriesMerge) {
  AddTexCoords({10, 11, 10, 11, 12});
  AddElement(scene, ekFace, textured, {0, 1, 2, 3, 4});
  Recorder recorder(scene);
  Optimize(recorder);
  auto from = std::find(recorder.Log.begin(), recorder.Log.end(),
                        "add Scaning and removing duplicated UV interpolants...");
  auto to = std::find(from, recorder.Log.end(), "add Scaning and removing duplicated normal vertices...");
  EXPECT_THAT(std::vector<std::string>(from + 1, to),
              ElementsAre("pump", "start 0 4", "progress 0", "start 0 3", "progress 1"));
  EXPECT_THAT(TexCoordsX(), ElementsAre(10, 11, 12));
  EXPECT_THAT(TexSlots(*scene.Elements[0]), ElementsAre(0, 1, 0, 1, 2));
}

// Face and line begin with the same slots, and the face's hold keeps the line from removing
// anything. When entry 2 merges into 0 only the face follows, so the line's slot 2 ends up past
// the array.
TEST_P(VertexOptimizer, LinesAreNeverRenumbered) {
  AddTexCoords({10, 11, 10});
  AddElement(scene, ekFace, textured, {1, 2});
  TElement& line = AddElement(scene, ekLine, untextured, {1, 2});
  VectorReport report;
  Optimize(report);
  EXPECT_THAT(TexCoordsX(), ElementsAre(10, 11));
  EXPECT_THAT(TexSlots(*scene.Elements[0]), ElementsAre(1, 0));
  EXPECT_THAT(TexSlots(line), ElementsAre(1, 2));
}

// The texture coordinates merge here, which shows that renumbering their slots leaves the vertex
// slots of the same corners alone.
TEST_P(VertexOptimizer, LeavesPositionsAndVertexIndexesAlone) {
  scene.AddVertex(Vec(1, 2, 3, 4));
  AddTexCoords({10, 10});
  AddElement(scene, ekFace, textured, {0, 1});
  scene.Elements[0]->SetVertexIndex(1, 1);
  VectorReport report;
  Optimize(report);
  EXPECT_EQ(scene.VertexCount, 2);
  EXPECT_EQ(scene.Vertices[1].w, 4);
  EXPECT_THAT(Slots(*scene.Elements[0], TCornerList::Vertex), ElementsAre(0, 1));
}

}  // namespace
