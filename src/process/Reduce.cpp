#include "process/Reduce.h"

#include <meshoptimizer.h>

#include <algorithm>
#include <cfloat>
#include <cstdio>
#include <map>
#include <numeric>
#include <utility>

#include "platform/Exception.h"
#include "process/UnusedEntries.h"

namespace {
constexpr uint32_t NoVertex = UINT32_MAX;

bool IsTriangle(const TMesh& mesh, int32_t e) { return mesh.Kinds[e] == ekFace && mesh.CornerCounts[e] == 3; }

// A part's vertices are its distinct (position, texture coordinate, normal)
// triplets, numbered as they first appear in its faces, so the simplifier's
// work follows the part's size and its reads follow the faces. Corners that
// share a position but differ in their attributes are a seam to it.
struct TPart {
  int32_t FirstElement = 0;             // its groups are the part's groups
  std::vector<TMeshCorner> Corners;     // of each vertex
  std::vector<float> Positions;         // x, y, z of each vertex
  std::vector<uint32_t> Indexes;        // three vertices per triangle
  int64_t Budget = 0;
};

// The vertices made so far at each position, newest first, for every part.
// A lookup reads the newest few only: the corners around a position follow
// each other in the faces, and a position that a great many distinct corners
// share then costs a duplicate vertex (to the simplifier a seam it may close,
// or a vertex it keeps) instead of a search through all of them.
class TVertexIndex {
public:
  explicit TVertexIndex(size_t positions) : newest_(positions, NoVertex) { entries_.reserve(positions); }

  uint32_t VertexOf(TPart& part, int32_t p, const TMeshCorner& c, const T3DVector& at) {
    uint32_t& newest = newest_[c.Position];
    int looked = 0;
    for (uint32_t k = newest; k != NoVertex && looked < Searched; k = entries_[k].Next, ++looked)
      if (entries_[k].Part == p && entries_[k].Corner == c) return entries_[k].Vertex;
    const uint32_t v = static_cast<uint32_t>(part.Corners.size());
    part.Corners.push_back(c);
    part.Positions.insert(part.Positions.end(),
                          {static_cast<float>(at.x), static_cast<float>(at.y), static_cast<float>(at.z)});
    entries_.push_back({c, p, v, newest});
    newest = static_cast<uint32_t>(entries_.size() - 1);
    return v;
  }

private:
  static constexpr int Searched = 32;
  struct TEntry {
    TMeshCorner Corner;
    int32_t Part;
    uint32_t Vertex;
    uint32_t Next;
  };
  std::vector<uint32_t> newest_;
  std::vector<TEntry> entries_;
};

// A 64-bit mark of the groups that hold each element, so that parts split
// along group boundaries without a list per element.
void MarkGroups(const TMeshGroup& group, uint64_t& node, std::vector<uint64_t>& marks) {
  ++node;
  for (const int32_t e : group.Elements) marks[e] = (marks[e] ^ node) * 0x9E3779B97F4A7C15ull;
  for (const TMeshGroup& child : group.Children) MarkGroups(child, node, marks);
}

// The triangles split into parts of one material and one set of groups.
std::vector<TPart> SplitParts(const TMesh& mesh) {
  std::vector<uint64_t> marks(mesh.ElementCount(), 0);
  uint64_t node = 0;
  MarkGroups(mesh.Groups, node, marks);
  std::map<std::pair<int32_t, uint64_t>, int32_t> partOf;
  std::vector<TPart> parts;
  TVertexIndex index(mesh.Positions.size());
  std::pair<int32_t, uint64_t> lastKey;
  int32_t p = 0;
  for (int32_t e = 0; e < mesh.ElementCount(); ++e) {
    if (!IsTriangle(mesh, e)) continue;
    // Faces of one part mostly follow each other.
    const std::pair<int32_t, uint64_t> key{mesh.ElementMaterials[e], marks[e]};
    if (key != lastKey || parts.empty()) {
      const auto [at, added] = partOf.try_emplace(key, static_cast<int32_t>(parts.size()));
      if (added) parts.push_back({e, {}, {}, {}, 0});
      lastKey = key;
      p = at->second;
    }
    TPart& part = parts[p];
    const TMeshCorner* c = mesh.Corners.data() + mesh.CornerStarts()[e];
    for (int k = 0; k < 3; ++k) part.Indexes.push_back(index.VertexOf(part, p, c[k], mesh.Positions[c[k].Position]));
  }
  return parts;
}

// Shares in proportion to the faces, at least one each; what that gives
// beyond the budget comes off the largest shares.
void ShareBudget(std::vector<TPart>& parts, int64_t budget) {
  int64_t faces = 0;
  for (const TPart& part : parts) faces += static_cast<int64_t>(part.Indexes.size() / 3);
  int64_t given = 0;
  for (TPart& part : parts) {
    const int64_t own = static_cast<int64_t>(part.Indexes.size() / 3);
    part.Budget = std::min(own, std::max<int64_t>(1, budget * own / faces));
    given += part.Budget;
  }
  while (given > budget) {
    TPart& largest = *std::max_element(parts.begin(), parts.end(),
                                       [](const TPart& a, const TPart& b) { return a.Budget < b.Budget; });
    if (largest.Budget == 0) break;
    const int64_t cut = std::min(largest.Budget, given - budget);
    largest.Budget -= cut;
    given -= cut;
  }
}

// The box around x, y, z triples.
struct TBox {
  float Low[3] = {FLT_MAX, FLT_MAX, FLT_MAX};
  float High[3] = {-FLT_MAX, -FLT_MAX, -FLT_MAX};

