// Writes the bundled example into the folder given on the command line: a
// small tower (plinth, brick body, tiled roof) as tower.obj with its library
// tower.mtl, a brick texture as a 24-bit BMP, a roof texture as a JPEG, and a
// ring of points around it as a polyline for a camera path. Everything is
// computed here, so running it again gives the same bytes.
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <initializer_list>
#include <numbers>
#include <string>

#include "platform/Bitmap24.h"
#include "platform/FileSystem.h"
#include "platform/ImageFile.h"

namespace {

constexpr int Segments = 16;       // around the tower
constexpr int BodyRows = 8;        // of the brick body
constexpr int TilesAround = 4;     // brick texture repeats around the body…
constexpr int TilesUp = 2;         // …and up it
constexpr double BodyRadius = 1.0;
constexpr double BodyBottom = 0.5;
constexpr double BodyTop = 4.5;
constexpr double RoofRadius = 1.3;
constexpr double RoofApex = 6.5;
constexpr double PathRadius = 7.0;
constexpr double PathHeight = RoofApex / 2;  // half way up
constexpr int PathPoints = 32;
constexpr int TextureSide = 64;

struct Vec3 {
  double x, y, z;
};

Vec3 operator+(Vec3 a, Vec3 b) { return {a.x + b.x, a.y + b.y, a.z + b.z}; }
Vec3 operator*(Vec3 a, Vec3 b) { return {a.x * b.x, a.y * b.y, a.z * b.z}; }
Vec3 operator*(double s, Vec3 a) { return {s * a.x, s * a.y, s * a.z}; }

Vec3 Normalized(Vec3 v) {
  const double length = std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z);
  return {v.x / length, v.y / length, v.z / length};
}

double Angle(double segment) { return 2 * std::numbers::pi * segment / Segments; }

// At radius r: angles grow to the right seen from outside, so faces listed
// bottom-left, bottom-right, top-right, top-left face outwards.
Vec3 Around(double r, double y, double segment) {
  return {r * std::cos(Angle(segment)), y, -r * std::sin(Angle(segment))};
}

// Heights are given above the ground; the model is centred on the origin,
// where the viewer looks.
constexpr double Ground = -RoofApex / 2;

Vec3 Point(double r, double height, double segment) { return Around(r, Ground + height, segment); }

// A vertex of a face: 1-based indexes of position, texture coordinate, normal.
struct Corner {
  int v, t, n;
};

// The OBJ text, with the running counts that give each new entry its index.
class ObjWriter {
public:
  void Line(const std::string& line) { text_ += line + "\n"; }
  int Vertex(Vec3 p) { return Entry("v", {p.x, p.y, p.z}, vertices_); }
  int TexCoord(double u, double v) { return Entry("vt", {u, v}, texCoords_); }
  int Normal(Vec3 n) { return Entry("vn", {n.x, n.y, n.z}, normals_); }
  void Triangle(Corner a, Corner b, Corner c) {
    std::string line = "f";
    for (const Corner& k : {a, b, c}) {
      line += ' ';
      line += std::to_string(k.v) + '/' + std::to_string(k.t) + '/' + std::to_string(k.n);
    }
    Line(line);
  }
  // A convex quad listed counter-clockwise as seen from the side it faces.
  void Quad(Corner a, Corner b, Corner c, Corner d) {
    Triangle(a, b, c);
    Triangle(a, c, d);
  }
  int VertexCount() const { return vertices_; }
  const std::string& Text() const { return text_; }

private:
  // Numbers as the OBJ reader wants them: a point and digits after it.
  static std::string Number(double value) {
    char buf[32];
    const auto res = std::to_chars(buf, buf + sizeof buf, value + 0.0, std::chars_format::fixed, 4);
    std::string text(buf, res.ptr);
    return text == "-0.0000" ? "0.0000" : text;
  }
  int Entry(const char* keyword, std::initializer_list<double> values, int& count) {
    std::string line = keyword;
    for (double v : values) {
      line += ' ';
      line += Number(v);
    }
    Line(line);
    return ++count;
  }

  std::string text_;
  int vertices_ = 0, texCoords_ = 0, normals_ = 0;
};

