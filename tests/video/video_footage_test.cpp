// VideoFootage on real files: the shared library, what Load refuses, the frame shown for a local
// time, and the check of the frame header.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <limits>

#include <unistd.h>

#include "composition/composition.h"
#include "footage/footage_factory.h"
#include "footage/video_footage.h"
#include "tests/composition/composition_fixture.h"
#include "tests/video/video_files.h"
#include "vfs/file_system.h"

namespace {

struct Frame {
  // Neither null nor -1 is left to chance: the pointer starts as an invalid non-null value, so a
  // test that finds nullptr knows that GetFrame wrote it.
  const uint8_t* pixels = reinterpret_cast<const uint8_t*>(1);
  int32_t width = -1, height = -1, bits = -1;
};

// The first time stays at 123 s whatever localTime is, so the expected frames come out only if the
// choice follows localTime.
Frame FrameAt(VideoFootage& video, float localTime) {
  Frame f;
  video.GetFrame(123.0f, localTime, &f.pixels, &f.width, &f.height, &f.bits);
  return f;
}

// Largest channel difference between delivered pixels (rows bottom up) and the pattern's frame n.
int PatternDifference(const Frame& f, int n) {
  // A frame without rows or columns also yields 0, so callers check the pointer and the size as
  // well.
  int worst = 0;
  for (int y = 0; y < f.height; ++y) {
    for (int x = 0; x < f.width; ++x) {
      // Row y from the top lies at height - 1 - y in memory, with no padding between rows. In a 38
      // x 8 frame the top left pixel is at 7 * 38 * 3 = byte 798.
      const uint8_t* p = f.pixels + (size_t(f.height - 1 - y) * f.width + x) * 3;
      Bgr c = PatternColor(n, x, y);
      worst = std::max({worst, std::abs(p[0] - c.b), std::abs(p[1] - c.g), std::abs(p[2] - c.r)});
    }
  }
  return worst;
}

// The user count is shared by all VideoFootage objects, so a test that leaves one initialised
// would disturb the next. A wrong count in SetUp skips the test body; TearDown checks that the
// test gave everything back.
class VideoFootageTest : public testing::Test {
 protected:
  void SetUp() override { ASSERT_EQ(VideoFootage::Users(), 0); }
  void TearDown() override { EXPECT_EQ(VideoFootage::Users(), 0); }
  ScratchDir dir_;
};

}  // namespace

TEST_F(VideoFootageTest, TheLibraryRunsFromTheFirstInitToTheLastDeinit) {
  std::string path = dir_.File("clip.avi");
  ASSERT_TRUE(MakePatternVideo(path, 16, 16, 25, 4, "-c:v rawvideo -pix_fmt bgr24"));
  // Opens the clip with the library directly, without any VideoFootage: this works only while some
  // footage keeps the library initialised. The file is released at once, so the probe leaves
  // nothing open.
  auto libraryRuns = [&] {
    PAVIFILE file = nullptr;
    bool opened = false;
    Printed([&] { opened = AVIFileOpenA(&file, path.c_str(), OF_READ, nullptr) == AVIERR_OK; });
    if (file) AVIFileRelease(file);
    return opened;
  };
  EXPECT_FALSE(libraryRuns());
  {
    VideoFootage a(nullptr), b(nullptr);
    EXPECT_TRUE(a.Init());
    EXPECT_TRUE(b.Init());
    EXPECT_EQ(VideoFootage::Users(), 2);
    ASSERT_TRUE(a.Load(path.c_str(), 0));
    // The clip is still loaded here and b still counts as a user, so this must close only what a
    // holds and leave the library running.
    EXPECT_TRUE(a.Deinit());
    EXPECT_EQ(VideoFootage::Users(), 1);
    EXPECT_TRUE(libraryRuns());
    EXPECT_TRUE(a.Deinit());  // a second Deinit changes nothing
    EXPECT_EQ(VideoFootage::Users(), 1);
    EXPECT_TRUE(b.Deinit());
    EXPECT_EQ(VideoFootage::Users(), 0);
    EXPECT_FALSE(libraryRuns());
    EXPECT_EQ(FrameAt(a, 0).pixels, nullptr);  // a deinitialised footage shows nothing
  }
  // Footage destroyed without Deinit gives the library back as well.
  { VideoFootage c(nullptr); c.Init(); }
  EXPECT_FALSE(libraryRuns());
}

