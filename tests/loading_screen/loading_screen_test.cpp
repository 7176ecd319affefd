// The loading screen through a real window (SDL offscreen, Mesa): the bar drawn per closed file,
// the loading image, the callback's removal and the abort on Escape or a closed window.
#include "app/loading_screen.h"

#include <SDL2/SDL.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cmath>
#include <string>
#include <vector>

#include "app/gl_window.h"
#include "platform/gl/gl.h"
#include "tests/app/stdout_capture.h"
#include "tests/texture/image_fixtures.h"
#include "texture/texture_manager.h"
#include "vfs/file_system.h"

namespace {

constexpr int kWidth = 400;
constexpr int kHeight = 200;
// The shipped string table's step count.
constexpr int kSteps = 105;

struct Rgb {
  uint8_t r, g, b;
  bool operator==(const Rgb&) const = default;
};

std::ostream& operator<<(std::ostream& out, const Rgb& c) {
  return out << int(c.r) << "," << int(c.g) << "," << int(c.b);
}

void Drain() {
  SDL_Event e;
  while (SDL_PollEvent(&e)) {
  }
}

// w x h PNG in four flat quadrants: top left red, top right green, bottom left blue, bottom
// right yellow (as the image is seen, top row first).
void WriteQuadrants(const std::string& path, int w, int h) {
  std::vector<uint8_t> rgb;
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      const bool top = y < h / 2, left = x < w / 2;
      Rgb c = top ? (left ? Rgb{255, 0, 0} : Rgb{0, 255, 0}) : (left ? Rgb{0, 0, 255} : Rgb{255, 255, 0});
      rgb.insert(rgb.end(), {c.r, c.g, c.b});
    }
  WritePng(path, w, h, 3, rgb);
}

class LoadingScreenTest : public testing::Test {
 protected:
  void SetUp() override {
    setenv("SDL_VIDEODRIVER", "offscreen", 0);
    BeginStdout();
    const bool ok = window.Create(kWidth, kHeight, 32, GlWindow::kHidden, "loading screen test");
    const std::string log = EndStdout();
    ASSERT_TRUE(ok) << log;
    Drain();
    files.Init(nullptr, 0);
    textures.fileSystem = &files;
    textures.s3tc = false;
    std::vector<uint8_t> any = {1, 2, 3};
    dataFile = dir.FilePath("data.bin");
    WriteBytes(dataFile, any);
  }
  void TearDown() override {
    screen.Hide();
    textures.FreeAll();
    window.Close();
    Drain();
  }

  // Shows the screen quietly and returns what it printed.
  std::string Show(const std::string& path) {
    std::snprintf(pathBuffer, sizeof pathBuffer, "%s", path.c_str());
    BeginStdout();
    screen.Show(pathBuffer, &window, &textures, &files);
    return EndStdout();
  }

  // What a loader does with a file: open it through the file system and give it back.
  void CloseFiles(int n) {
    for (int i = 0; i < n; ++i) {
      VirtualFile* f = files.Open(dataFile.c_str());
      ASSERT_TRUE(f);
      files.Close(f);
    }
  }

  // The pixel at (x, y) of the last frame, y counted from the bottom.
  Rgb Pixel(int x, int y) {
    uint8_t p[4] = {};
    glReadBuffer(GL_BACK);
    glReadPixels(x, y, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, p);
    return {p[0], p[1], p[2]};
  }

  TempDir dir;
  std::string dataFile;
  char pathBuffer[260] = {};
  GlWindow window;
  FileSystem files;
  TextureManager textures;
  LoadingScreen screen;
};

// Window column where the bar of `closes` closed files ends.
float BarEndColumn(int closes) {
  const int step = closes % kSteps;
  const float x = float(step + 1) / float(kSteps) * 1.35f - 0.675f;
  return (x + 1) / 2 * kWidth;
}

TEST(LoadingStepCount, FromTheStringTableText) {
  struct Case {
    const char* text;
    int steps;
  } cases[] = {{nullptr, 16}, {"105", 105}, {"4", 4}, {"0", 23}, {"-3", 23}, {"abc", 23}, {"", 23}, {"7x", 7}};
  for (const Case& c : cases) EXPECT_EQ(LoadingStepCount(c.text), c.steps) << (c.text ? c.text : "(missing)");
}

