// Writes the seed inputs of the fuzz targets: small files of every kind and
// variant each reader knows, made here from nothing so that no file of
// unknown origin enters a corpus.
//
// Usage: make_seeds CORPUS_DIR (fuzz/corpus); one folder per target.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <iostream>
#include <string>
#include <vector>

#include <jpeglib.h>

#include "PictureBytes.h"
#include "export/ZO3VStreamDB.h"
#include "import/MeshPipe.h"
#include "import/WaveFrontParser.h"
#include "packed/OptimizedParser.h"
#include "platform/ByteStream.h"
#include "platform/FileSystem.h"
#include "platform/ImageFile.h"
#include "scene/Structure3D.h"

namespace fs = std::filesystem;

namespace {

// Creates the folder on first use, so no seed function has to prepare its own. A failed write ends
// the whole program with status 1, so a run that returns 0 has written each seed passed to it.
void Save(const fs::path& path, const void* bytes, size_t size) {
  fs::create_directories(path.parent_path());
  if (!FileSystem::WriteFileAtomic(path.string(), bytes, size)) {
    std::cerr << "cannot write " << path << '\n';
    std::exit(1);
  }
}
void Save(const fs::path& path, const std::vector<uint8_t>& bytes) { Save(path, bytes.data(), bytes.size()); }
// The length comes from size(), so a NUL inside the text is written like any other character and
// none is added at the end. own_library.obj depends on this.
void Save(const fs::path& path, const std::string& text) { Save(path, text.data(), text.size()); }

// A picture with a gradient in each channel, so that every decoder path
// sees changing values.
TBitmap24 Gradient(int width, int height) {
  // Integer division keeps red and green below 255: for a width of 6 the columns get red 0, 42,
  // 85, 127, 170 and 212. Blue stays at 90.
  TBitmap24 picture(width, height);
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) picture.SetPixel(x, y, MakeColor(255 * x / width, 255 * y / height, 90));
  return picture;
}

// ---- OBJ and MTL ----

const char* const Library =
    "# every statement the reader takes\n"
    "newmtl brick\nKa 0.2 0.1 0\nKd 0.8 0.2 0.1\nKs 1\nTf xyz 0.5 0.5 0.5\nillum 2\nNs 10\nNi 1.5\n"
    "sharpness 60\nd -halo 0.9\nmap_Kd -blendu on -blendv off -cc off -clamp on -mm 0 1 -texres 64 -bm 0.5\n"
    "  -o 0.1 0.2 -s 2 2 1 -t 0 0 0 -imfchan r tex.bmp\n"
    "newmtl roof\nKd spectral ref.rfl 2\nTr 0.25\nmap_Kd tex.jpg\nmap_Ka tex.bmp\nmap_Ks tex.bmp\n"
    "map_Ns tex.bmp\nmap_d tex.bmp\n"
    "newmtl plain\nKd 0 0 1\nKe 1 1 1\nbump -bm 0.5 b.bmp\nrefl -type sphere r.bmp\nmap_Kd -boost 2 missing.BMP\n";