// Plinth: a box of stone, each side with its own normal.
void WritePlinth(ObjWriter& obj) {
  obj.Line("g base");
  obj.Line("usemtl stone");
  const Vec3 centre{0, Ground + BodyBottom / 2, 0}, half{1.5, BodyBottom / 2, 1.5};
  const int t[4] = {obj.TexCoord(0, 0), obj.TexCoord(1, 0), obj.TexCoord(1, 1), obj.TexCoord(0, 1)};
  // Outward normal n and in-plane axes s, t with s × t = n.
  const Vec3 sides[6][3] = {{{1, 0, 0}, {0, 1, 0}, {0, 0, 1}},  {{-1, 0, 0}, {0, 0, 1}, {0, 1, 0}},
                            {{0, 1, 0}, {0, 0, 1}, {1, 0, 0}},  {{0, -1, 0}, {1, 0, 0}, {0, 0, 1}},
                            {{0, 0, 1}, {1, 0, 0}, {0, 1, 0}},  {{0, 0, -1}, {0, 1, 0}, {1, 0, 0}}};
  for (const auto& side : sides) {
    const Vec3 n = side[0], s = side[1], u = side[2];
    const int normal = obj.Normal(n);
    Corner k[4];
    const double signs[4][2] = {{-1, -1}, {1, -1}, {1, 1}, {-1, 1}};
    for (int i = 0; i < 4; ++i)
      k[i] = {obj.Vertex(centre + half * (n + signs[i][0] * s + signs[i][1] * u)), t[i], normal};
    obj.Quad(k[0], k[1], k[2], k[3]);
  }
}

// Body: a smooth cylinder of brick, the texture repeated TilesAround times
// around and TilesUp times up, so every coordinate stays within 0 to 1.
void WriteBody(ObjWriter& obj) {
  obj.Line("g tower");
  obj.Line("usemtl brick");
  const int rowsPerTile = BodyRows / TilesUp, segmentsPerTile = Segments / TilesAround;
  int texCoord[Segments / TilesAround + 1][BodyRows / TilesUp + 1];
  for (int i = 0; i <= segmentsPerTile; ++i)
    for (int j = 0; j <= rowsPerTile; ++j)
      texCoord[i][j] = obj.TexCoord(static_cast<double>(i) / segmentsPerTile, static_cast<double>(j) / rowsPerTile);
  int vertex[Segments][BodyRows + 1], normal[Segments];
  for (int s = 0; s < Segments; ++s) {
    normal[s] = obj.Normal(Around(1, 0, s));
    for (int r = 0; r <= BodyRows; ++r)
      vertex[s][r] = obj.Vertex(Point(BodyRadius, BodyBottom + (BodyTop - BodyBottom) * r / BodyRows, s));
  }
  for (int s = 0; s < Segments; ++s) {
    const int next = (s + 1) % Segments, u = s % segmentsPerTile;
    for (int r = 0; r < BodyRows; ++r) {
      const int v = r % rowsPerTile;
      obj.Quad({vertex[s][r], texCoord[u][v], normal[s]}, {vertex[next][r], texCoord[u + 1][v], normal[next]},
               {vertex[next][r + 1], texCoord[u + 1][v + 1], normal[next]},
               {vertex[s][r + 1], texCoord[u][v + 1], normal[s]});
    }
  }
}

// Roof: a tiled cone over the body, and beneath its overhang a wooden ring
// facing down.
void WriteRoof(ObjWriter& obj) {
  obj.Line("g roof");
  obj.Line("usemtl rooftiles");
  const double height = RoofApex - BodyTop;
  const int apex = obj.Vertex({0, Ground + RoofApex, 0});
  int eave[Segments], slope[Segments], eaveTex[Segments + 1];
  for (int s = 0; s < Segments; ++s) {
    eave[s] = obj.Vertex(Point(RoofRadius, BodyTop, s));
    slope[s] = obj.Normal(Normalized(Around(height, RoofRadius, s)));
  }
  for (int s = 0; s <= Segments; ++s) eaveTex[s] = obj.TexCoord(static_cast<double>(s) / Segments, 0);
  for (int s = 0; s < Segments; ++s) {
    const int next = (s + 1) % Segments;
    const int top = obj.TexCoord((s + 0.5) / Segments, 1);
    const int topNormal = obj.Normal(Normalized(Around(height, RoofRadius, s + 0.5)));
    obj.Triangle({eave[s], eaveTex[s], slope[s]}, {eave[next], eaveTex[s + 1], slope[next]}, {apex, top, topNormal});
  }

  obj.Line("usemtl wood");
  const int down = obj.Normal({0, -1, 0});
  const int t[4] = {obj.TexCoord(0, 0), obj.TexCoord(1, 0), obj.TexCoord(1, 1), obj.TexCoord(0, 1)};
  int inner[Segments];
  for (int s = 0; s < Segments; ++s) inner[s] = obj.Vertex(Point(BodyRadius, BodyTop, s));
  for (int s = 0; s < Segments; ++s) {
    const int next = (s + 1) % Segments;
    obj.Quad({inner[s], t[0], down}, {inner[next], t[1], down}, {eave[next], t[2], down}, {eave[s], t[3], down});
  }
}

// Camera path: a closed ring of points around the tower at mid height.
void WritePath(ObjWriter& obj) {
  obj.Line("g campath");
  obj.Line("usemtl path");
  const int first = obj.VertexCount() + 1;
  for (int i = 0; i < PathPoints; ++i)
    obj.Vertex(Point(PathRadius, PathHeight, static_cast<double>(i) * Segments / PathPoints));
  std::string line = "l";
  for (int i = 0; i <= PathPoints; ++i) {
    line += ' ';
    line += std::to_string(first + i % PathPoints);
  }
  obj.Line(line);
}

