/*
 * Turns a member into RAR 2.0 bits one block at a time. ParseLz chooses literals and matches with
 * the help of hash chains, and EmitLz counts the resulting symbols, sends the tables and then the
 * codes. With multimedia on, PlanAudio also prices the block for each channel count, and the form
 * with the lowest estimate is sent. Match history, predictor state and the last tables persist
 * across blocks and solid members, in step with what the decoder holds, so members must be encoded
 * in stream order, the first with start 0.
 */
#include "tools/rarpack/rar20_encoder.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "tools/rarpack/huffman_builder.h"

namespace {

constexpr int kHashBits = 16;
constexpr uint32_t kMaxLength = 257;  // codable by every kind of match at every distance
constexpr uint32_t kMaxDistance = kRarWindowSize - 1;
constexpr int kLiteralBits = 8;
constexpr size_t kLzBlock = 1 << 17;
// Audio blocks are shorter so that a member mixing sound and other data can switch often.
constexpr size_t kMixedBlock = 1 << 15;

struct LengthCodes {
  // Indexed by what is left of a length after its minimum is taken off. The largest case is a ring
  // match without bonus, 257 - 2 = 255, which just fits.
  uint8_t symbol[256];
  LengthCodes() {
    for (int b = 0; b < 256; b++) {
      int i = 27;
      while (kRarLengthBase[i] > b) i--;
      symbol[b] = static_cast<uint8_t>(i);
    }
  }
};
const LengthCodes kLengthCodes;

int DistanceSymbol(uint32_t value) {
  // upper_bound finds the first base above the value, so the entry before it is the range that
  // contains it.
  return static_cast<int>(std::upper_bound(kRarDistBase, kRarDistBase + 48, value) - kRarDistBase) - 1;
}
int ShortSymbol(uint32_t value) {
  int i = 7;
  while (kRarShortBase[i] > value) i--;
  return i;
}

uint32_t Hash3(const uint8_t* p) {
  uint32_t v = p[0] | p[1] << 8 | p[2] << 16;
  // The top 16 bits of the product are the best mixed ones. Different triples can share a slot, so
  // a candidate still has to be compared byte by byte.
  return (v * 2654435761u) >> (32 - kHashBits);
}
uint32_t Hash2(const uint8_t* p) { return p[0] | p[1] << 8; }

// Bits of an ideal code for these counts; a fair guess of what the real tables will cost.
double EntropyBits(const uint32_t* freq, int count) {
  // Counts of 2, 1 and 1 cost 2 * 1 + 2 + 2 = 6 bits for the symbols plus 3 * 4 for the table, 18
  // in all.
  double total = 0;
  for (int i = 0; i < count; i++) total += freq[i];
  double bits = 0;
  for (int i = 0; i < count; i++)
    if (freq[i]) bits += freq[i] * std::log2(total / freq[i]) + 4;  // + its share of the table
  return bits;
}

struct LengthSymbol {
  uint8_t symbol;
  uint8_t extra;
};

// The lengths as the bit-length code sends them: differences to the old lengths, runs of
// the previous length (16) and runs of zeros (17, 18).
std::vector<LengthSymbol> RunLengths(const uint8_t* lengths, const uint8_t* old, int size) {
  std::vector<LengthSymbol> out;
  int i = 0;
  while (i < size) {
    if (lengths[i] == 0) {
      // Zero runs stand for zeros themselves, not for differences, so the old lengths do not
      // matter here. The cap of 138 leaves at most 127 for the 7 extra bits of symbol 18.
      int z = 1;
      while (i + z < size && lengths[i + z] == 0 && z < 138) z++;
      if (z >= 11) {
        out.push_back({18, static_cast<uint8_t>(z - 11)});
        i += z;
        continue;
      }
      if (z >= 3) {
        out.push_back({17, static_cast<uint8_t>(z - 3)});
        i += z;
        continue;
      }
    } else if (i > 0 && lengths[i] == lengths[i - 1]) {
      int r = 0;
      while (i + r < size && lengths[i + r] == lengths[i - 1] && r < 6) r++;
      // A run of at most 6 leaves 0 to 3 for the two extra bits. A length equal to its old value
      // goes out as difference 0 instead.
      if (r >= 3 && lengths[i] != old[i]) {
        out.push_back({16, static_cast<uint8_t>(r - 3)});
        i += r;
        continue;
      }
    }
    // The difference wraps modulo 16: going from 5 to 3 sends 14, and the decoder gets (5 + 14) &
    // 15 = 3.
    out.push_back({static_cast<uint8_t>((lengths[i] - old[i]) & 15), 0});
    i++;
  }
  return out;
}

const int kLengthExtraBits[19] = {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 2, 3, 7};

}  // namespace

