// Every writer facing a target it cannot write answers with its failure
// message and leaves what was there before as it was: a missing folder, a
// folder in the target's place, a read-only target, a full device and a
// disk that fills up during the write.
#include <linux/capability.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include <gmock/gmock.h>

#include "../shell/WorkbenchSupport.h"
#include "platform/Exception.h"
#include "platform/FileSystem.h"
#include "shell/Config.h"

namespace {

namespace fs = std::filesystem;
using testing::Contains;
using testing::ElementsAre;
using testing::IsEmpty;
using testing::StartsWith;

enum class Fault { None, MissingFolder, FolderAsTarget, ReadOnlyTarget, FullDevice, FullDisk };

const char* FaultName(Fault fault) {
  switch (fault) {
    case Fault::None: return "NoFault";
    case Fault::MissingFolder: return "MissingFolder";
    case Fault::FolderAsTarget: return "FolderAsTarget";
    case Fault::ReadOnlyTarget: return "ReadOnlyTarget";
    case Fault::FullDevice: return "FullDevice";
    case Fault::FullDisk: return "FullDisk";
  }
  return "";
}

// The superuser passes over permission bits by its capabilities to
// override them; while this lives the calling thread has given those up, so
// that a read-only file or folder binds it like anyone else.
class PermissionsBind {
public:
  PermissionsBind() {
    if (geteuid() != 0) return;
    if (syscall(SYS_capget, &header_, saved_) != 0) return;
    __user_cap_data_struct bound[2] = {saved_[0], saved_[1]};
    for (int cap : {CAP_DAC_OVERRIDE, CAP_DAC_READ_SEARCH, CAP_FOWNER})
      bound[cap / 32].effective &= ~(1u << (cap % 32));
    dropped_ = syscall(SYS_capset, &header_, bound) == 0;
  }
  ~PermissionsBind() {
    if (dropped_) syscall(SYS_capset, &header_, saved_);
  }
  PermissionsBind(const PermissionsBind&) = delete;
  PermissionsBind& operator=(const PermissionsBind&) = delete;
  bool Binding() const { return geteuid() != 0 || dropped_; }

private:
  __user_cap_header_struct header_{_LINUX_CAPABILITY_VERSION_3, 0};
  __user_cap_data_struct saved_[2] = {};
  bool dropped_ = false;
};

class OutputFaults;

// What the system says of the target under each fault.
std::string Reason(Fault fault, const std::string& target) {
  switch (fault) {
    case Fault::MissingFolder: return "No such file or directory";
    case Fault::FolderAsTarget: return "Is a directory";
    case Fault::ReadOnlyTarget: return "Permission denied";
    case Fault::FullDevice: return target + " is not a regular file";
    case Fault::FullDisk: return "File too large";
    case Fault::None: break;
  }
  return "";
}

// A stream export's box: its first line, the report's error, then what the
// system said of the target.
std::string StreamFailure(const char* first, const char* reportLine, const std::string& target,
                          const std::string& why) {
  return std::string(first) + "\r\n" + reportLine + "\r\nCannot write " + target + ": " + why;
}

struct Writer {
  const char* name;
  // The file the command writes, in the folder it is given.
  const char* target;
  // Runs the command as the user would, choosing `folder`/`target` (or the
  // file to split there); true when it says it wrote.
  bool (*run)(OutputFaults& test, const std::string& folder);
  // The message box of a failure, or its beginning when `prefixOnly`; empty
  // for a writer that shows none. `reason` is what the system said of the
  // target.
  std::string (*failure)(const std::string& folder, const std::string& reason);
  // The line the report ends its failure with, when there is one.
  const char* reportLine = nullptr;
  bool prefixOnly = false;
  // The command reads a file of its own from the folder: the file to split,
  // beside which the parts go.
  bool needsOwnFolder = false;
  // The configuration's folder is made when missing, so that a first start
  // can save it.
  bool makesMissingFolder = false;
};

const std::string Previous = "the file as it was before\n";

std::vector<std::string> Listing(const std::string& folder) {
  std::vector<std::string> names;
  if (fs::exists(folder))
    for (const auto& entry : fs::directory_iterator(folder)) names.push_back(entry.path().filename().string());
  std::sort(names.begin(), names.end());
  return names;
}

class OutputFaults : public shelltest::WorkbenchTest, public testing::WithParamInterface<std::tuple<Writer, Fault>> {
public:
  // The writers of the table drive the workbench and its window.
  using WorkbenchTest::W;
  using WorkbenchTest::window;

