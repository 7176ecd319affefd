// The README's "Your first demo" walk-through, run as written in an empty folder: its commands
// must keep working, and end with a video of the composition.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "tests/authoring/player_process.h"

namespace {

std::string Slurp(const std::string& path) {
  std::ifstream in(path);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

// Returns the first sh block after the section heading, or an empty string: a find that fails
// passes npos down to the last check, which also covers an unreadable README.
std::string WalkThrough() {
  std::string readme = Slurp(VAE_SOURCE_DIR "/README.md");
  size_t section = readme.find("### Your first demo");
  size_t begin = section == std::string::npos ? section : readme.find("```sh\n", section);
  size_t end = begin == std::string::npos ? begin : readme.find("\n```\n", begin);
  if (end == std::string::npos) return "";
  // The opening fence is 6 characters and the last newline is kept: for a block holding only "ls",
  // begin 0 and end 8 give 3 characters from offset 6, "ls" and its newline.
  return readme.substr(begin + 6, end - begin - 5);
}

TEST(WalkThrough, RunsFromAnEmptyFolderToAVideo) {
  std::string commands = WalkThrough();
  ASSERT_FALSE(commands.empty());
  Scratch dir;
  std::ofstream(dir.File("walkthrough.sh")) << commands;
  // bash -e stops at the first failing command, so a failure before the last one also reaches
  // status. The build's folders come first in PATH so that its tools are the ones found.
  std::string run = "cd '" + dir.Path() + "' && PATH='" VAE_BINARY_DIR "/tools/vaec:" VAE_BINARY_DIR "/app:'\"$PATH\" XDG_CONFIG_HOME='" +
                    dir.Path() + "/.config' bash -e walkthrough.sh > log.txt 2>&1";
  int status = std::system(run.c_str());
  std::string log = Slurp(dir.File("log.txt"));
  EXPECT_EQ(status, 0) << log;
  EXPECT_TRUE(std::filesystem::exists(dir.File("first.vae")));
  ASSERT_TRUE(std::filesystem::exists(dir.File("first.mp4"))) << log;
  EXPECT_GT(std::filesystem::file_size(dir.File("first.mp4")), 1000u);
  EXPECT_NE(log.find("Captured 101 frames."), std::string::npos) << log;
  EXPECT_EQ(log.find("Warning: first.json"), std::string::npos) << log;
}

}  // namespace