// Without an image: a white window and a black bar from the left end to the step's end, which
// wraps after the step count (the first close already shows two steps, the count-th one).
TEST_F(LoadingScreenTest, BarGrowsOneStepPerClosedFileAndWraps) {
  const std::string log = Show("none");
  EXPECT_EQ(log, "No loading screen...\n");
  EXPECT_TRUE(textures.allowNonPowerOfTwo);
  EXPECT_EQ(screen.StepCount(), kSteps);
  EXPECT_EQ(screen.CurrentStep(), 0);

  const int barRow = 43;  // the bar covers rows 41 ... 45 of 200
  const float left = 0.1625f * kWidth;
  int closed = 0;
  for (int total : {1, 52, 104, 105, 106}) {
    CloseFiles(total - closed);
    closed = total;
    EXPECT_EQ(screen.CurrentStep(), total % kSteps);
    const float right = BarEndColumn(total);
    for (int x = 0; x < kWidth; ++x) {
      const float centre = float(x) + 0.5f;
      if (std::fabs(centre - left) < 1 || std::fabs(centre - right) < 1) continue;
      const bool inBar = centre > left && centre < right;
      EXPECT_EQ(Pixel(x, barRow), inBar ? Rgb({0, 0, 0}) : Rgb({255, 255, 255}))
          << "after " << total << " closes, column " << x;
    }
    EXPECT_EQ(Pixel(kWidth / 2, 38), Rgb({255, 255, 255}));
    EXPECT_EQ(Pixel(kWidth / 2, 48), Rgb({255, 255, 255}));
  }
}

// A power-of-two image is a 2D texture, any other one a rectangle addressed in texels; both
// fill the window upright.
TEST_F(LoadingScreenTest, LoadingImageCoversTheWindow) {
  struct Case {
    const char* name;
    int w, h;
    TextureKind kind;
  } cases[] = {{"square.png", 64, 64, TEXTYPE_2D}, {"wide.png", 48, 40, TEXTYPE_NXM}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string path = dir.FilePath(c.name);
    WriteQuadrants(path, c.w, c.h);
    const std::string log = Show(path);
    EXPECT_EQ(log.rfind("Loading screen...\n", 0), 0u) << log;
    EXPECT_FALSE(textures.allowNonPowerOfTwo);
    ASSERT_EQ(textures.Count(), 1);
    EXPECT_EQ(textures.SlotAt(0)->kind, c.kind);
    CloseFiles(1);
    EXPECT_EQ(Pixel(kWidth / 4, kHeight * 3 / 4), Rgb({255, 0, 0}));
    EXPECT_EQ(Pixel(kWidth * 3 / 4, kHeight * 3 / 4), Rgb({0, 255, 0}));
    EXPECT_EQ(Pixel(kWidth / 4, kHeight / 10), Rgb({0, 0, 255}));
    EXPECT_EQ(Pixel(kWidth * 3 / 4, kHeight / 10), Rgb({255, 255, 0}));
    // The bar is black over the image too.
    EXPECT_EQ(Pixel(int(0.1625f * kWidth) + 2, 43), Rgb({0, 0, 0}));
    screen.Hide();
    EXPECT_EQ(textures.Count(), 0);
  }
}

