// Runs the real player executable headless and checks its console and exit code.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <png.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "tools/vaec/vae_document.h"

namespace {

struct PlayerRun {
  std::string output;
  int exitCode = -1;
  // When each piece of the output arrived and when the output ended, in seconds from the start.
  std::vector<std::pair<size_t, double>> arrivals;
  double ended = 0;

  // Seconds from the arrival of `text` in the output to its end; -1 when it never came.
  double SecondsAfter(const std::string& text) const {
    size_t at = output.find(text);
    if (at == std::string::npos) return -1;
    for (const auto& [end, seconds] : arrivals)
      if (end > at) return ended - seconds;
    return -1;
  }
};

// Runs the player with `arguments`, in `folder` when one is given.
PlayerRun Player(const std::string& arguments, const std::string& folder = "") {
  // A fresh configuration folder per run: the settings of one run never leak into the next.
  std::string home = (std::filesystem::temp_directory_path() /
                      ("vae_player_test_config_" + std::to_string(getpid())))
                         .string();
  std::filesystem::remove_all(home);
  std::string command = (folder.empty() ? "" : "cd '" + folder + "' && ") + "XDG_CONFIG_HOME='" + home +
                        "' XDG_CACHE_HOME='" + home + "' SDL_VIDEODRIVER=offscreen '" VAE_BINARY_DIR "/app/player' " +
                        arguments + " 2>&1";
  PlayerRun run;
  FILE* pipe = popen(command.c_str(), "r");
  if (!pipe) return run;
  auto start = std::chrono::steady_clock::now();
  auto seconds = [start] {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  };
  char buffer[4096];
  ssize_t n;
  while ((n = read(fileno(pipe), buffer, sizeof buffer)) > 0) {
    run.output.append(buffer, size_t(n));
    run.arrivals.emplace_back(run.output.size(), seconds());
  }
  run.ended = seconds();
  int status = pclose(pipe);
  if (WIFEXITED(status)) run.exitCode = WEXITSTATUS(status);
  std::filesystem::remove_all(home);
  return run;
}

TEST(Player, AutomodeOpensTheWindowListsTheEntryPointsAndTriesToLoad) {
  PlayerRun run = Player("x.vae -automode");
  const std::string& out = run.output;
  EXPECT_EQ(out.rfind("Starting in player mode.\nAutomode enabled.\nOS: ", 0), 0u) << out;
  EXPECT_NE(out.find(" \nMemory: "), std::string::npos) << out;
  size_t wgl = out.find("  wglGetExtensionsStringARB... loaded.\n");
  size_t gl = out.find("  glSecondaryColorPointerEXT... loaded.\n");
  size_t last = out.find("  glSampleCoverageARB... loaded.\n");
  ASSERT_NE(wgl, std::string::npos) << out;
  ASSERT_NE(gl, std::string::npos) << out;
  ASSERT_NE(last, std::string::npos) << out;
  EXPECT_LT(wgl, gl);
  EXPECT_LT(gl, last);
  EXPECT_EQ(out.find("failed."), std::string::npos) << out;
  int loaded = 0;
  for (size_t p = out.find("... loaded.\n"); p != std::string::npos;
       p = out.find("... loaded.\n", p + 1))
    ++loaded;
  EXPECT_EQ(loaded, 43);
  EXPECT_NE(out.find("  VP 1.0 found...\n"), std::string::npos) << out;
  // Automode is windowed 640x480 without antialiasing: no advanced format.
  EXPECT_EQ(out.find("trying advanced"), std::string::npos) << out;
  // No x.vae anywhere: the load fails, and that is fatal.
  size_t loading = out.find("Loading: x.vae\n");
  ASSERT_NE(loading, std::string::npos) << out;
  EXPECT_EQ(out.substr(out.size() - 15), "Error loading.\n") << out;
  EXPECT_EQ(run.exitCode, 1);
}

TEST(Player, SetupWithoutDisplayTakesTheStoredSettings) {
  PlayerRun run = Player("x.vae");
  const std::string& out = run.output;
  EXPECT_NE(out.find("Demo: skyloom\n"), std::string::npos) << out;
  EXPECT_NE(out.find("No display: setup dialog skipped"), std::string::npos) << out;
  // The defaults ask for antialiasing: the window is made again with the advanced format.
  EXPECT_NE(out.find("Antialiasing on.. creating advanced gl window...\n"), std::string::npos)
      << out;
  EXPECT_NE(out.find("Extended pixel format: 0x"), std::string::npos) << out;
  // No x.vae anywhere: the load fails, and that is fatal.
  size_t loading = out.find("Loading: x.vae\n");
  ASSERT_NE(loading, std::string::npos) << out;
  EXPECT_EQ(out.substr(out.size() - 15), "Error loading.\n") << out;
  EXPECT_EQ(run.exitCode, 1);
}

TEST(Player, NoArgumentsIsDemoModeEvenWithoutItsComposition) {
  PlayerRun run = Player("");
  const std::string& out = run.output;
  EXPECT_EQ(out.rfind("No command line. Playing demo.\nDemo: skyloom\n", 0), 0u) << out;
  EXPECT_NE(out.find("Loading: C:\\orbalith\\skyl\\test123.vae\n"), std::string::npos) << out;
  EXPECT_EQ(out.substr(out.size() - 15), "Error loading.\n") << out;
  EXPECT_EQ(run.exitCode, 1);
}

TEST(Player, UsageAndBadOptions) {
  PlayerRun help = Player("--help");
  EXPECT_EQ(help.exitCode, 0);
  EXPECT_NE(help.output.find("-capture PATH"), std::string::npos) << help.output;
  EXPECT_NE(help.output.find("-automode"), std::string::npos);
  EXPECT_NE(help.output.find("H.264 video with the music"), std::string::npos) << help.output;

  PlayerRun version = Player("--version");
  EXPECT_EQ(version.exitCode, 0);
  EXPECT_EQ(version.output.rfind("player ", 0), 0u) << version.output;
  EXPECT_EQ(version.output.find('\n'), version.output.size() - 1) << version.output;

  PlayerRun bad = Player("x.vae -fps zero");
  EXPECT_EQ(bad.exitCode, 1);
  EXPECT_NE(bad.output.find("Error: -fps"), std::string::npos) << bad.output;
  EXPECT_EQ(bad.output.find("OS: "), std::string::npos) << bad.output;
}

// A one-second composition of one orange solid layer, compiled from its description.
std::filesystem::path WriteSolidComposition(const std::filesystem::path& dir) {
  std::vector<uint8_t> bytes;
  std::string error;
  EXPECT_TRUE(CompileVaeJson(
      R"({"composition": {"end": 1, "layers": [{"color": "#FF8000", "end": 1, "streams": {
            "position": [0.5, 0.5], "rotation": 0, "scale": [1, 1], "opacity": 1,
            "anchor": [0.5, 0.5]}}]}})",
      &bytes, &error))
      << error;
  std::filesystem::path vae = dir / "solid.vae";
  std::ofstream(vae, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()),
                                             std::streamsize(bytes.size()));
  return vae;
}

