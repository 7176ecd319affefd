// Bit writer, most significant bit first: the order in which the RAR reader takes bits.
#pragma once

#include <cstdint>
#include <vector>

class BitWriter {
 public:
  void Put(uint32_t value, int count) {
    if (count == 0) return;
    acc_ = (acc_ << count) | (value & ((1ull << count) - 1));
    count_ += count;
    while (count_ >= 8) {
      count_ -= 8;
      bytes_.push_back(static_cast<uint8_t>(acc_ >> count_));
    }
  }
  // Pads the last byte with zero bits.
  void Flush() {
    if (count_ > 0) Put(0, 8 - count_);
  }
  uint64_t BitCount() const { return bytes_.size() * 8 + count_; }
  std::vector<uint8_t>& Bytes() { return bytes_; }

 private:
  uint64_t acc_ = 0;
  int count_ = 0;
  std::vector<uint8_t> bytes_;
};
