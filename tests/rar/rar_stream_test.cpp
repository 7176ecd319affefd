// Hand-assembled RAR 2.0 bit streams: what the decoder makes of each kind of symbol, and how
// it refuses tables that are not codes and streams that run out.
#include <gtest/gtest.h>

#include <cstring>

#include "tests/rar/rar_fixture.h"
#include "tools/rarpack/bit_writer.h"
#include "tools/rarpack/huffman_builder.h"
#include "vfs/rar_codes.h"

namespace {

// Sends one table set with every length written directly (bit-length symbols 0..15),
// through a bit-length code in which each of the 16 direct symbols has 4 bits.
class StreamBuilder {
 public:
  // With keep, each length is sent as its difference to the one sent before at its place.
  void Tables(const uint8_t* table, int size, bool audio = false, int channels = 1, bool keep = false) {
    bits.Put(audio, 1);
    bits.Put(keep, 1);
    if (audio) bits.Put(channels - 1, 2);
    for (int i = 0; i < 19; i++) bits.Put(i < 16 ? 4 : 0, 4);
    for (int i = 0; i < size; i++) bits.Put(keep ? (table[i] - lengths[i]) & 15 : table[i], 4);
    if (audio) {
      for (int c = 0; c < channels; c++) BuildCanonicalCodes(table + c * 257, 257, codes + c * 257);
    } else {
      BuildCanonicalCodes(table, kRarMainSymbols, codes);
      BuildCanonicalCodes(table + kRarMainSymbols, kRarDistSymbols, codes + kRarMainSymbols);
      BuildCanonicalCodes(table + kRarMainSymbols + kRarDistSymbols, kRarRepSymbols,
                          codes + kRarMainSymbols + kRarDistSymbols);
    }
    memcpy(lengths, table, size);
  }
  void Main(int s) { bits.Put(codes[s], lengths[s]); }
  void Dist(int s) { bits.Put(codes[kRarMainSymbols + s], lengths[kRarMainSymbols + s]); }
  void Rep(int s) { bits.Put(codes[kRarMainSymbols + kRarDistSymbols + s], lengths[kRarMainSymbols + kRarDistSymbols + s]); }
  void Audio(int channel, int s) { bits.Put(codes[channel * 257 + s], lengths[channel * 257 + s]); }
  Bytes Finish() {
    bits.Flush();
    return bits.Bytes();
  }