void ObjSeeds(const fs::path& dir) {
  // Five v lines come before the faces, so the relative face -3 -2 -1 means vertices 3, 4 and 5.
  // The vp lines do not count towards that.
  Save(dir / "forms.obj",
       "# the four vertex forms, groups, materials and lines\n"
       "mtllib lib.mtl\no tower\n"
       "v 0 0 0\nv 1 0 0\nv 1 1 0\nv 0 1 0 1.0\nv -1.5E-2 2.25 +3\n"
       "vt 0 0\nvt 1 0\nvt 1 1 0\nvt 0.5\nvn 0 0 1\nvn 0 1 0\nvp 0.5 0.5 1\nvp 0.25\n"
       "g body front\nusemtl brick\ns 1\nf 1 2 3\nf 1/1 2/2 3/3 4/4\n"
       "g roof\nusemtl roof\nf 1//1 3//2 5//1\nf 1/1/1 2/2/2 5/3/1\nf -3 -2 -1\n"
       "usemtl nothing\nl 1 2 3 4 5\nl 5 1\n");
  Save(dir / "clockwise.obj", "v 0 0 0\nv 1 0 0\nv 0 1 0\nv 1 1 1\nf 1 2 3 4\nl 1 4\n");
  // The library is named by a path with a drive letter and backslashes, and one vertex already
  // stands before it.
  Save(dir / "library_after_vertices.obj",
       "v 9 9 9\nmtllib C:\\models\\lib.mtl\nv 0 0 0\nv 1 0 0\nv 0 1 0\nusemtl brick\nf 1 2 3\n");
  Save(dir / "errors.obj", "v 1 2\nvn 0 0 1\n");
  Save(dir / "bad_face.obj", "v 0 0 0\nf 1/1 2 3\n");
  // Only three vertices exist, so index 4 is the first one out of range.
  Save(dir / "bad_index.obj", "v 0 0 0\nv 1 0 0\nv 0 1 0\nf 1 2 4\n");
  Save(dir / "missing_library.obj", "mtllib none.mtl\n");
  // Mixes the three line ends: a line feed, a carriage return with line feed, and a lone carriage
  // return as the last byte.
  Save(dir / "comments_only.obj", "# nothing\n\r\n#\tmore\r");
  // The OBJ text, its NUL, and a library of its own.
  std::string withLibrary = "mtllib lib.mtl\nv 0 0 0\nv 1 0 0\nv 0 1 0\nusemtl first\nf 1 2 3\n";
  // Appended as a single character because a string built from a literal would stop at a NUL
  // inside it.
  withLibrary += '\0';
  withLibrary += "newmtl first\nKd 1 0 0\nmap_Kd -s 1 1 tex.jpg\n";
  Save(dir / "own_library.obj", withLibrary);
  // Found faulty: a statement of thousands of names, each nested in the one
  // before; some hundred thousand once overflowed the stack when the tree
  // was freed.
  std::string deep = "v 0 0 0\nv 1 0 0\nv 0 1 0\ng";
  // The bound is inclusive, so the g statement gets MaxGroups + 1 names, one more than the
  // constant.
  for (int i = 0; i <= MaxGroups; ++i) deep += " a";
  Save(dir / "deep_groups.obj", deep + "\nf 1 2 3\n");
}

void MtlSeeds(const fs::path& dir) {
  Save(dir / "every_statement.mtl", Library);
  // These statements come before any newmtl, so there is no current material for them yet, and
  // illum has a fraction where a whole number is usual.
  Save(dir / "before_newmtl.mtl", "Kd 1 0 0\nKs xyz 0.3\nillum 2.9\n");
  Save(dir / "bad_colour.mtl", "newmtl a\nKd 1 0\n");
  Save(dir / "bad_name.mtl", "newmtl Kd\n");
  Save(dir / "bad_option.mtl", "newmtl a\nmap_Kd -blendu maybe tex.bmp\n");
  // The line ends after the option's numbers, so no file name follows.
  Save(dir / "map_at_end.mtl", "newmtl a\nmap_Kd -s 1 2\n");
}

// ---- BMP ----

struct BmpLayout {
  int width;
  int height;  // negative: top row first
  int bitCount;
  // The header size decides the layout in Bmp: 12 is the core header with 16-bit sizes and 3-byte
  // palette entries, 40 puts the masks after the header, and larger headers hold them inside.
  uint32_t infoSize = 40;
  uint32_t compression = 0;
  std::vector<uint32_t> masks = {};  // red, green, blue
};

// Scales a value of 0 to 255 to the width of the mask and moves it into place. For 90 and mask
// 0x7C00, shift is 10 and bits is 5, so 90 * 31 / 255 = 10 gives 0x2800. The mask must be one
// unbroken run of set bits that ends below bit 31, or the second loop would shift too far; a zero
// mask gives 0.
uint32_t Pack(uint32_t value, uint32_t mask) {
  int shift = 0;
  while (mask && !(mask >> shift & 1)) ++shift;
  uint32_t bits = 0;
  while (mask >> (shift + bits) & 1) ++bits;
  return (value * ((1u << bits) - 1) / 255) << shift;
}

