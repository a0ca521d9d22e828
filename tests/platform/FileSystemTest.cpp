// Reads take regular files only and never wait on one; the atomic writer
// keeps what the user had around the file it replaces.
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include <gmock/gmock.h>

#include "TestSupport.h"
#include "platform/FileSystem.h"

namespace {

namespace fs = std::filesystem;
using testsupport::ReadText;
using testsupport::TempDir;
using testsupport::WriteText;
using testing::HasSubstr;

std::vector<std::string> Listing(const TempDir& dir) {
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(dir.Path())) names.push_back(entry.path().filename().string());
  std::sort(names.begin(), names.end());
  return names;
}

struct ReadCase {
  const char* name;
  // Makes the file to read in `dir` and gives its path.
  std::function<std::string(const TempDir& dir)> make;
  // The reason given, with the path put for "%".
  std::string reason;
  size_t limit = FileSystem::NoLimit;
};

std::string Placed(std::string text, const std::string& path) {
  if (const size_t at = text.find('%'); at != std::string::npos) text.replace(at, 1, path);
  return text;
}

class ReadRefusal : public testing::TestWithParam<ReadCase> {};

// A FIFO with no writer would block an ordinary open for ever; each case
// must answer at once, for whole files and texts alike.
TEST_P(ReadRefusal, ReadsFailAtOnceWithTheReason) {
  const ReadCase& c = GetParam();
  TempDir dir;
  const std::string path = c.make(dir);
  std::vector<uint8_t> bytes{1, 2, 3};
  std::string why;
  EXPECT_FALSE(FileSystem::ReadFile(path, bytes, &why, c.limit));
  EXPECT_EQ(why, Placed(c.reason, path));
  EXPECT_TRUE(bytes.empty());
  if (c.limit != FileSystem::NoLimit) return;
  FileSystem::TFileBytes text;
  why.clear();
  EXPECT_FALSE(FileSystem::ReadText(path, text, 4, &why));
  EXPECT_EQ(why, Placed(c.reason, path));
  FileSystem::TInputFile in;
  why.clear();
  EXPECT_FALSE(in.Open(path, &why));
  EXPECT_EQ(why, Placed(c.reason, path));
}

const ReadCase ReadCases[] = {
    {"Fifo",
     [](const TempDir& d) {
       mkfifo(d.File("pipe.obj").c_str(), 0644);
       return d.File("pipe.obj");
     },
     "% is not a regular file"},
    {"Folder", [](const TempDir& d) { return d.Path().string(); }, "% is not a regular file"},
    {"Device", [](const TempDir&) { return std::string("/dev/zero"); }, "% is not a regular file"},
    {"Missing", [](const TempDir& d) { return d.File("none.obj"); }, "No such file or directory"},
    {"OverTheLimit",
     [](const TempDir& d) {
       WriteText(d.File("big.ini"), std::string(11, 'x'));
       return d.File("big.ini");
     },
     "% holds more than 10 bytes", 10},
    // Its size reads as 0: only a read to the end finds that it is too long.
    {"UnsizedOverTheLimit", [](const TempDir&) { return std::string("/proc/self/maps"); },
     "% holds more than 10 bytes", 10},
};

