// The v, vt and vn statements read ahead on several threads give what the
// one reading gives: the same scene or mesh, the same first error with its
// line, the same capacity error, the same warnings. Chunks are made small
// here so that their borders fall everywhere in small texts.
#include <cstdio>
#include <filesystem>
#include <random>
#include <sstream>

#include "ImportFixture.h"
#include "platform/FileSystem.h"
#include "process/MeshToScene.h"
#include "scene/Mesh.h"

namespace {

namespace fs = std::filesystem;

// Hexadecimal, so that two values print alike only when they are the same.
std::string Exact(double value) {
  char text[40];
  std::snprintf(text, sizeof text, "%a", value);
  return text;
}

void Dump(std::ostream& out, const char* name, const std::vector<T3DVector>& entries) {
  out << name << ' ' << entries.size() << '\n';
  for (const T3DVector& e : entries)
    out << Exact(e.x) << ' ' << Exact(e.y) << ' ' << Exact(e.z) << ' ' << Exact(e.w) << '\n';
}

void Dump(std::ostream& out, const TMeshGroup& group, int depth) {
  out << std::string(depth, ' ') << "group " << group.Name << ':';
  for (int32_t e : group.Elements) out << ' ' << e;
  out << '\n';
  for (const TMeshGroup& child : group.Children) Dump(out, child, depth + 1);
}

void Dump(std::ostream& out, const TMesh& mesh) {
  Dump(out, "positions", mesh.Positions);
  Dump(out, "texcoords", mesh.TexCoords);
  Dump(out, "normals", mesh.Normals);
  Dump(out, "params", mesh.ParamVertices);
  out << "elements " << mesh.ElementCount() << '\n';
  for (int32_t e = 0; e < mesh.ElementCount(); ++e)
    out << int(mesh.Kinds[e]) << ' ' << mesh.CornerCounts[e] << ' ' << mesh.ElementMaterials[e] << '\n';
  for (const TMeshCorner& c : mesh.Corners) out << c.Position << '/' << c.TexCoord << '/' << c.Normal << ' ';
  out << '\n';
  for (const auto& material : mesh.Materials) out << "material " << material->Name << '\n';
  Dump(out, mesh.Groups, 0);
}

// Everything a reading leaves: its answer, its messages and the model.
std::string Outcome(TObjParser& parser, bool ok, const T3DScene& scene, const TMesh* mesh) {
  std::ostringstream out;
  out << "ok " << ok << " capacity " << parser.CapacityExceeded << '\n' << parser.ErrorMessage << '\n';
  for (const std::string& warning : parser.Warnings) out << "warning " << warning << '\n';
  if (mesh) {
    Dump(out, *mesh);
  } else {
    Dump(out, SceneToMesh(scene));
    for (double bound : {scene.MinX, scene.MaxX, scene.MinY, scene.MaxY, scene.MinZ, scene.MaxZ})
      out << Exact(bound) << ' ';
  }
  return out.str();
}

// Where two outcomes part: the first line that differs, in both.
std::string FirstDifference(const std::string& one, const std::string& other) {
  std::istringstream a(one), b(other);
  std::string lineA, lineB;
  for (int line = 1;; ++line) {
    const bool moreA = static_cast<bool>(std::getline(a, lineA)), moreB = static_cast<bool>(std::getline(b, lineB));
    if (!moreA && !moreB) return "";
    if (!moreA || !moreB || lineA != lineB)
      return "line " + std::to_string(line) + ": \"" + lineA + "\" against \"" + lineB + "\"";
  }
}

enum class TInto { Scene, Mesh };

struct TReading {
  int threads;
  int32_t chunkBytes;
};
constexpr TReading OneThread{1, 1 << 20};

std::string Read(const std::string& path, TReading reading, TInto into, T3DScene& scene) {
  TObjParser parser;
  parser.Chunks.Threads = reading.threads;
  parser.Chunks.ChunkBytes = reading.chunkBytes;
  if (into == TInto::Mesh) {
    TMesh mesh;
    const bool ok = parser.ParseFile(path, scene, mesh);
    return Outcome(parser, ok, scene, &mesh);
  }
  const bool ok = parser.ParseFile(path, scene);
  return Outcome(parser, ok, scene, nullptr);
}

// The file read by one thread and in chunks of each size; the outcome of
// the one reading.
std::string ExpectSameInChunks(const std::string& path, const std::vector<int32_t>& chunkBytes, TInto into,
                               const std::string& label) {
  // One scene for all: it is large, and each reading clears it first.
  static const auto scene = std::make_unique<T3DScene>();
  const std::string expected = Read(path, OneThread, into, *scene);
  for (const int32_t bytes : chunkBytes)
    for (const int threads : {2, 4}) {
      const std::string difference = FirstDifference(expected, Read(path, {threads, bytes}, into, *scene));
      EXPECT_EQ(difference, "") << label << ", chunks of " << bytes << " bytes on " << threads << " threads";
    }
  return expected;
}

// ---- generated texts ----

// Numbers in every shape the tokenizer reads, the relaxed ones included,
// and some it refuses.
const char* const NumberShapes[] = {"0",       "1",        "-1.5",   "+2.25",     "0.000001",
                                    "1.0E-3",  "-2.5e+1",  "1e5",    "2.",        ".5",
                                    "-1.",     "1E+05",    "123456789.123456789", "0.12345678901234567",
                                    "12345678901234567890123", "1.0E300",  "-0.0",   "7",         "1.5/2"};

class TTextMaker {
public:
  explicit TTextMaker(uint32_t seed) : random_(seed) {}