Rar20Encoder::Rar20Encoder(const RarEncodeOptions& options) : options_(options) {
  static const int kDepth[6] = {0, 4, 8, 24, 64, 256};
  static const uint32_t kNice[6] = {0, 16, 32, 64, 128, kMaxLength};
  int level = std::clamp(options.level, 1, 5);
  chainDepth_ = kDepth[level];
  niceLength_ = kNice[level];
  lazy_ = level >= 3;
  // These arrays stay unfilled until ResetStream runs, so the first EncodeMember call on an object
  // must have start 0.
  head3_.reset(new int32_t[1 << kHashBits]);
  head2_.reset(new int32_t[1 << 16]);
  prev_.reset(new int32_t[kRarWindowSize]);
}

Rar20Encoder::~Rar20Encoder() = default;

void Rar20Encoder::ResetStream() {
  // -1 marks an empty slot. prev_ needs no clearing, since a slot is read only for a position that
  // was inserted, and inserting writes it.
  std::fill(head3_.get(), head3_.get() + (1 << kHashBits), -1);
  std::fill(head2_.get(), head2_.get() + (1 << 16), -1);
  inserted_ = 0;
  lz_ = {};
  audio_ = {};
  curChannel_ = 0;
  haveTables_ = false;
  tablesAudio_ = false;
  tableChannels_ = 1;
  memset(oldLengths_, 0, sizeof(oldLengths_));
}

void Rar20Encoder::InsertUpTo(size_t pos) {
  for (; inserted_ < pos; inserted_++) {
    // A position too close to the end for three or two bytes is passed over, so hashing never
    // reads beyond the data.
    if (inserted_ + 2 < end_) {
      uint32_t h = Hash3(data_ + inserted_);
      prev_[inserted_ & kRarWindowMask] = head3_[h];
      head3_[h] = static_cast<int32_t>(inserted_);
    }
    if (inserted_ + 1 < end_) head2_[Hash2(data_ + inserted_)] = static_cast<int32_t>(inserted_);
  }
}

uint32_t Rar20Encoder::MatchLength(size_t a, size_t b, uint32_t limit) const {
  uint32_t n = 0;
  while (n + 8 <= limit) {
    uint64_t x, y;
    memcpy(&x, data_ + a + n, 8);
    memcpy(&y, data_ + b + n, 8);
    // On a little-endian machine the lowest differing bit lies in the first differing byte: if it
    // is bit 19, 19 >> 3 = 2 more bytes match.
    if (x != y) return n + (__builtin_ctzll(x ^ y) >> 3);
    n += 8;
  }
  while (n < limit && data_[a + n] == data_[b + n]) n++;
  return n;
}

