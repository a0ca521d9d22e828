/*
 * Rewrites a mesh so that its textured faces have coordinates within 0..1. TTiler gets the
 * elements one by one and passes each on unchanged, shifts it by whole tiles, or cuts it,
 * depending on the range TilesOf measures. Cutting goes triangle by triangle and tile by tile:
 * ClipToTile yields a convex piece, and AddPiece turns it into triangles. New positions, normals
 * and texture coordinates are appended to the mesh's own arrays through pools that last for the
 * whole run.
 */
#include "process/TextureTiles.h"

#include <array>
#include <cmath>
#include <map>
#include <vector>

#include "platform/Exception.h"
#include "process/Triangulate.h"

namespace {
// New entries of one attribute array, each value added once.
class TEntryPool {
public:
  // The index starts empty, so values already in the array are not found: only entries added
  // through this pool are shared, and only when all four components are exactly equal.
  explicit TEntryPool(std::vector<T3DVector>& array) : array_(array) {}
  int32_t Add(const T3DVector& v) {
    const auto [at, added] = index_.try_emplace({v.x, v.y, v.z, v.w}, static_cast<int32_t>(array_.size()));
    if (added) array_.push_back(v);
    return at->second;
  }

private:
  std::vector<T3DVector>& array_;
  std::map<std::array<double, 4>, int32_t> index_;
};

T3DVector Lerp(const T3DVector& a, const T3DVector& b, double t) {
  return {a.x + (b.x - a.x) * t, a.y + (b.y - a.y) * t, a.z + (b.z - a.z) * t, a.w + (b.w - a.w) * t};
}

// A corner while a face is cut: where it is, its texture coordinate and
// normal, and the face's corner it is when it is one of them.
struct TCutCorner {
  T3DVector Position, TexCoord, Normal;
  const TMeshCorner* Source = nullptr;
};

// Source stays null, which is how AddPiece tells a new corner from one of the face's own. The
// normal is brought back to unit length because a blend of two unit vectors is shorter than
// either.
TCutCorner Between(const TCutCorner& a, const TCutCorner& b, double t) {
  TCutCorner c{Lerp(a.Position, b.Position, t), Lerp(a.TexCoord, b.TexCoord, t), Lerp(a.Normal, b.Normal, t)};
  NormalizeVector(c.Normal);
  return c;
}

// Sutherland–Hodgman against one tile border: keeps the side where
// `side(texcoord) >= 0`; a cut corner lies exactly on the border.
template <class TSide>
std::vector<TCutCorner> ClipSide(const std::vector<TCutCorner>& in, int axis, double border, TSide side) {
  std::vector<TCutCorner> out;
  for (size_t i = 0; i < in.size(); ++i) {
    const TCutCorner& a = in[i];
    const TCutCorner& b = in[(i + 1) % in.size()];
    const double da = side(a.TexCoord), db = side(b.TexCoord);
    if (da >= 0) out.push_back(a);
    // A corner on the border counts as inside. For the border 1 with a at 0.5 and b at 2, da is
    // 0.5 and db is -1, so t = 0.5 / 1.5 = 1/3, which lands on 1. The signs differ, so the divisor
    // is never 0. The coordinate is then set to the border itself, as the interpolation may miss
    // it by a rounding error.
    if ((da < 0) != (db < 0)) {
      out.push_back(Between(a, b, da / (da - db)));
      (axis == 0 ? out.back().TexCoord.x : out.back().TexCoord.y) = border;
    }
  }
  return out;
}

// Each call cuts away what lies beyond one side of the tile. A piece that only touches the tile
// comes back without area, and one wholly outside comes back empty.
std::vector<TCutCorner> ClipToTile(std::vector<TCutCorner> piece, double u, double v) {
  piece = ClipSide(piece, 0, u, [u](const T3DVector& t) { return t.x - u; });
  piece = ClipSide(piece, 0, u + 1, [u](const T3DVector& t) { return u + 1 - t.x; });
  piece = ClipSide(piece, 1, v, [v](const T3DVector& t) { return t.y - v; });
  return ClipSide(piece, 1, v + 1, [v](const T3DVector& t) { return v + 1 - t.y; });
}

// A triangle that covers no area: a cut along a tile border, or a corner
// the cut put on an edge. The test is relative, as cut corners carry
// rounding errors.
bool Flat(const T3DVector& a, const T3DVector& b, const T3DVector& c) {
  T3DVector ab, ac, cross;
  MakeVector(ab, b.x - a.x, b.y - a.y, b.z - a.z);
  MakeVector(ac, c.x - a.x, c.y - a.y, c.z - a.z);
  CrossProduct(ab, ac, cross);
  // Both sides grow with the square of the size, so the model's scale does not matter. Equality
  // counts as flat, which covers three corners in one place, where both sides are 0.
  return VectorLength(cross) <= 1e-9 * (DotProduct(ab, ab) + DotProduct(ac, ac));
}

struct TTileRange {
  // Whole numbers kept as doubles, so that far-off coordinates cannot overflow an integer before
  // TilesOf has checked the range against MaxFaceTiles.
  double u0, u1, v0, v1;  // first and last tile on each axis
  int64_t Tiles() const { return static_cast<int64_t>((u1 - u0 + 1) * (v1 - v0 + 1)); }
};

// A coordinate on a tile border belongs to the tile below it, so a face
// that runs from 0 to 1 is in tile 0.
TTileRange TilesOf(const TMesh& mesh, const TMeshCorner* corners, int32_t count) {
  double lo[2] = {INFINITY, INFINITY}, hi[2] = {-INFINITY, -INFINITY};
  for (int32_t i = 0; i < count; ++i) {
    const T3DVector& t = mesh.TexCoords[corners[i].TexCoord];
    if (!std::isfinite(t.x) || !std::isfinite(t.y))
      throw EQV3DStreamFileDB("Texture coordinate that is not a number");
    lo[0] = std::min(lo[0], t.x), hi[0] = std::max(hi[0], t.x);
    lo[1] = std::min(lo[1], t.y), hi[1] = std::max(hi[1], t.y);
  }
  // Coordinates from -0.5 to 1.25 give tiles -1 to 1, three in all. When all lie on one border,
  // say 2, the last tile comes out as 1, below the first, and is raised to 2 by the next lines.
  TTileRange range{std::floor(lo[0]), std::ceil(hi[0]) - 1, std::floor(lo[1]), std::ceil(hi[1]) - 1};
  range.u1 = std::max(range.u0, range.u1);
  range.v1 = std::max(range.v0, range.v1);
  if ((range.u1 - range.u0 + 1) * (range.v1 - range.v0 + 1) > MaxFaceTiles)
    throw EQV3DStreamFileDB("A textured face spans more than " + std::to_string(MaxFaceTiles) + " texture tiles");
  return range;
}

bool Textured(const TMesh& mesh, int32_t e, const TMeshCorner* corners) {
  // A face without corners must stop here, as TilesOf would have no coordinate to measure.
  if (mesh.Kinds[e] != ekFace || mesh.CornerCounts[e] == 0) return false;
  if (!mesh.Materials[mesh.ElementMaterials[e]]->MapKd.Loaded) return false;
  for (int32_t i = 0; i < mesh.CornerCounts[e]; ++i)
    if (corners[i].TexCoord == TMeshCorner::NoIndex) return false;
  return true;
}

class TTiler {
public:
  explicit TTiler(TMesh& mesh) : mesh_(mesh), positions_(mesh.Positions), texCoords_(mesh.TexCoords),
                                 normals_(mesh.Normals) {}

