// A VirtualFile over bytes in memory, for loading scenes without a file system.
#pragma once

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <vector>

#include "vfs/virtual_file.h"

// Borrows the bytes and never frees them, so they must stay in place for as long as the file is
// read.
class MemoryFile : public VirtualFile {
 public:
  MemoryFile(const uint8_t* data, size_t size) : VirtualFile(nullptr), data_(data), size_(int32_t(size)) {}
  explicit MemoryFile(const std::vector<uint8_t>& bytes) : MemoryFile(bytes.data(), bytes.size()) {}

  int32_t Read(void* destination, int32_t count) override {
    // Clamps to what is left: asking for 10 bytes with 6 remaining returns 6, and a negative count
    // or the end gives 0.
    int32_t n = std::max(0, std::min(count, size_ - position_));
    if (n > 0) std::memcpy(destination, data_ + position_, size_t(n));
    position_ += n;
    return n;
  }
  bool Eof() override { return position_ >= size_; }
  int32_t Tell() override { return position_; }
  bool Seek(int32_t offset, int32_t origin) override {
    int32_t base = origin == 0 ? 0 : origin == 1 ? position_ : size_;
    // The end itself is a valid position. A target outside the bytes returns false and leaves the
    // position as it was.
    if (base + offset < 0 || base + offset > size_) return false;
    position_ = base + offset;
    return true;
  }
  FILE* Handle() override { return nullptr; }
  int32_t Size() override { return size_; }
  bool Close() override { return true; }
  bool Open(const char*) override { return true; }

 private:
  const uint8_t* data_;
  int32_t size_;
  int32_t position_ = 0;
};