// The best match at pos by a rough bit cost: a repeated distance is cheap, a long distance
// costs its extra bits.
Rar20Encoder::Match Rar20Encoder::FindMatch(size_t pos, size_t limit) const {
  Match best;
  // The limit is the end of the block, so no match runs into the next block, which may be coded as
  // audio.
  uint32_t maxLen = static_cast<uint32_t>(std::min<size_t>(kMaxLength, limit - pos));
  if (maxLen < 2) return best;
  auto consider = [&](uint32_t length, uint32_t distance, int cost) {
    // The score is the number of bits saved against plain literals: length 3 at cost 14 gives 24 -
    // 14 = 10.
    int score = static_cast<int>(length) * kLiteralBits - cost;
    if (score > best.score) best = {length, distance, score};
  };
  for (int k = 0; k < 4; k++) {
    uint32_t d = lz_.ring[(lz_.ringPtr - 1 - k) & 3];
    // Skips an unset slot and a distance that would reach back before the start of the stream.
    if (d == 0 || d > pos) continue;
    uint32_t len = MatchLength(pos, pos - d, maxLen);
    // The repeat code carries no length of its own, so a longer match is cut to exactly the last
    // length.
    if (d == lz_.lastDist && len >= lz_.lastLength && lz_.lastLength >= 2) consider(lz_.lastLength, d, 4);
    uint32_t bonus = RarRingBonus(d);
    // The decoder adds the bonus back for this distance, so shorter lengths have no code: with a
    // bonus of 1, length 3 is sent as 0 and length 2 is impossible.
    if (len >= 2 + bonus) {
      uint32_t b = len - 2 - bonus;
      consider(len, d, 6 + kRarLengthBits[kLengthCodes.symbol[b]]);
    }
  }
  int32_t c2 = head2_[Hash2(data_ + pos)];
  if (c2 >= 0 && pos - c2 <= 256 && data_[c2] == data_[pos] && data_[c2 + 1] == data_[pos + 1]) {
    uint32_t d = static_cast<uint32_t>(pos - c2);
    consider(2, d, 7 + kRarShortBits[ShortSymbol(d - 1)]);
  }
  // Hash3 below reads three bytes, so it must not run with only two left.
  if (maxLen < 3) return best;
  int32_t cand = head3_[Hash3(data_ + pos)];
  uint32_t longest = 2;
  for (int depth = chainDepth_; cand >= 0 && depth > 0; depth--) {
    size_t d = pos - cand;
    // Distances only grow along the chain, so the first one too far ends it. The test must come
    // before the prev_ lookup, because the slot of such an old position may already belong to a
    // newer one.
    if (d > kMaxDistance) break;
    // A candidate can beat the longest match only if it agrees at this byte, which saves most full
    // comparisons. The index stays below maxLen because a match of that length ends the loop.
    if (data_[cand + longest] == data_[pos + longest]) {
      uint32_t len = MatchLength(pos, cand, maxLen);
      if (len > longest) {
        uint32_t bonus = RarMatchBonus(static_cast<uint32_t>(d));
        if (len >= 3 + bonus) {
          longest = len;
          uint32_t b = len - 3 - bonus;
          int ds = DistanceSymbol(static_cast<uint32_t>(d - 1));
          consider(len, static_cast<uint32_t>(d), 7 + kRarLengthBits[kLengthCodes.symbol[b]] + 5 + kRarDistBits[ds]);
          if (len >= niceLength_ || len == maxLen) break;
        }
      }
    }
    int32_t next = prev_[cand & kRarWindowMask];
    // Each step has to lead to an older position, which guarantees that the walk ends.
    if (next >= cand) break;
    cand = next;
  }
  return best;
}

// Picks the code for a match and then updates the history as the decoder will, so it must run
// exactly once per match, in output order.
Rar20Encoder::Code Rar20Encoder::Classify(uint32_t length, uint32_t distance) {
  Code c = {};
  c.second = -1;
  int ringHit = -1;
  for (int k = 0; k < 4 && ringHit < 0; k++)
    if (lz_.ring[(lz_.ringPtr - 1 - k) & 3] == distance) ringHit = k;
  uint32_t ringBonus = RarRingBonus(distance);
  uint32_t matchBonus = RarMatchBonus(distance);
  if (distance == lz_.lastDist && length == lz_.lastLength) {
    c.symbol = kRarRepeatLast;
  } else if (ringHit >= 0 && length >= 2 + ringBonus) {
    uint32_t b = length - 2 - ringBonus;
    int r = kLengthCodes.symbol[b];
    c.symbol = static_cast<uint16_t>(kRarRingFirst + ringHit);
    c.second = static_cast<int16_t>(r);
    c.bits2 = kRarLengthBits[r];
    c.extra2 = b - kRarLengthBase[r];
  } else if (length == 2 && distance <= 256) {
    int s = ShortSymbol(distance - 1);
    c.symbol = static_cast<uint16_t>(kRarShortFirst + s);
    c.bits1 = kRarShortBits[s];
    c.extra1 = distance - 1 - kRarShortBase[s];
  } else {
    // FindMatch offers a match that ends up here only when its length is at least 3 + matchBonus,
    // so the subtraction cannot wrap.
    uint32_t b = length - 3 - matchBonus;
    int l = kLengthCodes.symbol[b];
    int ds = DistanceSymbol(distance - 1);
    c.symbol = static_cast<uint16_t>(kRarMatchFirst + l);
    c.bits1 = kRarLengthBits[l];
    c.extra1 = b - kRarLengthBase[l];
    c.second = static_cast<int16_t>(ds);
    c.bits2 = kRarDistBits[ds];
    c.extra2 = distance - 1 - kRarDistBase[ds];
  }
  // Every kind of match enters the ring, repeats included, and only after the lookup above has
  // used the old contents.
  lz_.ring[lz_.ringPtr++ & 3] = distance;
  lz_.lastDist = distance;
  lz_.lastLength = length;
  return c;
}

