// The real player (and vaec) run from a test: to the end, or in the background with its console
// going to a file the test reads while it plays. Plus the PNG frames a capture writes.
#pragma once

#include <sys/types.h>

#include <string>
#include <vector>

// A scratch folder, removed with everything in it.
class Scratch {
 public:
  Scratch();
  ~Scratch();
  const std::string& Path() const { return path_; }
  std::string File(const std::string& name) const { return path_ + "/" + name; }
  // Writes by renaming a finished file over the old one, as editors save.
  void Write(const std::string& name, const std::string& text) const;

 private:
  std::string path_;
};

struct Finished {
  std::string output;
  int exitCode = -1;
};

// Runs a program of the build (e.g. "app/player") in folder with arguments, to its end.
Finished RunTool(const std::string& tool, const std::string& folder, const std::string& arguments);

class Background {
 public:
  // Starts build/app/player in folder with arguments; the console goes to folder/console.txt.
  Background(const std::string& folder, const std::vector<std::string>& arguments);
  // Kills the player if it still runs.
  ~Background();
  std::string Console() const;
  // Waits (up to timeout seconds) until the console holds text `count` times.
  bool WaitFor(const std::string& text, int count, double timeout) const;
  bool Running();

 private:
  std::string folder_;
  pid_t pid_ = -1;
};

struct Picture {
  int width = 0, height = 0;
  std::vector<unsigned char> rgb;  // rows top first
  const unsigned char* At(int x, int y) const { return &rgb[(size_t(y) * width + x) * 3]; }
};

bool ReadPng(const std::string& path, Picture* picture);
// The highest frame number in a capture folder, -1 for none.
int LastFrame(const std::string& folder);
std::string FrameName(const std::string& folder, int frame);
// Waits (up to timeout seconds) until frame `frame` exists.
bool WaitForFrame(const std::string& folder, int frame, double timeout);