class PlayerRunTest : public testing::Test {
 protected:
  void SetUp() override {
    dir_ = std::filesystem::temp_directory_path() /
           ("vae_player_" + std::to_string(getpid()) + "_" +
            testing::UnitTest::GetInstance()->current_test_info()->name());
    std::filesystem::remove_all(dir_);
    std::filesystem::create_directories(dir_);
    vae_ = WriteSolidComposition(dir_);
  }
  void TearDown() override { std::filesystem::remove_all(dir_); }

  std::filesystem::path dir_, vae_;
};

TEST_F(PlayerRunTest, AutomodeLoadsAndStops) {
  PlayerRun run = Player("'" + vae_.string() + "' -automode");
  EXPECT_NE(run.output.find("Time to load was: 0 seconds.\nNo need to run demo.\n"),
            std::string::npos)
      << run.output;
  EXPECT_EQ(run.exitCode, 0);
}

// Real time with a swap that never blocks: the frames are paced, so the one-second composition
// ends a second after loading and the program right after it (unpaced, draining the frames
// queued in the driver took ten seconds and more).
TEST_F(PlayerRunTest, PlaysUntilTheCompositionIsOver) {
  PlayerRun run = Player("'" + vae_.string() + "' -automode -hidetracks -profile");
  EXPECT_EQ(run.output.find("No need to run demo."), std::string::npos) << run.output;
  double playing = run.SecondsAfter("Time to load was: ");
  EXPECT_GE(playing, 1.0) << run.output;
  // One second of composition, a second to end in, and slack for a busy machine.
  EXPECT_LT(playing, 5.0) << run.output;
  EXPECT_EQ(run.exitCode, 0) << run.output;
}

