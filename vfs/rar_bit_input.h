// Bit reader over one member's packed data in an archive file, most significant bit first.
//
// Reads at most the member's packed size from the file, in chunks. Past the end it feeds
// zero bits but remembers it did, so the decoder can tell a stream that ran out (a corrupt
// or truncated member) from one that ended where it should.
#pragma once

#include <cstdint>
#include <cstdio>
#include <cstring>

class RarBitInput {
 public:
  void Start(FILE* file, int64_t packedSize);

  // After Fill at least 56 bits are buffered: enough for any one token of the format.
  inline void Fill() {
    if (count_ > 56) return;
    if (end_ - pos_ >= 8) {
      uint64_t v;
      memcpy(&v, buffer_ + pos_, 8);
      bits_ |= __builtin_bswap64(v) >> count_;
      pos_ += (63 - count_) >> 3;
      count_ |= 56;
      return;
    }
    FillSlow();
  }
  // The next 16 bits, without consuming them. Needs a Fill since the last 40 bits consumed.
  inline uint32_t Peek16() const { return static_cast<uint32_t>(bits_ >> 48); }
  inline void Skip(int n) {
    bits_ <<= n;
    count_ -= n;
  }
  // n from 0 to 16.
  inline uint32_t Read(int n) {
    if (n == 0) return 0;
    uint32_t v = static_cast<uint32_t>(bits_ >> (64 - n));
    Skip(n);
    return v;
  }

  // True once bits past the end of the packed data were consumed.
  inline bool Overrun() const { return padBytes_ != 0 && padBytes_ * 8 > count_; }
  // Bytes of packed data from the byte holding the next bit to the end.
  int64_t RemainingBytes() const;

 private:
  void FillSlow();

  static constexpr int kBufferSize = 1 << 16;
  FILE* file_ = nullptr;
  int64_t fileLeft_ = 0;
  uint8_t buffer_[kBufferSize];
  int pos_ = 0;
  int end_ = 0;
  uint64_t bits_ = 0;
  int count_ = 0;
  int padBytes_ = 0;
};
