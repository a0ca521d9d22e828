#pragma once
// The v, vt and vn statements of a long OBJ text, read ahead on a few
// threads. The text is cut into chunks before lines whose first token is
// one of those keywords, where no statement can run on from the line
// before; each chunk is read as far as it holds nothing but those
// statements into stretches of entries in file order. The parser takes a
// stretch where its own reading comes to the stretch's first keyword, and
// reads everything else itself: the other statements, a library that
// restarts the scene, a statement it refuses with its message and line, the
// capacity of the scene met at the same statement.
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <optional>
#include <thread>
#include <type_traits>
#include <vector>

#include "import/Tokenizer.h"
#include "scene/MathTools.h"

// How a number statement of the OBJ text reads.
struct TEntryStatement {
  int32_t Least, Most;
  const char* Keyword;  // as the counts of a capacity error look for it
};
// V, VT, VN and VP in the order of their codes.
constexpr TEntryStatement EntryStatements[] = {{3, 4, "V"}, {1, 3, "VT"}, {3, 3, "VN"}, {1, 3, "VP"}};
constexpr const TEntryStatement& EntryStatement(int32_t keyword) { return EntryStatements[keyword - ObjKeyword::V]; }

// Calls `call` with the keyword V, VT, VN or VP as a constant.
template <class TCall>
decltype(auto) WithEntryKeyword(int32_t keyword, TCall call) {
  switch (keyword) {
    case ObjKeyword::V: return call(std::integral_constant<int32_t, ObjKeyword::V>());
    case ObjKeyword::VT: return call(std::integral_constant<int32_t, ObjKeyword::VT>());
    case ObjKeyword::VN: return call(std::integral_constant<int32_t, ObjKeyword::VN>());
    default: return call(std::integral_constant<int32_t, ObjKeyword::VP>());
  }
}

// The entry a statement of `Keyword` stores from its `count` numbers, the
// texture flips of the import options applied. The third number of vt and
// vp is the weight, kept in w.
template <int32_t Keyword>
T3DVector StatementEntry(const double* k, int32_t count, bool reverseU, bool reverseV) {
  const auto at = [&](int32_t i, double missing) { return i < count ? k[i] : missing; };
  if constexpr (Keyword == ObjKeyword::V) return {k[0], k[1], k[2], at(3, 1.0)};
  if constexpr (Keyword == ObjKeyword::VN) return {k[0], k[1], k[2], 0};
  if constexpr (Keyword == ObjKeyword::VT) {
    const double u = k[0], v = at(1, 0);
    return {reverseU ? 1 - u : u, reverseV ? 1 - v : v, 0, at(2, 0)};
  }
  if constexpr (Keyword == ObjKeyword::VP) return {k[0], at(1, 0), 0, at(2, 1.0)};
}

// Statements read one after another: their entries, and the runs of one
// keyword they make, in file order.
struct TEntryStretch {
  struct TRun {
    int32_t Keyword;
    int32_t Count;
  };
  int32_t Start = 0;   // where the first keyword starts
  int32_t Resume = 0;  // where the token after the last statement starts
  // A statement the parser refuses is in it: the parser reads the stretch
  // itself, to fail where it always does.
  bool Refused = false;
  std::vector<TRun> Runs;
  // As many as the runs count, in the room of the chunks.
  const T3DVector* Entries = nullptr;
};

// Reads chunks on threads of its own while the parser goes through the
// text; the parser waits only for a chunk it has come to and that no thread
// has finished, and reads such a chunk itself when no thread has taken it.
class TEntryChunks {
public:
  // Threads that read at once, the parser's included: 0 for the cores, at
  // most MaxThreads; 1 reads nothing ahead.
  int Threads = 0;
  // Bytes of text per chunk; a text of fewer than two chunks is read by the
  // parser alone, with no thread started.
  int32_t ChunkBytes = 256 * 1024;
  static constexpr int MaxThreads = 8;
  // Chunks read ahead of the parser at most, each into a room of its own;
  // the room of a chunk the parser has passed, once its reading is done,
  // takes the chunk that many places further on. A large text never holds
  // its entries twice over, and the pages of the rooms are written to again
  // rather than given back and faulted in anew.
  static constexpr size_t Ahead = 8;

  TEntryChunks() = default;
  ~TEntryChunks() { Clear(); }
  TEntryChunks(const TEntryChunks&) = delete;
  TEntryChunks& operator=(const TEntryChunks&) = delete;

  // Starts reading the chunks of the text that `text` holds, which stays
  // loaded until Clear.
  void Read(const TTokenizer& text, bool reverseU, bool reverseV);
  // Stops the reading, waits for its threads and forgets every stretch.
  void Clear();
  // The stretch that starts at `position`, if any, once the ones before it
  // are passed: positions are asked in file order.
  const TEntryStretch* At(int32_t position);

private:
  struct TChunk {
    int32_t Start, End;
    // One of the rooms of room_, with space for as many entries as the
    // chunk can hold.
    T3DVector* Room;
    size_t RoomSize;
    std::vector<TEntryStretch> Stretches;
    bool Done = false;  // under lock_
  };
  void Work();
  // Claims the next chunk no one has taken and reads it; false when none is
  // left. It waits while the chunk is too far ahead of the parser, or the
  // chunk whose room it takes is still being read; the parser, which alone
  // moves on, only ever waits for the latter.
  bool ReadNext(TTokenizer& reader);
  bool ReadClaimed(size_t chunk, TTokenizer& reader);
  bool RoomFree(size_t chunk) const;
  void WaitFor(size_t chunk);
  void Pass(size_t chunk);

  const TTokenizer* text_ = nullptr;
  // The rooms of the chunks, Ahead of them at most, side by side.
  FileSystem::TBytes room_;
  bool reverseU_ = false, reverseV_ = false;
  std::vector<TChunk> chunks_;
  std::atomic<size_t> claimed_{0};
  // The first character 26 that a chunk's thread has found.
  std::atomic<int32_t> endOfText_{INT32_MAX};
  std::atomic<bool> stopping_{false};
  std::mutex lock_;
  // A chunk read, or one passed, told at the place of its room: only the
  // parser waiting for that chunk and the thread waiting for that room
  // wake up, not every thread that waits for some room.
  std::condition_variable changed_[Ahead];
  std::condition_variable& Changed(size_t chunk) { return changed_[chunk % Ahead]; }
  // Chunks before this one are passed (under lock_).
  size_t passed_ = 0;
  std::vector<std::thread> threads_;
  // The parser's own reader, for the chunks it reads itself.
  std::optional<TTokenizer> reader_;
  // Where At has come.
  size_t chunk_ = 0, stretch_ = 0;
};
