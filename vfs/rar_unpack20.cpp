/*
 * Unpack takes one member through the window: Reset and ReadTables unless it is solid, then
 * DecodeLoop, ReadLastTables and a last Flush. DecodeLoop writes at writePos_, and Flush hands on
 * the bytes between flushPos_ and writePos_ before new ones can overwrite them. Tables, distances
 * and window stay as they are for a solid member, so the members of a solid archive must be
 * unpacked in order.
 */
#include "vfs/rar_unpack20.h"

#include <cstring>
#include <new>

RarUnpack20::RarUnpack20() {
  window_ = new (std::nothrow) uint8_t[kRarWindowSize];
  if (window_) memset(window_, 0, kRarWindowSize);
}

RarUnpack20::~RarUnpack20() { delete[] window_; }

// Needs a window, which Unpack checks first. With it zeroed, a match reaching back before the
// member's first byte copies zeros.
void RarUnpack20::Reset() {
  // A fresh window is already zero; clearing a megabyte per lookup is not free.
  if (windowUsed_) memset(window_, 0, kRarWindowSize);
  windowUsed_ = false;
  writePos_ = flushPos_ = 0;
  memset(ring_, 0, sizeof(ring_));
  ringPtr_ = lastDist_ = lastLength_ = 0;
  memset(oldLengths_, 0, sizeof(oldLengths_));
  audioBlock_ = false;
  channels_ = 1;
  curChannel_ = 0;
  audio_state_ = {};
  // Tables left from an earlier member must not serve this one: an empty table decodes
  // nothing, so a stream that does not begin with its tables fails.
  uint8_t none[RarDecodeTable::kMaxSymbols] = {};
  main_.Build(none, kRarMainSymbols);
  dist_.Build(none, kRarDistSymbols);
  rep_.Build(none, kRarRepSymbols);
  for (RarDecodeTable& t : audio_) t.Build(none, kRarAudioSymbols);
}

bool RarUnpack20::ReadTables() {
  input_.Fill();
  uint32_t head = input_.Read(2);
  audioBlock_ = (head & 2) != 0;
  // When the low bit is set, the lengths below are differences from the previous tables; otherwise
  // they add to zero.
  if (!(head & 1)) memset(oldLengths_, 0, sizeof(oldLengths_));
  int tableSize = kRarLzTableSize;
  if (audioBlock_) {
    channels_ = static_cast<int>(input_.Read(2)) + 1;
    // The new block may have fewer channels than the last one, and curChannel_ indexes audio_.
    if (curChannel_ >= channels_) curChannel_ = 0;
    tableSize = kRarAudioSymbols * channels_;
  }
  uint8_t bitLengths[kRarBitLengthSymbols];
  for (int i = 0; i < kRarBitLengthSymbols; i++) {
    input_.Fill();
    bitLengths[i] = static_cast<uint8_t>(input_.Read(4));
  }
  RarDecodeTable bitTable;
  if (!bitTable.Build(bitLengths, kRarBitLengthSymbols)) return false;

  uint8_t table[kRarTableSize];
  int i = 0;
  while (i < tableSize) {
    input_.Fill();
    if (input_.Overrun()) return false;
    int symbol = bitTable.Decode(input_);
    if (symbol < 0) return false;
    if (symbol < 16) {
      // Differences wrap modulo 16: an old length of 14 plus symbol 3 gives 17 & 15 = 1.
      table[i] = static_cast<uint8_t>((symbol + oldLengths_[i]) & 15);
      i++;
    } else if (symbol == 16) {
      // Repeats the length just sent: meaningless as the first one.
      if (i == 0) return false;
      int n = static_cast<int>(input_.Read(2)) + 3;
      for (; n > 0 && i < tableSize; n--, i++) table[i] = table[i - 1];
    } else {
      // Symbol 17 stands for 3 to 10 zeros, a higher one for 11 to 138. A run that goes too far is
      // cut at tableSize.
      int n = symbol == 17 ? static_cast<int>(input_.Read(3)) + 3 : static_cast<int>(input_.Read(7)) + 11;
      for (; n > 0 && i < tableSize; n--) table[i++] = 0;
    }
  }
  // The loop tests before each symbol, so the last one may still have read past the end.
  if (input_.Overrun()) return false;
  if (audioBlock_) {
    for (int c = 0; c < channels_; c++)
      if (!audio_[c].Build(table + c * kRarAudioSymbols, kRarAudioSymbols)) return false;
  } else {
    if (!main_.Build(table, kRarMainSymbols) || !dist_.Build(table + kRarMainSymbols, kRarDistSymbols) ||
        !rep_.Build(table + kRarMainSymbols + kRarDistSymbols, kRarRepSymbols))
      return false;
  }
  memcpy(oldLengths_, table, tableSize);
  return true;
}

inline void RarUnpack20::CopyMatch(uint32_t length, uint32_t distance, uint32_t& writePos, int64_t& remaining) {
  // Every match enters the ring, repeats included, so ring codes count back from the latest match
  // of whatever kind.
  ring_[ringPtr_++ & 3] = distance;
  lastDist_ = distance;
  lastLength_ = length;
  remaining -= length;
  uint32_t dst = writePos;
  uint32_t src = (dst - distance) & kRarWindowMask;
  uint8_t* w = window_;
  if (src + length <= kRarWindowSize && dst + length <= kRarWindowSize) {
    // A distance close to the window size puts the source just ahead of the destination:
    // such copies overlap too and must go byte by byte.
    if (src + length <= dst || dst + length <= src) {
      memcpy(w + dst, w + src, length);
    } else {
      // Going forward one byte at a time lets a match read its own output: distance 1 and length 5
      // repeat one byte five times.
      for (uint32_t i = 0; i < length; i++) w[dst + i] = w[src + i];
    }
  } else {
    for (uint32_t i = 0; i < length; i++) w[(dst + i) & kRarWindowMask] = w[(src + i) & kRarWindowMask];
  }
  writePos = (dst + length) & kRarWindowMask;
}