void Rar20Encoder::ParseLz(size_t from, size_t to, std::vector<Code>& codes) {
  size_t pos = from;
  Match pending;
  bool havePending = false;
  while (pos < to) {
    Match m;
    if (havePending) {
      m = pending;
      havePending = false;
    } else {
      InsertUpTo(pos);
      m = FindMatch(pos, to);
    }
    if (m.length >= 2 && lazy_ && m.length < niceLength_ && pos + 1 < to) {
      InsertUpTo(pos + 1);
      Match next = FindMatch(pos + 1, to);
      // Waiting costs one literal, so the next match must win by more than 8 bits: against a score
      // of 20 it needs at least 29.
      if (next.score > m.score + kLiteralBits) {
        // The saved match stays valid for the next round, because the literal sent in between
        // changes neither the ring nor the last length.
        pending = next;
        havePending = true;
        m.length = 0;
      }
    }
    if (m.length < 2) {
      Code c = {};
      c.symbol = data_[pos];
      c.second = -1;
      codes.push_back(c);
      pos++;
      continue;
    }
    codes.push_back(Classify(m.length, m.distance));
    pos += m.length;
  }
  // Enters the tail of the last match too, so that the next block can match into all of this one.
  InsertUpTo(to);
}

double Rar20Encoder::LzCost(const std::vector<Code>& codes) const {
  uint32_t mainFreq[kRarMainSymbols] = {}, distFreq[kRarDistSymbols] = {}, repFreq[kRarRepSymbols] = {};
  double extra = 0;
  for (const Code& c : codes) {
    mainFreq[c.symbol]++;
    // Ring matches take their length from the repeat table, while symbols from kRarMatchFirst on
    // are followed by a distance.
    if (c.second >= 0) (c.symbol >= kRarMatchFirst ? distFreq : repFreq)[c.second]++;
    extra += c.bits1 + c.bits2;
  }
  return EntropyBits(mainFreq, kRarMainSymbols) + EntropyBits(distFreq, kRarDistSymbols) +
         EntropyBits(repFreq, kRarRepSymbols) + extra;
}

Rar20Encoder::AudioPlan Rar20Encoder::PlanAudio(size_t from, size_t to, int channels) const {
  AudioPlan plan;
  plan.channels = channels;
  // Works on a copy, so trying several channel counts leaves the real predictor state alone;
  // EmitAudio stores the copy of the chosen plan.
  plan.state = audio_;
  // Bytes keep rotating through the channels from where the last audio block stopped, unless that
  // channel does not exist in this plan.
  plan.startChannel = curChannel_ < channels ? curChannel_ : 0;
  plan.values.resize(to - from);
  std::vector<uint32_t> freq(kRarAudioSymbols * channels, 0);
  int ch = plan.startChannel;
  for (size_t i = from; i < to; i++) {
    int x = RarAudioEncode(plan.state.channel[ch], plan.state.channelDelta, data_[i]);
    plan.values[i - from] = static_cast<uint16_t>(x);
    freq[ch * kRarAudioSymbols + x]++;
    if (++ch == channels) ch = 0;
  }
  plan.bits = 0;
  for (int c = 0; c < channels; c++) plan.bits += EntropyBits(&freq[c * kRarAudioSymbols], kRarAudioSymbols);
  return plan;
}

// The symbol that tells the decoder to read new tables, in the tables it holds now.
void Rar20Encoder::EmitSwitch() {
  if (!haveTables_) return;
  if (tablesAudio_) {
    // The decoder reads the next symbol with the table of the channel whose turn it is, so the
    // switch must come from that one.
    int s = curChannel_ * kRarAudioSymbols + kRarAudioNewTables;
    out_.Put(audioCodes_[s], audioLengths_[s]);
  } else {
    out_.Put(lzCodes_[kRarNewTables], lzLengths_[kRarNewTables]);
  }
}

