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
bool IsTriangle(const TMesh& mesh, int32_t e) { return mesh.Kinds[e] == ekFace && mesh.CornerCounts[e] == 3; }

// Every face corner becomes one simplifier vertex per distinct
// (position, texture coordinate, normal) triplet.
struct TVertices {
  std::vector<TMeshCorner> Corners;     // of each vertex
  std::vector<float> Positions;         // x, y, z of each vertex
};

struct TPart {
  int32_t FirstElement = 0;             // its groups are the part's groups
  std::vector<uint32_t> Indexes;        // three vertices per triangle
  int64_t Budget = 0;
};

// A 64-bit mark of the groups that hold each element, so that parts split
// along group boundaries without a list per element.
void MarkGroups(const TMeshGroup& group, uint64_t& node, std::vector<uint64_t>& marks) {
  ++node;
  for (const int32_t e : group.Elements) marks[e] = (marks[e] ^ node) * 0x9E3779B97F4A7C15ull;
  for (const TMeshGroup& child : group.Children) MarkGroups(child, node, marks);
}

// The vertex of each corner, numbered as the distinct ones first appear
// (appended to `distinct`). An open-addressing table of whole triplets:
// a million faces have three million corners to look up.
std::vector<uint32_t> DistinctCorners(const std::vector<TMeshCorner>& corners, std::vector<TMeshCorner>& distinct) {
  size_t size = 16;
  while (size < 2 * corners.size()) size *= 2;
  std::vector<uint32_t> table(size, UINT32_MAX);
  std::vector<uint32_t> remap(corners.size());
  for (size_t k = 0; k < corners.size(); ++k) {
    const TMeshCorner& c = corners[k];
    uint64_t h = (uint64_t(uint32_t(c.Position)) * 0x9E3779B97F4A7C15ull) ^
                 (uint64_t(uint32_t(c.TexCoord)) * 0xC2B2AE3D27D4EB4Full) ^ (uint64_t(uint32_t(c.Normal)) << 17);
    size_t slot = (h ^ (h >> 29)) & (size - 1);
    while (table[slot] != UINT32_MAX && !(distinct[table[slot]] == c)) slot = (slot + 1) & (size - 1);
    if (table[slot] == UINT32_MAX) {
      table[slot] = static_cast<uint32_t>(distinct.size());
      distinct.push_back(c);
    }
    remap[k] = table[slot];
  }
  return remap;
}