void RarUnpack20::Flush() {
  uint32_t from = flushPos_;
  uint32_t count = (writePos_ - from) & kRarWindowMask;
  flushPos_ = writePos_;
  if (!output_) return;
  // A last match may run past the member's end; those bytes are not the member's.
  if (count > outputSize_ - outputPos_) count = static_cast<uint32_t>(outputSize_ - outputPos_);
  // Splits the copy where the window wraps: from 6 bytes before its end, a count of 10 takes 6
  // bytes there and 4 from the start.
  uint32_t first = kRarWindowSize - from < count ? kRarWindowSize - from : count;
  memcpy(output_ + outputPos_, window_ + from, first);
  memcpy(output_ + outputPos_ + first, window_, count - first);
  outputPos_ += count;
}

bool RarUnpack20::DecodeLoop() {
  // The hot state lives in locals, and the window is written through a pointer that aliases
  // nothing else: byte stores would otherwise make the compiler reload every member.
  uint8_t* __restrict window = window_;
  uint32_t wp = writePos_;
  int64_t remaining = remaining_;
  bool ok = true;
  while (remaining >= 0) {
    // The masked difference is the room left before wp reaches unflushed bytes; below 270 they are
    // flushed first. Equal positions mean that nothing is pending, so wp must never catch up with
    // flushPos_ by writing.
    if (((flushPos_ - wp) & kRarWindowMask) < 270 && flushPos_ != wp) {
      writePos_ = wp;
      Flush();
    }
    input_.Fill();
    if (input_.Overrun()) {
      ok = false;
      break;
    }

    if (audioBlock_) {
      int x = audio_[curChannel_].Decode(input_);
      if (x < 0) {
        ok = false;
        break;
      }
      if (x == kRarAudioNewTables) {
        if (!ReadTables()) {
          ok = false;
          break;
        }
        // ReadTables may have switched the block type, so it is tested again before the next
        // symbol.
        continue;
      }
      window[wp] = RarAudioDecode(audio_state_.channel[curChannel_], audio_state_.channelDelta, x);
      wp = (wp + 1) & kRarWindowMask;
      if (++curChannel_ == channels_) curChannel_ = 0;
      remaining--;
      continue;
    }

    int s = main_.Decode(input_);
    if (s < 256) {
      if (s < 0) {
        ok = false;
        break;
      }
      window[wp] = static_cast<uint8_t>(s);
      wp = (wp + 1) & kRarWindowMask;
      remaining--;
    } else if (s >= kRarMatchFirst) {
      s -= kRarMatchFirst;
      uint32_t length = kRarLengthBase[s] + 3 + input_.Read(kRarLengthBits[s]);
      int d = dist_.Decode(input_);
      if (d < 0) {
        ok = false;
        break;
      }
      uint32_t distance = kRarDistBase[d] + 1 + input_.Read(kRarDistBits[d]);
      CopyMatch(length + RarMatchBonus(distance), distance, wp, remaining);
    } else if (s == kRarNewTables) {
      if (!ReadTables()) {
        ok = false;
        break;
      }
    } else if (s == kRarRepeatLast) {
      CopyMatch(lastLength_, lastDist_, wp, remaining);
    } else if (s < kRarShortFirst) {
      // Counts back from the newest distance: an s of 257 reads the slot at ringPtr_ - 1, 258 the
      // one before it.
      uint32_t distance = ring_[(ringPtr_ - (s - 256)) & 3];
      int r = rep_.Decode(input_);
      if (r < 0) {
        ok = false;
        break;
      }
      uint32_t length = kRarLengthBase[r] + 2 + input_.Read(kRarLengthBits[r]);
      CopyMatch(length + RarRingBonus(distance), distance, wp, remaining);
    } else {
      s -= kRarShortFirst;
      uint32_t distance = kRarShortBase[s] + 1 + input_.Read(kRarShortBits[s]);
      CopyMatch(2, distance, wp, remaining);
    }
  }
  writePos_ = wp;
  remaining_ = remaining;
  return ok && !input_.Overrun();
}

// A solid archive may send the next member's tables at the end of this one.
void RarUnpack20::ReadLastTables() {
  if (input_.RemainingBytes() < 5) return;
  input_.Fill();
  if (audioBlock_) {
    // A failure here is ignored, because this member's own data is already decoded.
    if (audio_[curChannel_].Decode(input_) == kRarAudioNewTables) ReadTables();
  } else if (main_.Decode(input_) == kRarNewTables) {
    ReadTables();
  }
}

bool RarUnpack20::Unpack(FILE* file, int64_t packedSize, int64_t unpackedSize, bool solid, uint8_t* output) {
  if (!window_) return false;
  output_ = output;
  outputSize_ = unpackedSize;
  outputPos_ = 0;
  input_.Start(file, packedSize);
  // A solid member reads no tables at its start and goes on with those in force after the previous
  // one.
  if (!solid) {
    Reset();
    if (!ReadTables()) return false;
  }
  // The loop runs while this is not negative: size 3 allows three literals at 2, 1 and 0, then
  // stops at -1. Size 0 never enters it.
  remaining_ = unpackedSize - 1;
  windowUsed_ = true;
  bool ok = DecodeLoop();
  if (ok) ReadLastTables();
  // Runs after a failed decode too, so flushPos_ meets writePos_ again and no leftover bytes reach
  // the next member's output.
  Flush();
  return ok && (!output_ || outputPos_ == outputSize_);
}
