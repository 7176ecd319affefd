// Hand-made VW2 files for the decoder tests: bits are listed one by one in reading order.
#pragma once

#include <cctype>
#include <cstdint>
#include <climits>
#include <cstring>
#include <string>
#include <vector>

// Packs bits least significant first: bit n of the stream goes to bit n % 8 of byte n / 8, so "1 0
// 1" gives the single byte 5 and a count of 3. The unused high bits of the last byte stay 0.
struct CodedBits {
  std::vector<uint8_t> bytes;
  int32_t count = 0;

  // "1 0 1", spaces ignored; "0*84" repeats a bit.
  CodedBits& Add(const std::string& text) {
    for (size_t k = 0; k < text.size(); ++k) {
      const char c = text[k];
      if (c != '0' && c != '1') continue;
      int32_t repeat = 1;
      if (k + 1 < text.size() && text[k + 1] == '*') {
        repeat = std::stoi(text.substr(k + 2));
        // Moves k to the first digit of the count; the loop below walks it to the last, so the 1
        // and 0 of "0*10" are not read again as bits.
        k += 2;
        while (k + 1 < text.size() && isdigit(uint8_t(text[k + 1]))) ++k;
      }
      for (int32_t r = 0; r < repeat; ++r) Put(c == '1');
    }
    return *this;
  }
  void Put(bool bit) {
    if ((count & 7) == 0) bytes.push_back(0);
    if (bit) bytes.back() |= uint8_t(1u << (count & 7));
    ++count;
  }
};

// Marks a coded size to be taken from the bits. It is a value of its own because tests also write
// negative sizes such as -1000.
constexpr int32_t kCodedSizeOfBits = INT32_MIN;

struct ChannelBlock {
  float scale = 0.0f;
  int32_t bitBudget = 0;
  CodedBits bits;
  int32_t codedSize = kCodedSizeOfBits;
};

inline void PutBytes(std::vector<uint8_t>* out, uint32_t v, int32_t count) {
  for (int32_t k = 0; k < count; ++k) out->push_back(uint8_t(v >> (8 * k)));
}

// channelCount and version change only the header, so a test can announce 3 channels and write 2.
inline std::vector<uint8_t> MakeWaveletFile(int32_t width, int32_t height, int32_t filterType,
                                            const std::vector<ChannelBlock>& channels,
                                            int32_t version = 1, int32_t channelCount = -1) {
  std::vector<uint8_t> file;
  PutBytes(&file, uint16_t(int16_t(width)), 2);
  PutBytes(&file, uint16_t(int16_t(height)), 2);
  file.push_back(uint8_t(channelCount >= 0 ? channelCount : int32_t(channels.size())));
  file.push_back(uint8_t(filterType));
  PutBytes(&file, uint32_t(version), 2);
  for (const ChannelBlock& c : channels) {
    uint32_t scale;
    memcpy(&scale, &c.scale, 4);
    PutBytes(&file, scale, 4);
    PutBytes(&file, uint32_t(c.bitBudget), 4);
    PutBytes(&file, uint32_t(c.codedSize != kCodedSizeOfBits ? c.codedSize : int32_t(c.bits.bytes.size())), 4);
    file.insert(file.end(), c.bits.bytes.begin(), c.bits.bytes.end());
  }
  return file;
}