  void Add(const std::vector<float>& positions) {
    for (size_t i = 0; i < positions.size(); ++i) {
      Low[i % 3] = std::min(Low[i % 3], positions[i]);
      High[i % 3] = std::max(High[i % 3], positions[i]);
    }
  }
  // Its largest side, the length the simplifier measures its error by.
  float Extent() const { return std::max({High[0] - Low[0], High[1] - Low[1], High[2] - Low[2], 0.0f}); }
};

// Reduces the part's triangles to its budget, with their border locked as
// far as that reaches; returns the error in the model's units.
float ReducePart(TPart& part, bool& coarse) {
  const size_t target = static_cast<size_t>(part.Budget) * 3, count = part.Positions.size() / 3;
  std::vector<uint32_t> reduced(part.Indexes.size());
  float error = 0;
  reduced.resize(meshopt_simplify(reduced.data(), part.Indexes.data(), part.Indexes.size(), part.Positions.data(),
                                  count, 3 * sizeof(float), target, FLT_MAX, meshopt_SimplifyLockBorder, &error));
  if (reduced.size() > target) {
    float coarseError = 0;
    std::vector<uint32_t> finished(reduced.size());
    finished.resize(meshopt_simplifySloppy(finished.data(), reduced.data(), reduced.size(), part.Positions.data(),
                                           count, 3 * sizeof(float), target, FLT_MAX, &coarseError));
    reduced = std::move(finished);
    error += coarseError;
    coarse = true;
  }
  part.Indexes = std::move(reduced);
  return error * meshopt_simplifyScale(part.Positions.data(), count, 3 * sizeof(float));
}
}  // namespace

std::string TReduction::ReportLine() const {
  char error[32];
  std::snprintf(error, sizeof error, "%.1f", Error * 100);
  std::string line = "reduced from " + std::to_string(FacesBefore) + " to " + std::to_string(FacesAfter) +
                     " faces, error " + error + " %";
  if (Coarse) line += " (finished by coarse simplification: borders and texture seams may have moved)";
  return line;
}

TReduction ReduceFaces(TMesh& mesh, int64_t budget, const std::function<bool()>& keepGoing) {
  TReduction result;
  result.FacesBefore = std::count(mesh.Kinds.begin(), mesh.Kinds.end(), ekFace);
  result.Triangulation = TriangulateFaces(mesh);
  std::vector<TPart> parts = SplitParts(mesh);
  int64_t kept = 0;
  for (int32_t e = 0; e < mesh.ElementCount(); ++e) kept += !IsTriangle(mesh, e);
  ShareBudget(parts, budget - kept);
  TBox box;
  for (const TPart& part : parts) box.Add(part.Positions);
  const float modelScale = box.Extent();
  TMeshElementList list;
  std::vector<std::pair<int32_t, int32_t>> partElements;  // first element, end
  for (TPart& part : parts) {
    if (keepGoing && !keepGoing()) throw ECancelled("Load cancelled.");
    const float error = ReducePart(part, result.Coarse);
    if (modelScale > 0) result.Error = std::max<double>(result.Error, error / modelScale);
    const int32_t first = static_cast<int32_t>(list.Kinds.size());
    for (size_t k = 0; k < part.Indexes.size(); k += 3) {
      const TMeshCorner three[] = {part.Corners[part.Indexes[k]], part.Corners[part.Indexes[k + 1]],
                                   part.Corners[part.Indexes[k + 2]]};
      list.Add(ekFace, mesh.ElementMaterials[part.FirstElement], three, 3);
    }
    partElements.push_back({first, static_cast<int32_t>(list.Kinds.size())});
  }
  result.FacesAfter = static_cast<int64_t>(list.Kinds.size());
  // Lines and faces of fewer than three corners are kept as they are, after
  // the parts.
  // A part's triangles go to the groups of its first face.
  std::vector<std::pair<int32_t, int32_t>> becomes(mesh.ElementCount(), {0, 0});
  for (size_t p = 0; p < parts.size(); ++p) becomes[parts[p].FirstElement] = partElements[p];
  for (int32_t e = 0; e < mesh.ElementCount(); ++e) {
    if (IsTriangle(mesh, e)) continue;
    const int32_t at = static_cast<int32_t>(list.Kinds.size());
    list.Add(mesh.Kinds[e], mesh.ElementMaterials[e], mesh.Corners.data() + mesh.CornerStarts()[e],
             mesh.CornerCounts[e]);
    becomes[e] = {at, at + 1};
  }
  mesh.SetElements(std::move(list), [&](const std::vector<int32_t>& old) {
    std::vector<int32_t> now;
    for (const int32_t e : old)
      for (int32_t n = becomes[e].first; n < becomes[e].second; ++n) now.push_back(n);
    return now;
  });
  DropUnusedEntries(mesh);
  return result;
}
