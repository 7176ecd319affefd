/*
 * Checks what ParseCommandLine returns, stores and prints for a given argument list. The tests go
 * through Parse, which runs the parser while standard output is captured, so that the result, the
 * parsed fields and the printed text can be compared together. The cases separate a composition
 * path as first word, demo mode, help and version, and values that make parsing fail.
 */
#include "app/command_line.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/app/stdout_capture.h"

namespace {

struct Parsed {
  bool ok;
  CommandLine line;
  std::string output;
};

// Puts a program name at index 0, so the tests list only the words after it. Only the vector of
// pointers is copied and fields such as fileLog are pointers, so a std::string passed by c_str()
// has to stay alive while the result is read.
Parsed Parse(std::vector<const char*> args) {
  args.insert(args.begin(), "player");
  Parsed p;
  BeginStdout();
  p.ok = ParseCommandLine(int(args.size()), args.data(), &p.line);
  p.output = EndStdout();
  return p;
}

TEST(CommandLine, NoArgumentsIsDemoModeFromTheStringTable) {
  Parsed p = Parse({});
  ASSERT_TRUE(p.ok);
  EXPECT_EQ(p.output, "No command line. Playing demo.\n");
  EXPECT_TRUE(p.line.demoMode);
  EXPECT_STREQ(p.line.compositionPath, "C:\\orbalith\\skyl\\test123.vae");
  // Demo mode turns these three on without any option asking for them.
  EXPECT_TRUE(p.line.remap);
  EXPECT_TRUE(p.line.archive);
  EXPECT_TRUE(p.line.topmost);
  EXPECT_FALSE(p.line.automode);
}

TEST(CommandLine, PathAloneIsPlainPlayerMode) {
  Parsed p = Parse({"x.vae"});
  ASSERT_TRUE(p.ok);
  EXPECT_EQ(p.output, "Starting in player mode.\n");
  EXPECT_FALSE(p.line.demoMode);
  EXPECT_STREQ(p.line.compositionPath, "x.vae");
  EXPECT_FALSE(p.line.remap);
  EXPECT_FALSE(p.line.archive);
  EXPECT_FALSE(p.line.topmost);
  EXPECT_EQ(p.line.fileLog, nullptr);
  EXPECT_EQ(p.line.capture.path, nullptr);
}

TEST(CommandLine, LongPathIsKeptWhole) {
  std::string path(1000, 'a');
  path += ".vae";
  Parsed p = Parse({path.c_str()});
  EXPECT_EQ(std::string(p.line.compositionPath), path);
}

// Every row starts with a path, so the loop puts the player mode line in front and a row gives
// only the text after it. -RAR, -Loading and -AUTOMODE show that case is ignored. The failure
// label reads args[1], so a row needs at least two words.
TEST(CommandLine, OptionsPrintTheirLines) {
  struct Case {
    std::vector<const char*> args;
    const char* output;
  };
  const Case cases[] = {
      {{"x.vae", "-RAR", "x.rar"}, "RAR file x.rar.\n"},
      {{"x.vae", "-filelog", "log.txt"}, "Activating file logging to log.txt.\n"},
      {{"x.vae", "-Loading", "l.jpg"}, "Loading screen l.jpg.\n"},
      {{"x.vae", "-loadlog", "t.txt"}, "Activating texture load logging to t.txt.\n"},
      {{"x.vae", "-hidetracks"}, "Generating hidetracks.\n"},
      {{"x.vae", "-AUTOMODE"}, "Automode enabled.\n"},
      {{"x.vae", "-remap"}, ""},
      // Unknown words are ignored; those that look like options say so.
      {{"x.vae", "bogus", "-nothing", "7"}, "Warning: unknown option -nothing ignored.\n"},
      {{"x.vae", "-Fullscreen", "-"},
       "Warning: unknown option -Fullscreen ignored.\nWarning: unknown option - ignored.\n"},
      // A value-taking option at the end has no value and does nothing.
      {{"x.vae", "-filelog"}, ""},
      {{"x.vae", "-rar"}, ""},
  };
  for (const Case& c : cases) {
    Parsed p = Parse(c.args);
    EXPECT_TRUE(p.ok);
    EXPECT_EQ(p.output, std::string("Starting in player mode.\n") + c.output) << c.args[1];
  }
}

TEST(CommandLine, OptionValuesAndSwitches) {
  Parsed p = Parse({"x.vae", "-rar", "x.rar", "-filelog", "-automode", "-loading", "img.png",
                    "-remap", "-hidetracks"});
  ASSERT_TRUE(p.ok);
  EXPECT_TRUE(p.line.archive);
  EXPECT_STREQ(p.line.archiveName, "x.rar");
  // "-automode" was taken as the file log's value, not as an option.
  EXPECT_STREQ(p.line.fileLog, "-automode");
  EXPECT_FALSE(p.line.automode);
  EXPECT_STREQ(p.line.loadingPath, "img.png");
  EXPECT_TRUE(p.line.remap);
  EXPECT_TRUE(p.line.hidetracks);
  EXPECT_FALSE(p.line.topmost);

  // Read as an option this time, -automode also sets topmost, which stayed false above.
  Parsed automode = Parse({"x.vae", "-automode"});
  EXPECT_TRUE(automode.line.automode);
  EXPECT_TRUE(automode.line.topmost);

  Parsed atEnd = Parse({"x.vae", "-rar"});
  EXPECT_FALSE(atEnd.line.archive);
}

TEST(CommandLine, LoadingPathIsCutToTheBuffer) {
  std::string path(400, 'p');
  Parsed p = Parse({"x.vae", "-loading", path.c_str()});
  // A long value is shortened: of 400 characters the first 259 remain, while the composition path
  // in the test above keeps all 1004.
  EXPECT_EQ(std::string(p.line.loadingPath), path.substr(0, 259));
}

TEST(CommandLine, CaptureOptions) {
  // -span consumes two words, so 1.5 and 4 become from and to, and -size is read as the next
  // option.
  Parsed p = Parse({"x.vae", "-capture", "out", "-fps", "25", "-span", "1.5", "4", "-size",
                    "320x200"});
  ASSERT_TRUE(p.ok);
  EXPECT_STREQ(p.line.capture.path, "out");
  EXPECT_EQ(p.line.capture.fps, 25);
  EXPECT_TRUE(p.line.capture.hasSpan);
  EXPECT_FLOAT_EQ(p.line.capture.from, 1.5f);
  EXPECT_FLOAT_EQ(p.line.capture.to, 4.0f);
  EXPECT_EQ(p.line.capture.width, 320);
  EXPECT_EQ(p.line.capture.height, 200);

  Parsed defaults = Parse({"x.vae", "-capture", "out"});
  // A width of 0 and a false hasSpan mark that -size and -span were not given.
  EXPECT_EQ(defaults.line.capture.fps, 30);
  EXPECT_FALSE(defaults.line.capture.hasSpan);
  EXPECT_EQ(defaults.line.capture.width, 0);
}

// Unlike -filelog or -rar, a capture option with a missing or bad value fails the whole parse. The
// rows include text after a number, a reversed span, a negative start, nan, and sizes with no x, a
// 0 or 99999. All but the first lack -capture, so the values are checked even when no capture is
// asked for.
TEST(CommandLine, BadCaptureValuesAreErrors) {
  const std::vector<std::vector<const char*>> cases = {
      {"x.vae", "-capture"},
      {"x.vae", "-fps", "0"},
      {"x.vae", "-fps", "30fps"},
      {"x.vae", "-fps"},
      {"x.vae", "-span", "3", "2"},
      {"x.vae", "-span", "-1", "2"},
      {"x.vae", "-span", "1"},
      {"x.vae", "-span", "nan", "2"},
      {"x.vae", "-size", "640"},
      {"x.vae", "-size", "0x480"},
      {"x.vae", "-size", "99999x480"},
  };
  for (const auto& args : cases) {
    Parsed p = Parse(args);
    EXPECT_FALSE(p.ok) << args[1];
    // Only the prefix is looked for, so the rest of an error's wording can change without breaking
    // this test.
    EXPECT_NE(p.output.find("Error: "), std::string::npos) << args[1];
  }
}

// The empty output matters: a word taken as a composition path would have printed the player mode
// line.
TEST(CommandLine, HelpAndVersionAreNotCompositions) {
  Parsed help = Parse({"--help"});
  EXPECT_TRUE(help.ok);
  EXPECT_TRUE(help.line.help);
  EXPECT_EQ(help.output, "");
  Parsed version = Parse({"--version"});
  EXPECT_TRUE(version.ok);
  EXPECT_TRUE(version.line.version);
  EXPECT_FALSE(version.line.help);
  EXPECT_EQ(version.output, "");
}

// A first argument of -demo or -capture names no composition: the demo, with options.
TEST(CommandLine, DemoModeWithOptions) {
  Parsed capture = Parse({"-capture", "demo.mp4", "-fps", "60"});
  ASSERT_TRUE(capture.ok) << capture.output;
  EXPECT_EQ(capture.output, "Playing demo.\n");
  EXPECT_TRUE(capture.line.demoMode);
  EXPECT_STREQ(capture.line.compositionPath, "C:\\orbalith\\skyl\\test123.vae");
  EXPECT_TRUE(capture.line.remap);
  EXPECT_TRUE(capture.line.archive);
  EXPECT_TRUE(capture.line.topmost);
  EXPECT_STREQ(capture.line.capture.path, "demo.mp4");
  EXPECT_EQ(capture.line.capture.fps, 60);

  Parsed demo = Parse({"-DEMO", "-profile", "-size", "320x240", "-capture", "frames"});
  ASSERT_TRUE(demo.ok) << demo.output;
  EXPECT_TRUE(demo.line.demoMode);
  EXPECT_TRUE(demo.line.profile);
  EXPECT_EQ(demo.line.capture.width, 320);
  EXPECT_STREQ(demo.line.capture.path, "frames");

  // Being the first word selects the demo but does not free -capture from needing its value.
  EXPECT_FALSE(Parse({"-capture"}).ok);
  // Anywhere else -demo is just an option the player does not know.
  Parsed late = Parse({"x.vae", "-demo"});
  EXPECT_FALSE(late.line.demoMode);
  EXPECT_EQ(late.output, "Starting in player mode.\nWarning: unknown option -demo ignored.\n");
}

}  // namespace
