// Files and file systems as a careless user or an attacker leaves them: a
// FIFO in place of an input or an output, a process killed mid-write, a
// split that fails or shrinks, a damaged configuration. Each command
// answers at once with its reason and leaves what was there.
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include <gmock/gmock.h>

#include "TestSupport.h"
#include "auxexport/FileSplitter.h"
#include "platform/Bitmap24.h"
#include "platform/ImageFile.h"
#include "platform/IniFile.h"
#include "shell/Config.h"

namespace {

namespace fs = std::filesystem;
using testsupport::InFolder;
using testsupport::Quote;
using testsupport::ReadBytes;
using testsupport::ReadText;
using testsupport::RunCommand;
using testsupport::TempDir;
using testsupport::WriteBytes;
using testsupport::WriteText;
using testing::HasSubstr;

std::vector<std::string> Listing(const std::string& folder) {
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(folder)) names.push_back(entry.path().filename().string());
  std::sort(names.begin(), names.end());
  return names;
}

const std::string Triangle = "v 0 0 0\nv 1 0 0\nv 0 1 0\nf 1 2 3\n";

// ---- a FIFO where a file is expected ----

struct FifoCase {
  const char* name;
  // The arguments, with "%" for the scratch folder.
  std::string args;
  // The FIFO the command meets, in the scratch folder.
  const char* fifo;
  int status;
  // Standard error, with "%" for the scratch folder; for a command that
  // succeeds, a text its output holds.
  std::string said;
};

class FifoInPlaceOfAFile : public testing::TestWithParam<FifoCase> {
protected:
  // A textured triangle and its .p3d, both naming tex.bmp.
  void MakeModels() {
    TBitmap24 texture;
    texture.SetSize(2, 2);
    ASSERT_TRUE(ImageFile::WriteBMP(dir.File("tex.bmp"), texture));
    WriteText(dir.File("m.mtl"), "newmtl skin\nmap_Kd tex.bmp\n");
    WriteText(dir.File("m.obj"), "mtllib m.mtl\nusemtl skin\nv 0 0 0\nv 1 0 0\nv 0 1 0\nvt 0 0\nvt 1 0\nvt 0 1\n"
                                 "f 1/1 2/2 3/3\n");
    ASSERT_EQ(testsupport::RunCli("-q convert " + Quote(dir.File("m.obj")) + " -o " + Quote(dir.File("m.p3d"))).status,
              0);
  }
  TempDir dir;
};

// A command that waited on the FIFO would never end: the time limit turns
// such a hang into a failed case.
TEST_P(FifoInPlaceOfAFile, TheCommandAnswersAtOnceWithTheReason) {
  const FifoCase& c = GetParam();
  const std::string folder = dir.Path().string();
  MakeModels();
  fs::remove(dir.File(c.fifo));
  ASSERT_EQ(mkfifo(dir.File(c.fifo).c_str(), 0644), 0);
  const std::vector<std::string> before = Listing(folder);

  const auto r = RunCommand("timeout 20 '" VU3D_CLI "' -q " + InFolder(c.args, folder));
  EXPECT_EQ(r.status, c.status) << r.err;
  if (c.status == 0)
    EXPECT_THAT(r.out + r.err, HasSubstr(InFolder(c.said, folder)));
  else
    EXPECT_EQ(r.err, InFolder(c.said, folder));
  EXPECT_TRUE(fs::is_fifo(dir.File(c.fifo)));
  EXPECT_EQ(Listing(folder), before);
}