  std::string Number() {
    // Mostly plain numbers, as files have them.
    if (Chance(0.8)) return std::to_string(Below(2000) - 1000) + "." + std::to_string(Below(1000000));
    return NumberShapes[Below(std::size(NumberShapes))];
  }

  // A v, vt or vn statement, now and then spread over lines or with a
  // comment, in either case of the keyword.
  std::string Entry() {
    static const char* const keywords[] = {"v", "vt", "vn", "V", "VT", "Vn"};
    static const int counts[] = {3, 2, 3, 3, 2, 3};
    const size_t k = Below(std::size(keywords));
    std::string line = (Chance(0.1) ? "  " : "") + std::string(keywords[k]);
    const int count = counts[k] + (k % 3 == 0 && Chance(0.1) ? 1 : 0);
    for (int i = 0; i < count; ++i) {
      line += Chance(0.05) ? "\n" : Chance(0.05) ? "\t" : " ";
      line += Number();
    }
    if (Chance(0.05)) line += " # a comment v 1 2 3";
    return line + LineEnd();
  }

  // What else a file holds between runs of entries.
  std::string Other() {
    static const char* const others[] = {"# just a comment\n", "\n",       "g part\n", "o thing\n",
                                         "s 1\n",              "usemtl m\n", "vp 0.5 0.5\n", "f 1 2 3\n",
                                         "f 1/1/1 2/2/2 3/3/3\n", "l 1 2\n", "mtllib lib.mtl\n",
                                         // Entries that start inside a line, after another statement.
                                         "s 1 v 0.25 0.5 1\n", "g part vt 1 0\n",
                                         // The shortest statements there are.
                                         "vt 1 vt 2 vt 3 vt 4 vt 5 vt 6 vt 7\n"};
    return others[Below(std::size(others))];
  }

  // Something the exact reading refuses, or that ends the text.
  std::string Trouble() {
    static const std::string troubles[] = {"v 1 2\n",       "vt\n",           "vn 1 2 3 4\n", "v 1 2 3 4 5\n",
                                           "v 1 2 3 0.5 0.5 0.5\n", "v 1 2 \\\n3\n", "v 1 x 3\n",  "vt 1 2 3 4\n",
                                           std::string(1, '\0') + "v 9 9 9\n", "\x1a v 9 9 9\n",
                                           "# \x1a in a comment\n", "mtllib missing.mtl\n", "v 1 2 3 v 4 5 6\n"};
    return troubles[Below(std::size(troubles))];
  }

