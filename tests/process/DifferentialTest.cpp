// The optimizer against the literal steps on many random scenes: both
// must leave the same scene, report, events and message processing, and the
// same scene at every point where the window may repaint.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <limits>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "OptimizerFixture.h"
#include "ReferenceOptimizer.h"
#include "scene/Structure3D.h"

namespace {

using namespace optimizertest;

struct ElementPlan {
  uint8_t kind;
  int32_t material;
  bool hasTexCoords;
  bool hasNormals;
  std::vector<int32_t> tex;
  std::vector<int32_t> normals;
};

struct ScenePlan {
  int32_t vertexCount;
  bool optimized;
  bool textured[3];
  std::vector<T3DVector> texCoords;
  std::vector<T3DVector> normals;
  std::vector<ElementPlan> elements;
};

// How large the random scenes grow: most elements have up to 5 vertices,
// a share of them up to `vertices`; fewer distinct values make more equal
// entries.
struct SceneLimits {
  int entries;
  int elements;
  double longShare;
  int vertices;
  int distinct;
};

class SceneGenerator {
public:
  SceneGenerator(uint32_t seed, SceneLimits limits) : rng_(seed), limits_(limits) {}

  ScenePlan Next() {
    ScenePlan plan;
    plan.vertexCount = Chance(0.05) ? 0 : 1;
    plan.optimized = Chance(0.03);
    for (bool& t : plan.textured) t = Chance(0.5);
    plan.texCoords = Entries();
    plan.normals = Entries();
    const int elements = Pick(0, limits_.elements);
    for (int e = 0; e < elements; ++e) plan.elements.push_back(Element(plan));
    return plan;
  }

private:
  bool Chance(double p) { return std::uniform_real_distribution<double>(0, 1)(rng_) < p; }
  int Pick(int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng_); }

  // Few values, so equal entries are common; both zeros and NaN.
  double Coordinate() {
    static const double values[] = {0.0, -0.0, 0.5, 1.0, std::numeric_limits<double>::quiet_NaN()};
    return Chance(0.6) ? values[Pick(0, 2)] : values[Pick(0, 4)];
  }

  std::vector<T3DVector> Entries() {
    std::vector<T3DVector> entries(Pick(0, limits_.entries));
    for (T3DVector& v : entries)
      v = {Coordinate(), Chance(0.6) ? 0.0 : Chance(0.5) ? Coordinate() : Pick(1, limits_.distinct) / 4.0,
           Chance(0.9) ? 0.0 : Coordinate(), static_cast<double>(Pick(0, 2))};
    return entries;
  }

  // Mostly an index into the array, sometimes one past it or below it, as a
  // stale or damaged slot would hold.
  int32_t Index(size_t count) {
    if (Chance(0.08)) return Pick(-2, static_cast<int>(count) + 3);
    return count == 0 ? 0 : Pick(0, static_cast<int>(count) - 1);
  }

  // A list whose flag is off holds zeros, or once in a while what a stored
  // file left there.
  std::vector<int32_t> Slots(int n, bool flag, size_t count) {
    std::vector<int32_t> slots(n, 0);
    if (flag || Chance(0.1))
      for (int32_t& s : slots) s = Index(count);
    return slots;
  }

  ElementPlan Element(const ScenePlan& plan) {
    ElementPlan e;
    e.kind = Chance(0.35) ? ekLine : ekFace;
    e.material = Pick(0, 2);
    e.hasTexCoords = Chance(0.6);
    e.hasNormals = Chance(0.5);
    const int n = Chance(limits_.longShare) ? Pick(0, limits_.vertices) : Pick(0, 5);
    e.tex = Slots(n, e.hasTexCoords, plan.texCoords.size());
    e.normals = Slots(n, e.hasNormals, plan.normals.size());
    return e;
  }

  std::mt19937 rng_;
  SceneLimits limits_;
};

void Build(T3DScene& scene, const ScenePlan& plan) {
  scene.Clear();
  for (int i = 0; i < 2; ++i) scene.AddMaterial("m");
  for (int m = 0; m < 3; ++m) SetTextured(*scene.Materials[m], plan.textured[m]);
  for (int32_t i = 0; i < plan.vertexCount; ++i) scene.AddVertex(T3DVector());
  for (const T3DVector& v : plan.texCoords) scene.AddTexCoord(v);
  for (const T3DVector& v : plan.normals) scene.AddNormal(v);
  for (const ElementPlan& e : plan.elements) {
    scene.AddElement(e.kind);
    TElement& element = *scene.CurrentElement;
    element.MaterialIndex = e.material;
    element.HasTexCoords = e.hasTexCoords;
    element.HasNormals = e.hasNormals;
    element.VertexCount = static_cast<int32_t>(e.tex.size());
    for (size_t s = 0; s < e.tex.size(); ++s) {
      element.SetVertexIndex(s, static_cast<int32_t>(s));
      element.SetTexCoordIndex(s, e.tex[s]);
      element.SetNormalIndex(s, e.normals[s]);
    }
  }
  scene.Optimized = plan.optimized;
}