TEST_F(VideoFootageTest, LoadRefusesWhatCannotPlay) {
  ASSERT_TRUE(MakePatternVideo(dir_.File("one.avi"), 16, 16, 25, 1, "-c:v rawvideo -pix_fmt bgr24"));
  ASSERT_TRUE(RunFfmpeg("-f lavfi -i sine=d=0.5 -c:a pcm_s16le " + dir_.File("sound.avi")));
  WriteFile(dir_.File("garbage.avi"), std::vector<uint8_t>(4096, 0x5A));
  std::string corpus = CorpusVideo("RIFF.avi");
  struct Case {
    const char* what;
    std::string name;
  } cases[] = {
      {"a missing file", dir_.File("missing.avi")},
      {"a single frame", dir_.File("one.avi")},
      {"no video stream", dir_.File("sound.avi")},
      {"not a video", dir_.File("garbage.avi")},
      {"a header without frames (corpus)", corpus},
  };
  for (const Case& c : cases) {
    if (c.name.empty()) continue;  // no corpus
    VideoFootage video(nullptr);
    video.Init();
    // Starts as true so that the false expected below can only come from Load.
    bool loaded = true;
    Printed([&] { loaded = video.Load(c.name.c_str(), 0); });
    EXPECT_FALSE(loaded) << c.what;
    // After a refused Load the footage must still answer GetFrame, with a null picture.
    EXPECT_EQ(FrameAt(video, 0).pixels, nullptr) << c.what;
    video.Deinit();
  }
  VideoFootage video(nullptr);
  video.Init();
  EXPECT_FALSE(video.Load(nullptr, 0));
  video.Deinit();
}

TEST_F(VideoFootageTest, TheFileIsOpenedByItsNameAndLoggedAsExternal) {
  std::string path = dir_.File("clip.avi");
  ASSERT_TRUE(MakePatternVideo(path, 16, 16, 25, 4, "-c:v rawvideo -pix_fmt bgr24"));
  std::string log = dir_.File("files.log");
  {
    FileSystem files;
    ASSERT_TRUE(files.Init(log.c_str(), 0));
    // The search paths serve other footage, not videos: the bare name is not found through them.
    files.AddSearchPath(dir_.Path().c_str());
    VideoFootage video(&files);
    video.Init();
    EXPECT_FALSE(video.Load("clip.avi", 0));
    EXPECT_TRUE(video.Load(path.c_str(), 0));
    video.Deinit();
    files.Deinit();
  }
  // The log is read after the block above, when the footage and the file system have both been
  // shut down.
  std::ifstream in(log);
  std::string text((std::istreambuf_iterator<char>(in)), {});
  EXPECT_NE(text.find("External: \"" + path + "\""), std::string::npos) << text;
  // The failed attempt with the bare name must leave no External line either.
  EXPECT_EQ(text.find("External: \"clip.avi\""), std::string::npos) << text;
}

