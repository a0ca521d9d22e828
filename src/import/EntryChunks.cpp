// A chunk's first statement starts a line, and so starts where the one
// reading of the whole text would start it: after a line end nothing of a
// token runs on, so the first character that is no blank starts a token,
// and a keyword there ends whatever statement came before. Where a chunk
// holds something else, its reading stops and starts again at its next
// line of entries; which stretches are used is the parser's to say by
// position, so a cut in a bad place costs time and never changes a result.
#include "import/EntryChunks.h"

#include <algorithm>
#include <cstring>
#include <new>
#include <string_view>
#include <system_error>

namespace {

constexpr char EndOfText = 26;

bool Blank(char c) { return c == ' ' || c == '\t'; }
bool LineEnd(char c) { return c == '\r' || c == '\n'; }
bool EntryKeyword(int32_t type) { return type == ObjKeyword::V || type == ObjKeyword::VT || type == ObjKeyword::VN; }

// Where the keyword v, vt or vn starts when it is the first token of the
// line that starts at `p`; -1 when the line starts otherwise. The text is
// followed by end-of-text characters, so the character after a keyword at
// its end can be read.
int32_t EntryKeywordAt(const char* text, int32_t p, int32_t end) {
  while (p < end && Blank(text[p])) ++p;
  if (p >= end || (text[p] | 0x20) != 'v') return -1;
  int32_t after = p + 1;
  if ((text[after] | 0x20) == 't' || (text[after] | 0x20) == 'n') ++after;
  const char c = text[after];
  return Blank(c) || LineEnd(c) || c == EndOfText ? p : -1;
}

// The keyword of the first line that starts at `from` or after it and
// before `end` with v, vt or vn; -1 when there is none.
int32_t NextEntryLine(const char* text, int32_t from, int32_t end) {
  int32_t p = from;
  if (p > 0)
    while (p < end && !LineEnd(text[p - 1])) ++p;
  for (; p < end; ++p) {
    if (const int32_t keyword = EntryKeywordAt(text, p, end); keyword >= 0) return keyword;
    while (p < end && !LineEnd(text[p])) ++p;
  }
  return -1;
}

// The first line of entries of each piece of `bytes` characters; pieces
// without one are left out.
std::vector<int32_t> ChunkStarts(const char* text, int32_t length, int32_t bytes) {
  std::vector<int32_t> starts;
  const int32_t count = length / bytes;
  for (int32_t j = 0; j < count; ++j) {
    const int32_t from = j * bytes, to = j + 1 < count ? from + bytes : length;
    if (const int32_t start = NextEntryLine(text, from, to); start >= 0) starts.push_back(start);
  }
  return starts;
}

struct TFlips {
  bool reverseU, reverseV;
};

// Each statement of entries takes 5 characters at least, from its keyword
// to the next one ("vt 1 "); the last one of a chunk may end after it.
constexpr int32_t ShortestEntry = 5;
size_t MostEntries(int32_t start, int32_t end) { return static_cast<size_t>((end - start) / ShortestEntry + 1); }

// Where a chunk's entries go; a chunk that holds more than that room (which
// the shortest statement rules out) is left to the parser.
struct TEntrySpace {
  T3DVector* next;
  T3DVector* end;
};
struct TSpaceFull {};

// The statements of `Keyword` from the current token on, into `stretch`;
// false when the parser refuses the last of them.
template <int32_t Keyword>
bool ReadRun(TTokenizer& reader, int32_t end, TFlips flips, TEntrySpace& space, TEntryStretch& stretch) {
  constexpr TEntryStatement form = EntryStatement(Keyword);
  if (stretch.Runs.empty() || stretch.Runs.back().Keyword != Keyword) stretch.Runs.push_back({Keyword, 0});
  TEntryStretch::TRun& run = stretch.Runs.back();
  const auto take = [&](const double* values, int32_t count) {
    if (space.next == space.end) throw TSpaceFull();
    new (space.next++) T3DVector(StatementEntry<Keyword>(values, count, flips.reverseU, flips.reverseV));
    ++run.Count;
  };
  TNumberSinkOf sink(take);
  double k[form.Most];
  const int32_t count = reader.NumberStatements(k, form.Least, form.Most, sink, end);
  if (count < form.Least || (count == form.Most && reader.TokenType == tkNumber)) return false;
  take(k, count);
  return true;
}

// The entry statements from the current token on, up to the first other
// token or one that starts at `end` or later.
void ReadStretch(TTokenizer& reader, int32_t end, TFlips flips, TEntrySpace& space, TEntryStretch& stretch) {
  stretch.Entries = space.next;
  while (EntryKeyword(reader.TokenType) && reader.TokenStart() < end) {
    const auto read = [&](auto keyword) {
      return ReadRun<decltype(keyword)::value>(reader, end, flips, space, stretch);
    };
    if (!WithEntryKeyword(reader.TokenType, read)) {
      stretch.Refused = true;
      return;
    }
  }
  stretch.Resume = reader.TokenStart();
}

// The stretches of the chunk from `start` to `end`.
void ReadChunk(TTokenizer& reader, int32_t start, int32_t end, TFlips flips, TEntrySpace space,
               std::vector<TEntryStretch>& stretches) {
  const char* const text = reader.Text().data();
  for (int32_t from = start; from >= 0;) {
    reader.Seek(from);
    TEntryStretch& stretch = stretches.emplace_back();
    stretch.Start = from;
    ReadStretch(reader, end, flips, space, stretch);
    // A statement refused ends the reading of the whole text.
    if (stretch.Refused || stretch.Resume >= end || reader.TokenType == tkEndOfFile) return;
    from = NextEntryLine(text, stretch.Resume + 1, end);
  }
}

int ThreadCount(int wanted) {
  if (wanted > 0) return std::min(wanted, TEntryChunks::MaxThreads);
  return std::clamp(static_cast<int>(std::thread::hardware_concurrency()), 1, TEntryChunks::MaxThreads);
}

}  // namespace

