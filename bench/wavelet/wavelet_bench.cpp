// VW2 decoding against libjpeg-turbo decoding a JPEG of the same picture at about the same size.
// The pictures are made here: photo-like value noise over soft shapes with fine grain, coded at
// about 1.5 bits per texel. The decoder spreads its planes over the task pool: real time counts.
//   ratio vw2_<side> <VW2/JPEG>   decoding time against libjpeg-turbo's for the same picture
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdio>
#include <map>
#include <random>
#include <vector>

#include <jpeglib.h>

#include "bench/support/ratio_report.h"
#include "texture/wavelet_image.h"
#include "tools/vw2enc/wavelet_encoder.h"

namespace {

// Returns opaque R, G, B, A texels. The seed is fixed and the draws come in a fixed order, first
// the three lattices and then one grain value per texel, so a given size yields the same picture
// each time.
std::vector<uint8_t> MakePhotoLike(int32_t size) {
  std::mt19937 random(11);
  // Value noise: a few octaves of bilinearly interpolated random lattices.
  auto octave = [&](int32_t cells) {
    // One more point than cells in each direction, because the interpolation also reads the right
    // and lower neighbours. With size 512 and 4 cells, x = 511 falls in cell 3 and reads columns 3
    // and 4, the last of the 5.
    std::vector<float> lattice(size_t(cells + 1) * size_t(cells + 1));
    for (float& v : lattice) v = float(random() % 1000) / 1000.0f;
    std::vector<float> out(size_t(size) * size_t(size));
    for (int32_t y = 0; y < size; ++y) {
      for (int32_t x = 0; x < size; ++x) {
        // Splits the position into a lattice cell and a fraction within it: with size 512 and 4
        // cells, x = 200 gives fx = 1.5625, so ix = 1 and tx = 0.5625.
        const float fx = float(x) * float(cells) / float(size), fy = float(y) * float(cells) / float(size);
        const int32_t ix = int32_t(fx), iy = int32_t(fy);
        const float tx = fx - float(ix), ty = fy - float(iy);
        auto at = [&](int32_t i, int32_t j) { return lattice[size_t(j) * size_t(cells + 1) + size_t(i)]; };
        const float top = at(ix, iy) * (1 - tx) + at(ix + 1, iy) * tx;
        const float bottom = at(ix, iy + 1) * (1 - tx) + at(ix + 1, iy + 1) * tx;
        out[size_t(y) * size_t(size) + size_t(x)] = top * (1 - ty) + bottom * ty;
      }
    }
    return out;
  };
  // The declarators run from left to right and share one generator, so reordering them changes the
  // picture.
  const std::vector<float> coarse = octave(4), middle = octave(16), fine = octave(64);
  std::vector<uint8_t> rgba(size_t(size) * size_t(size) * 4);
  for (int32_t y = 0; y < size; ++y) {
    for (int32_t x = 0; x < size; ++x) {
      const size_t k = size_t(y) * size_t(size) + size_t(x);
      const float dx = float(x) - float(size) * 0.45f, dy = float(y) - float(size) * 0.55f;
      // A disc with a soft edge: close to 1 inside, 0.5 at a radius of a quarter of the side,
      // close to 0 outside. The 3 is in texels, so 3 texels beyond the radius gives 1 / (1 + e),
      // about 0.27, at either picture size.
      const float shape = 1.0f / (1.0f + std::exp((std::sqrt(dx * dx + dy * dy) - float(size) * 0.25f) / 3.0f));
      // A whole number from -6 to 6, drawn once per texel and added to the three colour channels
      // alike.
      const float grain = float(random() % 13) - 6.0f;
      const float light = 60.0f + 120.0f * coarse[k] + 50.0f * middle[k] + 25.0f * fine[k];
      uint8_t* t = &rgba[k * 4];
      // The light stays below 255, but the factor here reaches 1.2, so red can pass 300.
      // Converting a float that does not fit in a byte is undefined, hence the clamp before the
      // cast.
      t[0] = uint8_t(std::clamp(light * (0.7f + 0.5f * shape) + grain, 0.0f, 255.0f));
      t[1] = uint8_t(std::clamp(light * 0.9f + 30.0f * shape + grain, 0.0f, 255.0f));
      t[2] = uint8_t(std::clamp(light * (1.0f - 0.4f * shape) + 20.0f * middle[k] + grain, 0.0f, 255.0f));
      t[3] = 255;
    }
  }
  return rgba;
}

std::vector<uint8_t> EncodeJpeg(const std::vector<uint8_t>& rgba, int32_t size, int32_t quality) {
  jpeg_compress_struct info;
  jpeg_error_mgr error;
  // The library's standard handler ends the program on a fatal error, so the calls below need no
  // result checks.
  info.err = jpeg_std_error(&error);
  jpeg_create_compress(&info);
  unsigned char* buffer = nullptr;
  unsigned long bytes = 0;
  // With a null buffer the library allocates the output itself and the caller has to free it. The
  // pointer and size are final only after jpeg_finish_compress.
  jpeg_mem_dest(&info, &buffer, &bytes);
  info.image_width = JDIMENSION(size);
  info.image_height = JDIMENSION(size);
  info.input_components = 3;
  info.in_color_space = JCS_RGB;
  // Needs the input colour space set above, and has to come before jpeg_set_quality, whose tables
  // it would otherwise overwrite.
  jpeg_set_defaults(&info);
  jpeg_set_quality(&info, quality, TRUE);
  jpeg_start_compress(&info, TRUE);
  std::vector<uint8_t> row(size_t(size) * 3);
  while (info.next_scanline < info.image_height) {
    // The library advances next_scanline as rows are written, which also ends the loop. The copy
    // below drops alpha, since the encoder takes three components.
    const uint8_t* in = &rgba[size_t(info.next_scanline) * size_t(size) * 4];
    for (int32_t x = 0; x < size; ++x) {
      for (int32_t c = 0; c < 3; ++c) row[size_t(x) * 3 + size_t(c)] = in[size_t(x) * 4 + size_t(c)];
    }
    JSAMPROW rows[1] = {row.data()};
    jpeg_write_scanlines(&info, rows, 1);
  }
  jpeg_finish_compress(&info);
  jpeg_destroy_compress(&info);
  // Destroying the compressor does not free the memory buffer, so it is still valid to copy here.
  std::vector<uint8_t> out(buffer, buffer + bytes);
  free(buffer);
  return out;
}

// The same work as the player's JPEG path: scanlines into R, G, B, A texels.
std::unique_ptr<uint8_t[]> DecodeJpegBytes(const std::vector<uint8_t>& file, int32_t* width, int32_t* height) {
  jpeg_decompress_struct info;
  jpeg_error_mgr error;
  info.err = jpeg_std_error(&error);
  jpeg_create_decompress(&info);
  jpeg_mem_src(&info, file.data(), static_cast<unsigned long>(file.size()));
  jpeg_read_header(&info, TRUE);
  // The output size and component count used below are set by this call.
  jpeg_start_decompress(&info);
  *width = int32_t(info.output_width);
  *height = int32_t(info.output_height);
  std::unique_ptr<uint8_t[]> rgba(new uint8_t[size_t(info.output_width) * info.output_height * 4]);
  // The row belongs to the decompressor's image pool and is released with it, so there is no free
  // for it here.
  JSAMPARRAY line = (*info.mem->alloc_sarray)(reinterpret_cast<j_common_ptr>(&info), JPOOL_IMAGE,
                                              info.output_width * info.output_components, 1);
  while (info.output_scanline < info.output_height) {
    uint8_t* out = rgba.get() + size_t(info.output_scanline) * info.output_width * 4;
    jpeg_read_scanlines(&info, line, 1);
    // Relies on three components per texel, which holds for the files EncodeJpeg makes.
    for (uint32_t x = 0; x < info.output_width; ++x) {
      out[4 * x] = line[0][3 * x];
      out[4 * x + 1] = line[0][3 * x + 1];
      out[4 * x + 2] = line[0][3 * x + 2];
    }
  }
  jpeg_finish_decompress(&info);
  jpeg_destroy_decompress(&info);
  return rgba;
}

// One picture with its two encodings, and the quality of each measured against the original
// texels.
struct Pictures {
  std::vector<uint8_t> rgba;
  std::vector<uint8_t> wavelet;
  std::vector<uint8_t> jpeg;
  double waveletQuality = 0.0;
  double jpegQuality = 0.0;
};

// Builds the pictures on the first call for a size and keeps them until exit. Both benchmarks call
// it before their timed loop, and the returned reference stays valid because a std::map does not
// move its elements when it grows.
const Pictures& PicturesOf(int32_t size) {
  static std::map<int32_t, Pictures> made;
  auto found = made.find(size);
  if (found != made.end()) return found->second;
  Pictures p;
  p.rgba = MakePhotoLike(size);
  WaveletEncodeSettings settings;
  settings.filterType = 2;
  // 1.5 bits per texel in bytes: 1.5 * 512 * 512 / 8 = 49152 for side 512, and 196608 for side
  // 1024.
  settings.byteBudget = int64_t(1.5 * size * size / 8);
  EncodeWaveletImage(p.rgba.data(), size, size, settings, &p.wavelet);
  // The JPEG quality whose file comes closest to the VW2 file's size.
  size_t bestDistance = SIZE_MAX;
  // Tries each quality in turn, as the file size cannot be known before encoding. On a tie the
  // lower quality stays, because only a strictly smaller distance replaces it.
  for (int32_t quality = 5; quality <= 100; ++quality) {
    std::vector<uint8_t> jpeg = EncodeJpeg(p.rgba, size, quality);
    // The sizes are unsigned, so the smaller is taken from the larger to avoid wrapping round.
    const size_t distance = jpeg.size() > p.wavelet.size() ? jpeg.size() - p.wavelet.size() : p.wavelet.size() - jpeg.size();
    if (distance < bestDistance) {
      bestDistance = distance;
      p.jpeg = std::move(jpeg);
    }
  }
  int32_t w = 0, h = 0;
  std::unique_ptr<uint8_t[]> decoded = DecodeWaveletImage(p.wavelet.data(), int32_t(p.wavelet.size()), &w, &h);
  p.waveletQuality = PictureQuality(p.rgba.data(), decoded.get(), w, h, false);
  decoded = DecodeJpegBytes(p.jpeg, &w, &h);
  p.jpegQuality = PictureQuality(p.rgba.data(), decoded.get(), w, h, false);
  return made.emplace(size, std::move(p)).first->second;
}

void BM_DecodeVw2(benchmark::State& state) {
  const Pictures& p = PicturesOf(int32_t(state.range(0)));
  for (auto _ : state) {
    int32_t w = 0, h = 0;
    std::unique_ptr<uint8_t[]> rgba = DecodeWaveletImage(p.wavelet.data(), int32_t(p.wavelet.size()), &w, &h);
    benchmark::DoNotOptimize(rgba.get());
  }
  // Size and quality are reported beside the time to show how closely the two files match.
  state.counters["bytes"] = double(p.wavelet.size());
  state.counters["psnr_dB"] = p.waveletQuality;
}

void BM_DecodeJpegTurbo(benchmark::State& state) {
  const Pictures& p = PicturesOf(int32_t(state.range(0)));
  for (auto _ : state) {
    int32_t w = 0, h = 0;
    std::unique_ptr<uint8_t[]> rgba = DecodeJpegBytes(p.jpeg, &w, &h);
    benchmark::DoNotOptimize(rgba.get());
  }
  state.counters["bytes"] = double(p.jpeg.size());
  state.counters["psnr_dB"] = p.jpegQuality;
}

BENCHMARK(BM_DecodeVw2)->Arg(512)->Arg(1024)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_DecodeJpegTurbo)->Arg(512)->Arg(1024)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

// Each entry pairs the two decoders at the same side, VW2 first, so a ratio above 1 means VW2 took
// longer. The names must follow the Arg and UseRealTime settings above.
int main(int argc, char** argv) {
  return RunBenchmarksWithRatios(argc, argv,
                                 {{"vw2_512", "BM_DecodeVw2/512/real_time", "BM_DecodeJpegTurbo/512/real_time"},
                                  {"vw2_1024", "BM_DecodeVw2/1024/real_time", "BM_DecodeJpegTurbo/1024/real_time"}});
}