std::string Describe(const ScenePlan& plan) {
  std::ostringstream out;
  out << "vertices " << plan.vertexCount << ", optimized " << plan.optimized << ", textured materials "
      << plan.textured[0] << plan.textured[1] << plan.textured[2] << "\n";
  auto entries = [&out](const char* name, const std::vector<T3DVector>& list) {
    out << name << ":";
    for (const T3DVector& v : list) out << " (" << v.x << " " << v.y << " " << v.z << " " << v.w << ")";
    out << "\n";
  };
  entries("tex", plan.texCoords);
  entries("nrm", plan.normals);
  for (const ElementPlan& e : plan.elements) {
    out << (e.kind == ekLine ? "line" : "face") << " m" << e.material << " flags " << e.hasTexCoords
        << e.hasNormals << " tex";
    for (int32_t s : e.tex) out << " " << s;
    out << " nrm";
    for (int32_t s : e.normals) out << " " << s;
    out << "\n";
  }
  return out.str();
}

struct Outcome {
  std::vector<std::string> log;
  std::string scene;
};

// Also what lies past the counts: the values that removals left behind in
// the arrays, and the slots past each vertex count.
bool SameStorage(const T3DScene& a, const T3DScene& b, const ScenePlan& plan) {
  auto sameEntries = [](const std::vector<T3DVector>& x, const std::vector<T3DVector>& y, size_t n) {
    return n == 0 || std::memcmp(x.data(), y.data(), n * sizeof(T3DVector)) == 0;
  };
  if (!sameEntries(a.TexCoords, b.TexCoords, plan.texCoords.size()) ||
      !sameEntries(a.Normals, b.Normals, plan.normals.size()))
    return false;
  for (int32_t e = 0; e < a.ElementCount; ++e) {
    const TElement& x = *a.Elements[e];
    const TElement& y = *b.Elements[e];
    for (const TCornerList list : {TCornerList::TexCoord, TCornerList::Normal, TCornerList::Vertex})
      for (int32_t i = 0; i < MaxElementVertices; ++i)
        if (x.Index(list, i) != y.Index(list, i)) return false;
  }
  return true;
}

template <typename Run>
Outcome Optimize(T3DScene& scene, Run run) {
  Recorder recorder(scene, true);
  recorder.Lines = {"earlier line"};
  run(scene, recorder, recorder.Events);
  return {recorder.Log, Digest(scene) + " report=" + testing::PrintToString(recorder.Lines)};
}

// Runs both on `scenes` random scenes and returns how many of them shrank.
int CompareOnRandomScenes(uint32_t seed, SceneLimits limits, int scenes) {
  T3DScene fast;
  T3DScene literal;
  SceneGenerator generator(seed, limits);
  int shrunk = 0;
  for (int n = 0; n < scenes; ++n) {
    const ScenePlan plan = generator.Next();
    Build(fast, plan);
    Build(literal, plan);
    Outcome expected = Optimize(literal, [](T3DScene& s, Report& r, const TOptimizerEvents& e) {
      reference::OptimizeVertices(s, r, e);
    });
    Outcome actual =
        Optimize(fast, [](T3DScene& s, Report& r, const TOptimizerEvents& e) { OptimizeVertices(s, r, e); });
    EXPECT_EQ(actual.log, expected.log) << "scene " << n << ":\n" << Describe(plan);
    EXPECT_EQ(actual.scene, expected.scene) << "scene " << n << ":\n" << Describe(plan);
    EXPECT_TRUE(SameStorage(fast, literal, plan)) << "scene " << n << ":\n" << Describe(plan);
    if (testing::Test::HasFailure()) break;
    if (literal.TexCoordCount + literal.NormalCount < static_cast<int32_t>(plan.texCoords.size() + plan.normals.size()))
      ++shrunk;
  }
  return shrunk;
}

TEST(OptimizerDifferential, MatchesLiteralStepsOnSmallScenes) {
  const int scenes = 20000;
  // The scenes must exercise the removals and merges, not only pass through.
  EXPECT_GT(CompareOnRandomScenes(20240611, {9, 7, 0.05, 12, 4}, scenes), scenes / 4);
}

TEST(OptimizerDifferential, MatchesLiteralStepsOnLongFaces) {
  const int scenes = 100;
  EXPECT_GT(CompareOnRandomScenes(7, {400, 40, 0.5, MaxElementVertices, 60}, scenes), scenes / 4);
}

}  // namespace
