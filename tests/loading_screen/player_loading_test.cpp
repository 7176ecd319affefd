// The loading screen in the real player: shown before the composition loads, gone (callback
// and image) before the texture report.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "tests/texture/image_fixtures.h"
#include "tools/vaec/vae_document.h"

namespace {

struct PlayerRun {
  std::string output;
  int exitCode = -1;
};

PlayerRun Player(const std::string& config, const std::string& arguments) {
  std::string command = "XDG_CONFIG_HOME='" + config + "' SDL_VIDEODRIVER=offscreen '" VAE_BINARY_DIR
                        "/app/player' " + arguments + " 2>&1";
  PlayerRun run;
  FILE* pipe = popen(command.c_str(), "r");
  if (!pipe) return run;
  char buffer[4096];
  size_t n;
  while ((n = fread(buffer, 1, sizeof buffer, pipe)) > 0) run.output.append(buffer, n);
  const int status = pclose(pipe);
  if (WIFEXITED(status)) run.exitCode = WEXITSTATUS(status);
  return run;
}

TEST(PlayerLoadingScreen, ShownWhileLoadingAndReleasedBeforeTheReport) {
  TempDir dir;
  std::vector<uint8_t> bytes;
  std::string error;
  ASSERT_TRUE(CompileVaeJson(
      R"({"composition": {"end": 1, "layers": [{"color": "#FF8000", "end": 1, "streams": {
            "position": [0.5, 0.5], "rotation": 0, "scale": [1, 1], "opacity": 1,
            "anchor": [0.5, 0.5]}}]}})",
      &bytes, &error))
      << error;
  const std::string vae = dir.FilePath("solid.vae");
  WriteBytes(vae, bytes);
  const std::string image = dir.FilePath("loading.png");
  std::vector<uint8_t> rgb(size_t(64) * 48 * 3, 90);
  WritePng(image, 64, 48, 3, rgb);
  const std::string broken = dir.FilePath("broken.jpg");
  WriteBytes(broken, {0xFF, 0xD8, 0xFF, 0xE0, 0, 0});

  struct Case {
    std::string options;
    std::string screenLine;
  } cases[] = {
      {"-loading '" + image + "'", "Loading screen...\n"},
      {"-loading NONE", "No loading screen...\n"},
      // The string table's image is not on this machine: a white screen, and the load goes on.
      {"", "Loading screen...\nWarning: loading image C:\\orbalith\\skyl\\gfx\\loading.jpg not found.\n"},
      // An image that does not decode is no reason to stop either.
      {"-loading '" + broken + "'", "Warning: loading image " + broken + " cannot be decoded"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.options);
    const PlayerRun run = Player(dir.FilePath("config"), "'" + vae + "' -automode " + c.options);
    const std::string& out = run.output;
    EXPECT_EQ(run.exitCode, 0) << out;
    const size_t screen = out.find(c.screenLine);
    const size_t loading = out.find("Loading: " + vae + "\n");
    const size_t report = out.find("k total texture memory used.\n");
    ASSERT_NE(screen, std::string::npos) << out;
    ASSERT_NE(loading, std::string::npos) << out;
    ASSERT_NE(report, std::string::npos) << out;
    EXPECT_LT(screen, loading);
    EXPECT_LT(loading, report);
    // The report lists what is still registered: the loading image was released before it.
    EXPECT_EQ(out.find("loading.png+", screen), std::string::npos) << out;
    EXPECT_NE(out.find("No need to run demo.\n", report), std::string::npos) << out;
  }
}

}  // namespace
