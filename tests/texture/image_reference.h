// The independent decoder of the image tests: ImageMagick's `convert`, run without a shell,
// writing a 16-bit PAM that is read back here.
#pragma once

#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

// POSIX leaves this declaration to the program. The child gets the same environment as the test.
extern char** environ;

struct ReferenceImage {
  int32_t width = 0;
  int32_t height = 0;
  int32_t depth = 0;     // samples per texel: 1 grey, 2 grey+alpha, 3 RGB, 4 RGBA or CMYK
  std::string tupleType;
  std::vector<uint16_t> samples;  // rows top first

  bool HasAlpha() const { return tupleType.find("ALPHA") != std::string::npos; }
  bool IsCmyk() const { return tupleType.find("CMYK") != std::string::npos; }
  // R, G, B, A of texel (x, y), y counted from the top, as 8-bit values (the high byte).
  void RgbaAt(int32_t x, int32_t y, uint8_t out[4]) const {
    // Samples are interleaved: with width 4 and depth 3, texel (1, 2) starts at sample (2 * 4 + 1)
    // * 3 = 27.
    const uint16_t* s = &samples[(size_t(y) * width + x) * depth];
    // With one or two samples per texel the first is grey and is repeated for green and blue.
    // Alpha, when the tuple type names it, is the last sample.
    const bool grey = depth <= 2;
    out[0] = uint8_t(s[0] >> 8);
    out[1] = uint8_t(s[grey ? 0 : 1] >> 8);
    out[2] = uint8_t(s[grey ? 0 : 2] >> 8);
    out[3] = HasAlpha() ? uint8_t(s[depth - 1] >> 8) : 255;
  }
};

inline bool HaveImageMagick() { return std::system("convert -version >/dev/null 2>&1") == 0; }

// False when convert refuses the file.
inline bool DecodeWithImageMagick(const std::string& path, ReferenceImage* image) {
  // The process id keeps test processes running side by side apart. Calls within one process share
  // the name, so the file is removed on both the failing and the succeeding path.
  const std::string out = (std::filesystem::temp_directory_path() /
                           ("vae_ref_" + std::to_string(getpid()) + ".pam")).string();
  const std::string target = "pam:" + out;
  // The islow setting selects libjpeg's accurate integer transform, because the result depends on
  // the transform and the corpus test compares texels exactly.
  std::vector<std::string> args = {"convert", path, "-define", "jpeg:dct-method=islow",
                                   "-depth", "16", target};
  std::vector<char*> argv;
  // These pointers refer into the strings of args, which must stay unchanged until the spawn call
  // returns.
  for (auto& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
  pid_t pid;
  int status = -1;
  const bool spawned = posix_spawnp(&pid, "convert", &actions, nullptr, argv.data(), environ) == 0;
  posix_spawn_file_actions_destroy(&actions);
  // The wait runs only for a child that started. One ended by a signal counts as a refusal, like a
  // nonzero exit code.
  if (!spawned || waitpid(pid, &status, 0) != pid || !WIFEXITED(status) || WEXITSTATUS(status) != 0) {
    std::remove(out.c_str());
    return false;
  }
  std::ifstream in(out, std::ios::binary);
  std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  std::remove(out.c_str());
  size_t pos = 0;
  int maxval = 0;
  // Reads the text header line by line; after ENDHDR, pos is at the first sample byte.
  while (pos < bytes.size()) {
    size_t end = pos;
    while (end < bytes.size() && bytes[end] != '\n') ++end;
    std::string line(bytes.begin() + long(pos), bytes.begin() + long(end));
    pos = end + 1;
    if (line == "ENDHDR") break;
    std::istringstream words(line);
    std::string key;
    words >> key;
    if (key == "WIDTH") words >> image->width;
    if (key == "HEIGHT") words >> image->height;
    if (key == "DEPTH") words >> image->depth;
    if (key == "MAXVAL") words >> maxval;
    if (key == "TUPLTYPE") words >> image->tupleType;
  }
  const size_t count = size_t(image->width) * image->height * image->depth;
  // Checked before any sample is read: a 2 x 2 RGB image needs 2 * 2 * 3 * 2 = 24 bytes after the
  // header.
  if (maxval != 65535 || count == 0 || pos + count * 2 > bytes.size()) return false;
  image->samples.resize(count);
  // PAM stores the high byte first: 0x12, 0x34 becomes 0x1234, of which RgbaAt returns 0x12.
  for (size_t i = 0; i < count; ++i) image->samples[i] = uint16_t(bytes[pos + 2 * i] << 8 | bytes[pos + 2 * i + 1]);
  return true;
}
