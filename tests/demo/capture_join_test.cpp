// Video captures of the sample demo are reproducible bit for bit, and captures of spans that
// start on whole seconds join, without re-encoding, into the capture of the whole span: what
// scripts/render relies on to render a capture in parallel pieces.
#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

namespace {

namespace fs = std::filesystem;

std::string Shell(const std::string& command) {
  std::string out;
  FILE* pipe = popen(command.c_str(), "r");
  if (!pipe) return out;
  char buffer[4096];
  while (size_t n = fread(buffer, 1, sizeof buffer, pipe)) out.append(buffer, n);
  pclose(pipe);
  return out;
}

// One line per frame of the video stream: its hash (of the decoded picture, or with `packets`
// of the coded packet), without the timestamps.
std::string FrameHashes(const fs::path& video, bool packets) {
  return Shell("ffmpeg -v error -i '" + video.string() + "' -map 0:v " + (packets ? "-c copy " : "") +
               "-f framemd5 - | grep -v '^#' | cut -d, -f6");
}

class CaptureJoin : public testing::Test {
 protected:
  void SetUp() override {
    if (Shell("command -v ffmpeg").empty()) GTEST_SKIP() << "ffmpeg not installed";
    dir_ = fs::temp_directory_path() / ("vae_capture_join_" + std::to_string(getpid()));
    fs::remove_all(dir_);
    fs::create_directories(dir_);
  }
  void TearDown() override { fs::remove_all(dir_); }

  // Captures the sample demo's span [from, to) at 10 fps and 160x120; the video's path.
  fs::path Capture(const std::string& name, int from, int to) {
    fs::path video = dir_ / name;
    std::string command = "cd '" VAE_BINARY_DIR "/demo' && XDG_CONFIG_HOME='" + dir_.string() +
                          "' SDL_VIDEODRIVER=offscreen SDL_AUDIODRIVER=dummy ../app/player sample.vae -capture '" +
                          video.string() + "' -fps 10 -size 160x120 -span " + std::to_string(from) + " " +
                          std::to_string(to) + " > '" + video.string() + ".log' 2>&1";
    EXPECT_EQ(std::system(command.c_str()), 0) << command;
    return video;
  }

  fs::path dir_;
};

TEST_F(CaptureJoin, PiecesJoinIntoTheWholeBitForBit) {
  const fs::path whole = Capture("whole.mp4", 0, 4);
  const fs::path again = Capture("again.mp4", 0, 4);
  const std::string packets = FrameHashes(whole, true);
  ASSERT_EQ(std::count(packets.begin(), packets.end(), '\n'), 40) << packets;
  EXPECT_EQ(FrameHashes(again, true), packets);

  std::ofstream(dir_ / "pieces.txt") << "file '" << Capture("a.mp4", 0, 1).string() << "'\n"
                                     << "file '" << Capture("b.mp4", 1, 3).string() << "'\n"
                                     << "file '" << Capture("c.mp4", 3, 4).string() << "'\n";
  const fs::path joined = dir_ / "joined.mp4";
  Shell("ffmpeg -v error -f concat -safe 0 -i '" + (dir_ / "pieces.txt").string() + "' -map 0:v -c copy '" +
        joined.string() + "'");
  EXPECT_EQ(FrameHashes(joined, false), FrameHashes(whole, false));
}

// scripts/render does the same through GNU parallel, sound included, and checks it itself.
TEST_F(CaptureJoin, TheRenderScriptEqualsASingleCapture) {
  if (Shell("command -v parallel").empty()) GTEST_SKIP() << "GNU parallel not installed";
  const fs::path video = dir_ / "rendered.mp4";
  std::string out = Shell("cd '" VAE_BINARY_DIR "/demo' && XDG_CONFIG_HOME='" + dir_.string() +
                          "' SDL_VIDEODRIVER=offscreen SDL_AUDIODRIVER=dummy '" VAE_SOURCE_DIR
                          "/scripts/render' --player '" VAE_BINARY_DIR "/app/player' --pieces 3 --span 0 3 "
                          "--fps 10 --size 160x120 --check '" + video.string() + "' -- sample.vae 2>&1; echo exit $?");
  EXPECT_NE(out.find("render: 30 frames from 0 s at 10 fps, 160x120, in 3 pieces"), std::string::npos) << out;
  EXPECT_NE(out.find("a speed-up of "), std::string::npos) << out;
  EXPECT_NE(out.find("render: all 30 frames and the sound equal a single capture's"), std::string::npos) << out;
  EXPECT_NE(out.find("exit 0\n"), std::string::npos) << out;
  EXPECT_EQ(std::count(out.begin(), out.end(), '\n'), 6) << out;
}

// Without player arguments the script captures the demo of the folder, as the player does in
// demo mode, from demo.ini.
TEST_F(CaptureJoin, TheRenderScriptCapturesTheDemoOfTheFolder) {
  if (Shell("command -v parallel").empty()) GTEST_SKIP() << "GNU parallel not installed";
  const fs::path demo = dir_ / "demo";
  const fs::path sample = VAE_BINARY_DIR "/demo";
  fs::create_directories(demo);
  for (const char* entry : {"sample.vae", "sample.ogg", "gfx", "scenes"})
    fs::copy(sample / entry, demo / entry, fs::copy_options::recursive);
  std::ofstream(demo / "demo.ini") << "composition=sample.vae\nloading=NONE\n";
  const fs::path video = dir_ / "rendered.mp4";
  std::string out = Shell("XDG_CONFIG_HOME='" + dir_.string() + "' SDL_VIDEODRIVER=offscreen SDL_AUDIODRIVER=dummy '"
                          VAE_SOURCE_DIR "/scripts/render' --player '" VAE_BINARY_DIR "/app/player' --dir '" +
                          demo.string() + "' --pieces 2 --span 0 2 --fps 10 --size 160x120 --check '" +
                          video.string() + "' 2>&1; echo exit $?");
  EXPECT_NE(out.find("render: all 20 frames and the sound equal a single capture's"), std::string::npos) << out;
  EXPECT_NE(out.find("exit 0\n"), std::string::npos) << out;
}

}  // namespace
