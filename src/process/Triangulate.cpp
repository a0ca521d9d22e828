#include "process/Triangulate.h"

#include <algorithm>
#include <cmath>

namespace {
struct TPoint2 {
  double x, y;
};

// Twice the signed area of (a, b, c): positive when they turn left.
double Turn(const TPoint2& a, const TPoint2& b, const TPoint2& c) {
  return (b.x - a.x) * (c.y - a.y) - (b.y - a.y) * (c.x - a.x);
}

// Newell's normal: the best-fit plane of a polygon that is not quite flat,
// and its length is twice the area, so its direction follows the winding.
T3DVector NewellNormal(const std::vector<T3DVector>& p) {
  T3DVector n;
  for (size_t i = 0, j = p.size() - 1; i < p.size(); j = i++) {
    n.x += (p[j].y - p[i].y) * (p[j].z + p[i].z);
    n.y += (p[j].z - p[i].z) * (p[j].x + p[i].x);
    n.z += (p[j].x - p[i].x) * (p[j].y + p[i].y);
  }
  return n;
}

// The polygon seen from the side its normal points to, so that it runs
// counter-clockwise in the plane.
std::vector<TPoint2> Project(const std::vector<T3DVector>& p, T3DVector n) {
  NormalizeVector(n);
  T3DVector axis;
  const double ax = std::fabs(n.x), ay = std::fabs(n.y), az = std::fabs(n.z);
  MakeVector(axis, ax <= ay && ax <= az, ay < ax && ay <= az, az < ax && az < ay);
  T3DVector u, v;
  CrossProduct(axis, n, u);
  NormalizeVector(u);
  CrossProduct(n, u, v);
  std::vector<TPoint2> plane;
  for (const T3DVector& q : p) plane.push_back({DotProduct(q, u), DotProduct(q, v)});
  return plane;
}

class TEarClipper {
public:
  explicit TEarClipper(std::vector<TPoint2> points) : p_(std::move(points)), next_(p_.size()), prev_(p_.size()) {
    const size_t n = p_.size();
    for (size_t i = 0; i < n; ++i) {
      next_[i] = static_cast<int32_t>((i + 1) % n);
      prev_[i] = static_cast<int32_t>((i + n - 1) % n);
    }
    double extent = 0;
    for (const TPoint2& q : p_) extent = std::max({extent, std::fabs(q.x - p_[0].x), std::fabs(q.y - p_[0].y)});
    eps_ = extent * extent * 1e-12;
  }

  std::vector<std::array<int32_t, 3>> Clip() {
    std::vector<std::array<int32_t, 3>> triangles;
    int32_t left = static_cast<int32_t>(p_.size());
    int32_t at = 0;
    while (left > 3) {
      at = NextEar(at);
      triangles.push_back({prev_[at], at, next_[at]});
      Remove(at);
      at = prev_[at];
      --left;
    }
    triangles.push_back({prev_[at], at, next_[at]});
    return triangles;
  }

private:
  // The first ear from `start` on; when rounding errors or a polygon that
  // crosses itself leave none, the corner that turns left most, so that
  // every polygon still ends as corners − 2 triangles.
  int32_t NextEar(int32_t start) const {
    int32_t best = start;
    double bestTurn = -INFINITY;
    int32_t i = start;
    do {
      const double turn = Turn(p_[prev_[i]], p_[i], p_[next_[i]]);
      if (turn > eps_ && !Blocked(i)) return i;
      if (turn > bestTurn) bestTurn = turn, best = i;
      i = next_[i];
    } while (i != start);
    return best;
  }

  // Another corner inside the ear or on its cut makes it no ear; corners at
  // the same place as one of its own (a polygon that touches itself) do not.
  bool Blocked(int32_t ear) const {
    const TPoint2 &a = p_[prev_[ear]], &b = p_[ear], &c = p_[next_[ear]];
    for (int32_t i = next_[next_[ear]]; i != prev_[ear]; i = next_[i]) {
      const TPoint2& q = p_[i];
      if (Same(q, a) || Same(q, b) || Same(q, c)) continue;
      if (Turn(a, b, q) >= -eps_ && Turn(b, c, q) >= -eps_ && Turn(c, a, q) >= -eps_) return true;
    }
    return false;
  }

  static bool Same(const TPoint2& a, const TPoint2& b) { return a.x == b.x && a.y == b.y; }

  void Remove(int32_t i) {
    next_[prev_[i]] = next_[i];
    prev_[next_[i]] = prev_[i];
  }

  std::vector<TPoint2> p_;
  std::vector<int32_t> next_, prev_;
  double eps_ = 0;
};

// Without a plane (every corner on one line) no split covers more than
// another; a fan keeps the corner count's triangles.
std::vector<std::array<int32_t, 3>> Fan(int32_t count) {
  std::vector<std::array<int32_t, 3>> triangles;
  for (int32_t i = 1; i + 1 < count; ++i) triangles.push_back({0, i, i + 1});
  return triangles;
}
}  // namespace

std::string TTriangulation::ReportLine() const {
  return std::to_string(Polygons) + " polygons split into " + std::to_string(Triangles) + " triangles";
}

std::vector<std::array<int32_t, 3>> EarClip(const std::vector<T3DVector>& points) {
  if (points.size() < 3) return {};
  const T3DVector normal = NewellNormal(points);
  if (VectorLength(normal) == 0) return Fan(static_cast<int32_t>(points.size()));
  return TEarClipper(Project(points, normal)).Clip();
}

TTriangulation TriangulateFaces(TMesh& mesh, int32_t largestKept) {
  TTriangulation result;
  if (std::none_of(mesh.CornerCounts.begin(), mesh.CornerCounts.end(), [&](int32_t n) { return n > largestKept; }))
    return result;
  std::vector<T3DVector> points;
  mesh.RewriteElements([&](int32_t e, TMeshElementList& list) {
    const TMeshCorner* corners = mesh.Corners.data() + mesh.CornerStarts()[e];
    const int32_t count = mesh.CornerCounts[e];
    if (mesh.Kinds[e] != ekFace || count <= largestKept) return list.Add(mesh.Kinds[e], mesh.ElementMaterials[e], corners, count);
    points.clear();
    for (int32_t i = 0; i < count; ++i) points.push_back(mesh.Positions[corners[i].Position]);
    for (const auto& triangle : EarClip(points)) {
      const TMeshCorner three[] = {corners[triangle[0]], corners[triangle[1]], corners[triangle[2]]};
      list.Add(ekFace, mesh.ElementMaterials[e], three, 3);
      ++result.Triangles;
    }
    ++result.Polygons;
  });
  return result;
}