// A whole run: a composition compiled from its description, loaded by the player and captured
// headless; the frames read back show what the composition draws: the layer while it lasts, and
// at the end (the fifth frame, at 1 s) the composition over, not its first picture again.
TEST_F(PlayerRunTest, CapturesACompositionFrameByFrame) {
  namespace fs = std::filesystem;
  fs::path frames = dir_ / "frames";
  PlayerRun run = Player("'" + vae_.string() + "' -capture '" + frames.string() +
                   "' -fps 4 -size 64x48");
  EXPECT_EQ(run.exitCode, 0) << run.output;
  EXPECT_NE(run.output.find("Captured 5 frames.\n"), std::string::npos) << run.output;
  // The last progress line, on standard error.
  EXPECT_NE(run.output.find("frame 5 of 5, "), std::string::npos) << run.output;
  for (int n = 0; n < 5; ++n) {
    char name[32];
    std::snprintf(name, sizeof name, "frame_%06d.png", n);
    png_image png = {};
    png.version = PNG_IMAGE_VERSION;
    ASSERT_TRUE(png_image_begin_read_from_file(&png, (frames / name).c_str())) << name;
    png.format = PNG_FORMAT_RGB;
    std::vector<uint8_t> rgb(PNG_IMAGE_SIZE(png));
    ASSERT_TRUE(png_image_finish_read(&png, nullptr, rgb.data(), 0, nullptr)) << name;
    ASSERT_EQ(png.width, 64u);
    ASSERT_EQ(png.height, 48u);
    const uint8_t* centre = &rgb[(24 * 64 + 32) * 3];
    const bool over = n == 4;
    EXPECT_EQ(centre[0], over ? 0 : 255) << name;
    EXPECT_NEAR(centre[1], over ? 0 : 128, 1) << name;
    EXPECT_EQ(centre[2], 0) << name;
  }
}

// A demo of one's own: a folder with its demo file, composition and loading image plays in
// demo mode with the released player, here captured as demo mode allows.
TEST_F(PlayerRunTest, ADemoFolderWithItsDemoFilePlaysInDemoMode) {
  namespace fs = std::filesystem;
  fs::rename(vae_, dir_ / "remix.vae");
  fs::create_directories(dir_ / "gfx");
  png_image png = {};
  png.version = PNG_IMAGE_VERSION;
  png.width = 64;
  png.height = 32;
  png.format = PNG_FORMAT_RGB;
  std::vector<uint8_t> grey(64 * 32 * 3, 90);
  ASSERT_TRUE(png_image_write_to_file(&png, (dir_ / "gfx/loading.png").c_str(), 0, grey.data(), 0, nullptr));
  std::ofstream(dir_ / "demo.ini") << "# A remix\nname=Skyloom Remix\nloading=gfx/loading.png\n"
                                      "composition=remix.vae\nsteps=3\n";
  PlayerRun run = Player("-demo -capture frames -fps 4 -size 64x48", dir_.string());
  const std::string& out = run.output;
  EXPECT_EQ(run.exitCode, 0) << out;
  EXPECT_NE(out.find("Playing demo.\nDemo file demo.ini.\nDemo: Skyloom Remix\n"), std::string::npos) << out;
  EXPECT_NE(out.find("Loading screen...\n"), std::string::npos) << out;
  EXPECT_EQ(out.find("Warning: loading image"), std::string::npos) << out;
  EXPECT_NE(out.find("Loading: remix.vae\n"), std::string::npos) << out;
  EXPECT_NE(out.find("Captured 5 frames.\n"), std::string::npos) << out;
  png_image frame = {};
  frame.version = PNG_IMAGE_VERSION;
  ASSERT_TRUE(png_image_begin_read_from_file(&frame, (dir_ / "frames/frame_000002.png").c_str()));
  frame.format = PNG_FORMAT_RGB;
  std::vector<uint8_t> rgb(PNG_IMAGE_SIZE(frame));
  ASSERT_TRUE(png_image_finish_read(&frame, nullptr, rgb.data(), 0, nullptr));
  EXPECT_EQ(rgb[(24 * 64 + 32) * 3], 255);

  // A malformed demo file stops the demo before anything opens.
  std::ofstream(dir_ / "demo.ini") << "name=Skyloom Remix\ncomposition remix.vae\n";
  PlayerRun bad = Player("", dir_.string());
  EXPECT_EQ(bad.exitCode, 1) << bad.output;
  EXPECT_EQ(bad.output, "No command line. Playing demo.\nError: demo.ini line 2: expected key=value.\n");
}

}  // namespace