// An image that cannot be loaded, for whatever reason, leaves the screen white with the bar
// and the load goes on (the texture loaders would end the program on all but the first).
TEST_F(LoadingScreenTest, UnusableImageLeavesAWhiteScreen) {
  WriteBytes(dir.FilePath("garbage.png"), {0x89, 'P', 'N', 'G', 1, 2, 3, 4, 5, 6, 7, 8});
  WritePng(dir.FilePath("loading.bmp"), 64, 64, 3, std::vector<uint8_t>(64 * 64 * 3, 90));
  // Neither of power-of-two sides nor of sides in multiples of 8.
  WritePng(dir.FilePath("odd.png"), 30, 20, 3, std::vector<uint8_t>(30 * 20 * 3, 90));
  struct Case {
    const char* name;
    const char* warning;
  } cases[] = {
      {"absent.jpg", "not found.\n"},
      {"garbage.png", "cannot be decoded; the screen stays white.\n"},
      {"loading.bmp", "cannot be decoded; the screen stays white.\n"},
      {"odd.png", "cannot be decoded; the screen stays white.\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string path = dir.FilePath(c.name);
    const std::string log = Show(path);
    EXPECT_EQ(log.rfind("Loading screen...\n", 0), 0u) << log;
    EXPECT_NE(log.find("Warning: loading image " + path + " " + c.warning), std::string::npos) << log;
    EXPECT_EQ(textures.Count(), 0);
    // Later maps of other sizes are fatal again, as after a loaded image.
    EXPECT_FALSE(textures.allowNonPowerOfTwo);
    CloseFiles(1);
    EXPECT_EQ(Pixel(kWidth / 4, kHeight * 3 / 4), Rgb({255, 255, 255}));
    screen.Hide();
  }
}

// Without "-loading" the string table names the image; the shipped one is not on this machine.
TEST_F(LoadingScreenTest, EmptyPathTakesTheStringTableImage) {
  const std::string log = Show("");
  EXPECT_STREQ(pathBuffer, "C:\\orbalith\\skyl\\gfx\\loading.jpg");
  EXPECT_EQ(log.rfind("Loading screen...\n", 0), 0u) << log;
}

TEST_F(LoadingScreenTest, HideRemovesTheCallbackAndReleasesTheImage) {
  const std::string path = dir.FilePath("square.png");
  WriteQuadrants(path, 64, 64);
  Show(path);
  CloseFiles(3);
  screen.Hide();
  EXPECT_EQ(textures.Count(), 0);
  glClearColor(0, 1, 0, 1);
  glClear(GL_COLOR_BUFFER_BIT);
  CloseFiles(2);
  EXPECT_EQ(screen.CurrentStep(), 3);
  EXPECT_EQ(Pixel(kWidth / 2, kHeight / 2), Rgb({0, 255, 0}));
}

// Loaders that draw between two steps find their own state again.
TEST_F(LoadingScreenTest, StepPutsBackTheStateItChanges) {
  const std::string path = dir.FilePath("wide.png");
  WriteQuadrants(path, 48, 40);
  Show(path);
  glActiveTextureARB(GL_TEXTURE1_ARB);
  glEnable(GL_DEPTH_TEST);
  glEnable(GL_CULL_FACE);
  glColor4f(0.25f, 0.5f, 0.75f, 1);
  CloseFiles(1);
  GLint unit = 0;
  glGetIntegerv(GL_ACTIVE_TEXTURE_ARB, &unit);
  EXPECT_EQ(unit, GL_TEXTURE1_ARB);
  EXPECT_TRUE(glIsEnabled(GL_DEPTH_TEST));
  EXPECT_TRUE(glIsEnabled(GL_CULL_FACE));
  GLfloat colour[4] = {};
  glGetFloatv(GL_CURRENT_COLOR, colour);
  EXPECT_FLOAT_EQ(colour[0], 0.25f);
  EXPECT_FLOAT_EQ(colour[2], 0.75f);
  glActiveTextureARB(GL_TEXTURE0_ARB);
  EXPECT_FALSE(glIsEnabled(GL_TEXTURE_2D));
  EXPECT_FALSE(glIsEnabled(GL_TEXTURE_RECTANGLE_NV));
  GLint bound = -1;
  glGetIntegerv(GL_TEXTURE_BINDING_RECTANGLE_NV, &bound);
  EXPECT_EQ(bound, 0);
}

// Escape (seen by one step, acted on by the next), a quit request (at once) and a closed window
// (its close event becomes a quit request behind whatever SDL queued meanwhile) end the process
// with exit code 1.
TEST(LoadingScreenAbort, EscapeOrClosingTheWindowEndsTheProcess) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  enum Event { kEscape, kWindowClose, kQuit };
  for (Event event : {kEscape, kWindowClose, kQuit}) {
    SCOPED_TRACE(event);
    const int closesBefore = event == kQuit ? 0 : 1;
    const int closesAfter = event == kWindowClose ? 8 : 1;
    EXPECT_EXIT(
        {
          // The death test reads standard error only.
          dup2(STDERR_FILENO, STDOUT_FILENO);
          setenv("SDL_VIDEODRIVER", "offscreen", 0);
          GlWindow window;
          if (!window.Create(64, 64, 32, GlWindow::kHidden, "abort test")) std::_Exit(3);
          Drain();
          TempDir dir;
          const std::string data = dir.FilePath("data.bin");
          WriteBytes(data, {1});
          FileSystem files;
          files.Init(nullptr, 0);
          TextureManager textures;
          textures.fileSystem = &files;
          char path[260] = "NONE";
          LoadingScreen screen;
          screen.Show(path, &window, &textures, &files);
          SDL_Event e = {};
          if (event == kEscape) {
            e.type = SDL_KEYDOWN;
            e.key.windowID = SDL_GetWindowID(window.Handle());
            e.key.state = SDL_PRESSED;
            e.key.keysym.sym = SDLK_ESCAPE;
          } else if (event == kWindowClose) {
            e.type = SDL_WINDOWEVENT;
            e.window.windowID = SDL_GetWindowID(window.Handle());
            e.window.event = SDL_WINDOWEVENT_CLOSE;
          } else {
            e.type = SDL_QUIT;
          }
          SDL_PushEvent(&e);
          for (int i = 0; i < closesBefore; ++i) files.Close(files.Open(data.c_str()));
          std::printf("still loading\n");
          for (int i = 0; i < closesAfter; ++i) files.Close(files.Open(data.c_str()));
          std::printf("not interrupted\n");
          std::fflush(stdout);
          std::_Exit(0);
        },
        testing::ExitedWithCode(1), "still loading\nLoading interrupted.\n");
  }
}

}  // namespace
