/*
 * Steps through nested chunks in a private copy of the file, using a stack of end offsets whose
 * entry 0 is the root. Two limits apply: chunkEnd_ bounds reads from the current record, while
 * endStack_[depth_] bounds the search for child headers. They agree after EnterChunk and part
 * after LeaveChunk, so a record has to be read before its children are entered.
 */
#include "composition/chunk_reader.h"

#include <cstdio>
#include <cstring>
#include <new>

bool ChunkReader::OpenBuffer(const void* data, uint32_t size) {
  Release();
  if (!data || size < kHeaderSize) return false;
  // The spare byte is for the zero that Start writes after the file's data.
  buffer_ = new (std::nothrow) uint8_t[size + 1];
  if (!buffer_) return false;
  memcpy(buffer_, data, size);
  fileSize_ = size;
  Start();
  return true;
}

void ChunkReader::Start() {
  buffer_[fileSize_] = 0;
  rootSize_ = ReadU32(4);
  // rootSize_ keeps the size as stated and only the working end is cut: a root claiming 100 bytes
  // in a 60-byte file ends at 60.
  uint32_t rootEnd = rootSize_;
  if (rootEnd > fileSize_) {
    printf("Warning: the file claims %u bytes but holds %u; reading what is there.\n", rootSize_, fileSize_);
    clipCount_++;
    rootEnd = fileSize_;
  }
  chunkId_ = ReadU32(0);
  chunkOffset_ = 0;
  chunkEnd_ = rootEnd;
  position_ = kHeaderSize;
  depth_ = 0;
  endStack_[0] = rootEnd;
}

uint32_t ChunkReader::ReadU32(uint32_t offset) const {
  uint32_t v;
  // Chunks can begin at any offset, so the value is copied rather than read through a possibly
  // misaligned pointer.
  memcpy(&v, buffer_ + offset, 4);
  return v;
}

uint32_t ChunkReader::Remaining() const {
  if (!buffer_) return 0;
  uint32_t end = endStack_[depth_];
  return position_ < end ? end - position_ : 0;
}

bool ChunkReader::PeekId(uint32_t* id) const {
  if (!buffer_ || Remaining() < kHeaderSize) return false;
  *id = ReadU32(position_);
  return true;
}

bool ChunkReader::ReadBytes(void* destination, int32_t n) {
  // Reading nothing succeeds only while a chunk is current; a negative count fails without
  // touching the destination.
  if (n <= 0) return n == 0 && buffer_ && position_ <= chunkEnd_;
  memset(destination, 0, static_cast<size_t>(n));
  // Subtracting from the end avoids the overflow that position_ + n could have. A failed read
  // leaves zeros in the destination and does not move the position.
  if (!buffer_ || position_ > chunkEnd_ || static_cast<uint32_t>(n) > chunkEnd_ - position_) return false;
  memcpy(destination, buffer_ + position_, static_cast<size_t>(n));
  position_ += static_cast<uint32_t>(n);
  return true;
}

bool ChunkReader::ReadString(char* destination, int32_t capacity) {
  if (capacity <= 0) return false;
  memset(destination, 0, static_cast<size_t>(capacity));
  if (!buffer_) return false;
  int32_t copied = 0;
  while (copied < capacity && position_ < chunkEnd_) {
    char c = static_cast<char>(buffer_[position_++]);
    destination[copied++] = c;
    if (c == 0) return true;
  }
  // The text was cut short. With capacity 4 and "abcdef" the result is "abc", but the position has
  // moved by 4 and the rest stays unread.
  destination[capacity - 1] = 0;
  return false;
}

bool ChunkReader::EnterChunk(uint32_t id) {
  if (!buffer_) return false;
  if (depth_ >= kMaxDepth) {
    printf("Warning: chunks nested deeper than %i are not read.\n", kMaxDepth);
    return false;
  }
  uint32_t parentEnd = endStack_[depth_];
  if (position_ >= parentEnd || parentEnd - position_ < kHeaderSize) return false;
  uint32_t offset = position_;
  // Another id leaves the position alone, so the caller can try a different kind of chunk at the
  // same place.
  if (ReadU32(offset) != id) return false;
  uint32_t size = ReadU32(offset + 4);
  // For a parent ending at 100 and a header at 80, 20 bytes are left, so a claim of 50 is cut to
  // 20.
  uint32_t room = parentEnd - offset;
  if (size > room) {
    printf("Warning: chunk %u at offset %u claims %u bytes, only %u are left in its parent; clipped.\n", id,
           offset, size, room);
    size = room;
    clipCount_++;
  } else if (size < kHeaderSize) {
    printf("Warning: chunk %u at offset %u claims %u bytes, less than its header.\n", id, offset, size);
    size = kHeaderSize;
    clipCount_++;
  }
  // The start goes in at the old depth and the end at the new one, which is why endStack_ has one
  // slot more.
  openStack_[depth_++] = offset;
  endStack_[depth_] = offset + size;
  chunkId_ = id;
  chunkOffset_ = offset;
  chunkEnd_ = offset + size;
  position_ = offset + kHeaderSize;
  return true;
}

bool ChunkReader::LeaveChunk() {
  if (!buffer_ || depth_ == 0) return false;
  // Jumps to the end whatever was read, so unknown trailing data is skipped. The end has to be
  // fetched before the depth drops.
  position_ = endStack_[depth_];
  chunkOffset_ = openStack_[--depth_];
  // No chunk is current until the next EnterChunk: a bound equal to the header offset, which
  // lies before the position, lets no read through.
  chunkId_ = 0;
  chunkEnd_ = chunkOffset_;
  return true;
}

void ChunkReader::Release() {
  delete[] buffer_;
  buffer_ = nullptr;
  fileSize_ = 0;
  rootSize_ = 0;
  clipCount_ = 0;
  chunkId_ = chunkOffset_ = chunkEnd_ = position_ = 0;
  depth_ = 0;
  endStack_[0] = 0;
}