void TEntryChunks::Read(const TTokenizer& text, bool reverseU, bool reverseV) {
  Clear();
  const std::string_view all = text.Text();
  const auto length = static_cast<int32_t>(all.size());
  const int threads = ThreadCount(Threads);
  if (threads < 2 || ChunkBytes <= 0 || length / ChunkBytes < 2) return;
  const std::vector<int32_t> starts = ChunkStarts(all.data(), length, ChunkBytes);
  if (starts.size() < 2) return;
  const auto end = [&](size_t j) { return j + 1 < starts.size() ? starts[j + 1] : length; };
  size_t roomSize = 0;
  for (size_t j = 0; j < starts.size(); ++j) roomSize = std::max(roomSize, MostEntries(starts[j], end(j)));
  const size_t rooms = std::min(Ahead, starts.size());
  room_ = FileSystem::LargeRoom(rooms * roomSize * sizeof(T3DVector));
  if (!room_) return;
  text_ = &text;
  reverseU_ = reverseU, reverseV_ = reverseV;
  chunks_.reserve(starts.size());
  auto* const room = reinterpret_cast<T3DVector*>(room_.get());
  for (size_t j = 0; j < starts.size(); ++j)
    chunks_.push_back({starts[j], end(j), room + j % rooms * roomSize, MostEntries(starts[j], end(j)), {}, false});
  reader_.emplace(ObjSyntax).ReadAlong(text);
  for (size_t i = 1; i < static_cast<size_t>(threads) && i < chunks_.size(); ++i) {
    try {
      threads_.emplace_back(&TEntryChunks::Work, this);
    } catch (const std::system_error&) {
      break;  // the threads there are, or the parser alone, read the rest
    }
  }
}

void TEntryChunks::Work() {
  try {
    TTokenizer reader(ObjSyntax);
    reader.ReadAlong(*text_);
    while (ReadNext(reader)) {
    }
  } catch (...) {
    // Out of memory, say: the chunks this thread did not take are read by the others.
  }
}

// Under lock_. A chunk the parser has passed may still be read by a thread;
// its room is free once that is done.
bool TEntryChunks::RoomFree(size_t j) const { return j < passed_ + Ahead && (j < Ahead || chunks_[j - Ahead].Done); }

