// The bundled sample demo plays headless from start to end through the real player, and its
// frames show pictures: images, nested compositions, effects and every blend mode together.
#include <gtest/gtest.h>

#include <png.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

namespace {

// Mean brightness of an RGB(A) PNG, 0...255.
double MeanBrightness(const std::string& path) {
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  if (!png_image_begin_read_from_file(&image, path.c_str())) return -1;
  image.format = PNG_FORMAT_RGB;
  std::vector<uint8_t> pixels(PNG_IMAGE_SIZE(image));
  if (!png_image_finish_read(&image, nullptr, pixels.data(), 0, nullptr)) return -1;
  double sum = 0;
  for (uint8_t v : pixels) sum += v;
  return sum / double(pixels.size());
}

}  // namespace

TEST(SampleDemo, CapturesFromStartToEndWithPictures) {
  std::filesystem::path demo = std::filesystem::path(VAE_BINARY_DIR) / "demo";
  // One folder per run: suites of several checkouts may run on one machine at once.
  std::filesystem::path frames =
      std::filesystem::temp_directory_path() / ("vae-sample-demo-frames-" + std::to_string(getpid()));
  std::filesystem::remove_all(frames);
  std::string command = "cd '" + demo.string() + "' && SDL_VIDEODRIVER=offscreen ../app/player sample.vae -capture '" +
                        frames.string() + "' -fps 2 -size 160x120 > '" + frames.string() + ".log' 2>&1";
  int status = std::system(command.c_str());
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0);
  // 0 to 16 seconds at 2 frames a second, both ends included.
  int count = 0;
  for (const auto& entry : std::filesystem::directory_iterator(frames)) count += entry.path().extension() == ".png";
  EXPECT_EQ(count, 33);
  // The sky fades in over the first second and a half, the whole picture fades to black at the
  // end; in between there is a picture.
  double first = MeanBrightness((frames / "frame_000000.png").string());
  double middle = MeanBrightness((frames / "frame_000012.png").string());
  double last = MeanBrightness((frames / "frame_000031.png").string());
  EXPECT_GE(first, 0);
  EXPECT_GT(middle, 20);
  EXPECT_LT(last, middle / 4);
  std::filesystem::remove_all(frames);
}

// The precalculation run keeps the demo's compressed textures under the user's cache folder; a
// later start reads them and shows the same pictures as one that compressed its own, and writes
// nothing.
TEST(SampleDemo, PrecalculationFillsTheTextureCacheThatLaterStartsRead) {
  namespace fs = std::filesystem;
  const fs::path demo = fs::path(VAE_BINARY_DIR) / "demo";
  const fs::path scratch = fs::temp_directory_path() / ("vae-sample-cache-" + std::to_string(getpid()));
  fs::remove_all(scratch);
  fs::create_directories(scratch);
  auto play = [&](const std::string& cache, const std::string& arguments) {
    std::string command = "cd '" + demo.string() + "' && XDG_CONFIG_HOME='" + (scratch / "config").string() +
                          "' XDG_CACHE_HOME='" + (scratch / cache).string() +
                          "' SDL_VIDEODRIVER=offscreen ../app/player sample.vae " + arguments + " > '" +
                          (scratch / "player.log").string() + "' 2>&1";
    const int status = std::system(command.c_str());
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  };
  auto entries = [&](const std::string& cache) {
    int count = 0;
    const fs::path folder = scratch / cache / "vae-player" / "s3tc";
    if (fs::exists(folder))
      for (const auto& e : fs::directory_iterator(folder)) count += e.is_regular_file();
    return count;
  };
  auto frame = [&](const std::string& dir) {
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    std::vector<uint8_t> pixels;
    if (!png_image_begin_read_from_file(&image, (scratch / dir / "frame_000005.png").c_str())) return pixels;
    image.format = PNG_FORMAT_RGB;
    pixels.resize(PNG_IMAGE_SIZE(image));
    if (!png_image_finish_read(&image, nullptr, pixels.data(), 0, nullptr)) pixels.clear();
    return pixels;
  };
  const std::string capture = " -fps 2 -span 2.5 3 -size 160x120";

  ASSERT_EQ(play("cold", "-capture '" + (scratch / "cold_frames").string() + "'" + capture), 0);
  EXPECT_EQ(entries("cold"), 0) << "only the precalculation run writes";
  ASSERT_EQ(play("warm", "-automode"), 0);
  const int kept = entries("warm");
  EXPECT_GT(kept, 0);
  ASSERT_EQ(play("warm", "-capture '" + (scratch / "warm_frames").string() + "'" + capture), 0);
  EXPECT_EQ(entries("warm"), kept);
  const std::vector<uint8_t> cold = frame("cold_frames"), warm = frame("warm_frames");
  ASSERT_FALSE(cold.empty());
  EXPECT_TRUE(cold == warm) << "the cached blocks are the blocks the compression makes";
  fs::remove_all(scratch);
}
