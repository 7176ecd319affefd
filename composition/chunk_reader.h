// ChunkReader: walks the chunk tree of a ".vae" file held whole in memory.
//
// A chunk is an 8-byte header (u32 id, u32 size of the whole chunk, header included), a fixed
// record, then child chunks. The reader keeps a stack of entered chunks: EnterChunk(id) opens
// the chunk at the current position when its id is the expected one, ReadBytes/ReadString copy
// from its record, LeaveChunk jumps to its end. The file itself is the root chunk (its id is
// not checked), with its content at offset 8.
//
// Sizes are never trusted: a chunk that claims to reach past its parent (or the root past the
// end of the file) is clipped to the parent's end, and one that claims less than its own
// header is taken as just the header, so every read stays inside the buffer and a loop that
// enters chunks until EnterChunk fails always moves forward. Each clip prints a warning.
#pragma once

#include <cstdint>

class FileSystem;

class ChunkReader {
 public:
  static constexpr int32_t kMaxDepth = 512;
  static constexpr uint32_t kHeaderSize = 8;

  ChunkReader() = default;
  ~ChunkReader() { Release(); }
  ChunkReader(const ChunkReader&) = delete;
  ChunkReader& operator=(const ChunkReader&) = delete;

  // Loads the whole file through the file system. Fails without a path or file system, when
  // the file is not found, empty, shorter than the root header or cannot be allocated.
  bool OpenFile(const char* path, FileSystem* files);
  // Same as OpenFile over bytes already in memory (copied); used by the tools and fuzzers.
  bool OpenBuffer(const void* data, uint32_t size);
  uint32_t FileSize() const { return buffer_ ? fileSize_ : 0; }

  // Zero-fills n bytes, then copies them unless they reach past the current chunk.
  bool ReadBytes(void* destination, int32_t n);
  // Copies up to and including a zero byte, at most capacity bytes, never past the current
  // chunk; the result is always terminated. True when the terminator was in the file.
  bool ReadString(char* destination, int32_t capacity);
  bool EnterChunk(uint32_t id);
  bool LeaveChunk();
  void Release();

  // Inspection, for tools and tests.
  uint32_t Position() const { return position_; }
  int32_t Depth() const { return depth_; }
  uint32_t ChunkId() const { return chunkId_; }
  // Bytes between the position and the end of the innermost open chunk (root included).
  uint32_t Remaining() const;
  // The root chunk's size as the file states it (reads stop at the file's end regardless).
  uint32_t RootSize() const { return rootSize_; }
  // How many chunk sizes (the root's included) were clipped since the file was opened.
  uint32_t ClipCount() const { return clipCount_; }
  // Id of the chunk header at the position, when a whole header fits in the innermost chunk.
  bool PeekId(uint32_t* id) const;

 private:
  void Start();
  uint32_t ReadU32(uint32_t offset) const;

  uint8_t* buffer_ = nullptr;
  uint32_t fileSize_ = 0;
  uint32_t rootSize_ = 0;
  uint32_t clipCount_ = 0;
  uint32_t chunkId_ = 0;
  uint32_t chunkOffset_ = 0;
  uint32_t chunkEnd_ = 0;  // reads stop here; equals chunkOffset_ when no chunk is current
  uint32_t position_ = 0;
  int32_t depth_ = 0;
  uint32_t openStack_[kMaxDepth] = {};
  uint32_t endStack_[kMaxDepth + 1] = {};
};