INSTANTIATE_TEST_SUITE_P(Inputs, ReadRefusal, testing::ValuesIn(ReadCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(FileSystemRead, AFileWhoseSizeReadsAsZeroIsReadToItsEnd) {
  const std::string path = "/proc/self/status";
  ASSERT_EQ(FileSystem::FileSize(path), 0);
  std::vector<uint8_t> bytes;
  ASSERT_TRUE(FileSystem::ReadFile(path, bytes));
  EXPECT_THAT(std::string(bytes.begin(), bytes.end()), HasSubstr("\nPid:\t"));
  FileSystem::TFileBytes text;
  ASSERT_TRUE(FileSystem::ReadText(path, text, 1));
  EXPECT_THAT(std::string(reinterpret_cast<const char*>(text.Storage.get()), text.Size), HasSubstr("\nPid:\t"));
}

// Large texts are mapped rather than read; the text is the same, cut at
// its first NUL, and the room behind it is the reader's to write, also where
// the file ends on a page boundary and the room lies past its last page.
TEST(FileSystemRead, ATextIsTheSameMappedOrReadWithItsRoomBehind) {
  TempDir dir;
  constexpr size_t Mib = size_t{1} << 20, Spare = 40;
  const struct {
    size_t size;
    size_t nul;  // where a NUL stands, or the size for none
  } cases[] = {{Mib - 1, Mib - 1}, {Mib, Mib}, {Mib + 1, Mib + 1}, {Mib + 4096 * 3, Mib + 4096 * 3},
               {Mib + 4096 * 3, Mib + 4096 * 3 - 1}, {Mib + 100, 10}, {2 * Mib - 7, Mib + 5}};
  for (const auto& c : cases) {
    std::string bytes(c.size, 'x');
    for (size_t i = 0; i < c.size; i += 61) bytes[i] = static_cast<char>('a' + i % 26);
    if (c.nul < c.size) bytes[c.nul] = '\0';
    WriteText(dir.File("big.obj"), bytes);
    FileSystem::TFileBytes text;
    ASSERT_TRUE(FileSystem::ReadText(dir.File("big.obj"), text, Spare)) << c.size;
    ASSERT_EQ(text.Size, c.nul) << c.size;
    EXPECT_EQ(std::string_view(reinterpret_cast<const char*>(text.Storage.get()), text.Size),
              std::string_view(bytes).substr(0, c.nul))
        << c.size;
    std::fill_n(text.Storage.get() + text.Size, Spare, uint8_t{26});
    EXPECT_EQ(text.Storage[text.Size + Spare - 1], 26);
  }
  // The file is as it was: the text's pages are the reader's own.
  std::string last(2 * Mib - 7, 'x');
  for (size_t i = 0; i < last.size(); i += 61) last[i] = static_cast<char>('a' + i % 26);
  last[Mib + 5] = '\0';
  EXPECT_EQ(ReadText(dir.File("big.obj")), last);
}

// ---- writing ----

const std::string Old = "old content\n";
const std::string New = "new content, longer than the old\n";

bool Write(const std::string& path, std::string* why = nullptr) {
  return FileSystem::WriteFileAtomic(path, New.data(), New.size(), why);
}

mode_t ModeOf(const std::string& path) {
  struct stat st {};
  stat(path.c_str(), &st);
  return st.st_mode & 07777;
}

TEST(AtomicWriter, WritesThroughASymbolicLinkToItsTarget) {
  TempDir dir;
  fs::create_directory(dir.File("real"));
  WriteText(dir.File("real/model.pdb"), Old);
  fs::create_symlink("real/model.pdb", dir.File("link.pdb"));
  fs::create_symlink("link.pdb", dir.File("link2.pdb"));
  ASSERT_TRUE(Write(dir.File("link2.pdb")));
  EXPECT_TRUE(fs::is_symlink(dir.File("link2.pdb")));
  EXPECT_TRUE(fs::is_symlink(dir.File("link.pdb")));
  EXPECT_EQ(ReadText(dir.File("real/model.pdb")), New);
  EXPECT_EQ(Listing(dir), (std::vector<std::string>{"link.pdb", "link2.pdb", "real"}));

  // A dangling link makes the file it names.
  fs::create_symlink("real/new.pdb", dir.File("dangling.pdb"));
  ASSERT_TRUE(Write(dir.File("dangling.pdb")));
  EXPECT_EQ(ReadText(dir.File("real/new.pdb")), New);
}

TEST(AtomicWriter, KeepsTheModeOfTheFileItReplacesAndGivesANewFileTheUsualOne) {
  TempDir dir;
  for (mode_t mode : {0600, 0640, 0755, 0604}) {
    WriteText(dir.File("kept.bin"), Old);
    chmod(dir.File("kept.bin").c_str(), mode);
    ASSERT_TRUE(Write(dir.File("kept.bin")));
    EXPECT_EQ(ModeOf(dir.File("kept.bin")), mode);
  }
  const mode_t mask = umask(022);
  ASSERT_TRUE(Write(dir.File("fresh.bin")));
  umask(mask);
  EXPECT_EQ(ModeOf(dir.File("fresh.bin")), 0644u);
}

TEST(AtomicWriter, AHardLinkKeepsTheOldContent) {
  TempDir dir;
  WriteText(dir.File("model.pdb"), Old);
  fs::create_hard_link(dir.File("model.pdb"), dir.File("other.pdb"));
  ASSERT_TRUE(Write(dir.File("model.pdb")));
  EXPECT_EQ(ReadText(dir.File("model.pdb")), New);
  EXPECT_EQ(ReadText(dir.File("other.pdb")), Old);
}

// The temporary name is cut to fit, so every name the folder takes can be
// written.
TEST(AtomicWriter, NamesUpToTheLongestAFolderTakes) {
  TempDir dir;
  for (size_t length : {240, 248, 250, 255}) {
    const std::string name = std::string(length - 4, 'n') + ".pdb";
    WriteText(dir.File(name), Old);
    std::string why;
    ASSERT_TRUE(Write(dir.File(name), &why)) << length << ": " << why;
    EXPECT_EQ(ReadText(dir.File(name)), New);
    EXPECT_EQ(Listing(dir), std::vector<std::string>{name});
    fs::remove(dir.File(name));
  }
}

TEST(AtomicWriter, RefusesAFifoAndAcceptsDevNull) {
  TempDir dir;
  const std::string fifo = dir.File("out.p3d");
  mkfifo(fifo.c_str(), 0644);
  std::string why;
  EXPECT_FALSE(Write(fifo, &why));
  EXPECT_EQ(why, fifo + " is not a regular file");
  EXPECT_TRUE(fs::is_fifo(fifo));
  EXPECT_EQ(Listing(dir), std::vector<std::string>{"out.p3d"});

  fs::create_symlink("/dev/null", dir.File("null.pdb"));
  EXPECT_TRUE(Write(dir.File("null.pdb")));
  EXPECT_TRUE(Write("/dev/null"));
  EXPECT_TRUE(fs::is_character_file("/dev/null"));
}

// ---- several files as one ----

TEST(StagedFiles, NothingTakesItsPlaceBeforeTheCommitNorAfterAFailure) {
  TempDir dir;
  WriteText(dir.File("a.bin"), Old);
  fs::create_directory(dir.File("c.bin"));
  {
    FileSystem::TStagedFiles files;
    std::string why;
    ASSERT_TRUE(files.Add(dir.File("a.bin"), New.data(), New.size(), &why));
    ASSERT_TRUE(files.Add(dir.File("b.bin"), New.data(), New.size(), &why));
    EXPECT_EQ(ReadText(dir.File("a.bin")), Old);
    EXPECT_FALSE(fs::exists(dir.File("b.bin")));
    EXPECT_FALSE(files.Add(dir.File("c.bin"), New.data(), New.size(), &why));
    EXPECT_EQ(why, "Is a directory");
  }
  EXPECT_EQ(ReadText(dir.File("a.bin")), Old);
  EXPECT_EQ(Listing(dir), (std::vector<std::string>{"a.bin", "c.bin"}));

  FileSystem::TStagedFiles files;
  ASSERT_TRUE(files.Add(dir.File("a.bin"), New.data(), New.size(), nullptr));
  ASSERT_TRUE(files.Add(dir.File("b.bin"), New.data(), New.size(), nullptr));
  ASSERT_TRUE(files.Commit(nullptr));
  EXPECT_EQ(ReadText(dir.File("a.bin")), New);
  EXPECT_EQ(ReadText(dir.File("b.bin")), New);
  EXPECT_EQ(Listing(dir), (std::vector<std::string>{"a.bin", "b.bin", "c.bin"}));
}

}  // namespace

namespace {

// Pages made ready for writing keep what was written to them, whether the
// range starts inside a page or covers ones never touched.
TEST(FileSystemRoom, PagesPreparedForWritingKeepTheirContent) {
  const size_t size = 64 * 1024;
  FileSystem::TBytes room = FileSystem::LargeRoom(size);
  ASSERT_TRUE(room);
  std::fill_n(room.get(), 5000, uint8_t{7});
  FileSystem::PrepareForWriting(room.get() + 4999, size - 4999);
  EXPECT_EQ(std::count(room.get(), room.get() + 5000, uint8_t{7}), 5000);
  EXPECT_EQ(std::count(room.get() + 5000, room.get() + size, uint8_t{0}), static_cast<ptrdiff_t>(size - 5000));
  FileSystem::PrepareForWriting(room.get(), 0);
}

}  // namespace
