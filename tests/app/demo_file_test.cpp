// The demo file: the entries it gives replace the string table's, those it leaves out keep the
// built-in values, and a malformed file is refused whole with the number of the bad line.
#include "app/demo_file.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

#include "app/string_table.h"
#include "tests/app/stdout_capture.h"

namespace fs = std::filesystem;

namespace {

std::string Entry(int id) {
  char buffer[260];
  LoadString(id, buffer, sizeof buffer);
  return buffer;
}

class DemoFileTest : public testing::Test {
 protected:
  void SetUp() override {
    path_ = fs::temp_directory_path() / ("vae_demo_file_" + std::to_string(getpid()) + ".ini");
    for (int id = 1; id <= 4; ++id) builtIn_[id] = Entry(id);
  }
  void TearDown() override {
    fs::remove(path_);
    for (int id = 1; id <= 4; ++id) SetString(id, builtIn_[id].c_str());
  }
  // Writes `text` as the demo file, reads it and returns what it printed.
  std::string Read(const std::string& text, bool* ok) {
    std::ofstream(path_, std::ios::binary) << text;
    BeginStdout();
    *ok = ReadDemoFile(path_.c_str());
    return EndStdout();
  }

  fs::path path_;
  std::string builtIn_[5];
};

TEST_F(DemoFileTest, EntriesReplaceTheBuiltInOnesAndTheRestStay) {
  bool ok = false;
  std::string out = Read("# My demo\r\n\n  name = Skyloom Remix \r\n; the picture\ncomposition=remix.vae\nsteps=40", &ok);
  ASSERT_TRUE(ok) << out;
  EXPECT_EQ(out, "Demo file " + path_.string() + ".\n");
  EXPECT_EQ(Entry(kStringDemoName), "Skyloom Remix");
  EXPECT_EQ(Entry(kStringComposition), "remix.vae");
  EXPECT_EQ(Entry(kStringLoadingSteps), "40");
  EXPECT_EQ(Entry(kStringLoadingImage), builtIn_[kStringLoadingImage]);
}

TEST_F(DemoFileTest, AbsentFileKeepsEverything) {
  fs::remove(path_);
  BeginStdout();
  EXPECT_TRUE(ReadDemoFile(path_.c_str()));
  EXPECT_EQ(EndStdout(), "");
  for (int id = 1; id <= 4; ++id) EXPECT_EQ(Entry(id), builtIn_[id]);
}

TEST_F(DemoFileTest, MalformedFilesAreRefusedWholeWithTheLine) {
  struct Case {
    std::string text;
    std::string error;  // after "Error: <path> "
  } cases[] = {
      {"name=a\njust words\n", "line 2: expected key=value.\n"},
      {"name=a\n\n# fine\ntitle=b\n", "line 4: unknown key \"title\" (name, loading, composition, steps).\n"},
      {"Name=a\n", "line 1: unknown key \"Name\" (name, loading, composition, steps).\n"},
      {"name=a\nname=b\n", "line 2: name is given twice.\n"},
      {"composition=\n", "line 1: composition needs a value of 1 to 259 characters.\n"},
      {"loading=" + std::string(260, 'x') + "\n", "line 1: loading needs a value of 1 to 259 characters.\n"},
      {"name=" + std::string(2000, 'x') + "\n", "line 1: the line is too long.\n"},
      {"steps=0\n", "line 1: steps needs a whole number above 0.\n"},
      {"steps=-4\n", "line 1: steps needs a whole number above 0.\n"},
      {"steps=12 files\n", "line 1: steps needs a whole number above 0.\n"},
      {"steps=99999999999\n", "line 1: steps needs a whole number above 0.\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.error);
    bool ok = true;
    std::string out = Read(c.text, &ok);
    EXPECT_FALSE(ok);
    EXPECT_EQ(out, "Error: " + path_.string() + " " + c.error);
    // Nothing of a refused file is used, not even its good lines.
    EXPECT_EQ(Entry(kStringDemoName), builtIn_[kStringDemoName]);
  }
}

}  // namespace
