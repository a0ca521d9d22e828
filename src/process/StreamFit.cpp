/*
 * Decides whether a scene can go to the object stream as it is and, where it cannot, builds a mesh
 * that can. FitSceneToStream works on a mesh made from the scene: polygons are split first, then
 * texture coordinates are brought into their tiles, and FitMeshToStream settles the counts last,
 * because the first two steps can add faces and entries. Refusals made here go through Refuse,
 * which gives them the same opening words.
 */
#include "process/StreamFit.h"

#include <algorithm>

#include "platform/Exception.h"
#include "process/MeshToScene.h"
#include "process/Reduce.h"
#include "process/TextureTiles.h"
#include "process/Triangulate.h"
#include "process/UnusedEntries.h"

namespace {
struct TStreamCounts {
  int64_t Vertices, Normals, TexCoords, Faces, Segments;
};

// A line of 5 corners is 4 segments; one of 0 or 1 corners is none, not -1.
int64_t Segments(int32_t corners) { return corners >= 2 ? corners - 1 : 0; }

TStreamCounts CountsOf(const TMesh& mesh) {
  TStreamCounts counts{static_cast<int64_t>(mesh.Positions.size()), static_cast<int64_t>(mesh.Normals.size()),
                       static_cast<int64_t>(mesh.TexCoords.size()), 0, 0};
  for (int32_t e = 0; e < mesh.ElementCount(); ++e) {
    if (mesh.Kinds[e] == ekFace) ++counts.Faces;
    if (mesh.Kinds[e] == ekLine) counts.Segments += Segments(mesh.CornerCounts[e]);
  }
  return counts;
}

TStreamCounts CountsOf(const T3DScene& scene) {
  TStreamCounts counts{scene.VertexCount, scene.NormalCount, scene.TexCoordCount, 0, 0};
  for (int32_t e = 0; e < scene.ElementCount; ++e) {
    const TElement& element = *scene.Elements[e];
    if (element.Kind == ekFace) ++counts.Faces;
    if (element.Kind == ekLine) counts.Segments += Segments(element.VertexCount);
  }
  return counts;
}

std::string Excess(const TStreamCounts& counts) {
  const std::pair<const char*, int64_t> named[] = {{"Vertices", counts.Vertices},   {"Normals", counts.Normals},
                                                   {"Texture coordinates", counts.TexCoords},
                                                   {"Faces", counts.Faces}, {"Segments", counts.Segments}};
  for (const auto& [name, count] : named)
    if (count > MaxStreamCount)
      return std::string(name) + ": the object has " + std::to_string(count) + ", the stream holds " +
             std::to_string(MaxStreamCount);
  return {};
}

bool ArraysOver(const TStreamCounts& counts) {
  return std::max({counts.Vertices, counts.Normals, counts.TexCoords}) > MaxStreamCount;
}

[[noreturn]] void Refuse(const std::string& excess, const char* howToFit) {
  throw EQV3DStreamFileDB("Processus aborted: " + excess + howToFit);
}

// Elements left as they are by the reduction (lines, faces of fewer than
// three corners), and the corners they use.
std::pair<int64_t, int64_t> Kept(const TMesh& mesh) {
  int64_t elements = 0, corners = 0;
  for (int32_t e = 0; e < mesh.ElementCount(); ++e)
    if (mesh.Kinds[e] != ekFace || mesh.CornerCounts[e] < 3) ++elements, corners += mesh.CornerCounts[e];
  return {elements, corners};
}

// Triangles within the face count; when the arrays are over as well, few
// enough that their corners cannot exceed them.
int64_t StreamBudget(const TMesh& mesh, bool arraysOver) {
  // Each corner uses at most one entry of each array, so limiting corners limits all three arrays.
  // With 535 kept lines of 1535 corners, 65000 triangles fit the face count; with the arrays over
  // it is (65535 - 1535) / 3 = 21333. The kept elements are added back because ReduceFaces counts
  // them against its budget.
  const auto [elements, corners] = Kept(mesh);
  int64_t triangles = std::max<int64_t>(0, MaxStreamCount - elements);
  if (arraysOver) triangles = std::min(triangles, std::max<int64_t>(0, MaxStreamCount - corners) / 3);
  return elements + triangles;
}

void BringIntoTiles(TStreamFit& fit) {
  TTextureTiles tiles;
  // The message is thrown again through Refuse so that it gets the export's opening words.
  try {
    tiles = BringTexturesIntoTiles(fit.Mesh);
  } catch (const EQV3DStreamFileDB& e) {
    Refuse(e.Message(), "");
  }
  if (tiles.Any()) fit.Notes.push_back({TFitNote::Report, tiles.ReportLine()});
}
}  // namespace

std::string StreamCountExcess(const TMesh& mesh) { return Excess(CountsOf(mesh)); }

std::vector<TFitNote> FitMeshToStream(TMesh& mesh, bool reduce) {
  std::vector<TFitNote> notes;
  if (StreamCountExcess(mesh).empty()) return notes;
  if (ArraysOver(CountsOf(mesh)))
    if (const TDroppedEntries dropped = DropUnusedEntries(mesh); dropped.Any())
      notes.push_back({TFitNote::Warning, dropped.ReportLine()});
  const TStreamCounts counts = CountsOf(mesh);
  // No reduction removes a line, so this ends before the long step. The zeros make Excess name the
  // segments even when vertices are over as well.
  if (counts.Segments > MaxStreamCount) Refuse(Excess({0, 0, 0, 0, counts.Segments}), "");
  if (const std::string excess = Excess(counts); !excess.empty()) {
    if (!reduce) Refuse(excess, "; reduce the object to fit");
    // With only the faces over, as in 70000 triangles on 40000 vertices, the budget ignores
    // corners and more triangles survive.
    const TReduction reduction = ReduceFaces(mesh, StreamBudget(mesh, ArraysOver(counts)));
    notes.push_back({TFitNote::Warning, reduction.ReportLine()});
  }
  if (const std::string excess = StreamCountExcess(mesh); !excess.empty()) Refuse(excess, "");
  return notes;
}

std::optional<TStreamFit> FitSceneToStream(const T3DScene& scene, bool reduce) {
  const bool polygons = !scene.AllFacesTriangular();
  const bool belowZero = scene.HasTexCoordsBelowZero();
  if (!polygons && !belowZero && Excess(CountsOf(scene)).empty()) return std::nullopt;
  TStreamFit fit{SceneToMesh(scene), {}};
  // Must come before the steps below, which look up positions and texture coordinates by these
  // indexes without testing them.
  if (const std::string error = fit.Mesh.IndexError(); !error.empty()) Refuse(error, "");
  if (polygons) fit.Notes.push_back({TFitNote::Report, TriangulateFaces(fit.Mesh).ReportLine()});
  if (belowZero) BringIntoTiles(fit);
  for (TFitNote& note : FitMeshToStream(fit.Mesh, reduce)) fit.Notes.push_back(std::move(note));
  return fit;
}