TEST_F(VideoFootageTest, LocalTimesShowTheirFrames) {
  // 38 pixels wide: rows of 114 bytes, which only packed rows deliver whole.
  for (int width : {32, 38}) {
    SCOPED_TRACE(width);
    std::string path = dir_.File("clip" + std::to_string(width) + ".avi");
    ASSERT_TRUE(MakePatternVideo(path, width, 8, 25, 50, "-c:v rawvideo -pix_fmt bgr24"));
    VideoFootage video(nullptr);
    video.Init();
    ASSERT_TRUE(video.Load(path.c_str(), 0));
    // Before its start a video shows its first frame, past its end its last.
    struct Case {
      // The frame is the time multiplied by 25 with the fraction dropped: 0.5 gives 12.5 and so
      // 12, 0.039 gives 0.975 and so 0. 2.0 would be frame 50 and is held at 49, the last one; NaN
      // counts as the start. The times jump back and forth, and 0.3 comes twice, so that a frame
      // may not depend on the one asked for before it.
      float time;
      int frame;
    } cases[] = {
        {0.5f, 12},  {-3.0f, 0},   {0.0f, 0},    {0.039f, 0},  {0.04f, 1},
        {1.999f, 49}, {1.2f, 30},  {0.3f, 7},    {2.0f, 49},   {75.0f, 49},
        {1e12f, 49}, {std::numeric_limits<float>::quiet_NaN(), 0}, {0.3f, 7},
    };
    for (const Case& c : cases) {
      Frame f = FrameAt(video, c.time);
      ASSERT_NE(f.pixels, nullptr) << "at " << c.time;
      EXPECT_EQ(f.width, width);
      EXPECT_EQ(f.height, 8);
      EXPECT_EQ(f.bits, 24);
      // The difference must be exactly 0 because the clip is stored as uncompressed bgr24, with no
      // codec loss to allow for.
      EXPECT_EQ(PatternDifference(f, c.frame), 0) << "at " << c.time;
    }
    video.Deinit();
  }
}

TEST_F(VideoFootageTest, OnlyPackedBottomUpFramesPass) {
  struct Case {
    const char* what;
    int32_t width, height;
    // The size is what tells packed rows from padded ones. 638 pixels take 1914 bytes, which
    // padding to a multiple of 4 makes 1916; 640 pixels take 1920 either way, so there both
    // layouts agree.
    uint32_t imageSize;
    bool passes;
  } cases[] = {
      {"640 wide, packed", 640, 480, 640 * 480 * 3, true},
      {"638 wide, rows padded to 1916 bytes", 638, 480, 1916 * 480, false},
      {"638 wide, packed", 638, 480, 638 * 480 * 3, true},
      {"top down", 640, -480, 640 * 480 * 3, false},
  };
  for (const Case& c : cases) {
    // No pixels follow this header. ReadFrame is only asked for a pointer, which the test compares
    // and never reads through.
    BITMAPINFOHEADER header{};
    header.biSize = sizeof header;
    header.biWidth = c.width;
    header.biHeight = c.height;
    header.biPlanes = 1;
    header.biBitCount = 24;
    header.biSizeImage = c.imageSize;
    const uint8_t* pixels = nullptr;
    int32_t width = 0, height = 0, bits = 0;
    bool passed = false;
    std::string log = Printed([&] { passed = VideoFootage::ReadFrame(&header, &pixels, &width, &height, &bits); });
    EXPECT_EQ(passed, c.passes) << c.what;
    if (c.passes) {
      // The picture starts right behind the 40 bytes of the header.
      EXPECT_EQ(pixels, reinterpret_cast<const uint8_t*>(&header) + 40) << c.what;
      EXPECT_EQ(width, c.width);
      EXPECT_EQ(height, c.height);
      EXPECT_EQ(bits, 24);
      EXPECT_EQ(log, "");
    } else {
      EXPECT_EQ(pixels, nullptr) << c.what;
      EXPECT_EQ(log, "Illegal video format.\n") << c.what;
    }
  }
}

// The fatal path prints on standard output; the death test sends it to standard error, where it
// looks for it.
TEST(VideoFootageDeathTest, AVideoThatDoesNotLoadEndsTheProgram) {
  // EXPECT_EXIT runs its block in a child process, so neither the redirected output nor the exit
  // touches the test program itself. The pattern also asks for the Video line ahead of the
  // warning, which shows that the entry was taken for a video before loading failed.
  ScratchDir dir;
  FileSystem files;
  files.Init(nullptr, 0);
  std::string missing = dir.File("missing.avi");
  EXPECT_EXIT(
      {
        dup2(STDERR_FILENO, STDOUT_FILENO);
        CreateFootage({&files}, missing.c_str(), 1, 0);
      },
      testing::ExitedWithCode(1), "    Video.\n.*Warning: Failed to load.");
}