// One pixel's bits: palette indexes below 16 bits, colours from 16 on.
uint32_t PixelBits(const BmpLayout& b, int x, int y) {
  const uint32_t r = 255u * x / b.width, g = 255u * y / std::abs(b.height), bl = 90;
  // Indexes run along the diagonals and wrap at the palette size, so they always fit their bits;
  // with one bit per pixel this is a checkerboard.
  if (b.bitCount < 16) return static_cast<uint32_t>(x + y) % (1u << b.bitCount);
  // Without masks, 16 bits mean five per channel with the top bit unused, the BMP default.
  if (b.bitCount == 16 && b.masks.empty()) return Pack(r, 0x7C00) | Pack(g, 0x03E0) | Pack(bl, 0x001F);
  if (!b.masks.empty()) return Pack(r, b.masks[0]) | Pack(g, b.masks[1]) | Pack(bl, b.masks[2]);
  // Blue is in the lowest byte, so writing the low byte first gives the file order blue, green,
  // red. At 32 bits the fourth byte is 0.
  return bl | g << 8 | r << 16;
}

std::vector<uint8_t> Bmp(const BmpLayout& b) {
  const int rows = std::abs(b.height);
  // BMP rows are padded to a multiple of 4 bytes: 9 pixels of 1 bit take (9 + 31) / 32 * 4 = 4
  // bytes, and 5 pixels of 24 bits take 16.
  const size_t rowBytes = (static_cast<size_t>(b.width) * b.bitCount + 31) / 32 * 4;
  const uint32_t colours = b.bitCount < 16 ? 1u << b.bitCount : 0;
  const bool core = b.infoSize == 12;
  const size_t maskBytes = b.infoSize == 40 && !b.masks.empty() ? 12 : 0;
  // The pixels start after the file header of 14 bytes, the info header, any separate masks and
  // the palette. For rgb565.bmp that is 14 + 40 + 12 = 66, for mono.bmp 14 + 40 + 2 * 4 = 62. It
  // must agree with what is written below.
  const uint32_t offset = static_cast<uint32_t>(14 + b.infoSize + maskBytes + colours * (core ? 3 : 4));
  ByteStream out;
  out.WriteString("BM");
  out.WriteLE32(static_cast<uint32_t>(offset + rowBytes * rows));
  out.WriteLE32(0);
  out.WriteLE32(offset);
  out.WriteLE32(b.infoSize);
  if (core) {
    out.WriteLE16(static_cast<uint16_t>(b.width));
    // The core header has no sign for the height, so the row count goes in; the longer headers
    // below keep a negative height, which marks the top row as first.
    out.WriteLE16(static_cast<uint16_t>(rows));
    out.WriteLE16(1);
    out.WriteLE16(static_cast<uint16_t>(b.bitCount));
  } else {
    out.WriteLE32(static_cast<uint32_t>(b.width));
    out.WriteLE32(static_cast<uint32_t>(b.height));
    out.WriteLE16(1);
    out.WriteLE16(static_cast<uint16_t>(b.bitCount));
    out.WriteLE32(b.compression);
    out.WriteLE32(static_cast<uint32_t>(rowBytes * rows));
    // Resolution and colour counts. A colour count of 0 means the full palette for the bit depth,
    // which is what the palette loop writes.
    for (int i = 0; i < 4; ++i) out.WriteLE32(0);
    // Headers over 40 bytes continue with the masks at offset 40 and are filled up with zeros: a
    // header of 108 bytes takes 17 more values, three masks and 14 zeros.
    for (size_t i = 40; i < b.infoSize; i += 4) {
      const size_t m = (i - 40) / 4;
      out.WriteLE32(m < b.masks.size() ? b.masks[m] : 0);
    }
    if (maskBytes)
      for (uint32_t mask : b.masks) out.WriteLE32(mask);
  }
  for (uint32_t c = 0; c < colours; ++c) {
    // The loop runs only with a palette of at least two colours, so the divisor is never 0, and
    // the last entry reaches 255.
    const uint8_t level = static_cast<uint8_t>(255 * c / (colours - 1));
    out.WriteU8(level);
    out.WriteU8(static_cast<uint8_t>(255 - level));
    out.WriteU8(static_cast<uint8_t>(c * 37));
    if (!core) out.WriteU8(0);
  }
  // Rows are written in the same order for either sign of the height; only the header tells a
  // reader which end is the top.
  for (int y = 0; y < rows; ++y) {
    std::vector<uint8_t> row(rowBytes, 0);
    for (int x = 0; x < b.width; ++x) {
      const uint32_t bits = PixelBits(b, x, y);
      // Below 8 bits the leftmost pixel takes the highest bits of its byte: at 4 bits, x = 0 is
      // shifted by 4 and x = 1 by 0. Those pixels are joined with OR, which needs the row to start
      // as zeros.
      const size_t bit = static_cast<size_t>(x) * b.bitCount;
      if (b.bitCount < 8)
        row[bit / 8] |= static_cast<uint8_t>(bits << (8 - b.bitCount - bit % 8));
      else
        for (int k = 0; k < b.bitCount / 8; ++k) row[bit / 8 + k] = static_cast<uint8_t>(bits >> (8 * k));
    }
    out.Write(row.data(), row.size());
  }
  return out.Bytes();
}

