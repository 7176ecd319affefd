// The RAR 2.0 decompressor: LZ matches over a 1 MiB window with Huffman-coded symbols,
// and the multimedia blocks that code bytes through the audio predictor instead.
//
// One object serves one archive scan. Its state (window, tables, distances, predictor)
// carries over from member to member, which is what a solid archive needs; a member
// without the solid flag starts afresh.
#pragma once

#include <cstdint>
#include <cstdio>

#include "vfs/rar_audio_predictor.h"
#include "vfs/rar_bit_input.h"
#include "vfs/rar_codes.h"
#include "vfs/rar_decode_table.h"

class RarUnpack20 {
 public:
  RarUnpack20();
  ~RarUnpack20();
  RarUnpack20(const RarUnpack20&) = delete;
  RarUnpack20& operator=(const RarUnpack20&) = delete;

  // False when the window could not be allocated.
  bool Ready() const { return window_ != nullptr; }

  // Decodes one member whose packed data starts at the file's position. With output, its
  // unpackedSize bytes are written there; without, the member only fills the window (an
  // earlier member of a solid archive). False for a corrupt or truncated stream.
  bool Unpack(FILE* file, int64_t packedSize, int64_t unpackedSize, bool solid, uint8_t* output);

 private:
  void Reset();
  bool ReadTables();
  bool DecodeLoop();
  void ReadLastTables();
  void Flush();
  inline void CopyMatch(uint32_t length, uint32_t distance, uint32_t& writePos, int64_t& remaining);

  uint8_t* window_ = nullptr;
  bool windowUsed_ = false;
  uint32_t writePos_ = 0;
  uint32_t flushPos_ = 0;
  RarBitInput input_;

  RarDecodeTable main_;
  RarDecodeTable dist_;
  RarDecodeTable rep_;
  RarDecodeTable audio_[kRarMaxChannels];
  uint8_t oldLengths_[kRarTableSize] = {};

  uint32_t ring_[4] = {};
  uint32_t ringPtr_ = 0;
  uint32_t lastDist_ = 0;
  uint32_t lastLength_ = 0;

  bool audioBlock_ = false;
  int channels_ = 1;
  int curChannel_ = 0;
  RarAudioState audio_state_ = {};

  uint8_t* output_ = nullptr;
  int64_t outputSize_ = 0;
  int64_t outputPos_ = 0;
  int64_t remaining_ = 0;
};
