// A VirtualFile over bytes in memory, for decoder tests and fuzz targets: it reads exactly
// what it was given and nothing beyond, so a decoder that overreads shows up under ASan.
#pragma once

#include <cstdint>
#include <cstring>
#include <vector>

#include "vfs/virtual_file.h"

class MemoryFile : public VirtualFile {
 public:
  MemoryFile(const uint8_t* data, size_t size) : VirtualFile(nullptr), data_(data), size_(int32_t(size)) {}
  explicit MemoryFile(const std::vector<uint8_t>& bytes) : MemoryFile(bytes.data(), bytes.size()) {}

  int32_t Read(void* destination, int32_t count) override {
    if (count <= 0) return 0;
    int32_t n = size_ - pos_ < count ? size_ - pos_ : count;
    if (n < count) eof_ = true;
    if (n > 0) std::memcpy(destination, data_ + pos_, size_t(n));
    pos_ += n;
    return n;
  }
  // Like a stdio stream: the end is seen only once a read has run into it.
  bool Eof() override { return eof_; }
  int32_t Tell() override { return pos_; }
  bool Seek(int32_t offset, int32_t origin) override {
    const int32_t base = origin == 0 ? 0 : origin == 1 ? pos_ : size_;
    if (base + offset < 0 || base + offset > size_) return false;
    pos_ = base + offset;
    eof_ = false;
    return true;
  }
  FILE* Handle() override { return nullptr; }
  int32_t Size() override { return size_; }
  bool Close() override { return true; }
  bool Open(const char*) override { return true; }

 private:
  const uint8_t* data_;
  int32_t size_;
  int32_t pos_ = 0;
  bool eof_ = false;
};
