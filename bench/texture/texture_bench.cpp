// Decode throughput (bytes of decoded output per second), mipmap generation, and a full colour
// map load through the manager on a real GL context (glFinish after each load, so the driver's
// deferred work is counted).
//   ratio load_jpeg1024_s3tc[_cached] <compressed/uncompressed>   the cost of compression at load
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <iterator>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "bench/support/ratio_report.h"
#include "platform/gl/gl.h"
#include "tests/support/gl_context.h"
#include "tests/texture/image_fixtures.h"
#include "tests/texture/memory_file.h"
#include "texture/jpeg_decoder.h"
#include "texture/mipmaps.h"
#include "texture/png_decoder.h"
#include "texture/s3tc_cache.h"
#include "texture/tga_decoder.h"
#include "texture/texture_manager.h"
#include "vfs/file_system.h"

namespace {

// Side of the square test pictures. It is a multiple of 32, so the 32-texel packet pairs of the
// run-length benchmark fill whole rows.
constexpr int kSide = 1024;

// A photo-like test picture: smooth gradients with some noise, so the codecs have work to do
// and run-length packets stay short.
std::vector<uint8_t> PictureOf(int channels) {
  // A fixed seed gives the same bytes on each run, so timings from different runs are for the same
  // picture.
  std::mt19937 random(3);
  std::vector<uint8_t> rgb;
  rgb.reserve(size_t(kSide) * kSide * channels);
  // The x and y weights add up to 4 in each channel, so at x = y = 1023 the gradient is 1023 * 4 /
  // 8 = 511. The cast to a byte keeps the low 8 bits, here 255, so the gradients wrap round
  // instead of saturating.
  for (int y = 0; y < kSide; ++y)
    for (int x = 0; x < kSide; ++x)
      for (int c = 0; c < channels; ++c) rgb.push_back(uint8_t((x * (c + 1) + y * (3 - c)) / 8 + (random() & 7)));
  return rgb;
}

// A file that cannot be opened gives an empty vector, not an error.
std::vector<uint8_t> ReadAll(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::vector<uint8_t>((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// Keeps the texture log lines out of the benchmark's report.
class QuietStdout {
 public:
  QuietStdout() {
    // Text already buffered has to go out before descriptor 1 is redirected, or it would end up in
    // /dev/null.
    std::fflush(stdout);
    saved_ = dup(1);
    FILE* null = std::fopen("/dev/null", "w");
    // Works below stdio, so it also catches direct writes to descriptor 1. The duplicate stays
    // open when the stream it came from is closed.
    dup2(fileno(null), 1);
    std::fclose(null);
  }
  ~QuietStdout() {
    // Log text still in the buffer must reach /dev/null before the old output is put back.
    std::fflush(stdout);
    dup2(saved_, 1);
    close(saved_);
  }

 private:
  int saved_;
};

using Decoder = std::unique_ptr<uint8_t[]> (*)(VirtualFile*, int32_t*, int32_t*, int32_t);

void RunDecode(benchmark::State& state, const std::vector<uint8_t>& file, Decoder decode) {
  for (auto _ : state) {
    // A new MemoryFile on each pass lets the decoder start from the first byte; making it is part
    // of the timed work.
    MemoryFile memory(file);
    int32_t w, h;
    std::unique_ptr<uint8_t[]> texels = decode(&memory, &w, &h, kDefaultMaxImageSide);
    benchmark::DoNotOptimize(texels.get());
  }
  // Counts 4 bytes per texel whatever the file's own depth, 1024 * 1024 * 4 = 4194304 per pass, so
  // the rates of the decoders can be compared directly.
  state.SetBytesProcessed(int64_t(state.iterations()) * kSide * kSide * 4);
}

void BM_DecodeTga(benchmark::State& state) {
  const std::vector<uint8_t> rgb = PictureOf(3);
  std::vector<uint8_t> bgr(rgb.size());
  // TGA stores texels as blue, green, red, so the outer channels are swapped before the file is
  // built.
  for (size_t i = 0; i < rgb.size(); i += 3) {
    bgr[i] = rgb[i + 2];
    bgr[i + 1] = rgb[i + 1];
    bgr[i + 2] = rgb[i];
  }
  RunDecode(state, TgaFile(2, kSide, kSide, 24, 0, bgr), DecodeTga);
}

void BM_DecodeTgaRle32(benchmark::State& state) {
  // Runs of 16 equal texels, then raw packets of 16.
  std::vector<uint8_t> data;
  // Each pass adds 32 texels, so 32768 passes make up the 1024 * 1024 picture. In a packet header
  // the top bit marks a run and the low seven bits hold the count less one: 0x8F is a run of 16
  // and 0x0F announces 16 raw texels.
  for (int i = 0; i < kSide * kSide / 32; ++i) {
    data.insert(data.end(), {0x8F, uint8_t(i), 2, 3, 255, 0x0F});
    for (int k = 0; k < 16; ++k) data.insert(data.end(), {uint8_t(k), uint8_t(i), 9, 128});
  }
  RunDecode(state, TgaFile(10, kSide, kSide, 32, 0, data), DecodeTga);
}

void BM_DecodePng(benchmark::State& state) {
  TempDir dir;
  WritePng(dir.FilePath("b.png"), kSide, kSide, 3, PictureOf(3));
  // The file is read into memory before the timed loop starts, so disk access is not measured.
  RunDecode(state, ReadAll(dir.FilePath("b.png")), DecodePng);
}

void BM_DecodeJpeg(benchmark::State& state) {
  TempDir dir;
  WriteJpeg(dir.FilePath("b.jpg"), kSide, kSide, 3, PictureOf(3));
  RunDecode(state, ReadAll(dir.FilePath("b.jpg")), DecodeJpeg);
}

void BM_Mipmaps1024Rgba(benchmark::State& state) {
  TextureManager manager;
  const std::vector<uint8_t> rgba = PictureOf(4);
  Texture t;
  t.owner = &manager;
  t.width = kSide;
  t.height = kSide;
  t.bitsPerPixel = 32;
  t.pixels.reset(new uint8_t[rgba.size()]);
  std::copy(rgba.begin(), rgba.end(), t.pixels.get());
  // Made after the setup and before the loop, so the redirection itself is not timed.
  QuietStdout quiet;
  for (auto _ : state) {
    // Dropping the old levels makes each pass build the whole chain again; freeing them is part of
    // the measured time.
    for (auto& level : t.mipLevels) level.reset();
    t.mipCount = 0;
    BuildMipmaps(&t);
    benchmark::DoNotOptimize(t.mipLevels[0].get());
  }
  // The rate is per byte of the base picture; the bytes of the smaller levels are not counted.
  state.SetBytesProcessed(int64_t(state.iterations()) * kSide * kSide * 4);
}

void BM_Mipmaps1024Rgb(benchmark::State& state) {
  TextureManager manager;
  const std::vector<uint8_t> rgb = PictureOf(3);
  Texture t;
  t.owner = &manager;
  t.width = kSide;
  t.height = kSide;
  t.bitsPerPixel = 24;
  t.pixels.reset(new uint8_t[rgb.size()]);
  std::copy(rgb.begin(), rgb.end(), t.pixels.get());
  QuietStdout quiet;
  for (auto _ : state) {
    for (auto& level : t.mipLevels) level.reset();
    t.mipCount = 0;
    BuildMipmaps(&t);
    benchmark::DoNotOptimize(t.mipLevels[0].get());
  }
  state.SetBytesProcessed(int64_t(state.iterations()) * kSide * kSide * 3);
}

// decode, mipmaps, upload and release of a 1024 x 1024 map; range(0): 0 = uncompressed,
// 1 = S3TC on, 2 = S3TC on with the compressed levels in the cache from an earlier run;
// range(1): 1 = PNG, else JPEG.
void BM_LoadColorMap(benchmark::State& state) {
  TestGlContext context(64, 64);
  if (!context.Ok() || !glLayerInit()) {
    state.SkipWithError("no GL context");
    return;
  }
  TempDir dir;
  const std::string path = dir.FilePath(state.range(1) ? "map.png" : "map.jpg");
  if (state.range(1)) {
    WritePng(path, kSide, kSide, 3, PictureOf(3));
  } else {
    WriteJpeg(path, kSide, kSide, 3, PictureOf(3));
  }
  FileSystem files;
  files.Init(nullptr, 0);
  TextureManager manager;
  manager.fileSystem = &files;
  manager.s3tc = state.range(0) != 0;
  S3tcCache cache(dir.FilePath("cache"), true);
  if (state.range(0) == 2) {
    manager.s3tcCache = &cache;
    // Fills the cache before timing starts. The cache sits in this call's own temporary folder, so
    // this load is needed each time the function is called.
    manager.Release(manager.LoadColorMap(path.c_str()));
  }
  QuietStdout quiet;
  for (auto _ : state) {
    Texture* t = manager.LoadColorMap(path.c_str());
    glFinish();
    manager.Release(t);
  }
  state.SetLabel(std::string(state.range(1) ? "png" : "jpeg") + (state.range(0) == 2 ? " s3tc cached" : state.range(0) ? " s3tc" : " rgb"));
}

}  // namespace

BENCHMARK(BM_DecodeTga)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DecodeTgaRle32)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DecodePng)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DecodeJpeg)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Mipmaps1024Rgba)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Mipmaps1024Rgb)->Unit(benchmark::kMillisecond);
// Wall time is used because waiting in glFinish costs little CPU time. It also adds the
// "/real_time" suffix that the ratio table in main looks for.
BENCHMARK(BM_LoadColorMap)->Args({0, 0})->Args({0, 1})->Args({1, 0})->Args({2, 0})->Unit(benchmark::kMillisecond)->UseRealTime();

// The names must match the registered ones exactly, arguments included: "/1/0" is range(0) = 1 and
// range(1) = 0, the compressed JPEG load. Changing Args or UseRealTime above means changing them
// here.
int main(int argc, char** argv) {
  return RunBenchmarksWithRatios(
      argc, argv,
      {{"load_jpeg1024_s3tc", "BM_LoadColorMap/1/0/real_time", "BM_LoadColorMap/0/0/real_time"},
       {"load_jpeg1024_s3tc_cached", "BM_LoadColorMap/2/0/real_time", "BM_LoadColorMap/0/0/real_time"}});
}
