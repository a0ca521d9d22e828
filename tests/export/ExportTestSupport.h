#pragma once
// Scenes built in code, expected big-endian bytes, and a second opinion on
// Palm databases from Perl's Palm::PDB.
#include <sys/resource.h>

#include <algorithm>
#include <bit>
#include <csignal>
#include <filesystem>
#include <cstdint>
#include <initializer_list>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "TestSupport.h"
#include "export/QVdefinitions.h"
#include "scene/Structure3D.h"

namespace exporttest {

using Bytes = std::vector<uint8_t>;

// Expected bytes, written field by field.
class Expect {
public:
  Expect& Byte(uint8_t v) { bytes.push_back(v); return *this; }
  Expect& Word(uint16_t v) { return Byte(v >> 8).Byte(v & 0xFF); }
  Expect& Long(uint32_t v) { return Word(v >> 16).Word(v & 0xFFFF); }
  Expect& Double(double d) {
    const uint64_t bits = std::bit_cast<uint64_t>(d);
    return Long(static_cast<uint32_t>(bits >> 32)).Long(static_cast<uint32_t>(bits));
  }
  Expect& Text(const std::string& s) {
    bytes.insert(bytes.end(), s.begin(), s.end());
    return *this;
  }
  Expect& Append(const Bytes& b) {
    bytes.insert(bytes.end(), b.begin(), b.end());
    return *this;
  }
  Bytes bytes;
};

template <typename T>
std::vector<T> Concat(std::vector<T> a, const std::vector<T>& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

inline void AddVertices(T3DScene& scene, std::initializer_list<T3DVector> vertices) {
  for (const T3DVector& v : vertices) scene.AddVertex(v);
}

// An element over the given vertices, without normals or texture coordinates.
inline TElement& AddElement(T3DScene& scene, uint8_t kind, std::initializer_list<int32_t> vertices,
                            int32_t material = 0) {
  scene.AddElement(kind);
  TElement& element = *scene.CurrentElement;
  for (int32_t v : vertices) element.AddVertexIndex(v, 0, 0);
  element.MaterialIndex = material;
  element.ComputeNormal();
  return element;
}

// One triangle, no normals, no texture coordinates, only the default material.
inline std::unique_ptr<T3DScene> TriangleScene() {
  auto scene = std::make_unique<T3DScene>();
  AddVertices(*scene, {{0, 0, 0, 0}, {1, 0, 0, 0}, {0, 1, 0, 0}});
  AddElement(*scene, ekFace, {0, 1, 2});
  return scene;
}

// A material whose loaded diffuse texture is a colour ramp of the given size.
inline TMaterial& AddTexturedMaterial(T3DScene& scene, const std::string& name, int width, int height) {
  scene.AddMaterial(name);
  TMaterial& material = *scene.CurrentMaterial;
  material.MapKd.Loaded = true;
  auto ramp = std::make_shared<TBitmap24>(width, height);
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) ramp->SetPixel(x, y, MakeColor(x * 255 / width, y * 255 / height, (x + y) % 256));
  material.MapKd.Bitmap = std::move(ramp);
  material.MapKd.Width = width;
  material.MapKd.Height = height;
  return material;
}

inline TQVConvInfo Target(const std::string& fileName, bool pdb, bool bin, bool q3d) {
  TQVConvInfo info = InitialConvInfo();
  info.FileName = fileName;
  info.MakePDB = pdb;
  info.MakeBin = bin;
  info.MakeQ3D = q3d;
  return info;
}

inline uint32_t ReadLong(const Bytes& b, size_t at) {
  return (uint32_t{b[at]} << 24) | (uint32_t{b[at + 1]} << 16) | (uint32_t{b[at + 2]} << 8) | b[at + 3];
}
inline uint16_t ReadWord(const Bytes& b, size_t at) { return static_cast<uint16_t>((b[at] << 8) | b[at + 1]); }

// What Palm::PDB makes of a database: header fields and the payload that the
// "DBLK" records carry, joined in record order.
struct PalmPDBView {
  std::string Field(const std::string& name) const {
    const auto it = fields.find(name);
    return it == fields.end() ? std::string() : it->second;
  }
  int status = -1;
  std::string error;
  std::map<std::string, std::string> fields;
  Bytes payload;
};

inline PalmPDBView ReadWithPalmPDB(const std::string& path) {
  testsupport::TempDir dir;
  const std::string script = dir.File("read.pl"), payload = dir.File("payload");
  testsupport::WriteText(script, R"PL(
my $pdb = Palm::PDB->new;
$pdb->Load($ARGV[0]) or die "cannot load\n";
print "name=$pdb->{name}\ntype=$pdb->{type}\ncreator=$pdb->{creator}\n";
print "version=$pdb->{version}\nmodnum=$pdb->{modnum}\nctime=$pdb->{ctime}\nmtime=$pdb->{mtime}\n";
print "attributes=", join(",", grep { $pdb->{attributes}{$_} } qw(Stream Backup Bundle ResDB)), "\n";
my @records = @{$pdb->{records}};
print "records=", scalar(@records), "\n";
print "ids=", join(",", map { $_->{id} } @records), "\n";
open(my $out, ">:raw", $ARGV[1]) or die;
for my $r (@records) {
  my $d = $r->{data};
  die "record without DBLK\n" unless substr($d, 0, 4) eq "DBLK";
  my $len = unpack("N", substr($d, 4, 4));
  die "record length $len in a record of " . length($d) . " bytes\n" unless $len == length($d) - 8;
  print $out substr($d, 8, $len);
}
close $out;
)PL");
  const auto result = testsupport::RunCommand("perl -MPalm::PDB -MPalm::Raw '" + script + "' '" + path + "' '" +
                                              payload + "'");
  PalmPDBView view;
  view.status = result.status;
  view.error = result.err;
  std::istringstream lines(result.out);
  for (std::string line; std::getline(lines, line);) {
    const size_t eq = line.find('=');
    if (eq != std::string::npos) view.fields[line.substr(0, eq)] = line.substr(eq + 1);
  }
  view.payload = testsupport::ReadBytes(payload);
  return view;
}

// Everything in a folder, sorted: a failed write must leave no temporary
// file behind.
inline std::vector<std::string> FolderEntries(const std::filesystem::path& dir) {
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(dir)) names.push_back(entry.path().filename().string());
  std::sort(names.begin(), names.end());
  return names;
}

// Holds files to `limit` bytes for its lifetime, as a full disk would; the
// signal that the limit raises is ignored, so the write itself fails.
class FileSizeLimit {
public:
  explicit FileSizeLimit(rlim_t limit) {
    getrlimit(RLIMIT_FSIZE, &saved_);
    previous_ = std::signal(SIGXFSZ, SIG_IGN);
    rlimit small = saved_;
    small.rlim_cur = limit;
    setrlimit(RLIMIT_FSIZE, &small);
  }
  ~FileSizeLimit() {
    setrlimit(RLIMIT_FSIZE, &saved_);
    std::signal(SIGXFSZ, previous_);
  }
  FileSizeLimit(const FileSizeLimit&) = delete;
  FileSizeLimit& operator=(const FileSizeLimit&) = delete;

private:
  rlimit saved_{};
  void (*previous_)(int) = nullptr;
};

}  // namespace exporttest
