// Encoder of the RAR 2.0 method: hash-chain match finding with lazy evaluation, Huffman
// tables per block sent as differences to the previous ones, and (with multimedia on)
// blocks coded through the audio predictor wherever that comes out smaller.
//
// One encoder serves one stream: a single member, or all members of a solid archive in
// turn, whose bytes must then lie one after another in one buffer so that matches can
// reach back into earlier members.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "tools/rarpack/bit_writer.h"
#include "vfs/rar_audio_predictor.h"
#include "vfs/rar_codes.h"

struct RarEncodeOptions {
  int level = 3;            // 1 fastest ... 5 best
  bool multimedia = false;  // try audio blocks (1 to 4 interleaved channels)
};

class Rar20Encoder {
 public:
  explicit Rar20Encoder(const RarEncodeOptions& options);
  ~Rar20Encoder();

  // Encodes data[start, end); data[0, start) are the earlier members of the same stream,
  // all of them already passed to this encoder. start 0 begins a fresh stream.
  std::vector<uint8_t> EncodeMember(const uint8_t* data, size_t start, size_t end);

 private:
  struct Code {
    uint16_t symbol;
    int16_t second;  // distance symbol (after a match symbol) or repeat-length symbol
    uint8_t bits1, bits2;
    uint32_t extra1, extra2;
  };
  struct Match {
    uint32_t length = 0;
    uint32_t distance = 0;
    int score = 0;
  };
  struct LzState {
    uint32_t ring[4];
    uint32_t ringPtr;
    uint32_t lastDist;
    uint32_t lastLength;
  };
  struct AudioPlan {
    int channels;
    int startChannel;
    RarAudioState state;
    std::vector<uint16_t> values;
    double bits;
  };

  void ResetStream();
  void InsertUpTo(size_t pos);
  uint32_t MatchLength(size_t a, size_t b, uint32_t limit) const;
  Match FindMatch(size_t pos, size_t limit) const;
  void ParseLz(size_t from, size_t to, std::vector<Code>& codes);
  Code Classify(uint32_t length, uint32_t distance);
  double LzCost(const std::vector<Code>& codes) const;
  AudioPlan PlanAudio(size_t from, size_t to, int channels) const;

  void EmitSwitch();
  void EmitTables(bool audio, int channels, const uint8_t* lengths, int size);
  void EmitLz(const std::vector<Code>& codes);
  void EmitAudio(const AudioPlan& plan);

  RarEncodeOptions options_;
  int chainDepth_;
  uint32_t niceLength_;
  bool lazy_;

  const uint8_t* data_ = nullptr;
  size_t end_ = 0;
  size_t inserted_ = 0;
  std::unique_ptr<int32_t[]> head3_;
  std::unique_ptr<int32_t[]> head2_;
  std::unique_ptr<int32_t[]> prev_;

  LzState lz_ = {};
  RarAudioState audio_ = {};
  int curChannel_ = 0;

  // The tables the decoder holds at this point of the stream.
  bool haveTables_ = false;
  bool tablesAudio_ = false;
  int tableChannels_ = 1;
  uint8_t oldLengths_[kRarTableSize] = {};
  uint8_t lzLengths_[kRarLzTableSize] = {};
  uint16_t lzCodes_[kRarLzTableSize] = {};
  uint8_t audioLengths_[kRarTableSize] = {};
  uint16_t audioCodes_[kRarTableSize] = {};

  BitWriter out_;
};
