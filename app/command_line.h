// The command line. No argument: demo mode, the composition from the string table. Otherwise
// player mode: the first argument is the composition, the rest are options, matched without
// regard to case; unknown words are ignored, those starting with "-" after a warning.
// "-profile", "-watch", the capture options, "--version" and "-demo" are additions that leave the
// meaning of the others alone: a first argument of "-demo" or "-capture" is demo mode with
// options (a capture of the demo), where the first argument would otherwise be a composition.
#pragma once

#include <cstdint>

struct CaptureOptions {
  const char* path = nullptr;  // folder of PNG frames; null: no capture
  int32_t fps = 30;
  bool hasSpan = false;
  float from = 0, to = 0;  // seconds, from <= t < to
  int32_t width = 0, height = 0;  // 0: the settings' resolution
};

struct CommandLine {
  bool demoMode = false;
  bool remap = false;
  bool archive = false;  // the archive searched is always "@demo.rar"
  bool automode = false;
  bool hidetracks = false;
  bool topmost = false;
  bool profile = false;
  bool help = false;
  bool version = false;
  bool watch = false;  // player mode: reload when the composition or its files change
  char compositionPath[4096] = {};  // player mode: the first argument as given
  char loadingPath[260] = {};
  const char* fileLog = nullptr;
  const char* archiveName = nullptr;
  const char* loadLog = nullptr;
  CaptureOptions capture;
};

// Fills `line` and prints the lines of the options it meets. False, after an "Error: " line, for
// a capture option with a value that makes no sense.
bool ParseCommandLine(int argc, const char* const* argv, CommandLine* line);
void PrintUsage();
void PrintVersion();
