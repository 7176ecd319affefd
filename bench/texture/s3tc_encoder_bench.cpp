// Which S3TC encoder the upload uses: speed (one thread, one 1024 x 1024 or demo-sized image)
// and quality (PSNR of the decoded blocks against the source, decoded by the GL driver itself)
// of stb_dxt and libsquish beside the driver's own compression inside glTexImage2D.
//
//   psnr_db   over R, G, B of the whole image
//   ratio <encoder>_<image> <encoder/driver>   time per image against the driver
#include <benchmark/benchmark.h>
#include <squish.h>

#include <cmath>
#include <cstring>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <random>
#include <string>
#include <vector>

#define STB_DXT_IMPLEMENTATION
#include <stb/stb_dxt.h>

#include "bench/support/ratio_report.h"
#include "platform/gl/gl.h"
#include "tests/support/gl_context.h"
#include "tests/texture/memory_file.h"
#include "texture/jpeg_decoder.h"
#include "texture/png_decoder.h"

namespace {

// Rows of 4 bytes a pixel without padding. An empty rgba marks a picture that could not be
// decoded, whatever w and h say.
struct Image {
  int32_t w = 0, h = 0;
  std::vector<uint8_t> rgba;
};

// Smooth gradients with some noise, as the texture benchmark's picture.
Image Gradients() {
  Image image;
  image.w = image.h = 1024;
  // The fixed seed gives the same noise in every run, so the PSNR figures can be compared between
  // runs.
  std::mt19937 random(3);
  for (int y = 0; y < image.h; ++y)
    for (int x = 0; x < image.w; ++x) {
      // Each channel slopes differently: x + 3y, 2x + 2y, 3x + y, over 8. The cast keeps the low 8
      // bits, so the ramps wrap: at x = y = 1023 the sum is 4092 / 8 = 511, stored as 255 before
      // noise.
      for (int c = 0; c < 3; ++c) image.rgba.push_back(uint8_t((x * (c + 1) + y * (3 - c)) / 8 + (random() & 7)));
      image.rgba.push_back(255);
    }
  return image;
}

// One of the sample demo's pictures (decoders give B, G, R, A).
Image DemoPicture(const char* name) {
  Image image;
  std::ifstream in(std::string(VAE_SOURCE_DIR "/demo/gfx/") + name, std::ios::binary);
  std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  MemoryFile file(bytes);
  const std::string n(name);
  const std::unique_ptr<uint8_t[]> bgra = n.ends_with(".png") ? DecodePng(&file, &image.w, &image.h) : DecodeJpeg(&file, &image.w, &image.h);
  if (!bgra) return image;
  image.rgba.resize(size_t(image.w) * image.h * 4);
  for (size_t i = 0; i < image.rgba.size(); i += 4) {
    image.rgba[i] = bgra[i + 2];
    image.rgba[i + 1] = bgra[i + 1];
    image.rgba[i + 2] = bgra[i];
    // Opaque everywhere, so that libsquish, which gives DXT1 pixels of low alpha the transparent
    // code, encodes colour alone.
    image.rgba[i + 3] = 255;
  }
  return image;
}

// The first call builds all three pictures and keeps them for the process. The index must be 0 to
// 2, in the order ImageName uses.
const Image& ImageAt(int64_t index) {
  static const Image images[] = {Gradients(), DemoPicture("sky.png"), DemoPicture("fire.jpg")};
  return images[index];
}
const char* ImageName(int64_t index) { return index == 0 ? "gradients1024" : index == 1 ? "sky512" : "fire640x480"; }

// The values are benchmark arguments and index the table in EncoderName, so both must keep the
// same order. The driver has to stay 0, which main writes into the anchor's name.
enum Encoder { kDriver, kStb, kStbHighQuality, kSquishRange, kSquishCluster };
const char* EncoderName(int64_t e) {
  static const char* names[] = {"driver", "stb", "stb_hq", "squish_range", "squish_cluster"};
  return names[e];
}

// DXT1 blocks of the image (sides multiples of 4), block rows in the order of the image rows.
std::vector<uint8_t> Encode(const Image& image, int64_t encoder) {
  // 8 bytes for each 4 x 4 block: 1024 x 1024 gives 256 * 256 * 8 = 524288 bytes.
  std::vector<uint8_t> blocks(size_t(image.w / 4) * (image.h / 4) * 8);
  uint8_t* out = blocks.data();
  if (encoder == kSquishRange || encoder == kSquishCluster) {
    squish::CompressImage(image.rgba.data(), image.w, image.h, out,
                          squish::kDxt1 | (encoder == kSquishRange ? squish::kColourRangeFit : squish::kColourClusterFit));
    return blocks;
  }
  uint8_t block[64];
  for (int32_t by = 0; by < image.h; by += 4)
    for (int32_t bx = 0; bx < image.w; bx += 4) {
      // stb_dxt wants the 16 pixels contiguous, so four 16-byte runs are gathered from rows an
      // image width apart.
      for (int32_t row = 0; row < 4; ++row)
        std::memcpy(block + row * 16, &image.rgba[(size_t(by + row) * image.w + bx) * 4], 16);
      // Alpha 0 selects the 8-byte DXT1 block, which is why out moves on by 8.
      stb_compress_dxt_block(out, block, 0, encoder == kStb ? STB_DXT_NORMAL : STB_DXT_HIGHQUAL);
      out += 8;
    }
  return blocks;
}

// Reads level 0 of the bound texture back as RGB, which makes the driver decode the blocks, and
// skips the source's alpha when comparing. A mean squared error of 6.5025 gives 10 * log10(65025 /
// 6.5025) = 40 dB; an exact match divides by zero and gives infinity.
double PsnrOfBound(const Image& image) {
  std::vector<uint8_t> decoded(size_t(image.w) * image.h * 3);
  glPixelStorei(GL_PACK_ALIGNMENT, 1);
  glGetTexImage(GL_TEXTURE_2D, 0, GL_RGB, GL_UNSIGNED_BYTE, decoded.data());
  double squared = 0;
  for (size_t i = 0; i < size_t(image.w) * image.h; ++i)
    for (int c = 0; c < 3; ++c) {
      const double d = double(decoded[i * 3 + c]) - image.rgba[i * 4 + c];
      squared += d * d;
    }
  const double mse = squared / (double(image.w) * image.h * 3);
  return 10 * std::log10(255.0 * 255.0 / mse);
}

// range(0): encoder, range(1): image.
void BM_EncodeDxt1(benchmark::State& state) {
  TestGlContext context(64, 64);
  if (!context.Ok() || !glLayerInit()) {
    state.SkipWithError("no GL context");
    return;
  }
  // Fetched before the timed loop, so that building or decoding the pictures isn't measured.
  const Image& source = ImageAt(state.range(1));
  if (source.rgba.empty()) {
    state.SkipWithError("picture missing");
    return;
  }
  GLuint name = 0;
  glGenTextures(1, &name);
  glBindTexture(GL_TEXTURE_2D, name);
  const bool driver = state.range(0) == kDriver;
  for (auto _ : state) {
    if (driver) {
      glTexImage2D(GL_TEXTURE_2D, 0, GL_COMPRESSED_RGB_S3TC_DXT1_EXT, source.w, source.h, 0, GL_RGBA,
                   GL_UNSIGNED_BYTE, source.rgba.data());
      // Waits for the driver, or the loop might time only the queuing of the upload.
      glFinish();
    } else {
      // Times the encoding and the allocation of its result, without any upload.
      benchmark::DoNotOptimize(Encode(source, state.range(0)).data());
    }
  }
  // One more encode, outside the timing, gives the texture the blocks to be decoded. In the
  // driver's case it still holds the last iteration's image.
  if (!driver) {
    const std::vector<uint8_t> blocks = Encode(source, state.range(0));
    glCompressedTexImage2D(GL_TEXTURE_2D, 0, GL_COMPRESSED_RGB_S3TC_DXT1_EXT, source.w, source.h, 0,
                           GLsizei(blocks.size()), blocks.data());
  }
  state.counters["psnr_db"] = PsnrOfBound(source);
  glBindTexture(GL_TEXTURE_2D, 0);
  glDeleteTextures(1, &name);
  // Items are pixels, so the rates of pictures of different sizes can be compared.
  state.SetItemsProcessed(int64_t(state.iterations()) * source.w * source.h);
  state.SetLabel(std::string(EncoderName(state.range(0))) + " " + ImageName(state.range(1)));
}

}  // namespace

// UseRealTime also appends "/real_time" to the run names, which main relies on.
BENCHMARK(BM_EncodeDxt1)->ArgsProduct({{kDriver, kStb, kStbHighQuality, kSquishRange, kSquishCluster}, {0, 1, 2}})->Unit(benchmark::kMillisecond)->UseRealTime();

int main(int argc, char** argv) {
  std::vector<RatioCase> cases;
  for (int64_t i = 0; i < 3; ++i)
    for (int64_t e = kStb; e <= kSquishCluster; ++e) {
      const std::string suffix = "/" + std::to_string(i);
      // The names must match the report's exactly, or the reporter finds no run and prints no
      // ratio. For i = 1, e = 2, the case stb_hq_sky512 divides BM_EncodeDxt1/2/1/real_time by
      // BM_EncodeDxt1/0/1/real_time.
      cases.push_back({std::string(EncoderName(e)) + "_" + ImageName(i),
                       "BM_EncodeDxt1/" + std::to_string(e) + suffix + "/real_time",
                       "BM_EncodeDxt1/0" + suffix + "/real_time"});
    }
  return RunBenchmarksWithRatios(argc, argv, cases);
}
