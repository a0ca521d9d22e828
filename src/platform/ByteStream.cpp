/*
 * Moves bytes and fixed-width numbers in and out of one vector at a single shared position.
 * Numbers are split and joined by shifts, so their stored order does not depend on the host's. All
 * of them pass through Write or Read, which check the bounds and advance the position, so reading
 * back what was just written needs a Seek first.
 */
#include "platform/ByteStream.h"

#include <bit>
#include <cstring>

#include "platform/Exception.h"

void ByteStream::Write(const void* bytes, size_t count) {
  if (count == 0) return;
  // After a seek past the end the gap becomes zeros: with 4 bytes held and position 6, writing 2
  // gives 8 bytes, with 4 and 5 zero.
  if (pos_ + count > data_.size()) data_.resize(pos_ + count);
  std::memcpy(data_.data() + pos_, bytes, count);
  pos_ += count;
}

void ByteStream::WriteBE16(uint16_t v) {
  const uint8_t b[2] = {static_cast<uint8_t>(v >> 8), static_cast<uint8_t>(v)};
  Write(b, 2);
}

void ByteStream::WriteBE32(uint32_t v) {
  const uint8_t b[4] = {static_cast<uint8_t>(v >> 24), static_cast<uint8_t>(v >> 16),
                        static_cast<uint8_t>(v >> 8), static_cast<uint8_t>(v)};
  Write(b, 4);
}

void ByteStream::WriteLE16(uint16_t v) {
  const uint8_t b[2] = {static_cast<uint8_t>(v), static_cast<uint8_t>(v >> 8)};
  Write(b, 2);
}

void ByteStream::WriteLE32(uint32_t v) {
  const uint8_t b[4] = {static_cast<uint8_t>(v), static_cast<uint8_t>(v >> 8),
                        static_cast<uint8_t>(v >> 16), static_cast<uint8_t>(v >> 24)};
  Write(b, 4);
}

void ByteStream::WriteLEDouble(double v) {
  const uint64_t bits = std::bit_cast<uint64_t>(v);
  WriteLE32(static_cast<uint32_t>(bits));
  WriteLE32(static_cast<uint32_t>(bits >> 32));
}

void ByteStream::WriteBEDouble(double v) {
  const uint64_t bits = std::bit_cast<uint64_t>(v);
  WriteBE32(static_cast<uint32_t>(bits >> 32));
  WriteBE32(static_cast<uint32_t>(bits));
}

void ByteStream::Read(void* bytes, size_t count) {
  // Checked before copying, so a refused read leaves the position and the destination as they
  // were.
  if (count > Remaining()) throw EStreamError("Stream read error");
  // An empty destination or stream may have no memory at all to copy from.
  if (count == 0) return;
  std::memcpy(bytes, data_.data() + pos_, count);
  pos_ += count;
}

uint8_t ByteStream::ReadU8() {
  uint8_t v;
  Read(&v, 1);
  return v;
}

uint16_t ByteStream::ReadBE16() {
  uint8_t b[2];
  Read(b, 2);
  return static_cast<uint16_t>((b[0] << 8) | b[1]);
}

uint32_t ByteStream::ReadBE32() {
  uint8_t b[4];
  Read(b, 4);
  // Widened before the shift, since a byte of 0x80 or more moved up 24 bits would not fit an int.
  return (uint32_t{b[0]} << 24) | (uint32_t{b[1]} << 16) | (uint32_t{b[2]} << 8) | b[3];
}

uint16_t ByteStream::ReadLE16() {
  uint8_t b[2];
  Read(b, 2);
  return static_cast<uint16_t>(b[0] | (b[1] << 8));
}

uint32_t ByteStream::ReadLE32() {
  uint8_t b[4];
  Read(b, 4);
  return b[0] | (uint32_t{b[1]} << 8) | (uint32_t{b[2]} << 16) | (uint32_t{b[3]} << 24);
}

double ByteStream::ReadLEDouble() {
  // Separate statements fix the order of the halves; with 4 to 7 bytes left, the second throws
  // after the first has advanced the position.
  const uint64_t lo = ReadLE32();
  const uint64_t hi = ReadLE32();
  return std::bit_cast<double>(lo | (hi << 32));
}

double ByteStream::ReadBEDouble() {
  const uint64_t hi = ReadBE32();
  const uint64_t lo = ReadBE32();
  return std::bit_cast<double>(lo | (hi << 32));
}

std::string ByteStream::ReadString(size_t count) {
  std::string s(count, '\0');
  Read(s.data(), count);
  return s;
}
