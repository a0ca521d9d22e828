#include "platform/TemporaryNames.h"

#include <limits.h>
#include <signal.h>
#include <unistd.h>

#include <atomic>
#include <cstring>
#include <mutex>
#include <random>

namespace TemporaryNames {
namespace {

// The handler may only read what is already in place, so the names live in
// fixed storage: a slot is claimed, filled, then marked in use.
enum State : int { Free, Filling, InUse };

// All zeros to start with, so that the slots need no code at start-up and
// take no memory until they are used.
struct TSlot {
  std::atomic<int> State{Free};
  std::atomic<bool> Folder{false};  // else a file
  std::atomic<int> Parts{0};        // of a folder: its files 1 … Parts
  char Path[PATH_MAX] = {};
};

// More writers at once than slots is far beyond what the program does; the
// names beyond them are written without the guard.
constexpr int SlotCount = 64;
constinit TSlot Slots[SlotCount];

// Appends the decimal digits of `value` at `to`, which has room for them.
char* AppendNumber(char* to, int value) {
  char digits[12];
  int n = 0;
  do {
    digits[n++] = static_cast<char>('0' + value % 10);
    value /= 10;
  } while (value > 0);
  while (n > 0) *to++ = digits[--n];
  *to = '\0';
  return to;
}

void RemoveFolderOfParts(const char* folder, int parts) {
  char file[PATH_MAX + 16];
  const size_t length = std::strlen(folder);
  std::memcpy(file, folder, length);
  file[length] = '/';
  for (int k = 1; k <= parts; ++k) {
    AppendNumber(file + length + 1, k);
    ::unlink(file);
  }
  ::rmdir(folder);
}

// Only async-signal-safe calls from here on.
void RemoveAndDie(int signal) {
  for (TSlot& slot : Slots) {
    if (slot.State.load() != InUse) continue;
    if (slot.Folder.load())
      RemoveFolderOfParts(slot.Path, slot.Parts.load());
    else
      ::unlink(slot.Path);
  }
  // The default action, restored on entry, ends the process with the
  // signal's own status.
  ::raise(signal);
}

// Installed at the first temporary name; a handler the program set for
// itself, or an ignored signal, is left as it is.
void InstallHandlers() {
  for (int signal : {SIGINT, SIGTERM}) {
    struct sigaction current {};
    if (::sigaction(signal, nullptr, &current) != 0 || current.sa_handler != SIG_DFL) continue;
    struct sigaction ours {};
    ours.sa_handler = RemoveAndDie;
    sigemptyset(&ours.sa_mask);
    ours.sa_flags = SA_RESETHAND | SA_NODEFER;
    ::sigaction(signal, &ours, nullptr);
  }
}

}  // namespace

void TName::Hold(const std::string& path, bool folder) {
  static std::once_flag installed;
  std::call_once(installed, InstallHandlers);
  Release();
  if (path.size() >= PATH_MAX) return;
  for (int i = 0; i < SlotCount; ++i) {
    int expected = Free;
    if (!Slots[i].State.compare_exchange_strong(expected, Filling)) continue;
    std::memcpy(Slots[i].Path, path.c_str(), path.size() + 1);
    Slots[i].Folder.store(folder);
    Slots[i].Parts.store(0);
    Slots[i].State.store(InUse);
    slot_ = i;
    return;
  }
}

void TName::SetParts(int count) {
  if (slot_ >= 0) Slots[slot_].Parts.store(count);
}

void TName::Release() {
  if (slot_ < 0) return;
  Slots[slot_].State.store(Free);
  slot_ = -1;
}

std::string Beside(const std::string& path) {
  constexpr size_t MaxName = 255;
  constexpr char Letters[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
  constexpr size_t Random = 6;
  thread_local std::mt19937 generator{std::random_device{}()};
  std::uniform_int_distribution<size_t> pick(0, sizeof Letters - 2);

  const size_t slash = path.find_last_of('/');
  const std::string folder = slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
  const std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
  std::string temporary = folder + "." + name.substr(0, MaxName - Random - 2) + ".";
  for (size_t i = 0; i < Random; ++i) temporary += Letters[pick(generator)];
  return temporary;
}

}  // namespace TemporaryNames
