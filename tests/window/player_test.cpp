// Runs the real player executable headless and checks its console and exit code.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

namespace {

struct Run {
  std::string output;
  int exitCode = -1;
};

Run Player(const std::string& arguments) {
  std::string home = (std::filesystem::temp_directory_path() / "vae_player_test_config").string();
  std::string command = "XDG_CONFIG_HOME='" + home + "' SDL_VIDEODRIVER=offscreen '" +
                        VAE_BINARY_DIR "/app/player' " + arguments + " 2>&1";
  Run run;
  FILE* pipe = popen(command.c_str(), "r");
  if (!pipe) return run;
  char buffer[4096];
  size_t n;
  while ((n = fread(buffer, 1, sizeof buffer, pipe)) > 0) run.output.append(buffer, n);
  int status = pclose(pipe);
  if (WIFEXITED(status)) run.exitCode = WEXITSTATUS(status);
  return run;
}

TEST(Player, AutomodeOpensTheWindowListsTheEntryPointsAndTriesToLoad) {
  Run run = Player("x.vae -automode");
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
  EXPECT_NE(out.find("Loading: x.vae\nError loading.\n"), std::string::npos) << out;
  EXPECT_EQ(run.exitCode, 1);
}

TEST(Player, SetupWithoutDisplayTakesTheStoredSettings) {
  Run run = Player("x.vae");
  const std::string& out = run.output;
  EXPECT_NE(out.find("Demo: skyloom\n"), std::string::npos) << out;
  EXPECT_NE(out.find("No display: setup dialog skipped"), std::string::npos) << out;
  // The defaults ask for antialiasing: the window is made again with the advanced format.
  EXPECT_NE(out.find("Antialiasing on.. creating advanced gl window...\n"), std::string::npos)
      << out;
  EXPECT_NE(out.find("Extended pixel format: 0x"), std::string::npos) << out;
  EXPECT_NE(out.find("Loading: x.vae\nError loading.\n"), std::string::npos) << out;
  EXPECT_EQ(run.exitCode, 1);
}

TEST(Player, UsageAndBadOptions) {
  Run help = Player("--help");
  EXPECT_EQ(help.exitCode, 0);
  EXPECT_NE(help.output.find("-capture DIR"), std::string::npos) << help.output;
  EXPECT_NE(help.output.find("-automode"), std::string::npos);

  Run bad = Player("x.vae -fps zero");
  EXPECT_EQ(bad.exitCode, 1);
  EXPECT_NE(bad.output.find("Error: -fps"), std::string::npos) << bad.output;
  EXPECT_EQ(bad.output.find("OS: "), std::string::npos) << bad.output;
}

}  // namespace