  void Rewrite(int32_t e, TMeshElementList& list) {
    const TMeshCorner* corners = mesh_.Corners.data() + mesh_.CornerStarts()[e];
    const int32_t count = mesh_.CornerCounts[e];
    if (!Textured(mesh_, e, corners)) return list.Add(mesh_.Kinds[e], mesh_.ElementMaterials[e], corners, count);
    const TTileRange range = TilesOf(mesh_, corners, count);
    if (range.Tiles() == 1)
      Shift(e, corners, count, range, list);
    else
      Cut(e, corners, count, range, list);
  }

  TTextureTiles Result;

private:
  void Shift(int32_t e, const TMeshCorner* corners, int32_t count, const TTileRange& range, TMeshElementList& list) {
    if (range.u0 == 0 && range.v0 == 0) return list.Add(ekFace, mesh_.ElementMaterials[e], corners, count);
    std::vector<TMeshCorner> moved(corners, corners + count);
    for (TMeshCorner& c : moved) {
      // A copy, as the stored value still serves other corners and Add may move the array.
      // Coordinates from -1.75 to -1.25 lie in tile -2 and become 0.25 to 0.75.
      T3DVector t = mesh_.TexCoords[c.TexCoord];
      t.x -= range.u0, t.y -= range.v0;
      c.TexCoord = texCoords_.Add(t);
    }
    list.Add(ekFace, mesh_.ElementMaterials[e], moved.data(), count);
    ++Result.Shifted;
  }

