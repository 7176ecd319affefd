#include "vfs/rar_bit_input.h"

void RarBitInput::Start(FILE* file, int64_t packedSize) {
  file_ = file;
  fileLeft_ = packedSize;
  pos_ = end_ = 0;
  bits_ = 0;
  count_ = 0;
  padBytes_ = 0;
}

void RarBitInput::FillSlow() {
  while (count_ <= 56) {
    if (pos_ == end_ && fileLeft_ > 0) {
      size_t want = fileLeft_ < kBufferSize ? static_cast<size_t>(fileLeft_) : kBufferSize;
      size_t got = fread(buffer_, 1, want, file_);
      // A file shorter than its header claims simply ends the data here.
      fileLeft_ = got == want ? fileLeft_ - static_cast<int64_t>(got) : 0;
      pos_ = 0;
      end_ = static_cast<int>(got);
    }
    uint64_t byte = 0;
    if (pos_ < end_) {
      byte = buffer_[pos_++];
    } else if (padBytes_ < 64) {
      padBytes_++;
    } else {
      // Far past the end: the bits are zeros and Overrun is already true.
      bits_ &= ~0ull << (64 - count_);
      count_ = 57;
      return;
    }
    bits_ |= byte << (56 - count_);
    count_ += 8;
  }
}

int64_t RarBitInput::RemainingBytes() const {
  int64_t realBits = static_cast<int64_t>(count_) - padBytes_ * 8;
  if (realBits < 0) realBits = 0;
  realBits += static_cast<int64_t>(end_ - pos_) * 8 + fileLeft_ * 8;
  return (realBits + 7) / 8;
}