const FifoCase FifoCases[] = {
    {"InfoOfAPackedScene", "info %/f.p3d", "f.p3d", 1,
     "Unable to load P3D file: %/f.p3d (%/f.p3d is not a regular file)\n"},
    {"InfoOfAModel", "info %/f.obj", "f.obj", 1,
     "The file \"%/f.obj\" doesn't exist.\n"},
    {"InspectAStream", "inspect %/f.bin", "f.bin", 1, "Cannot read %/f.bin (%/f.bin is not a regular file)\n"},
    {"InspectAPackedScene", "inspect %/f.p3d", "f.p3d", 1, "Cannot read %/f.p3d (%/f.p3d is not a regular file)\n"},
    {"Split", "split %/f.bin", "f.bin", 1, "Unable to split the file. (%/f.bin is not a regular file)\n"},
    {"Pack", "pack -o %/pack.pdb %/f.q3d", "f.q3d", 1,
     "Fail to create PDB.\nCannot read %/f.q3d (%/f.q3d is not a regular file)\n"},
    {"ConvertOntoAFifo", "convert %/m.obj -o %/out.p3d", "out.p3d", 1,
     "Unable to save/create P3D file: %/out.p3d (%/out.p3d is not a regular file)\n"},
    {"RenderOntoAFifo", "render %/m.obj -o %/out.png", "out.png", 1,
     "Unable to write the picture %/out.png (%/out.png is not a regular file)\n"},
    // A texture that cannot be read leaves the model without it.
    {"TextureOfAModel", "info --json %/m.obj", "tex.bmp", 0, "\"textureLoaded\": false"},
    {"TextureOfAPackedScene", "info --json %/m.p3d", "tex.bmp", 0, "\"textureLoaded\": false"},
};

INSTANTIATE_TEST_SUITE_P(Commands, FifoInPlaceOfAFile, testing::ValuesIn(FifoCases),
                         [](const auto& info) { return std::string(info.param.name); });

// ---- a writer killed mid-write ----

// Bytes the process has written so far, by its own account.
long long BytesWritten(pid_t pid) {
  std::ifstream io("/proc/" + std::to_string(pid) + "/io");
  std::string key;
  long long value = 0;
  while (io >> key >> value)
    if (key == "wchar:") return value;
  return -1;
}

class KilledWriter : public testing::TestWithParam<int> {};

TEST_P(KilledWriter, LeavesNoTemporaryFileAndThePreviousPicture) {
  const int signal = GetParam();
  TempDir dir;
  WriteText(dir.File("m.obj"), Triangle);
  const std::string target = dir.File("big.bmp");
  WriteText(target, "the previous picture\n");

  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    execl(VU3D_CLI, VU3D_CLI, "-q", "render", dir.File("m.obj").c_str(), "-o", target.c_str(), "--size", "8000x8000",
          static_cast<char*>(nullptr));
    _exit(127);
  }
  // A few megabytes out of some 190: the picture is being written.
  long long written = 0;
  while ((written = BytesWritten(child)) >= 0 && written < (4 << 20))
    std::this_thread::sleep_for(std::chrono::microseconds(200));
  kill(child, signal);
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);

  EXPECT_EQ(Listing(dir.Path().string()), (std::vector<std::string>{"big.bmp", "m.obj"}));
  if (WIFSIGNALED(status)) {
    EXPECT_EQ(WTERMSIG(status), signal);
    EXPECT_EQ(ReadText(target), "the previous picture\n");
  } else {
    // The write ended before the signal came: the picture is whole.
    EXPECT_EQ(fs::file_size(target), 54u + 8000u * 8000u * 3u);
  }
}

INSTANTIATE_TEST_SUITE_P(Signals, KilledWriter, testing::Values(SIGTERM, SIGINT),
                         [](const auto& info) { return std::string(info.param == SIGTERM ? "SIGTERM" : "SIGINT"); });

// ---- split as one set ----

std::vector<uint8_t> Filled(size_t size, uint8_t value) { return std::vector<uint8_t>(size, value); }

TEST(SplitAsASet, ASmallerSourceLeavesNoStalePart) {
  TempDir dir;
  const std::string source = dir.File("data.bin");
  WriteBytes(source, Filled(5 * 64000, 1));
  int32_t parts = 0;
  ASSERT_TRUE(FileSplitter::SplitFile(source, parts));
  ASSERT_EQ(parts, 5);
  WriteBytes(source, Filled(64000 + 10, 2));
  ASSERT_TRUE(FileSplitter::SplitFile(source, parts));
  EXPECT_EQ(parts, 2);
  EXPECT_EQ(Listing(dir.Path().string()),
            (std::vector<std::string>{"data.bin", "data_Part01.bin", "data_Part02.bin"}));
  EXPECT_EQ(ReadBytes(dir.File("data_Part02.bin")), Filled(10, 2));
}

