// The fixed code tables of the RAR 2.0 method, shared by the reader and the packer.
//
// A match length or distance is sent as a base symbol plus extra bits; these tables give
// each symbol's base value and number of extra bits.
#pragma once

#include <cstdint>

// The decoder's window: every distance the format can express (up to 2^20) fits.
constexpr uint32_t kRarWindowSize = 0x100000;
constexpr uint32_t kRarWindowMask = kRarWindowSize - 1;

// Alphabet sizes: main (literals, matches, table switch), distance, repeat length,
// bit length (the code that sends the other tables), and one multimedia table per channel.
constexpr int kRarMainSymbols = 298;
constexpr int kRarDistSymbols = 48;
constexpr int kRarRepSymbols = 28;
constexpr int kRarBitLengthSymbols = 19;
constexpr int kRarAudioSymbols = 257;
constexpr int kRarMaxChannels = 4;
constexpr int kRarLzTableSize = kRarMainSymbols + kRarDistSymbols + kRarRepSymbols;
constexpr int kRarTableSize = kRarAudioSymbols * kRarMaxChannels;

// Main-table symbols with a meaning of their own.
constexpr int kRarRepeatLast = 256;
constexpr int kRarRingFirst = 257;     // 257..260: one of the last four distances
constexpr int kRarShortFirst = 261;    // 261..268: length 2, short distance
constexpr int kRarNewTables = 269;
constexpr int kRarMatchFirst = 270;    // 270..297: length symbol, then a distance symbol
constexpr int kRarAudioNewTables = 256;

constexpr uint8_t kRarLengthBase[28] = {0,  1,  2,  3,  4,  5,  6,  7,  8,   10,  12,  14,  16,  20,
                                        24, 28, 32, 40, 48, 56, 64, 80, 96, 112, 128, 160, 192, 224};
constexpr uint8_t kRarLengthBits[28] = {0, 0, 0, 0, 0, 0, 0, 0, 1, 1, 1, 1, 2, 2,
                                        2, 2, 3, 3, 3, 3, 4, 4, 4, 4, 5, 5, 5, 5};

constexpr uint32_t kRarDistBase[48] = {
    0,      1,      2,      3,      4,      6,      8,      12,     16,     24,     32,     48,
    64,     96,     128,    192,    256,    384,    512,    768,    1024,   1536,   2048,   3072,
    4096,   6144,   8192,   12288,  16384,  24576,  32768,  49152,  65536,  98304,  131072, 196608,
    262144, 327680, 393216, 458752, 524288, 589824, 655360, 720896, 786432, 851968, 917504, 983040};
constexpr uint8_t kRarDistBits[48] = {0,  0,  0,  0,  1,  1,  2,  2,  3,  3,  4,  4,  5,  5,  6,  6,
                                      7,  7,  8,  8,  9,  9,  10, 10, 11, 11, 12, 12, 13, 13, 14, 14,
                                      15, 15, 16, 16, 16, 16, 16, 16, 16, 16, 16, 16, 16, 16, 16, 16};

constexpr uint8_t kRarShortBase[8] = {0, 4, 8, 16, 32, 64, 128, 192};
constexpr uint8_t kRarShortBits[8] = {2, 2, 3, 4, 5, 6, 6, 6};

// Long distances cost the encoder more, so it pays for them in length: a match's sent
// length is this much shorter than the bytes it copies.
inline uint32_t RarMatchBonus(uint32_t distance) {
  return (distance >= 0x2000) + (distance >= 0x40000);
}
inline uint32_t RarRingBonus(uint32_t distance) {
  return (distance >= 0x101) + (distance >= 0x2000) + (distance >= 0x40000);
}