void BmpSeeds(const fs::path& dir) {
  const std::vector<uint32_t> rgb565{0xF800, 0x07E0, 0x001F};
  const std::vector<uint32_t> rgb888{0xFF0000, 0x00FF00, 0x0000FF};
  Save(dir / "mono.bmp", Bmp({9, 5, 1}));
  Save(dir / "sixteen_colours.bmp", Bmp({7, 4, 4}));
  Save(dir / "palette.bmp", Bmp({5, 3, 8}));
  Save(dir / "rgb555.bmp", Bmp({5, 3, 16}));
  // The values follow the field order of BmpLayout: header size 40, then compression 3 for bit
  // fields, which goes with the masks.
  Save(dir / "rgb565.bmp", Bmp({5, 3, 16, 40, 3, rgb565}));
  Save(dir / "top_down.bmp", Bmp({5, -3, 24}));
  Save(dir / "xrgb.bmp", Bmp({4, 3, 32}));
  Save(dir / "v4_masks.bmp", Bmp({4, 3, 32, 108, 3, rgb888}));
  Save(dir / "v5_565.bmp", Bmp({3, 2, 16, 124, 3, rgb565}));
  Save(dir / "core.bmp", Bmp({3, 2, 24, 12}));
  Save(dir / "written.bmp", ImageFile::EncodeBMP(Gradient(6, 4)));
}

// ---- JPEG ----

struct JpegLayout {
  int components = 3;
  bool progressive = false;
  int restartRows = 0;
  bool arithmetic = false;
  bool fullChroma = false;  // 4:4:4 rather than 4:2:0
};