  BitWriter bits;
  uint16_t codes[kRarTableSize] = {};
  uint8_t lengths[kRarTableSize] = {};
};

// A small LZ table: literals a b c, "repeat last", ring 257 and short 261 with 3 bits;
// new tables 269 and the length symbols 270 and 278 with 4 bits. Distances 1 (symbol 0),
// 3 (2) and 5-6 (4) with 2 bits, 3 with 3 and 20 with 4 bits, which leaves 1111 unused.
// Repeat lengths 0 and 8 with 1 bit.
void SmallLzTable(uint8_t* t) {
  memset(t, 0, kRarLzTableSize);
  for (int s : {int{'a'}, int{'b'}, int{'c'}, 256, 257, 261}) t[s] = 3;
  for (int s : {269, 270, 278}) t[s] = 4;
  uint8_t* dist = t + kRarMainSymbols;
  dist[0] = dist[2] = dist[4] = 2;
  dist[3] = 3;
  dist[20] = 4;
  uint8_t* rep = dist + kRarDistSymbols;
  rep[0] = rep[8] = 1;
}

bool Decode(const Bytes& packed, const Bytes& expected, Bytes* out) {
  std::string path = WriteTemp("stream.rar", Archive({PackedMember("m.bin", packed, expected)}));
  return Extract(path, "m.bin", out);
}

TEST(RarStream, EachSymbolKindDecodesAsTheFormatSays) {
  uint8_t t[kRarLzTableSize];
  SmallLzTable(t);
  StreamBuilder s;
  s.Tables(t, kRarLzTableSize);
  s.Main('a');
  s.Main('b');
  s.Main('c');
  s.Main(270);  // length 3 ...
  s.Dist(2);    // ... at distance 3: abc
  s.Main(278);  // length base 8 + 3 + 1 extra bit: 12 ...
  s.bits.Put(1, 1);
  s.Dist(4);  // ... at distance 4 + 1 + 1 extra bit: 5
  s.bits.Put(0, 1);
  s.Main(256);  // the same again
  s.Main(261);  // length 2, short distance 1 + 2 extra bits: 3
  s.bits.Put(2, 2);
  s.Main(257);  // ring: the last distance (3), repeat length symbol 8 + 1 extra bit
  s.Rep(8);
  s.bits.Put(0, 1);
  Bytes packed = s.Finish();

  Bytes expected = {'a', 'b', 'c', 'a', 'b', 'c'};
  auto copy = [&](size_t length, size_t distance) {
    for (size_t i = 0; i < length; i++) expected.push_back(expected[expected.size() - distance]);
  };
  copy(12, 5);  // the match
  copy(12, 5);  // repeat last
  copy(2, 3);   // short
  copy(10, 3);  // ring: the short match's distance, length 8 + 2
  Bytes out;
  ASSERT_TRUE(Decode(packed, expected, &out));
  EXPECT_EQ(out, expected);
}

TEST(RarStream, LongDistancesAddToTheLength) {
  // 9000 bytes of text, then a match from distance 9000 (>= 0x2000): sent length 3 means 4.
  Bytes text = TextLike(9000, 5);
  uint8_t t[kRarLzTableSize] = {};
  for (int i = 0; i < 256; i++) t[i] = 9;
  t[270] = 9;
  t[269] = 9;
  t[kRarMainSymbols + 26] = 1;  // base 8192, 12 extra bits
  t[kRarMainSymbols + 27] = 1;
  t[kRarMainSymbols + kRarDistSymbols] = 1;
  t[kRarMainSymbols + kRarDistSymbols + 1] = 1;
  StreamBuilder s;
  s.Tables(t, kRarLzTableSize);
  for (uint8_t b : text) s.Main(b);
  s.Main(270);
  s.Dist(26);
  s.bits.Put(9000 - 8193, 12);
  Bytes expected = text;
  for (int i = 0; i < 4; i++) expected.push_back(expected[expected.size() - 9000]);
  Bytes out;
  ASSERT_TRUE(Decode(s.Finish(), expected, &out));
  EXPECT_EQ(out, expected);
}

TEST(RarStream, MultimediaBlockRunsThePredictor) {
  // Fresh weights are zero, so the first bytes are predicted as the channel's last byte:
  // each byte is the last one minus the sent value.
  uint8_t t[kRarTableSize] = {};
  for (int c = 0; c < 2; c++)
    for (int x = 0; x < 257; x++) t[c * 257 + x] = 9 - (x < 2);  // 2 codes of 8 bits, 255 of 9
  StreamBuilder s;
  s.Tables(t, 2 * 257, true, 2);
  const int sent[] = {246, 1, 255, 1, 0, 0};
  for (int i = 0; i < 6; i++) s.Audio(i % 2, sent[i]);
  Bytes expected = {10, 255, 11, 254, 11, 254};
  Bytes out;
  ASSERT_TRUE(Decode(s.Finish(), expected, &out));
  EXPECT_EQ(out, expected);
}

class NewTables : public testing::TestWithParam<bool> {};

TEST_P(NewTables, MidStreamSentWholeOrAsDifferences) {
  uint8_t t[kRarLzTableSize];
  SmallLzTable(t);
  StreamBuilder s;
  s.Tables(t, kRarLzTableSize);
  s.Main('a');
  s.Main(269);
  t['a'] = 0;
  t['x'] = 3;
  s.Tables(t, kRarLzTableSize, false, 1, GetParam());
  s.Main('x');
  s.Main(261);  // distance 1 + extra 0
  s.bits.Put(0, 2);
  Bytes expected = {'a', 'x', 'x', 'x'};
  Bytes out;
  ASSERT_TRUE(Decode(s.Finish(), expected, &out));
  EXPECT_EQ(out, expected);
}

INSTANTIATE_TEST_SUITE_P(Keep, NewTables, testing::Bool(),
                         [](const testing::TestParamInfo<bool>& paramInfo) { return paramInfo.param ? "KeptLengths" : "Whole"; });

TEST(RarStream, MatchPastTheMemberEndIsCutAtItsSize) {
  uint8_t t[kRarLzTableSize];
  SmallLzTable(t);
  StreamBuilder s;
  s.Tables(t, kRarLzTableSize);
  s.Main('a');
  s.Main(278);  // length 8 + 1 + 3 from distance 1
  s.bits.Put(1, 1);
  s.Dist(0);
  Bytes expected(5, 'a');
  Bytes out;
  ASSERT_TRUE(Decode(s.Finish(), expected, &out));
  EXPECT_EQ(out, expected);
}

struct BadStream {
  const char* label;
  Bytes (*build)();
};

Bytes OversubscribedBitLengths() {
  BitWriter b;
  b.Put(0, 2);
  for (int i = 0; i < 19; i++) b.Put(1, 4);  // nineteen 1-bit codes
  for (int i = 0; i < 60; i++) b.Put(0, 8);
  b.Flush();
  return b.Bytes();
}

Bytes OversubscribedMainTable() {
  uint8_t t[kRarLzTableSize];
  SmallLzTable(t);
  t['a'] = t['b'] = t['c'] = 1;
  StreamBuilder s;
  s.Tables(t, kRarLzTableSize);
  for (int i = 0; i < 8; i++) s.bits.Put(0, 8);
  return s.Finish();
}

Bytes RepeatAsFirstLength() {
  BitWriter b;
  b.Put(0, 2);
  for (int i = 0; i < 19; i++) b.Put(i == 16 || i == 0 ? 1 : 0, 4);  // codes for 0 and 16
  b.Put(1, 1);  // 16 first: repeat a length that was never sent
  b.Put(3, 2);
  for (int i = 0; i < 60; i++) b.Put(0, 8);
  b.Flush();
  return b.Bytes();
}

Bytes UnusedCodeOfIncompleteTable() {
  uint8_t t[kRarLzTableSize];
  SmallLzTable(t);
  StreamBuilder s;
  s.Tables(t, kRarLzTableSize);
  s.Main('a');
  s.Main(270);
  s.bits.Put(0x7FFF, 15);  // 1111 is no distance code
  return s.Finish();
}

Bytes StreamRunsOut() {
  uint8_t t[kRarLzTableSize];
  SmallLzTable(t);
  StreamBuilder s;
  s.Tables(t, kRarLzTableSize);
  s.Main('a');
  s.Main('b');
  return s.Finish();  // two of the five bytes the header promises
}

Bytes TablesCutShort() {
  uint8_t t[kRarLzTableSize];
  SmallLzTable(t);
  StreamBuilder s;
  s.Tables(t, kRarLzTableSize);
  Bytes b = s.Finish();
  b.resize(b.size() / 2);
  return b;
}

Bytes NoTablesAtAll() { return {}; }

class RefusedStream : public testing::TestWithParam<BadStream> {};

TEST_P(RefusedStream, IsNotFound) {
  Bytes out;
  EXPECT_FALSE(Decode(GetParam().build(), {'a', 'b', 'a', 'b', 'a'}, &out));
}

INSTANTIATE_TEST_SUITE_P(Refused, RefusedStream,
                         testing::Values(BadStream{"OversubscribedBitLengths", OversubscribedBitLengths},
                                         BadStream{"OversubscribedMainTable", OversubscribedMainTable},
                                         BadStream{"RepeatAsFirstLength", RepeatAsFirstLength},
                                         BadStream{"UnusedCodeOfIncompleteTable", UnusedCodeOfIncompleteTable},
                                         BadStream{"StreamRunsOut", StreamRunsOut},
                                         BadStream{"TablesCutShort", TablesCutShort},
                                         BadStream{"NoTablesAtAll", NoTablesAtAll}),
                         [](const testing::TestParamInfo<BadStream>& paramInfo) { return paramInfo.param.label; });

}  // namespace
