// The showcase demo plays from its archive the way it ships (demo.rar with the video, the music
// and demo.ini beside it), headless, through the real player's capture path, from its first
// frame to its last; chosen frames, one or more per section, match reviewed references with the
// picture gallery's comparison. VAE_UPDATE_REFERENCES=1 makes the captures the new references
// (look at each before committing it).
#include <gtest/gtest.h>

#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "tests/gallery/gallery.h"

namespace fs = std::filesystem;

namespace {

constexpr int kFps = 5;
constexpr int kWidth = 160, kHeight = 120;
constexpr double kLength = 60;

// One time per capability that the demo's README names (fps 5: multiples of 0.2 s).
const double kTimes[] = {2.0,  8.0,  13.0, 15.0, 17.0, 19.0, 21.0, 23.0, 28.0, 33.0, 36.6, 37.6,
                         38.6, 39.6, 40.6, 41.6, 42.6, 43.6, 44.6, 45.6, 46.6, 47.8, 50.0, 54.0, 58.0};

std::string FrameName(double t) {
  char name[32];
  std::snprintf(name, sizeof name, "showcase-%05.2fs.png", t);
  return name;
}

}  // namespace

TEST(Showcase, PlaysFromItsArchiveAndShowsWhatItsReferencesShow) {
  fs::path shipped = fs::path(VAE_BINARY_DIR) / "showcase";
  fs::path references = fs::path(VAE_SOURCE_DIR) / "tests/demo/references";
  fs::path scratch = fs::temp_directory_path() / ("vae-showcase-" + std::to_string(getpid()));
  fs::remove_all(scratch);
  fs::create_directories(scratch / "frames");
  for (const char* file : {"demo.rar", "showcase.avi", "showcase.ogg", "demo.ini"})
    fs::copy_file(shipped / file, scratch / file);
  // The settings a user would have stored, so no dialog is needed and the window has the
  // capture's size.
  fs::path settings = scratch / "config/vae-player/Software/Vetra/VAE Showcase";
  fs::create_directories(settings);
  std::ofstream(settings / ".values") << "Fullscreen=0\nSound=1\nAntialiase=0\nAltmode=0\nLoop=0\nXRes=" << kWidth
                                      << "\nYRes=" << kHeight << "\nTexDetail=0\nGamma=100\n";
  std::string command = "cd '" + scratch.string() + "' && XDG_CONFIG_HOME='" + (scratch / "config").string() +
                        "' SDL_VIDEODRIVER=offscreen SDL_AUDIODRIVER=dummy '" VAE_BINARY_DIR "/app/player' " +
                        "-demo -capture frames -fps " + std::to_string(kFps) + " -size " + std::to_string(kWidth) + "x" + std::to_string(kHeight) + " > player.log 2>&1";
  int status = std::system(command.c_str());
  ASSERT_TRUE(WIFEXITED(status));
  ASSERT_EQ(WEXITSTATUS(status), 0) << "see " << (scratch / "player.log");

  // From 0 to 60 s, both ends included.
  int count = 0;
  for (const fs::directory_entry& entry : fs::directory_iterator(scratch / "frames")) count += entry.path().extension() == ".png";
  EXPECT_EQ(count, int(kLength * kFps) + 1);

  bool update = std::getenv("VAE_UPDATE_REFERENCES") != nullptr;
  fs::path failed = fs::path(VAE_BINARY_DIR) / "tests/demo/failed";
  GalleryCase tolerance;  // the gallery's tolerance and outlier count
  for (double t : kTimes) {
    char frame[32];
    std::snprintf(frame, sizeof frame, "frame_%06ld.png", std::lround(t * kFps));
    fs::path capture = scratch / "frames" / frame;
    fs::path reference = references / FrameName(t);
    if (update) {
      fs::create_directories(references);
      fs::copy_file(capture, reference, fs::copy_options::overwrite_existing);
      continue;
    }
    GalleryImage got, want;
    std::string error;
    ASSERT_TRUE(ReadGalleryPng(capture.string(), &got, &error)) << error;
    ASSERT_TRUE(ReadGalleryPng(reference.string(), &want, &error)) << error;
    GalleryDifference d = CompareGalleryImages(got, want, tolerance.tolerance);
    if (!GalleryMatches(tolerance, d)) {
      fs::create_directories(failed);
      fs::copy_file(capture, failed / FrameName(t), fs::copy_options::overwrite_existing);
    }
    EXPECT_TRUE(GalleryMatches(tolerance, d)) << "at " << t << " s: " << d.outliers << " pixels differ, by up to "
                                              << d.worst << " levels; the capture is kept in " << failed;
  }
  if (!HasFailure()) fs::remove_all(scratch);
}

// demo.ini's steps are the files the load closes, so the loading bar fills exactly once. The
// file log (player mode, from the same archive and folders as demo mode) lists every close; the
// music is opened too, as in a real run with sound, because a video capture mixes it.
TEST(Showcase, LoadingBarFillsOnceOverTheLoad) {
  fs::path shipped = fs::path(VAE_BINARY_DIR) / "showcase";
  fs::path scratch = fs::temp_directory_path() / ("vae-showcase-steps-" + std::to_string(getpid()));
  fs::remove_all(scratch);
  fs::create_directories(scratch);
  for (const char* file : {"demo.rar", "showcase.avi", "showcase.ogg", "demo.ini"})
    fs::copy_file(shipped / file, scratch / file);
  std::string command = "cd '" + scratch.string() + "' && XDG_CONFIG_HOME='" + scratch.string() +
                        "' SDL_VIDEODRIVER=offscreen SDL_AUDIODRIVER=dummy '" VAE_BINARY_DIR "/app/player' " +
                        "showcase.vae -rar demo.rar -remap -loading NONE -filelog files.log -capture first.mp4 " +
                        "-fps 5 -size 160x120 -span 0 0.2 > player.log 2>&1";
  int status = std::system(command.c_str());
  ASSERT_TRUE(WIFEXITED(status));
  ASSERT_EQ(WEXITSTATUS(status), 0) << "see " << (scratch / "player.log");

  int closes = 0, steps = 0;
  std::ifstream log(scratch / "files.log");
  for (std::string line; std::getline(log, line);) closes += line.rfind("Close: ", 0) == 0;
  std::ifstream ini(scratch / "demo.ini");
  for (std::string line; std::getline(ini, line);)
    if (line.rfind("steps=", 0) == 0) steps = std::atoi(line.c_str() + 6);
  EXPECT_EQ(closes, steps) << "the load closes " << closes << " files; demo/showcase/demo.ini says steps=" << steps;
  if (!HasFailure()) fs::remove_all(scratch);
}