std::vector<uint8_t> Jpeg(const JpegLayout& j) {
  // Neither 19 nor 13 is a multiple of 8, so the blocks at the right and bottom edges are only
  // partly filled.
  const TBitmap24 picture = Gradient(19, 13);
  jpeg_compress_struct cinfo{};
  jpeg_error_mgr errors{};
  cinfo.err = jpeg_std_error(&errors);  // a failure here ends the program, as it should
  jpeg_create_compress(&cinfo);
  unsigned char* buffer = nullptr;
  unsigned long size = 0;
  // With a null buffer the library allocates the output itself and may replace it as it grows, so
  // buffer and size are only final after jpeg_finish_compress.
  jpeg_mem_dest(&cinfo, &buffer, &size);
  cinfo.image_width = static_cast<JDIMENSION>(picture.Width());
  cinfo.image_height = static_cast<JDIMENSION>(picture.Height());
  cinfo.input_components = j.components;
  // JCS_EXT_BGR lets the colour rows of the bitmap go in without reordering their bytes.
  cinfo.in_color_space = j.components == 1 ? JCS_GRAYSCALE : JCS_EXT_BGR;
  // Needs the input colour space set above and overwrites the other parameters, so each option of
  // the layout has to be applied after it and before jpeg_start_compress.
  jpeg_set_defaults(&cinfo);
  jpeg_set_quality(&cinfo, 75, TRUE);
  if (j.progressive) jpeg_simple_progression(&cinfo);
  cinfo.restart_in_rows = j.restartRows;
  cinfo.arith_code = j.arithmetic ? TRUE : FALSE;
  // The defaults sample luma 2 × 2 against 1 × 1 for chroma. Lowering luma to 1 makes them equal,
  // so chroma keeps its full resolution.
  if (j.fullChroma) cinfo.comp_info[0].h_samp_factor = cinfo.comp_info[0].v_samp_factor = 1;
  jpeg_start_compress(&cinfo, TRUE);
  std::vector<uint8_t> grey(static_cast<size_t>(picture.Width()));
  while (cinfo.next_scanline < cinfo.image_height) {
    const uint8_t* row = picture.ScanLine(static_cast<int>(cinfo.next_scanline));
    // The grey picture is the middle byte of each pixel, the green channel, so it changes from row
    // to row but not along a row's blue or red.
    for (size_t x = 0; x < grey.size(); ++x) grey[x] = row[3 * x + 1];
    // The library's row type is not const, though compressing only reads the row.
    JSAMPROW line = const_cast<uint8_t*>(j.components == 1 ? grey.data() : row);
    jpeg_write_scanlines(&cinfo, &line, 1);
  }
  jpeg_finish_compress(&cinfo);
  jpeg_destroy_compress(&cinfo);
  std::vector<uint8_t> bytes(buffer, buffer + size);
  // The library allocated this buffer with malloc and jpeg_destroy_compress does not release it.
  std::free(buffer);
  return bytes;
}

void JpegSeeds(const fs::path& dir) {
  Save(dir / "baseline.jpg", Jpeg({}));
  Save(dir / "full_chroma.jpg", Jpeg({3, false, 0, false, true}));
  Save(dir / "grey.jpg", Jpeg({1}));
  Save(dir / "progressive.jpg", Jpeg({3, true}));
  Save(dir / "restarts.jpg", Jpeg({3, false, 1}));
  Save(dir / "arithmetic.jpg", Jpeg({3, false, 0, true}));
  Save(dir / "written.jpg", ImageFile::EncodeJPEG(Gradient(9, 7)));
  // Found faulty: a frame that claims the largest picture over the data of
  // an 8 × 8 one once had the whole picture allocated before its first row.
  std::vector<uint8_t> claim = ImageFile::EncodeJPEG(Gradient(8, 8));
  // The bound keeps i + 8, the last byte patched, inside the data.
  for (size_t i = 0; i + 8 < claim.size(); ++i)
    if (claim[i] == 0xFF && claim[i + 1] == 0xC0) {  // frame: length, precision, height, width
      // Height and width are two bytes each, high byte first. Overwriting them in place leaves the
      // segment lengths and the compressed data as they were.
      claim[i + 5] = claim[i + 7] = ImageFile::MaxImageSide >> 8;
      claim[i + 6] = claim[i + 8] = ImageFile::MaxImageSide & 0xFF;
      break;
    }
  Save(dir / "claims_largest.jpg", claim);
}

// ---- any picture, by content ----