  // Polygons are cut triangle by triangle, so every piece is convex.
  void Cut(int32_t e, const TMeshCorner* corners, int32_t count, const TTileRange& range, TMeshElementList& list) {
    std::vector<T3DVector> points;
    for (int32_t i = 0; i < count; ++i) points.push_back(mesh_.Positions[corners[i].Position]);
    for (const auto& triangle : EarClip(points)) {
      std::vector<TCutCorner> whole;
      for (const int32_t i : triangle) whole.push_back(CutCorner(corners[i]));
      // The tiles are those of the whole face, so a triangle may miss some of them; the empty
      // piece then adds nothing.
      for (double u = range.u0; u <= range.u1; ++u)
        for (double v = range.v0; v <= range.v1; ++v) AddPiece(e, ClipToTile(whole, u, v), u, v, list);
    }
    ++Result.Split;
  }

  TCutCorner CutCorner(const TMeshCorner& c) const {
    // Source points into the face's corners, so a cut corner must not outlive them. A missing
    // normal is filled with a default vector that AddPiece does not store.
    return {mesh_.Positions[c.Position], mesh_.TexCoords[c.TexCoord],
            c.Normal == TMeshCorner::NoIndex ? T3DVector() : mesh_.Normals[c.Normal], &c};
  }

  void AddPiece(int32_t e, const std::vector<TCutCorner>& piece, double u, double v, TMeshElementList& list) {
    std::vector<TMeshCorner> corners;
    for (const TCutCorner& c : piece) {
      T3DVector t = c.TexCoord;
      // A border at 1 becomes 1 in tile 0 and 0 in tile 1, so each side of the cut meets its own
      // edge of the picture.
      t.x -= u, t.y -= v;
      // The face's own corners keep their position and normal entries, so they stay joined to
      // neighbouring faces. A new corner gets a normal only if the face's first corner has one.
      const bool hasNormal = c.Source ? c.Source->Normal != TMeshCorner::NoIndex : HasNormals(e);
      const TMeshCorner corner{c.Source ? c.Source->Position : positions_.Add(c.Position), texCoords_.Add(t),
                               !hasNormal ? TMeshCorner::NoIndex : c.Source ? c.Source->Normal : normals_.Add(c.Normal)};
      if (corners.empty() || !(corners.back() == corner)) corners.push_back(corner);
    }
    if (corners.size() > 1 && corners.front() == corners.back()) corners.pop_back();
    const auto at = [&](size_t i) -> const T3DVector& { return mesh_.Positions[corners[i].Position]; };
    // A fan from corner 0 is enough because the piece is convex: 5 corners give 3 triangles, less
    // the flat ones.
    for (size_t i = 1; i + 1 < corners.size(); ++i) {
      if (Flat(at(0), at(i), at(i + 1))) continue;
      const TMeshCorner three[] = {corners[0], corners[i], corners[i + 1]};
      list.Add(ekFace, mesh_.ElementMaterials[e], three, 3);
      ++Result.Pieces;
    }
  }

  bool HasNormals(int32_t e) const {
    return mesh_.Corners[mesh_.CornerStarts()[e]].Normal != TMeshCorner::NoIndex;
  }

  TMesh& mesh_;
  TEntryPool positions_, texCoords_, normals_;
};
}  // namespace

std::string TTextureTiles::ReportLine() const {
  return "texture coordinates brought into 0..1: " + std::to_string(Shifted) + " faces moved by whole tiles, " +
         std::to_string(Split) + " faces cut at tile borders into " + std::to_string(Pieces) + " triangles";
}

TTextureTiles BringTexturesIntoTiles(TMesh& mesh) {
  TTiler tiler(mesh);
  // Texture coordinates that moved or cut faces leave behind are not removed here; FitMeshToStream
  // drops unused entries when an array is over the limit.
  mesh.RewriteElements([&](int32_t e, TMeshElementList& list) { tiler.Rewrite(e, list); });
  return tiler.Result;
}