  void LoadModel(const std::string& text) {
    testsupport::WriteText(dir.File("model.obj"), text);
    Load(dir.File("model.obj"));
    W().Viewer().ResizeView(nullptr, 40, 30);
  }
  // A triangle and a polyline: every export takes them but the Java source,
  // which wants triangles only.
  void LoadTriangleAndLine() { LoadModel("v 0 0 0\nv 1 2 3\nv 4 5 6\nf 1 2 3\nl 1 2 3\n"); }
  void LoadTriangle() { LoadModel("v 0 0 0\nv 1 2 3\nv 4 5 6\nf 1 2 3\n"); }

  bool Export(TStreamTarget target, const std::string& path) {
    LoadTriangleAndLine();
    window.Export = [path](const TExportDialogSetup&, TQVConvInfo& c) {
      c.FileName = path;
      return true;
    };
    return Faulty([&] { return W().ExportStream(target); });
  }

  // Two objects written before the fault, packed under it.
  bool Pack(TPackTarget target, const std::string& path) {
    LoadTriangleAndLine();
    std::vector<std::string> objects;
    for (const char* name : {"a", "b"}) {
      window.Export = [&](const TExportDialogSetup&, TQVConvInfo& c) {
        c.FileName = dir.File(name);
        return true;
      };
      EXPECT_TRUE(W().ExportStream(TStreamTarget::Q3D));
      objects.push_back(dir.File(std::string(name) + ".q3d"));
    }
    window.Messages.clear();
    W().PackList().AddFiles(objects);
    window.Pack = [path](const TPackDialogSetup&, TPackFields& fields) {
      fields.FileName = path;
      return true;
    };
    return Faulty([&] { return W().PackObjects(target); });
  }

  bool Choose(const std::string& path, const std::function<bool()>& command) {
    window.FileAnswers = {path};
    return Faulty(command);
  }

