// A real model as its authors shipped it: spider.obj with its library and
// five pictures named the Windows way (".\name.jpg"), texture coordinates
// outside 0..1, and a texture over the size a handheld wants.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <regex>
#include <sstream>

#include "TestSupport.h"
#include "export/StreamDecoder.h"

namespace {

using testing::HasSubstr;
using testsupport::Quote;
using testsupport::RunCli;
using testsupport::TempDir;

// The figures of a decoded database: "  Faces: 1568" as {"Faces", 1568},
// each face's material and each material's double-density bitmap size.
struct TDecoded {
  std::map<std::string, int> Counts;
  std::map<int, int> FacesOfMaterial;
  std::vector<std::string> TextureSizes;
};

TDecoded Decode(const std::string& path) {
  std::ostringstream text;
  std::string error;
  EXPECT_TRUE(StreamDecoder::DecodeFile(path, ".pdb", text, error)) << error;
  TDecoded decoded;
  std::istringstream lines(text.str());
  const std::regex count("  (\\w[\\w ]*): (\\d+)"),
      face("    face \\d+: vertices \\d+ \\d+ \\d+, .* material (\\d+),.*"),
      texture("      double-density bitmap: (\\d+ x \\d+),.*");
  std::smatch m;
  for (std::string line; std::getline(lines, line);) {
    if (std::regex_match(line, m, count)) decoded.Counts[m[1]] = std::stoi(m[2]);
    else if (std::regex_match(line, m, face)) ++decoded.FacesOfMaterial[std::stoi(m[1])];
    else if (std::regex_match(line, m, texture)) decoded.TextureSizes.push_back(m[1]);
  }
  return decoded;
}

TEST(ShippedModelCli, SpiderExportsWithItsFiveTextures) {
  const std::string model = std::string(VU3D_TESTMODELS) + "/OBJ/spider.obj";
  ASSERT_TRUE(std::filesystem::exists(model)) << model << " is missing: run scripts/bootstrap (assimp-testmodels)";
  TempDir dir;
  const auto r = RunCli("convert " + Quote(model) + " -o " + Quote(dir.File("spider.pdb")));
  ASSERT_EQ(r.status, 0) << r.err;
  // 1368 triangles; 82 of them cross tile borders and become 282.
  EXPECT_THAT(r.out, HasSubstr("texture coordinates brought into 0..1: 16 faces moved by whole tiles, 82 faces cut at "
                               "tile borders into 282 triangles\n"));
  EXPECT_THAT(r.out, HasSubstr("Converting 1568 polygonal faces\nConverting 0 lines and polylines\n"
                               "Converting 5 materials\n"));
  EXPECT_THAT(r.err, HasSubstr("WARNING: Some Vt are < 0.\nWARNING: Some Vt are > 1.\n"));
  EXPECT_THAT(r.err, HasSubstr("Warning: The object takes 2104636 bytes, more than 1 MB; texture \"drkwood2.jpg\" "
                               "takes 1474592 of them"));

  const TDecoded decoded = Decode(dir.File("spider.pdb"));
  EXPECT_EQ(decoded.Counts.at("Faces"), 1368 - 82 + 282);
  EXPECT_EQ(decoded.Counts.at("Vertices"), 913);
  EXPECT_EQ(decoded.Counts.at("Normals"), 926);
  EXPECT_EQ(decoded.Counts.at("Texture coordinates"), 516);
  EXPECT_EQ(decoded.Counts.at("Materials"), 5);
  // Every face is a triangle; the library's materials in its order: Skin,
  // Brusttex (no face uses it), HLeibTex, BeinTex (its 952 faces need no
  // cut), Augentex; their pictures at half their size for double density.
  EXPECT_EQ(decoded.FacesOfMaterial, (std::map<int, int>{{0, 388}, {2, 104}, {3, 952}, {4, 124}}));
  EXPECT_EQ(decoded.TextureSizes,
            (std::vector<std::string>{"125 x 125", "125 x 125", "124 x 125", "384 x 384", "64 x 64"}));
}

}  // namespace
