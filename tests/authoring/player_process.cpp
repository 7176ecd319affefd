/*
 * Runs built programs for tests inside a scratch folder and reads back their console text and PNG
 * frames. RunTool blocks until its program ends, while Background forks the player and returns at
 * once, after which tests poll console.txt or the capture folder through Within. The folder must
 * exist before a program starts and must outlive a Background, so the Scratch has to be declared
 * first.
 */
#include "tests/authoring/player_process.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <png.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

namespace {

std::string Slurp(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

// Polls until done() holds or timeout seconds have passed.
template <typename Done>
bool Within(double timeout, Done done) {
  auto until = std::chrono::steady_clock::now() + std::chrono::duration<double>(timeout);
  while (!done()) {
    if (std::chrono::steady_clock::now() > until) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  return true;
}

}  // namespace

Scratch::Scratch() {
  std::string pattern = testing::TempDir() + "vae-authoring-XXXXXX";
  const char* made = mkdtemp(pattern.data());
  path_ = made ? made : "";
}

Scratch::~Scratch() {
  std::error_code ignored;
  if (!path_.empty()) std::filesystem::remove_all(path_, ignored);
}

void Scratch::Write(const std::string& name, const std::string& text) const {
  // The temporary file sits in the same folder so that the rename stays on one file system and
  // replaces the old file in one step; a watching player finds the old text or the new, never half
  // of it.
  std::string temporary = File("." + name + ".saving");
  std::ofstream(temporary, std::ios::binary) << text;
  std::filesystem::rename(temporary, File(name));
}

Finished RunTool(const std::string& tool, const std::string& folder, const std::string& arguments) {
  std::string command = "cd '" + folder + "' && XDG_CONFIG_HOME='" + folder + "/.config' '" VAE_BINARY_DIR "/" + tool + "' " +
                        arguments + " 2>&1";
  Finished run;
  FILE* pipe = popen(command.c_str(), "r");
  if (!pipe) return run;
  char buffer[4096];
  // Reading to end of file before pclose keeps the program from blocking on a full pipe.
  for (size_t n; (n = fread(buffer, 1, sizeof buffer, pipe)) > 0;) run.output.append(buffer, n);
  int status = pclose(pipe);
  if (WIFEXITED(status)) run.exitCode = WEXITSTATUS(status);
  return run;
}

Background::Background(const std::string& folder, const std::vector<std::string>& arguments) : folder_(folder) {
  std::string console = folder + "/console.txt";
  std::string config = folder + "/.config";
  std::string player = VAE_BINARY_DIR "/app/player";
  std::vector<char*> argv;
  argv.push_back(player.data());
  std::vector<std::string> copies = arguments;
  for (std::string& a : copies) argv.push_back(a.data());
  argv.push_back(nullptr);
  pid_ = fork();
  if (pid_ == 0) {
    // Opened before chdir, so that a relative folder still resolves from the parent's directory.
    int out = open(console.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    dup2(out, 1);
    dup2(out, 2);
    if (chdir(folder.c_str()) != 0) _exit(127);
    setenv("XDG_CONFIG_HOME", config.c_str(), 1);
    execv(player.c_str(), argv.data());
    // _exit skips the exit handlers and buffered output copied from the test process.
    _exit(127);
  }
}

Background::~Background() {
  if (pid_ > 0 && Running()) {
    kill(pid_, SIGKILL);
    waitpid(pid_, nullptr, 0);
  }
}

bool Background::Running() {
  // A pid of -1 would make waitpid wait for any child. Once the player is reaped its number may be
  // reused, so pid_ is dropped and the destructor cannot kill a stranger.
  if (pid_ <= 0) return false;
  if (waitpid(pid_, nullptr, WNOHANG) == pid_) pid_ = -1;
  return pid_ > 0;
}

std::string Background::Console() const { return Slurp(folder_ + "/console.txt"); }

bool Background::WaitFor(const std::string& text, int count, double timeout) const {
  return Within(timeout, [&] {
    std::string console = Console();
    int found = 0;
    // Counts from the start of the console each time, so a second reload is awaited with count 2,
    // not 1.
    for (size_t at = console.find(text); at != std::string::npos; at = console.find(text, at + 1)) ++found;
    return found >= count;
  });
}

bool ReadPng(const std::string& path, Picture* picture) {
  png_image image = {};
  image.version = PNG_IMAGE_VERSION;
  if (!png_image_begin_read_from_file(&image, path.c_str())) return false;
  image.format = PNG_FORMAT_RGB;
  picture->width = int(image.width);
  picture->height = int(image.height);
  picture->rgb.resize(PNG_IMAGE_SIZE(image));
  bool ok = png_image_finish_read(&image, nullptr, picture->rgb.data(), 0, nullptr) != 0;
  png_image_free(&image);
  return ok;
}

std::string FrameName(const std::string& folder, int frame) {
  char name[32];
  std::snprintf(name, sizeof name, "/frame_%06d.png", frame);
  return folder + name;
}

int LastFrame(const std::string& folder) {
  int last = -1;
  std::error_code error;
  // With the error code, a folder not yet created yields no entries, so the result is -1 rather
  // than an exception.
  for (const auto& entry : std::filesystem::directory_iterator(folder, error)) {
    int n = -1;
    if (std::sscanf(entry.path().filename().c_str(), "frame_%d.png", &n) == 1 && n > last) last = n;
  }
  return last;
}

bool WaitForFrame(const std::string& folder, int frame, double timeout) {
  return Within(timeout, [&] { return std::filesystem::exists(FrameName(folder, frame)); });
}