void Rar20Encoder::EmitTables(bool audio, int channels, const uint8_t* lengths, int size) {
  // Differences to the old lengths pay off only when the decoder's old lengths are those of
  // a table of the same shape; otherwise start from zeros.
  bool canKeep = haveTables_ && tablesAudio_ == audio && (!audio || tableChannels_ == channels);
  static const uint8_t kZeros[kRarTableSize] = {};
  int bestKeep = 0;
  uint64_t bestBits = ~0ull;
  std::vector<LengthSymbol> bestRun;
  uint8_t bestBitLengths[kRarBitLengthSymbols] = {};
  for (int keep = 0; keep <= (canKeep ? 1 : 0); keep++) {
    std::vector<LengthSymbol> run = RunLengths(lengths, keep ? oldLengths_ : kZeros, size);
    uint32_t freq[kRarBitLengthSymbols] = {};
    for (const LengthSymbol& s : run) freq[s.symbol]++;
    uint8_t bitLengths[kRarBitLengthSymbols];
    // The limit of 15 is the largest length that fits the four bits each one gets below.
    BuildCodeLengths(freq, kRarBitLengthSymbols, 15, bitLengths);
    uint64_t bits = 0;
    for (const LengthSymbol& s : run) bits += bitLengths[s.symbol] + kLengthExtraBits[s.symbol];
    if (bits < bestBits) {
      bestBits = bits;
      bestKeep = keep;
      bestRun = std::move(run);
      memcpy(bestBitLengths, bitLengths, sizeof(bitLengths));
    }
  }
  out_.Put(audio ? 1 : 0, 1);
  out_.Put(static_cast<uint32_t>(bestKeep), 1);
  if (audio) out_.Put(static_cast<uint32_t>(channels - 1), 2);
  for (uint8_t l : bestBitLengths) out_.Put(l, 4);
  uint16_t bitCodes[kRarBitLengthSymbols];
  BuildCanonicalCodes(bestBitLengths, kRarBitLengthSymbols, bitCodes);
  for (const LengthSymbol& s : bestRun) {
    out_.Put(bitCodes[s.symbol], bestBitLengths[s.symbol]);
    out_.Put(s.extra, kLengthExtraBits[s.symbol]);
  }
  // Keeps oldLengths_ equal to the decoder's array: without the keep bit everything is cleared,
  // also the entries beyond size that the copy does not reach.
  if (!bestKeep) memset(oldLengths_, 0, sizeof(oldLengths_));
  memcpy(oldLengths_, lengths, size);
  haveTables_ = true;
  tablesAudio_ = audio;
  tableChannels_ = channels;
}

void Rar20Encoder::EmitLz(const std::vector<Code>& codes) {
  uint32_t freq[kRarLzTableSize] = {};
  uint32_t* mainFreq = freq;
  uint32_t* distFreq = freq + kRarMainSymbols;
  uint32_t* repFreq = distFreq + kRarDistSymbols;
  for (const Code& c : codes) {
    mainFreq[c.symbol]++;
    if (c.second >= 0) (c.symbol >= kRarMatchFirst ? distFreq : repFreq)[c.second]++;
  }
  // The next block, in this member or the next one of a solid archive, is announced in
  // this block's table.
  mainFreq[kRarNewTables]++;
  uint8_t lengths[kRarLzTableSize];
  BuildCodeLengths(mainFreq, kRarMainSymbols, 15, lengths);
  BuildCodeLengths(distFreq, kRarDistSymbols, 15, lengths + kRarMainSymbols);
  BuildCodeLengths(repFreq, kRarRepSymbols, 15, lengths + kRarMainSymbols + kRarDistSymbols);
  // The switch must go out before lzCodes_ and lzLengths_ are replaced below, since the decoder
  // reads it with the previous tables.
  EmitSwitch();
  EmitTables(false, 1, lengths, kRarLzTableSize);
  memcpy(lzLengths_, lengths, sizeof(lengths));
  BuildCanonicalCodes(lengths, kRarMainSymbols, lzCodes_);
  BuildCanonicalCodes(lengths + kRarMainSymbols, kRarDistSymbols, lzCodes_ + kRarMainSymbols);
  BuildCanonicalCodes(lengths + kRarMainSymbols + kRarDistSymbols, kRarRepSymbols,
                      lzCodes_ + kRarMainSymbols + kRarDistSymbols);
  const uint16_t* distCodes = lzCodes_ + kRarMainSymbols;
  const uint8_t* distLengths = lzLengths_ + kRarMainSymbols;
  const uint16_t* repCodes = distCodes + kRarDistSymbols;
  const uint8_t* repLengths = distLengths + kRarDistSymbols;
  for (const Code& c : codes) {
    out_.Put(lzCodes_[c.symbol], lzLengths_[c.symbol]);
    out_.Put(c.extra1, c.bits1);
    if (c.second >= 0) {
      if (c.symbol >= kRarMatchFirst)
        out_.Put(distCodes[c.second], distLengths[c.second]);
      else
        out_.Put(repCodes[c.second], repLengths[c.second]);
    }
    out_.Put(c.extra2, c.bits2);
  }
}

