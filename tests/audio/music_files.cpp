/*
 * Supplies audio tests with input: the path of a corpus file, a chirp synthesised and encoded by
 * ffmpeg through the shell, or a tracker module built as bytes in memory, which WriteFile can put
 * on disk. The functions share no state and report failure by an empty path or false. Static
 * initialisation picks SDL's driver without overriding one already set.
 */
#include "tests/audio/music_files.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>

namespace {

// The tests play on SDL's dummy output unless told otherwise: it exists on every machine, also
// one without sound, and consumes samples in real time.
const bool kDummyOutput = setenv("SDL_AUDIODRIVER", "dummy", 0) == 0;

}  // namespace

std::string CorpusMusic(const std::string& name) {
  std::string path = std::string(VAE_CORPUS_DIR) + "/music/" + name;
  return std::filesystem::exists(path) ? path : "";
}

bool EncodeChirp(const std::string& path, double seconds, int rate, const std::string& codec) {
  char source[256];
  // The frequency is the derivative of the phase: 200 + 300t Hz in the first channel and 300 +
  // 200t Hz in the second, so both pass 500 Hz at t = 1.
  std::snprintf(source, sizeof source,
                "aevalsrc=0.4*sin(2*PI*(200*t+150*t*t))|0.4*sin(2*PI*(300*t+100*t*t)):s=%d:d=%g", rate, seconds);
  std::string command = "ffmpeg -nostdin -v error -y -f lavfi -i '" + std::string(source) + "' " + codec + " '" +
                        path + "' > /dev/null 2>&1";
  return std::system(command.c_str()) == 0 && std::filesystem::exists(path);
}

std::vector<uint8_t> TinyModule() {
  std::vector<uint8_t> mod;
  auto text = [&](const char* s, size_t n) {
    for (size_t i = 0; i < n; ++i) mod.push_back(i < std::char_traits<char>::length(s) ? uint8_t(s[i]) : 0);
  };
  auto word = [&](uint16_t v) {
    mod.push_back(uint8_t(v >> 8));
    mod.push_back(uint8_t(v));
  };
  constexpr uint16_t kSampleWords = 1000;
  text("tiny test", 20);
  for (int s = 0; s < 31; ++s) {
    text(s == 0 ? "ramp" : "", 22);
    word(s == 0 ? kSampleWords : 0);
    mod.push_back(0);                  // finetune
    mod.push_back(s == 0 ? 48 : 0);    // volume
    word(0);                           // loop start
    word(s == 0 ? kSampleWords : 1);   // loop length: the whole sample
  }
  mod.push_back(1);    // song length
  mod.push_back(127);  // restart
  for (int i = 0; i < 128; ++i) mod.push_back(0);
  text("M.K.", 4);
  const uint16_t periods[] = {428, 381, 339, 320, 285, 254, 226, 214};
  for (int row = 0; row < 64; ++row) {
    for (int channel = 0; channel < 4; ++channel) {
      uint16_t period = 0;
      uint8_t effect = 0, parameter = 0;
      // Channel 0 plays on every fourth row and channels 1 to 3 take turns joining it: at row 4,
      // channel 0 gets periods[1] = 381 and channel 1 gets periods[2] = 339.
      if (channel == row / 4 % 4 || channel == 0) period = row % 4 == 0 ? periods[(row / 4 + channel) % 8] : 0;
      if (row == 0 && channel == 3) effect = 0xF, parameter = 3;
      uint8_t sample = period ? 1 : 0;
      // The sample number is split around the period: sample 1 with period 428 (0x1AC) and no
      // effect gives the bytes 01 AC 10 00.
      mod.push_back(uint8_t((sample & 0xF0) | (period >> 8)));
      mod.push_back(uint8_t(period));
      mod.push_back(uint8_t((sample & 0x0F) << 4 | effect));
      mod.push_back(parameter);
    }
  }
  // A ramp with an overtone, signed 8-bit.
  for (int i = 0; i < kSampleWords * 2; ++i) mod.push_back(uint8_t(int8_t((i * 7 % 256) / 2 - 64 + (i % 13) * 3)));
  return mod;
}

bool WriteFile(const std::string& path, const std::vector<uint8_t>& bytes) {
  std::ofstream out(path, std::ios::binary);
  out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
  return bool(out);
}