  // Runs the command under the fault that needs the process's help: the
  // full disk is a limit on the size of the files the process writes.
  bool Faulty(const std::function<bool()>& command) {
    if (std::get<Fault>(GetParam()) != Fault::FullDisk) return command();
    struct rlimit before {};
    getrlimit(RLIMIT_FSIZE, &before);
    struct rlimit full = before;
    full.rlim_cur = 16;
    // Past the limit a write fails with EFBIG, once the signal is ignored.
    const auto previousHandler = signal(SIGXFSZ, SIG_IGN);
    setrlimit(RLIMIT_FSIZE, &full);
    const bool done = command();
    setrlimit(RLIMIT_FSIZE, &before);
    signal(SIGXFSZ, previousHandler);
    return done;
  }
};

const Writer Writers[] = {
    {"PalmDatabase", "model.pdb",
     [](OutputFaults& t, const std::string& f) {
       return t.Export(TStreamTarget::PalmDatabase, f + "/model.pdb");
     },
     [](const std::string& f, const std::string& why) {
       return StreamFailure("Fail to create PDB.", "ERROR: Fail to create Palm database.", f + "/model.pdb", why);
     },
     "ERROR: Fail to create Palm database."},
    {"BinaryFile", "model.bin",
     [](OutputFaults& t, const std::string& f) {
       return t.Export(TStreamTarget::Binary, f + "/model.bin");
     },
     [](const std::string& f, const std::string& why) {
       return StreamFailure("Fail to create binary file.", "ERROR: Fail to create Binary file.", f + "/model.bin", why);
     },
     "ERROR: Fail to create Binary file."},
    {"Q3D", "model.q3d",
     [](OutputFaults& t, const std::string& f) {
       return t.Export(TStreamTarget::Q3D, f + "/model.q3d");
     },
     [](const std::string& f, const std::string& why) {
       return StreamFailure("Fail to create Q3D file.", "ERROR: Fail to create Q3D file.", f + "/model.q3d", why);
     },
     "ERROR: Fail to create Q3D file."},
    {"PackedPalmDatabase", "pack.pdb",
     [](OutputFaults& t, const std::string& f) {
       return t.Pack(TPackTarget::PalmDatabase, f + "/pack.pdb");
     },
     [](const std::string& f, const std::string& why) {
       return StreamFailure("Fail to create PDB.", "ERROR: Fail to create Palm database.", f + "/pack.pdb", why);
     },
     "ERROR: Fail to create Palm database."},
    {"PackedBinaryFile", "pack.bin",
     [](OutputFaults& t, const std::string& f) {
       return t.Pack(TPackTarget::Binary, f + "/pack.bin");
     },
     [](const std::string& f, const std::string& why) {
       return StreamFailure("Fail to create binary file.", "ERROR: Fail to create binary file.", f + "/pack.bin", why);
     },
     "ERROR: Fail to create binary file."},
    {"P3D", "model.p3d",
     [](OutputFaults& t, const std::string& f) {
       t.LoadTriangleAndLine();
       return t.Choose(f + "/model.p3d", [&] { return t.W().SavePacked(); });
     },
     [](const std::string& f, const std::string& why) {
       return WithReason("Unable to save/create P3D file: " + f + "/model.p3d", why);
     }},
    {"Java", "applet.java",
     [](OutputFaults& t, const std::string& f) {
       t.LoadTriangle();
       return t.Choose(f + "/applet.java", [&] { return t.W().ExportJava(); });
     },
     [](const std::string& f, const std::string&) { return "Cannot create file \"" + f + "/applet.java\". "; },
     nullptr, true},
    {"CameraPath", "path.bin",
     [](OutputFaults& t, const std::string& f) {
       t.LoadTriangleAndLine();
       return t.Choose(f + "/path.bin", [&] { return t.W().SaveCameraPath(false); });
     },
     [](const std::string&, const std::string& why) { return WithReason("Fail to save Camera Path.", why); }},
    {"SplitParts", "data_Part01.bin",
     [](OutputFaults& t, const std::string& f) {
       return t.Choose(f + "/data.bin", [&] { return t.W().SplitFile(); });
     },
     [](const std::string&, const std::string& why) { return WithReason("Unable to split the file.", why); },
     nullptr, false, true},
    {"BitmapCapture", "scene.bmp",
     [](OutputFaults& t, const std::string& f) {
       t.LoadTriangleAndLine();
       t.window.FilterIndex = cfBitmap;
       return t.Choose(f + "/scene.bmp", [&] {
         t.W().SaveCapture();
         return t.window.Messages.empty();
       });
     },
     [](const std::string&, const std::string& why) { return WithReason(SaveCaptureError, why); }},
    {"JpegCapture", "scene.jpg",
     [](OutputFaults& t, const std::string& f) {
       t.LoadTriangleAndLine();
       t.window.FilterIndex = cfJPEG;
       return t.Choose(f + "/scene.jpg", [&] {
         t.W().SaveCapture();
         return t.window.Messages.empty();
       });
     },
     [](const std::string&, const std::string& why) { return WithReason(SaveCaptureError, why); }},
    // Closing the window writes the configuration and shows nothing, come
    // what may; the writer answers false.
    {"Configuration", Config::ConfigFileName,
     [](OutputFaults& t, const std::string& f) {
       TRecentFiles recent;
       recent.ConfigAddRecentFile("/models/a.obj", true);
       return t.Faulty([&] { return Config::SaveConfigFile(f + "/" + Config::ConfigFileName, TConfig{}, recent); });
     },
     [](const std::string&, const std::string&) { return std::string(); }, nullptr, false, false, true},
};

TEST_P(OutputFaults, TheWriterFailsWithItsMessageAndLeavesThePreviousFile) {
  const auto& [writer, fault] = GetParam();
  const std::string folder = dir.File(fault == Fault::MissingFolder ? "absent/deeper" : "out");
  const std::string target = folder + "/" + writer.target;
  if (fault != Fault::MissingFolder) fs::create_directory(folder);
  if (writer.needsOwnFolder) testsupport::WriteBytes(folder + "/data.bin", std::vector<uint8_t>(1000, 0x5A));
  switch (fault) {
    case Fault::MissingFolder: break;
    case Fault::FolderAsTarget:
      fs::create_directory(target);
      testsupport::WriteText(target + "/kept.txt", Previous);
      break;
    case Fault::FullDevice: fs::create_symlink("/dev/full", target); break;
    case Fault::None:
    case Fault::ReadOnlyTarget:
    case Fault::FullDisk: testsupport::WriteText(target, Previous); break;
  }
  if (fault == Fault::ReadOnlyTarget) {
    chmod(target.c_str(), 0444);
    chmod(folder.c_str(), 0555);
  }
  const std::vector<std::string> before = Listing(folder);

  // A read-only target in a read-only folder: the file may not be written
  // in place, and no new file may replace it.
  std::optional<PermissionsBind> permissions;
  if (fault == Fault::ReadOnlyTarget) permissions.emplace();
  const bool binding = !permissions || permissions->Binding();
  const bool wrote = binding && writer.run(*this, folder);
  permissions.reset();
  if (fault == Fault::ReadOnlyTarget) chmod(folder.c_str(), 0755);
  if (!binding) GTEST_SKIP() << "the superuser could not give up its permission override";

  if (fault == Fault::None || (fault == Fault::MissingFolder && writer.makesMissingFolder)) {
    EXPECT_TRUE(wrote) << testing::PrintToString(window.MessageTexts());
    EXPECT_GT(FileSystem::FileSize(target), 0);
    EXPECT_NE(testsupport::ReadText(target), Previous);
    return;
  }
  EXPECT_FALSE(wrote);
  const std::string failure = writer.failure(folder, Reason(fault, target));
  if (failure.empty())
    EXPECT_THAT(window.MessageTexts(), IsEmpty());
  else if (writer.prefixOnly)
    EXPECT_THAT(window.MessageTexts(), ElementsAre(StartsWith(failure)));
  else
    EXPECT_THAT(window.MessageTexts(), ElementsAre(failure));
  if (writer.reportLine) {
    EXPECT_THAT(report.Lines, Contains(writer.reportLine));
  }

  switch (fault) {
    case Fault::MissingFolder: EXPECT_FALSE(fs::exists(dir.File("absent"))); break;
    case Fault::FolderAsTarget:
      EXPECT_TRUE(fs::is_directory(target));
      EXPECT_EQ(testsupport::ReadText(target + "/kept.txt"), Previous);
      break;
    case Fault::FullDevice:
      EXPECT_TRUE(fs::is_symlink(target));
      EXPECT_EQ(fs::read_symlink(target), "/dev/full");
      break;
    case Fault::None:
    case Fault::ReadOnlyTarget:
    case Fault::FullDisk: EXPECT_EQ(testsupport::ReadText(target), Previous); break;
  }
  // Nothing half-written was left beside the target either.
  EXPECT_EQ(Listing(folder), before);
}

// Every writer under every fault, but the parts of a file beside a missing
// folder: they go beside the file, whose folder exists.
std::vector<std::tuple<Writer, Fault>> Cases() {
  std::vector<std::tuple<Writer, Fault>> cases;
  for (const Writer& writer : Writers)
    for (Fault fault : {Fault::None, Fault::MissingFolder, Fault::FolderAsTarget, Fault::ReadOnlyTarget,
                        Fault::FullDevice, Fault::FullDisk})
      if (!(writer.needsOwnFolder && fault == Fault::MissingFolder)) cases.emplace_back(writer, fault);
  return cases;
}

INSTANTIATE_TEST_SUITE_P(Writers, OutputFaults, testing::ValuesIn(Cases()), [](const auto& info) {
  return std::string(std::get<Writer>(info.param).name) + "_" + FaultName(std::get<Fault>(info.param));
});

}  // namespace
