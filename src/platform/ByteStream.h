#pragma once
// A growable memory stream with a position, and the fixed-width field
// writers and readers of the file formats. Writes past the end grow the
// stream; reads past the end raise EStreamError.
#include <cstdint>
#include <string>
#include <vector>

class ByteStream {
public:
  ByteStream() = default;
  explicit ByteStream(std::vector<uint8_t> bytes) : data_(std::move(bytes)) {}

  size_t Size() const { return data_.size(); }
  size_t Position() const { return pos_; }
  void Seek(size_t position) { pos_ = position; }
  size_t Remaining() const { return pos_ < data_.size() ? data_.size() - pos_ : 0; }
  void Clear() { data_.clear(); pos_ = 0; }
  void Reserve(size_t n) { data_.reserve(n); }

  const std::vector<uint8_t>& Bytes() const { return data_; }
  std::vector<uint8_t>& Bytes() { return data_; }

  void Write(const void* bytes, size_t count);
  void WriteU8(uint8_t v) { Write(&v, 1); }
  void WriteBE16(uint16_t v);
  void WriteBE32(uint32_t v);
  void WriteLE16(uint16_t v);
  void WriteLE32(uint32_t v);
  void WriteLEDouble(double v);
  void WriteBEDouble(double v);
  void WriteString(const std::string& s) { Write(s.data(), s.size()); }

  void Read(void* bytes, size_t count);
  uint8_t ReadU8();
  uint16_t ReadBE16();
  uint32_t ReadBE32();
  uint16_t ReadLE16();
  uint32_t ReadLE32();
  double ReadLEDouble();
  double ReadBEDouble();
  std::string ReadString(size_t count);

private:
  std::vector<uint8_t> data_;
  size_t pos_ = 0;
};