// The fourth part of five cannot be written: the parts of the earlier
// split stay as they were, though three new ones had been written.
TEST(SplitAsASet, AFailureLeavesTheEarlierPartsAndSaysWhy) {
  TempDir dir;
  const std::string source = dir.File("data.bin");
  WriteBytes(source, Filled(64000 + 5, 1));
  int32_t parts = 0;
  ASSERT_TRUE(FileSplitter::SplitFile(source, parts));
  fs::create_directory(dir.File("data_Part04.bin"));
  const std::vector<std::string> before = Listing(dir.Path().string());
  WriteBytes(source, Filled(5 * 64000, 2));

  std::string why;
  EXPECT_FALSE(FileSplitter::SplitFile(source, parts, &why));
  EXPECT_EQ(why, "Is a directory");
  EXPECT_EQ(parts, 0);
  EXPECT_EQ(Listing(dir.Path().string()), before);
  EXPECT_EQ(ReadBytes(dir.File("data_Part01.bin")), Filled(64000, 1));
  EXPECT_EQ(ReadBytes(dir.File("data_Part02.bin")), Filled(5, 1));
}

// ---- a damaged configuration ----

struct DamagedConfig {
  const char* name;
  std::string bytes;
  const char* reason;
  // A folder in the file's place, which no read can take.
  bool folder = false;
};

// The user's colours in UTF-16, as another editor may save them.
std::string Utf16(const std::string& text) {
  std::string wide = "\xFF\xFE";
  for (char c : text) wide += std::string{c, '\0'};
  return wide;
}

// Settings that read well, but padded past the size of any real one.
std::string Oversized() {
  std::string text = "[Config]\nBackColor=255\n";
  while (text.size() <= IniFile::MaxSize) text += "; padding of a file far larger than any settings file\n";
  return text;
}

class DamagedConfiguration : public testing::TestWithParam<DamagedConfig> {};

// The file is set aside with one line that says so, the defaults are used,
// and the next save starts a new file beside the old bytes.
TEST_P(DamagedConfiguration, IsSetAsideAsBadAndNeverOverwritten) {
  const DamagedConfig& c = GetParam();
  TempDir dir;
  const std::string path = dir.File(Config::ConfigFileName);
  if (c.folder)
    fs::create_directory(path);
  else
    WriteText(path, c.bytes);

  TConfig config;
  config.BackColor = 1;
  TRecentFiles recent;
  const std::string notice = Config::LoadConfigFile(path, config, recent);
  EXPECT_EQ(notice, "WARNING: The configuration " + path + " could not be read (" + InFolder(c.reason, path) +
                        "); it was kept as " + path + ".bad and the default settings are used.");
  EXPECT_EQ(config.BackColor, TConfig{}.BackColor);
  EXPECT_TRUE(recent.Entries().empty());
  EXPECT_FALSE(fs::exists(path));
  // What the user had, as it was.
  auto kept = [&] { return c.folder ? fs::is_directory(path + ".bad") : ReadText(path + ".bad") == c.bytes; };
  EXPECT_TRUE(kept());

  ASSERT_TRUE(Config::SaveConfigFile(path, config, recent));
  EXPECT_TRUE(kept());
  TConfig again;
  EXPECT_EQ(Config::LoadConfigFile(path, again, recent), "");
  EXPECT_FALSE(again.FirstLaunch);
}

const DamagedConfig DamagedConfigs[] = {
    {"Utf16", Utf16("[Config]\r\nBackColor=255\r\n[Files]\r\nF00=/models/a.obj\r\n"), "not a settings file"},
    {"Binary", std::string("\x7F" "ELF\x02\x01\x01\0\0\0", 10) + std::string(200, '\x90'), "not a settings file"},
    {"Oversized", Oversized(), "% holds more than 1048576 bytes"},
    {"Folder", "", "% is not a regular file", true},
};

INSTANTIATE_TEST_SUITE_P(Files, DamagedConfiguration, testing::ValuesIn(DamagedConfigs),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