void ImageSeeds(const fs::path& dir) {
  TBitmap24 runs(12, 4);
  runs.Fill(MakeColor(30, 160, 220));
  // Splits row 2 into runs of 3, 1 and 8 equal pixels, while the other rows are one run of 12.
  runs.SetPixel(3, 2, MakeColor(250, 0, 0));
  Save(dir / "gradient.png", ImageFile::EncodePNG(Gradient(9, 6)));
  Save(dir / "plain.tga", picturebytes::Tga(Gradient(7, 5), false));
  Save(dir / "runs.tga", picturebytes::Tga(runs, true));
  Save(dir / "small.gif", picturebytes::Gif(Gradient(6, 5)));
  Save(dir / "planes.psd", picturebytes::Psd(Gradient(5, 4)));
  Save(dir / "written.bmp", ImageFile::EncodeBMP(Gradient(6, 4)));
  Save(dir / "written.jpg", ImageFile::EncodeJPEG(Gradient(9, 7)));
}

// ---- exported streams and .p3d ----

// A triangle with a textured material, a coloured one and a polyline.
void LoadExportScene(const fs::path& work, int textureSide, T3DScene& scene) {
  // The picture and the library are saved before the OBJ is parsed, since each is named by the
  // next. A second call with the same folder overwrites all three files. A side of 6 gives a
  // picture of 6 × 4.
  Save(work / "tex.bmp", ImageFile::EncodeBMP(Gradient(textureSide, textureSide * 2 / 3)));
  Save(work / "scene.mtl", "newmtl wood\nKd 1 1 1\nmap_Kd tex.bmp\nnewmtl paint\nKd 0.2 0.4 0.6\n");
  Save(work / "scene.obj",
       "mtllib scene.mtl\nv 0 0 0\nv 1 0 0\nv 0 1 0\nv 1 1 1\nvt 0 0\nvt 1 0\nvt 0 1\nvn 0 0 1\n"
       "usemtl wood\nf 1/1/1 2/2/1 3/3/1\nusemtl paint\nf 2 4 3\nl 1 2 3 4\n");
  TObjParser parser;
  if (!parser.ParseFile((work / "scene.obj").string(), scene)) {
    std::cerr << parser.ErrorMessage << '\n';
    std::exit(1);
  }
}

// The member pointer picks the output flag to switch on, so one function serves the three formats.
// The exporter writes to a file, which is read back to get the bytes for the corpus.
std::vector<uint8_t> Export(const T3DScene& scene, bool TQVConvInfo::*target, const fs::path& file) {
  TQV3DStreamDB exporter;
  VectorReport report;
  TQVConvInfo settings = InitialConvInfo();
  settings.ObjectName = "seed";
  settings.FileName = file.string();
  settings.*target = true;
  if (!exporter.ConvertScene(scene, settings, report)) std::exit(1);
  std::vector<uint8_t> bytes;
  FileSystem::ReadFile(file.string(), bytes);
  return bytes;
}

void StreamSeeds(const fs::path& dir, const fs::path& p3dDir, const fs::path& work) {
  T3DScene scene;
  LoadExportScene(work, 6, scene);
  // seed.q3d stays in the work folder, where PackToBin below reads it, so this export has to come
  // first.
  Save(dir / "object.q3d", Export(scene, &TQVConvInfo::MakeQ3D, work / "seed.q3d"));
  Save(dir / "object.bin", Export(scene, &TQVConvInfo::MakeBin, work / "seed.bin"));
  Save(dir / "object.pdb", Export(scene, &TQVConvInfo::MakePDB, work / "seed.pdb"));

  // Two objects packed into one stream.
  TQV3DStreamDB exporter;
  VectorReport report;
  TQVConvInfo settings{};
  settings.FileName = (work / "pack.bin").string();
  const std::string q3d = (work / "seed.q3d").string();
  if (!exporter.PackToBin({q3d, q3d}, settings, report)) std::exit(1);
  std::vector<uint8_t> bytes;
  FileSystem::ReadFile(settings.FileName, bytes);
  Save(dir / "two_objects.bin", bytes);

  // The .p3d of the same scene names its texture, which the target writes
  // beside its input as tex.bmp.
  TOptimizedParser packed;
  // SaveToFile is called directly rather than through Save, so the folder has to be made here.
  fs::create_directories(p3dDir);
  if (!packed.SaveToFile((p3dDir / "textured.p3d").string(), scene)) std::exit(1);

  // A texture of 48 × 32 takes the database past one record of 4096 bytes.
  T3DScene larger;
  LoadExportScene(work, 48, larger);
  Save(dir / "two_records.pdb", Export(larger, &TQVConvInfo::MakePDB, work / "large.pdb"));
}

}  // namespace

