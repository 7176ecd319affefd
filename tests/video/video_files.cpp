/*
 * Builds command lines for ffmpeg, runs them through the shell and moves whole files between disk
 * and byte vectors. MakePatternVideo joins the text of PatternInput with the codec arguments and
 * hands it to RunFfmpeg, while ReferenceFrames reads raw frames from a pipe of its own. The
 * picture formula stands twice, in PatternColor and in the geq text, and both must change together
 * or exact comparisons fail.
 */
#include "tests/video/video_files.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>

// The casts wrap modulo 256 like the mod() calls in PatternInput: frame 12 has red 276 - 256 = 20.
Bgr PatternColor(int frame, int x, int y) { return {uint8_t(y * 8), uint8_t(x * 8), uint8_t(frame * 23)}; }

bool RunFfmpeg(const std::string& arguments) {
  std::string command = "timeout 60 ffmpeg -nostdin -hide_banner -loglevel error -y " + arguments + " 2>&1";
  return std::system(command.c_str()) == 0;
}

std::string PatternInput(int width, int height, int fps, int frames) {
  // The source ends a frame after the last one asked for, so no run of ffmpeg can go on forever.
  char text[512];
  // For 50 frames at 25 fps d is 51 / 25 = 2.04 s, and -frames:v cuts the output to 50. The
  // backslashes keep the commas inside mod() from ending the filter.
  std::snprintf(text, sizeof text,
                "-f lavfi -i \"color=c=black:s=%dx%d:r=%d:d=%g,format=gbrp,"
                "geq=r='mod(N*23\\,256)':g='mod(X*8\\,256)':b='mod(Y*8\\,256)'\" -frames:v %d",
                width, height, fps, double(frames + 1) / fps, frames);
  return text;
}

bool MakePatternVideo(const std::string& path, int width, int height, int fps, int frames, const std::string& codec) {
  return RunFfmpeg(PatternInput(width, height, fps, frames) + " " + codec + " " + path);
}

std::vector<uint8_t> ReferenceFrames(const std::string& path) {
  // The same conversion the layer asks libswscale for, so that only decoding is compared.
  std::string command = "ffmpeg -nostdin -hide_banner -loglevel error -i " + path +
                        " -sws_flags bilinear+accurate_rnd -f rawvideo -pix_fmt bgr24 -";
  std::vector<uint8_t> bytes;
  FILE* pipe = popen(command.c_str(), "r");
  if (!pipe) return bytes;
  uint8_t buffer[65536];
  size_t n;
  while ((n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0) bytes.insert(bytes.end(), buffer, buffer + n);
  // A failed decode may already have delivered some frames, so a non-zero exit status discards
  // them.
  if (pclose(pipe) != 0) bytes.clear();
  return bytes;
}

std::string CorpusVideo(const std::string& name) {
  std::string path = std::string(VAE_CORPUS_DIR) + "/avi/" + name;
  return std::filesystem::exists(path) ? path : "";
}

bool WriteFile(const std::string& path, const std::vector<uint8_t>& bytes) {
  std::ofstream out(path, std::ios::binary);
  out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
  return bool(out);
}

std::vector<uint8_t> ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), {});
}