  std::string Text(int statements, double otherChance, double troubleChance) {
    std::string text;
    for (int i = 0; i < statements; ++i) {
      if (Chance(troubleChance))
        text += Trouble();
      else if (Chance(otherChance))
        text += Other();
      else
        text += Entry();
    }
    return text;
  }

  bool Chance(double p) { return std::uniform_real_distribution<double>(0, 1)(random_) < p; }
  size_t Below(size_t n) { return std::uniform_int_distribution<size_t>(0, n - 1)(random_); }

private:
  std::string LineEnd() { return Chance(0.9) ? "\n" : Chance(0.5) ? "\r\n" : "\r"; }

  std::mt19937 random_;
};

class EntryChunks : public ImportTest {
protected:
  EntryChunks() { Write("lib.mtl", "newmtl m\nKd 1 0 0\n"); }

  std::string Check(const std::string& text, const std::vector<int32_t>& chunkBytes, const std::string& label) {
    Write("model.obj", text);
    ExpectSameInChunks(dir.File("model.obj"), chunkBytes, TInto::Mesh, label);
    return ExpectSameInChunks(dir.File("model.obj"), chunkBytes, TInto::Scene, label);
  }
};

TEST_F(EntryChunks, GeneratedTextsReadAsByOneThread) {
  TTextMaker maker(2026);
  const std::vector<int32_t> sizes = {1, 16, 57, 257};
  for (int n = 0; n < 60; ++n) {
    const int statements = 1 + static_cast<int>(maker.Below(n < 30 ? 40 : 400));
    const std::string text = maker.Text(statements, n % 3 == 0 ? 0.0 : 0.1, n % 4 == 0 ? 0.03 : 0.0);
    Check(text, sizes, "text " + std::to_string(n));
  }
}

// A body of clean entries with one line changed; the chunk borders are put
// a line before it, at its start, a line after it and a character to each
// side, so that the line is the first, the last or in the middle of a chunk.
TEST_F(EntryChunks, ErrorsAtChunkBordersAreTheOneReadingsErrors) {
  const struct {
    std::string line;
    std::string message;  // for the line that is line 40 of the text
  } cases[] = {
      {"v 1 2\n", "Vertex Definition Error at line: 41"},
      {"v 1 2 3 4 5\n", "Vertex Definition Error at line: 40"},
      {"vt\n", "Vertex Texture Definition Error at line: 41"},
      {"vn 1 2 3 4\n", "Vertex Normal Definition Error at line: 40"},
      {"vn 1 2\n", "Vertex Normal Definition Error at line: 41"},
      {"v 1 2 x\n", "Vertex Definition Error at line: 40"},
      {"mtllib\n", "Mtllib Definition Error at line: 41"},
      {"f x\n", "Face Definition Error at line: 40"},
  };
  const char* const entries[] = {"v 1.5 -2 3.25\n", "vt 0.5 0.25\n", "vn 0 0 1\n"};
  std::vector<std::string> lines;
  for (int i = 0; i < 120; ++i) lines.push_back(entries[i % 3]);
  for (const auto& c : cases) {
    std::vector<std::string> body = lines;
    body[39] = c.line;
    std::string text;
    std::vector<int32_t> lineStarts;
    for (const std::string& line : body) {
      lineStarts.push_back(static_cast<int32_t>(text.size()));
      text += line;
    }
    std::vector<int32_t> borders;
    for (int line : {38, 39, 40})
      for (int32_t shift : {-1, 0, 1}) borders.push_back(lineStarts[line] + shift);
    // At the error line, or the line after it, in every chunk but the first.
    for (int chunks : {2, 5}) borders.push_back(lineStarts[39] / chunks);
    const std::string outcome = Check(text, borders, c.line);
    EXPECT_EQ(outcome.substr(0, outcome.find('\n', outcome.find('\n') + 1)), "ok 0 capacity 0\n" + c.message)
        << c.line;
  }
}

// The capacity of the scene is met at the same statement however the
// statements were read, and an error before it still comes first.
TEST_F(EntryChunks, CapacityIsMetAtTheSameStatement) {
  const auto vertices = [](int count) {
    std::string text;
    for (int i = 0; i < count; ++i) text += "v " + std::to_string(i % 1000) + ".5 1 -2\n";
    return text;
  };
  const std::string past = vertices(MaxVertices + 1);
  const auto full = [](int statements) {
    return "Number of Vertices out of limits: the model has " + std::to_string(statements) + ", the limit is 100000";
  };
  const struct {
    std::string text;
    std::string message;
    bool capacity;
  } cases[] = {
      {past, full(MaxVertices + 1), true},
      // An error after the statement past the capacity comes too late.
      {past + "vt\n", full(MaxVertices + 1), true},
      {"vt 0 0\n" + past + "v 1\n", full(MaxVertices + 2), true},
      // Met inside a run that starts after another keyword, and by a vertex
      // the bounding box must not take in.
      {vertices(50000) + "vn 0 0 1\n" + vertices(50001), full(MaxVertices + 1), true},
      {vertices(MaxVertices) + "v 1e6 -1e6 1e6\nv 2 2 2\n", full(MaxVertices + 2), true},
      // One before it comes first.
      {"vn 1\n" + past, "Vertex Normal Definition Error at line: 2", false},
      {vertices(60000) + "v 1 2\n" + past, "Vertex Definition Error at line: 60002", false},
  };
  for (const auto& c : cases) {
    const std::string outcome = Check(c.text, {64 * 1024, 300 * 1024}, c.message);
    EXPECT_EQ(outcome.substr(0, outcome.find('\n', outcome.find('\n') + 1)),
              "ok 0 capacity " + std::to_string(c.capacity) + "\n" + c.message);
  }
}

// A text that the exact reading refuses is read again by the tolerant
// rules, which see what they always saw.
TEST_F(EntryChunks, TheTolerantReadingIsTheOneReadings) {
  std::string text;
  for (int i = 0; i < 200; ++i) text += i == 150 ? "v 1 2 3 0.5 0.5 0.5\n" : "v 1 " + std::to_string(i) + " 3\n";
  const std::string outcome = Check(text + "f 1 2 3\n", {100, 999}, "coloured vertex");
  EXPECT_NE(outcome.find("warning Vertex colours are not read: 1 vertices."), std::string::npos);
}

// ---- real files ----

std::vector<std::string> RealFiles() {
  std::vector<std::string> files;
  const auto add = [&](const fs::path& folder, bool recursive) {
    std::error_code ec;
    if (!fs::is_directory(folder, ec)) return;
    const auto take = [&](const fs::directory_entry& entry) {
      if (entry.is_regular_file() && FileSystem::LowerCase(entry.path().extension().string()) == ".obj")
        files.push_back(entry.path().string());
    };
    if (recursive)
      for (const auto& entry : fs::recursive_directory_iterator(folder)) take(entry);
    else
      for (const auto& entry : fs::directory_iterator(folder)) take(entry);
  };
  add(fs::path(VU3D_SOURCE_DIR) / "examples", false);
  add(fs::path(VU3D_FIXTURES), true);
  add("/usr/share/assimp/models/OBJ", false);
  std::sort(files.begin(), files.end());
  return files;
}

TEST(EntryChunksOfRealFiles, ReadAsByOneThread) {
  const std::vector<std::string> files = RealFiles();
  ASSERT_GT(files.size(), 10u);
  for (const std::string& path : files) {
    const auto size = static_cast<int32_t>(FileSystem::FileSize(path));
    const std::vector<int32_t> sizes = {37, 500, std::max(size / 7, 1), std::max(size / 3, 1)};
    for (const TInto into : {TInto::Scene, TInto::Mesh}) ExpectSameInChunks(path, sizes, into, path);
  }
}

}  // namespace