// ---- scenes and pipe messages of the model reader ----

// Scenes are built from the bytes as they come, so any bytes make one;
// these steer towards many nodes, meshes and faces.
void SceneSeeds(const fs::path& dir) {
  for (int seed = 0; seed < 6; ++seed) {
    // Sizes grow from 64 bytes for seed 0 to 544 for seed 5. The multiplier is odd for each seed,
    // so the product runs through all byte values before it repeats, and the XOR with i >> 3
    // varies that pattern. For seed 1, byte 8 is (72 + 31) ^ 1 = 102.
    std::vector<uint8_t> bytes(64 + 96 * seed);
    for (size_t i = 0; i < bytes.size(); ++i)
      bytes[i] = static_cast<uint8_t>((i * (7 + 2 * seed) + seed * 31) ^ (i >> 3));
    Save(dir / ("scene" + std::to_string(seed)), bytes);
  }
}

void PipeSeeds(const fs::path& dir) {
  TMeshRead read;
  TMesh& m = read.Mesh;
  m.Positions = {{0, 0, 0, 0}, {1, 0, 0, 0}, {0, 1, 0, 0}};
  m.TexCoords = {{0, 0, 0, 0}, {1, 1, 0, 0}};
  m.Normals = {{0, 0, 1, 0}};
  const int32_t paint = m.MaterialIndex("paint");
  TMmapK& map = m.Materials[paint]->MapKd;
  map.FileName = "*0";
  map.Bitmap = std::make_unique<TBitmap24>(Gradient(3, 2));
  map.Loaded = true;
  // Width and height repeat the size of the gradient above and must change with it.
  map.Width = 3;
  map.Height = 2;
  // The corner counts of the elements must add up to the corners stored, in the same order: three
  // for the face, then two for the line. The face's last corner has no texture coordinate.
  m.AddElement(ekFace, 3, paint);
  m.Corners = {{0, 0, 0}, {1, 1, 0}, {2, TMeshCorner::NoIndex, 0}};
  m.AddElement(ekLine, 2, 0);
  m.Corners.insert(m.Corners.end(), {{0}, {2}});
  // The numbers are element indexes in the order added: body holds the face, and its child arm
  // holds the line.
  m.Groups.Children.push_back({"body", {0}, {{"arm", {1}, {}}}});
  read.Warnings = {"vertex colours ignored in 1 meshes"};
  Save(dir / "mesh", MeshPipe::EncodeMesh(read));
  Save(dir / "error", MeshPipe::EncodeError("cannot read model.glb: the file is broken"));
}

int main(int argc, char** argv) {
  if (argc != 2) {
    std::cerr << "usage: make_seeds CORPUS_DIR\n";
    return 2;
  }
  const fs::path corpus = argv[1];
  const fs::path work = fs::temp_directory_path() / "vu3d_make_seeds";
  // Only StreamSeeds uses this folder, for the files the exporter and parser need on disk. It is
  // removed at the end of a full run; a step that exits early leaves it behind.
  fs::create_directories(work);
  ObjSeeds(corpus / "obj");
  MtlSeeds(corpus / "mtl");
  BmpSeeds(corpus / "bmp");
  JpegSeeds(corpus / "jpeg");
  SceneSeeds(corpus / "aiscene");
  PipeSeeds(corpus / "meshpipe");
  ImageSeeds(corpus / "image");
  // Fills two corpus folders in one call because the .p3d is saved from the scene that was loaded
  // for the streams.
  StreamSeeds(corpus / "decode", corpus / "p3d", work);
  fs::remove_all(work);
  return 0;
}
