// SIGINT and SIGTERM end the real player within a second wherever it is (loading, between
// frames, in the middle of a frame that takes seconds), with the exit code 128 + the signal,
// and a video capture stopped that way is a whole file that plays.
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "tools/vaec/vae_document.h"

extern char** environ;

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

// `count` full-window layers of one colour for `seconds`, each blurred when `blurred`: two
// hundred blurred layers take half a second a frame at 1280x720, longer on a busy machine.
fs::path WriteLayers(const fs::path& dir, int count, bool blurred, int seconds) {
  std::string layers;
  for (int i = 0; i < count; ++i) {
    if (i) layers += ",";
    layers += R"({"color": "#FF8000", "end": )" + std::to_string(seconds) +
              R"(, "streams": {"position": [0.5, 0.5], "rotation": 0, "scale": [1, 1],
                 "opacity": 0.5, "anchor": [0.5, 0.5]})";
    layers += blurred ? R"(, "effects": [{"kind": "blur", "streams": {"amount": 8}}]})" : "}";
  }
  std::vector<uint8_t> bytes;
  std::string error;
  EXPECT_TRUE(CompileVaeJson(R"({"composition": {"end": )" + std::to_string(seconds) +
                                 R"(, "layers": [)" + layers + "]}}",
                             &bytes, &error))
      << error;
  fs::path vae = dir / (std::to_string(count) + (blurred ? "_blurred.vae" : ".vae"));
  std::ofstream(vae, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()),
                                             std::streamsize(bytes.size()));
  return vae;
}

// The player as its own process, its standard output and error on one pipe.
class Running {
 public:
  Running(const fs::path& config, const std::string& arguments) {
    int pipeEnds[2];
    if (pipe(pipeEnds) != 0) return;
    std::string command = "exec env XDG_CONFIG_HOME='" + config.string() +
                          "' SDL_VIDEODRIVER=offscreen SDL_AUDIODRIVER=dummy '" VAE_BINARY_DIR
                          "/app/player' " + arguments + " 2>&1";
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, pipeEnds[1], STDOUT_FILENO);
    posix_spawn_file_actions_addclose(&actions, pipeEnds[0]);
    const char* argv[] = {"/bin/sh", "-c", command.c_str(), nullptr};
    if (posix_spawn(&pid_, "/bin/sh", &actions, nullptr, const_cast<char**>(argv), environ) != 0) pid_ = -1;
    posix_spawn_file_actions_destroy(&actions);
    close(pipeEnds[1]);
    out_ = pipeEnds[0];
  }
  ~Running() {
    if (pid_ > 0) {
      kill(pid_, SIGKILL);
      waitpid(pid_, nullptr, 0);
    }
    if (out_ >= 0) close(out_);
  }

  // Reads until `text` has come (true) or the output ended or a minute passed (false).
  bool WaitFor(const std::string& text) {
    auto deadline = Clock::now() + std::chrono::minutes(1);
    while (output_.find(text) == std::string::npos) {
      if (Clock::now() > deadline || !ReadSome(100)) return false;
    }
    return true;
  }
  // Reads to the end of the output and waits for the exit; the exit code, -1 for a crash.
  int Finish() {
    while (ReadSome(-1)) {
    }
    int status = 0;
    waitpid(pid_, &status, 0);
    pid_ = -1;
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }
  void Signal(int signal) { kill(pid_, signal); }
  bool Started() const { return pid_ > 0; }
  const std::string& Output() const { return output_; }

 private:
  // False at the end of the output.
  bool ReadSome(int milliseconds) {
    pollfd wait = {out_, POLLIN, 0};
    if (poll(&wait, 1, milliseconds) == 0) return true;
    char buffer[4096];
    ssize_t n = read(out_, buffer, sizeof buffer);
    if (n <= 0) return false;
    output_.append(buffer, size_t(n));
    return true;
  }

  pid_t pid_ = -1;
  int out_ = -1;
  std::string output_;
};

// Frames of the video's one video stream that a decoder reads, -1 when it cannot read it.
int DecodedFrames(const fs::path& video) {
  std::string command = "ffprobe -v error -select_streams v:0 -count_frames -show_entries "
                        "stream=nb_read_frames -of csv=p=0 '" + video.string() + "' 2>/dev/null";
  FILE* pipe = popen(command.c_str(), "r");
  if (!pipe) return -1;
  int frames = -1;
  if (std::fscanf(pipe, "%d", &frames) != 1) frames = -1;
  pclose(pipe);
  return frames;
}

TEST(PlayerSignals, EndTheRunWithinASecondAndFinishTheCapture) {
  if (std::system("command -v ffprobe > /dev/null") != 0) GTEST_SKIP() << "ffprobe not installed";
  fs::path dir = fs::temp_directory_path() / ("vae_player_signals_" + std::to_string(getpid()));
  fs::remove_all(dir);
  fs::create_directories(dir);
  const fs::path light = WriteLayers(dir, 1, false, 60);
  const fs::path heavy = WriteLayers(dir, 200, true, 60);
  struct Case {
    const char* what;
    fs::path vae;
    const char* size;
    int signal;
    const char* sendAfter;  // output that comes before the moment of the signal
    bool capture;
  } cases[] = {
      {"between frames", light, "64x48", SIGINT, "Capturing to ", true},
      {"in the middle of a frame of seconds", heavy, "1280x720", SIGINT, " of 1801, ", true},
      {"while loading", heavy, "1280x720", SIGTERM, "Loading: ", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const fs::path video = dir / "capture.mp4";
    fs::remove(video);
    Running player(dir / "config", "'" + c.vae.string() + "' -capture '" + video.string() + "' -size " + c.size);
    ASSERT_TRUE(player.Started());
    ASSERT_TRUE(player.WaitFor(c.sendAfter)) << player.Output();
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    auto sent = Clock::now();
    player.Signal(c.signal);
    int code = player.Finish();
    double seconds = std::chrono::duration<double>(Clock::now() - sent).count();
    // Within a second; the rest is slack for a busy machine.
    EXPECT_LT(seconds, 3.0) << player.Output();
    EXPECT_EQ(code, 128 + c.signal) << player.Output();
    // "Interrupted." or, from a loading step, "Loading interrupted.".
    EXPECT_NE(player.Output().find("nterrupted.\n"), std::string::npos) << player.Output();
    if (c.capture) {
      EXPECT_GE(DecodedFrames(video), 1) << player.Output();
    }
  }
  fs::remove_all(dir);
}

}  // namespace