bool TEntryChunks::ReadNext(TTokenizer& reader) {
  const size_t j = claimed_.fetch_add(1);
  return j < chunks_.size() && ReadClaimed(j, reader);
}

bool TEntryChunks::ReadClaimed(size_t j, TTokenizer& reader) {
  if (stopping_) return false;
  {
    std::unique_lock<std::mutex> lock(lock_);
    Changed(j).wait(lock, [&] { return RoomFree(j) || stopping_; });
  }
  if (stopping_) return false;
  TChunk& chunk = chunks_[j];
  try {
    // Nothing after a character 26 is read ahead, wherever it ends the
    // text; each thread looks for one in its own chunk, which it then reads
    // from the cache.
    const char* const text = text_->Text().data();
    const auto* stop = static_cast<const char*>(std::memchr(text + chunk.Start, EndOfText, chunk.End - chunk.Start));
    const int32_t end = stop ? static_cast<int32_t>(stop - text) : chunk.End;
    for (int32_t known = endOfText_; stop && end < known && !endOfText_.compare_exchange_weak(known, end);) {
    }
    if (chunk.Start < endOfText_)
      ReadChunk(reader, chunk.Start, end, {reverseU_, reverseV_}, {chunk.Room, chunk.Room + chunk.RoomSize},
                chunk.Stretches);
  } catch (...) {
    // Out of memory, or of room: the parser reads the chunk itself.
    chunk.Stretches.clear();
  }
  {
    const std::lock_guard<std::mutex> guard(lock_);
    chunk.Done = true;
  }
  Changed(j).notify_all();
  return true;
}

// A chunk that no thread has taken yet is read here rather than waited for,
// and so is any before it: the parser claims none past the one it needs,
// whose room would wait for the parser itself to move on.
void TEntryChunks::WaitFor(size_t j) {
  std::unique_lock<std::mutex> lock(lock_);
  while (!chunks_[j].Done) {
    lock.unlock();
    size_t next = claimed_;
    while (next <= j && !claimed_.compare_exchange_weak(next, next + 1)) {
    }
    const bool read = next <= j && ReadClaimed(next, *reader_);
    lock.lock();
    if (!read) Changed(j).wait(lock, [&] { return chunks_[j].Done; });
  }
}

// The parser is done with the chunk's entries. The room of one of the last
// chunks, which no chunk takes again, goes back to the system, so that the
// text's end holds no more than the chunks left to take; one that a thread
// still reads keeps its pages until the whole room goes.
void TEntryChunks::Pass(size_t j) {
  {
    const std::lock_guard<std::mutex> guard(lock_);
    passed_ = j + 1;
    if (j + Ahead >= chunks_.size() && chunks_[j].Done)
      FileSystem::ReleaseRoom(reinterpret_cast<uint8_t*>(chunks_[j].Room), chunks_[j].RoomSize * sizeof(T3DVector));
  }
  Changed(j).notify_all();
}

void TEntryChunks::Clear() {
  {
    const std::lock_guard<std::mutex> guard(lock_);
    stopping_ = true;
  }
  for (std::condition_variable& changed : changed_) changed.notify_all();
  for (std::thread& thread : threads_) thread.join();
  threads_.clear();
  stopping_ = false;
  chunks_.clear();
  room_.reset();
  claimed_ = 0;
  endOfText_ = INT32_MAX;
  chunk_ = stretch_ = passed_ = 0;
  reader_.reset();
  text_ = nullptr;
}

const TEntryStretch* TEntryChunks::At(int32_t position) {
  for (; chunk_ < chunks_.size() && chunks_[chunk_].End <= position; ++chunk_) {
    Pass(chunk_);
    stretch_ = 0;
  }
  if (chunk_ == chunks_.size() || position < chunks_[chunk_].Start) return nullptr;
  WaitFor(chunk_);
  const std::vector<TEntryStretch>& stretches = chunks_[chunk_].Stretches;
  while (stretch_ < stretches.size() && stretches[stretch_].Start < position) ++stretch_;
  if (stretch_ < stretches.size() && stretches[stretch_].Start == position) return &stretches[stretch_++];
  return nullptr;
}