void Rar20Encoder::EmitAudio(const AudioPlan& plan) {
  int channels = plan.channels;
  std::vector<uint32_t> freq(kRarAudioSymbols * channels, 0);
  int ch = plan.startChannel;
  for (uint16_t x : plan.values) {
    freq[ch * kRarAudioSymbols + x]++;
    if (++ch == channels) ch = 0;
  }
  uint8_t lengths[kRarTableSize] = {};
  for (int c = 0; c < channels; c++) {
    // Every channel gets a code for the switch, so it can be sent whichever channel is next when
    // the block ends.
    freq[c * kRarAudioSymbols + kRarAudioNewTables]++;
    BuildCodeLengths(&freq[c * kRarAudioSymbols], kRarAudioSymbols, 15, lengths + c * kRarAudioSymbols);
  }
  // curChannel_ still belongs to the previous block here, as EmitSwitch needs; it is updated only
  // at the end.
  EmitSwitch();
  EmitTables(true, channels, lengths, kRarAudioSymbols * channels);
  memcpy(audioLengths_, lengths, sizeof(lengths));
  for (int c = 0; c < channels; c++)
    BuildCanonicalCodes(lengths + c * kRarAudioSymbols, kRarAudioSymbols, audioCodes_ + c * kRarAudioSymbols);
  ch = plan.startChannel;
  for (uint16_t x : plan.values) {
    int s = ch * kRarAudioSymbols + x;
    out_.Put(audioCodes_[s], audioLengths_[s]);
    if (++ch == channels) ch = 0;
  }
  audio_ = plan.state;
  curChannel_ = ch;
}

std::vector<uint8_t> Rar20Encoder::EncodeMember(const uint8_t* data, size_t start, size_t end) {
  if (start == 0) ResetStream();
  // Set on each call because a solid stream's buffer may have moved. The positions in the hash
  // tables are offsets from its start and remain valid.
  data_ = data;
  end_ = end;
  out_ = BitWriter();
  size_t blockSize = options_.multimedia ? kMixedBlock : kLzBlock;
  std::vector<Code> codes;
  for (size_t from = start; from < end;) {
    size_t to = std::min(end, from + blockSize);
    codes.clear();
    LzState before = lz_;
    ParseLz(from, to, codes);
    if (options_.multimedia) {
      double lzBits = LzCost(codes);
      AudioPlan best;
      best.bits = lzBits;
      // Zero channels stands for the LZ form, so audio is chosen only when its estimate is
      // strictly lower.
      best.channels = 0;
      for (int c = 1; c <= kRarMaxChannels; c++) {
        AudioPlan plan = PlanAudio(from, to, c);
        if (plan.bits < best.bits) best = std::move(plan);
      }
      if (best.channels > 0) {
        // The decoder never sees the matches of a block sent as audio, so their effect on the ring
        // and last match is undone. The hash entries stay, since later blocks can still match into
        // these bytes.
        lz_ = before;
        EmitAudio(best);
        from = to;
        continue;
      }
    }
    EmitLz(codes);
    from = to;
  }
  out_.Flush();
  // unar reads a little past the last code and fails a member whose data ends right there;
  // one spare byte is too little for the reader to take for more tables (that takes five).
  out_.Put(0, 8);
  return std::move(out_.Bytes());
}