// The faces' corners, one simplifier vertex per distinct triplet, and the
// faces split into parts.
std::vector<TPart> SplitParts(const TMesh& mesh, TVertices& vertices) {
  std::vector<uint64_t> marks(mesh.ElementCount(), 0);
  uint64_t node = 0;
  MarkGroups(mesh.Groups, node, marks);
  std::vector<TMeshCorner> corners;
  std::vector<int32_t> partOfCorner;
  std::map<std::pair<int32_t, uint64_t>, int32_t> partOf;
  std::vector<TPart> parts;
  std::pair<int32_t, uint64_t> lastKey;
  int32_t part = 0;
  corners.reserve(3 * size_t(mesh.ElementCount()));
  partOfCorner.reserve(3 * size_t(mesh.ElementCount()));
  for (int32_t e = 0; e < mesh.ElementCount(); ++e) {
    if (!IsTriangle(mesh, e)) continue;
    // Faces of one part mostly follow each other.
    const std::pair<int32_t, uint64_t> key{mesh.ElementMaterials[e], marks[e]};
    if (key != lastKey || parts.empty()) {
      const auto [at, added] = partOf.try_emplace(key, static_cast<int32_t>(parts.size()));
      if (added) parts.push_back({e, {}, 0});
      lastKey = key;
      part = at->second;
    }
    const TMeshCorner* c = mesh.Corners.data() + mesh.CornerStarts()[e];
    corners.insert(corners.end(), c, c + 3);
    partOfCorner.insert(partOfCorner.end(), 3, part);
  }
  const std::vector<uint32_t> remap = DistinctCorners(corners, vertices.Corners);
  for (size_t k = 0; k < corners.size(); ++k) parts[partOfCorner[k]].Indexes.push_back(remap[k]);
  const size_t unique = vertices.Corners.size();
  vertices.Positions.resize(unique * 3);
  for (size_t v = 0; v < unique; ++v) {
    const T3DVector& p = mesh.Positions[vertices.Corners[v].Position];
    vertices.Positions[3 * v] = static_cast<float>(p.x);
    vertices.Positions[3 * v + 1] = static_cast<float>(p.y);
    vertices.Positions[3 * v + 2] = static_cast<float>(p.z);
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

// One part's own vertices, so the simplifier's work follows the part's
// size rather than the model's.
struct TLocal {
  std::vector<uint32_t> Global;
  std::vector<float> Positions;
  std::vector<uint32_t> Indexes;
};

TLocal Localise(const TPart& part, const TVertices& vertices, std::vector<uint32_t>& localOf) {
  TLocal local;
  for (const uint32_t v : part.Indexes) {
    if (localOf[v] == UINT32_MAX) {
      localOf[v] = static_cast<uint32_t>(local.Global.size());
      local.Global.push_back(v);
      local.Positions.insert(local.Positions.end(), &vertices.Positions[3 * v], &vertices.Positions[3 * v + 3]);
    }
    local.Indexes.push_back(localOf[v]);
  }
  for (const uint32_t v : local.Global) localOf[v] = UINT32_MAX;
  return local;
}

// Reduces the part's triangles in place; returns the error relative to the
// part's extent.
float SimplifyPart(TLocal& local, size_t target, bool& coarse) {
  const size_t count = local.Global.size();
  std::vector<uint32_t> reduced(local.Indexes.size());
  float error = 0;
  reduced.resize(meshopt_simplify(reduced.data(), local.Indexes.data(), local.Indexes.size(), local.Positions.data(),
                                  count, 3 * sizeof(float), target, FLT_MAX, meshopt_SimplifyLockBorder, &error));
  if (reduced.size() > target) {
    float coarseError = 0;
    std::vector<uint32_t> finished(reduced.size());
    finished.resize(meshopt_simplifySloppy(finished.data(), reduced.data(), reduced.size(), local.Positions.data(),
                                           count, 3 * sizeof(float), target, FLT_MAX, &coarseError));
    reduced = std::move(finished);
    error += coarseError;
    coarse = true;
  }
  local.Indexes = std::move(reduced);
  return error;
}

float Scale(const std::vector<float>& positions) {
  return meshopt_simplifyScale(positions.data(), positions.size() / 3, 3 * sizeof(float));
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
  TVertices vertices;
  std::vector<TPart> parts = SplitParts(mesh, vertices);
  int64_t kept = 0;
  for (int32_t e = 0; e < mesh.ElementCount(); ++e) kept += !IsTriangle(mesh, e);
  ShareBudget(parts, budget - kept);
  const float modelScale = Scale(vertices.Positions);
  std::vector<uint32_t> localOf(vertices.Corners.size(), UINT32_MAX);
  TMeshElementList list;
  std::vector<std::pair<int32_t, int32_t>> partElements;  // first element, end
  for (const TPart& part : parts) {
    if (keepGoing && !keepGoing()) throw ECancelled("Load cancelled.");
    TLocal local = Localise(part, vertices, localOf);
    const float error = SimplifyPart(local, static_cast<size_t>(part.Budget) * 3, result.Coarse);
    if (modelScale > 0) result.Error = std::max<double>(result.Error, error * Scale(local.Positions) / modelScale);
    const int32_t first = static_cast<int32_t>(list.Kinds.size());
    for (size_t k = 0; k < local.Indexes.size(); k += 3) {
      const TMeshCorner three[] = {vertices.Corners[local.Global[local.Indexes[k]]],
                                   vertices.Corners[local.Global[local.Indexes[k + 1]]],
                                   vertices.Corners[local.Global[local.Indexes[k + 2]]]};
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