const char* const MaterialLibrary =
    "# Materials of the bundled tower\n"
    "\n"
    "newmtl brick\n"
    "Ka 0.2 0.2 0.2\n"
    "Kd 1.0 1.0 1.0\n"
    "Ks 0.0 0.0 0.0\n"
    "Ns 10.0\n"
    "d 1.0\n"
    "illum 1\n"
    "map_Kd tower_brick.bmp\n"
    "\n"
    "newmtl rooftiles\n"
    "Ka 0.2 0.2 0.2\n"
    "Kd 1.0 1.0 1.0\n"
    "Ks 0.1 0.1 0.1\n"
    "Ns 20.0\n"
    "d 1.0\n"
    "illum 2\n"
    "map_Kd tower_roof.jpg\n"
    "\n"
    "newmtl stone\n"
    "Ka 0.2 0.2 0.2\n"
    "Kd 0.55 0.55 0.5\n"
    "illum 1\n"
    "\n"
    "newmtl wood\n"
    "Kd 0.45 0.3 0.15\n"
    "illum 1\n"
    "\n"
    "newmtl path\n"
    "Kd 1.0 0.8 0.0\n"
    "illum 0\n";

// A small deterministic noise, so the textures look less flat.
int Noise(uint32_t seed) {
  seed = seed * 2654435761u + 0x9E3779B9u;
  seed ^= seed >> 15;
  seed *= 2246822519u;
  seed ^= seed >> 13;
  return static_cast<int>(seed % 17) - 8;
}

int Clamp(int v) { return v < 0 ? 0 : v > 255 ? 255 : v; }

uint32_t Shade(int r, int g, int b, int delta) { return MakeColor(Clamp(r + delta), Clamp(g + delta), Clamp(b + delta)); }

// Courses of 16 × 8 bricks, every other course shifted by half a brick,
// in a light mortar.
TBitmap24 BrickTexture() {
  TBitmap24 b(TextureSide, TextureSide);
  for (int y = 0; y < TextureSide; ++y) {
    const int course = y / 8, shift = course % 2 ? 8 : 0;
    for (int x = 0; x < TextureSide; ++x) {
      const int along = (x + shift) % TextureSide;
      const uint32_t pixel = static_cast<uint32_t>(y * TextureSide + x);
      if (y % 8 == 7 || along % 16 == 15) {
        b.SetPixel(x, y, Shade(196, 190, 178, Noise(pixel) / 2));
      } else {
        const int brick = Noise(static_cast<uint32_t>(course * 8 + along / 16) + 1000) * 2;
        b.SetPixel(x, y, Shade(156, 64, 44, brick + Noise(pixel)));
      }
    }
  }
  return b;
}

// Rows of rounded tiles, darker towards the sides and the lower edge of each
// tile, with a dark gap between rows.
TBitmap24 RoofTexture() {
  TBitmap24 b(TextureSide, TextureSide);
  for (int y = 0; y < TextureSide; ++y) {
    const int row = y / 8, inRow = y % 8, shift = row % 2 ? 4 : 0;
    for (int x = 0; x < TextureSide; ++x) {
      const int across = (x + shift) % 8;
      const int edge = std::abs(2 * across - 7);  // 1 at the middle of a tile, 7 at its sides
      const int gap = inRow == 7 ? -40 : 0;
      const int shade = 24 - inRow * 6 - edge * edge + gap + Noise(static_cast<uint32_t>(y * TextureSide + x)) / 2;
      b.SetPixel(x, y, Shade(128, 50, 36, shade));
    }
  }
  return b;
}

bool WriteText(const std::string& path, const std::string& text) {
  return FileSystem::WriteFileAtomic(path, text.data(), text.size());
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: make_example FOLDER\n");
    return 2;
  }
  const std::string dir = std::string(argv[1]) + "/";
  ObjWriter obj;
  obj.Line("# A small tower: stone plinth, brick body, tiled roof. tower.obj adds a");
  obj.Line("# ring of points around it for a camera path; tower_mesh.obj is the tower");
  obj.Line("# alone, triangles only. Written by make_example.");
  obj.Line("mtllib tower.mtl");
  WritePlinth(obj);
  WriteBody(obj);
  WriteRoof(obj);
  const std::string mesh = obj.Text();
  WritePath(obj);
  const bool ok = WriteText(dir + "tower.obj", obj.Text()) && WriteText(dir + "tower_mesh.obj", mesh) &&
                  WriteText(dir + "tower.mtl", MaterialLibrary) &&
                  ImageFile::WriteBMP(dir + "tower_brick.bmp", BrickTexture()) &&
                  ImageFile::WriteJPEG(dir + "tower_roof.jpg", RoofTexture());
  if (!ok) {
    std::fprintf(stderr, "make_example: cannot write into %s\n", dir.c_str());
    return 1;
  }
  return 0;
}
