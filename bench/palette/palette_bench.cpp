// Palettising a 512 x 512 normal map with its mipmap chain, as the upload of a bump map does
// it, and its parts: learning the palette (sampled) and the nearest-neuron search for every
// texel of level 0 without the per-colour answer table.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <vector>

#include "texture/mipmaps.h"
#include "texture/palette_quantiser.h"
#include "texture/texture.h"

namespace {

constexpr int kSide = 512;

// Normals of a field of round bumps with a finer ripple, R, G, B per texel.
std::vector<uint8_t> NormalMap() {
  std::vector<uint8_t> rgb;
  rgb.reserve(size_t(kSide) * kSide * 3);
  for (int y = 0; y < kSide; ++y)
    for (int x = 0; x < kSide; ++x) {
      // u and v each make one full turn across the map, and the waves below use whole multiples of
      // them, so the pattern repeats without a seam at the edges.
      const float u = 6.2831853f * float(x) / kSide, v = 6.2831853f * float(y) / kSide;
      float n[3] = {-1.5f * std::cos(5 * u) * std::sin(3 * v) - 0.3f * std::cos(23 * u),
                    -1.5f * std::sin(5 * u) * std::cos(3 * v) - 0.3f * std::sin(17 * v), 1};
      const float l = std::sqrt(n[0] * n[0] + n[1] * n[1] + n[2] * n[2]);
      // Dividing by the length puts each component in -1 to 1, which maps to 1 to 255: 0 gives
      // 128, and a flat normal becomes 128, 128, 255.
      for (float c : n) rgb.push_back(uint8_t(int(c / l * 127 + 128)));
    }
  return rgb;
}

// Gives t its own 24-bit copy of source, without a palette, so that each timed run starts from the
// same input. The base copy is sized by kSide, so source must be kSide square with three bytes per
// texel.
void Fill(Texture* t, const Texture& source) {
  t->width = source.width;
  t->height = source.height;
  t->bitsPerPixel = 24;
  t->flags = kTextureNormalFromHeight;
  t->palette.reset();
  t->mipCount = source.mipCount;
  t->pixels.reset(new uint8_t[size_t(kSide) * kSide * 3]);
  std::memcpy(t->pixels.get(), source.pixels.get(), size_t(kSide) * kSide * 3);
  int w = kSide, h = kSide;
  for (int level = 0; level < source.mipCount; ++level) {
    // The side is stepped before the copy because mipLevels[0] holds the first level below the
    // base, which lives in pixels.
    w = MipSide(w);
    h = MipSide(h);
    t->mipLevels[level].reset(new uint8_t[size_t(w) * h * 3]);
    std::memcpy(t->mipLevels[level].get(), source.mipLevels[level].get(), size_t(w) * h * 3);
  }
}

void BM_PalettiseWithMipmaps(benchmark::State& state) {
  const std::vector<uint8_t> rgb = NormalMap();
  Texture source;
  source.width = source.height = kSide;
  source.bitsPerPixel = 24;
  source.pixels.reset(new uint8_t[rgb.size()]);
  std::memcpy(source.pixels.get(), rgb.data(), rgb.size());
  std::FILE* saved = stdout;
  // Whatever the calls below print goes to the null device. The stream is put back before
  // returning, since the benchmark's own report may go there.
  stdout = std::fopen("/dev/null", "w");
  BuildMipmaps(&source);
  Texture t;
  for (auto _ : state) {
    // Allocating and copying the input stays out of the measured time.
    state.PauseTiming();
    Fill(&t, source);
    state.ResumeTiming();
    Palettise(&t);
    benchmark::DoNotOptimize(t.pixels[0]);
  }
  std::fclose(stdout);
  stdout = saved;
  // Counts the 262144 texels of level 0 only, though the time covers the mipmaps too.
  state.SetItemsProcessed(state.iterations() * int64_t(kSide) * kSide);
}
BENCHMARK(BM_PalettiseWithMipmaps)->Unit(benchmark::kMillisecond);

void BM_LearnPalette(benchmark::State& state) {
  const std::vector<uint8_t> rgb = NormalMap();
  for (auto _ : state) {
    // A new net for each iteration, so no run starts from already learned neurons.
    NeuQuant net;
    net.Learn(rgb.data(), int32_t(rgb.size()), 30);
    benchmark::DoNotOptimize(net.neurons()[0][0]);
  }
}
BENCHMARK(BM_LearnPalette)->Unit(benchmark::kMillisecond);

void BM_SearchEveryTexel(benchmark::State& state) {
  const std::vector<uint8_t> rgb = NormalMap();
  NeuQuant net;
  net.Learn(rgb.data(), int32_t(rgb.size()), 30);
  // Learning and indexing happen once, before the loop, so only the searches are timed.
  net.BuildIndex();
  int sum = 0;
  for (auto _ : state) {
    // Repeated colours are searched again each time; the sum keeps the results in use.
    for (size_t i = 0; i < rgb.size(); i += 3) sum += net.Map(rgb[i], rgb[i + 1], rgb[i + 2]);
    benchmark::DoNotOptimize(sum);
  }
  state.SetItemsProcessed(state.iterations() * int64_t(kSide) * kSide);
}
BENCHMARK(BM_SearchEveryTexel)->Unit(benchmark::kMillisecond);

}  // namespace
