// The AVIFile-shaped video layer against the ffmpeg tool's own decode of the same files: every
// codec, frames in any order, times, stream choice, and files that must fail cleanly.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>

#include "platform/video/avifile.h"
#include "tests/composition/composition_fixture.h"
#include "tests/video/video_files.h"

namespace {

// A file, its first video stream and a decoder of it, given back at the end.
struct OpenVideo {
  PAVIFILE file = nullptr;
  PAVISTREAM stream = nullptr;
  PGETFRAME frames = nullptr;
  // Gives back the decoder first, then the stream, then the file. The checks for null let it clean
  // up after an Open that stopped halfway.
  ~OpenVideo() {
    if (frames) AVIStreamGetFrameClose(frames);
    if (stream) AVIStreamRelease(stream);
    if (file) AVIFileRelease(file);
  }
  // The steps depend on one another and stop at the first failure, which leaves the later members
  // null. AVIFileInit must have been called before; the fixture sees to that.
  bool Open(const std::string& path) {
    return AVIFileOpenA(&file, path.c_str(), OF_SHARE_DENY_WRITE, nullptr) == AVIERR_OK &&
           AVIFileGetStream(file, &stream, streamtypeVIDEO, 0) == AVIERR_OK &&
           (frames = AVIStreamGetFrameOpen(stream, nullptr)) != nullptr;
  }
};

// The decoder returns a bitmap header with the pixels directly behind it.
const BITMAPINFOHEADER* Frame(PGETFRAME frames, int n) {
  return static_cast<const BITMAPINFOHEADER*>(AVIStreamGetFrame(frames, n));
}

const uint8_t* Pixels(const BITMAPINFOHEADER* header) {
  // The pixels start right after the header, since 24-bit frames have no color table in between.
  return reinterpret_cast<const uint8_t*>(header) + header->biSize;
}

// Largest channel difference between a delivered frame (rows bottom up) and frame n of the
// reference (rows top down).
int Difference(const BITMAPINFOHEADER* header, const std::vector<uint8_t>& reference, int n) {
  const int w = header->biWidth, h = header->biHeight;
  // Rows are taken as packed, three bytes a pixel with no padding, in both the frame and the
  // reference.
  const size_t row = size_t(w) * 3;
  // Frames lie one after the other in the reference. At 64 x 48 each takes 9216 bytes, so frame 2
  // starts at 18432. The caller has to make sure that the reference reaches that far.
  const uint8_t* want = reference.data() + size_t(n) * row * h;
  const uint8_t* got = Pixels(header);
  int worst = 0;
  for (int y = 0; y < h; ++y) {
    // Row 0 of the reference is compared with the last row in memory of the delivered frame,
    // because that one is stored bottom up.
    const uint8_t* a = got + size_t(h - 1 - y) * row;
    const uint8_t* b = want + size_t(y) * row;
    for (size_t i = 0; i < row; ++i) worst = std::max(worst, std::abs(int(a[i]) - int(b[i])));
  }
  return worst;
}

// Largest channel difference between a delivered frame and the pattern of frame n.
int PatternDifference(const BITMAPINFOHEADER* header, int n) {
  const int w = header->biWidth, h = header->biHeight;
  const uint8_t* got = Pixels(header);
  int worst = 0;
  for (int y = 0; y < h; ++y) {
    for (int x = 0; x < w; ++x) {
      // Finds the pixel in the bottom-up rows, whose channels are in the order blue, green, red.
      const uint8_t* p = got + (size_t(h - 1 - y) * w + x) * 3;
      Bgr c = PatternColor(n, x, y);
      worst = std::max({worst, std::abs(p[0] - c.b), std::abs(p[1] - c.g), std::abs(p[2] - c.r)});
    }
  }
  return worst;
}

class AviFileTest : public testing::Test {
 protected:
  // Each test runs between one AVIFileInit and one AVIFileExit. TearDown runs after the test's
  // local objects are gone, so an OpenVideo has released everything by then.
  void SetUp() override { AVIFileInit(); }
  void TearDown() override { AVIFileExit(); }
  // Destroyed after TearDown, so the files outlive the video layer's use of them.
  ScratchDir dir_;
};

}  // namespace

TEST_F(AviFileTest, EveryCodecDecodesAsFfmpegDoesInAnyOrder) {
  struct Codec {
    const char* name;
    const char* arguments;
    const char* file;
  } codecs[] = {
      {"uncompressed", "-c:v rawvideo -pix_fmt bgr24", "raw.avi"},
      {"mjpeg", "-c:v mjpeg -q:v 3", "mjpeg.avi"},
      {"mpeg4 with B frames", "-c:v mpeg4 -q:v 4 -bf 2 -g 8", "mpeg4.avi"},
      {"h264 with B frames", "-c:v libx264 -preset veryfast -bf 3 -g 10 -pix_fmt yuv420p", "h264.avi"},
      {"msmpeg4v2", "-c:v msmpeg4v2 -q:v 4 -g 6", "msmpeg4.avi"},
      {"cinepak", "-c:v cinepak", "cinepak.avi"},
      {"msvideo1", "-c:v msvideo1", "cram.avi"},
      {"huffyuv", "-c:v huffyuv", "huffyuv.avi"},
      {"ffv1", "-c:v ffv1", "ffv1.avi"},
      {"zmbv", "-c:v zmbv -g 5", "zmbv.avi"},
  };
  // Forward, backward, and jumps both ways across key frames.
  std::vector<int> order;
  for (int n = 0; n < 30; ++n) order.push_back(n);
  for (int n = 29; n >= 0; --n) order.push_back(n);
  // The jumps include the same frame twice in a row (3, 3), the first frame after a later one, and
  // a request near the end followed by one near the start.
  for (int n : {5, 17, 3, 3, 28, 12, 13, 0, 21, 9, 29, 1}) order.push_back(n);

  for (const Codec& codec : codecs) {
    SCOPED_TRACE(codec.name);
    std::string path = dir_.File(codec.file);
    ASSERT_TRUE(MakePatternVideo(path, 64, 48, 25, 30, codec.arguments)) << "no ffmpeg, or it cannot encode";
    // The reference is decoded from the same encoded file, so what a lossy codec changed is in
    // both pictures and only the decoding is compared.
    std::vector<uint8_t> reference = ReferenceFrames(path);
    // Checked before any comparison, because Difference indexes into this buffer without a bounds
    // check.
    ASSERT_EQ(reference.size(), size_t(30) * 64 * 48 * 3);
    OpenVideo video;
    ASSERT_TRUE(video.Open(path));
    ASSERT_EQ(AVIStreamLength(video.stream), 30);
    for (int n : order) {
      const BITMAPINFOHEADER* header = Frame(video.frames, n);
      ASSERT_NE(header, nullptr) << "frame " << n;
      ASSERT_EQ(header->biWidth, 64);
      ASSERT_EQ(header->biHeight, 48);
      // One step of difference per channel is tolerated.
      EXPECT_LE(Difference(header, reference, n), 1) << "frame " << n;
    }
  }
}

// Only AVI content is read, whatever the name says: a playlist would make the demuxer open the
// local files it lists, and other containers are not what the video layer plays.
TEST_F(AviFileTest, OnlyAviContentIsOpened) {
  const std::string secret = dir_.File("secret.avi");
  // This is a valid video. The last check of the test opens it directly, which shows that the
  // playlist naming it was refused for its own content and not because the listed file was
  // unreadable.
  ASSERT_TRUE(MakePatternVideo(secret, 16, 16, 25, 3, "-c:v mjpeg")) << "no ffmpeg, or it cannot encode";
  const std::string playlist = dir_.File("playlist.avi");
  {
    // The inner scope closes the stream, so the whole playlist is on disk before it is opened.
    std::ofstream out(playlist);
    out << "#EXTM3U\n#EXT-X-TARGETDURATION:1\n#EXTINF:1,\n" << secret << "\n#EXT-X-ENDLIST\n";
  }
  const std::string mp4 = dir_.File("h264.mp4");
  ASSERT_TRUE(MakePatternVideo(mp4, 16, 16, 25, 3, "-c:v libx264 -preset veryfast -pix_fmt yuv420p"));
  const std::string renamed = dir_.File("mp4inside.avi");
  // The same MP4 content is tried under both extensions, so neither the right nor the wrong name
  // may decide.
  std::filesystem::copy_file(mp4, renamed);
  for (const std::string& path : {playlist, mp4, renamed}) {
    SCOPED_TRACE(path);
    // Starting from a pointer that is not null proves that a failed open sets it to null.
    PAVIFILE file = reinterpret_cast<PAVIFILE>(1);
    HRESULT result = AVIERR_OK;
    std::string log = Printed([&] { result = AVIFileOpenA(&file, path.c_str(), OF_SHARE_DENY_WRITE, nullptr); });
    EXPECT_EQ(result, AVIERR_FILEOPEN);
    EXPECT_EQ(file, nullptr);
    // rfind with position 0 can only match at the start, so this asks whether the output begins
    // with "Error: ".
    EXPECT_EQ(log.rfind("Error: ", 0), 0u) << log;
  }
  OpenVideo video;
  EXPECT_TRUE(video.Open(secret));
}

TEST_F(AviFileTest, FramesArePackedBottomUpRowsOfEveryWidth) {
  // 38 pixels make 114-byte rows, which an AVI file pads to 116.
  for (int width : {32, 38, 41}) {
    SCOPED_TRACE(width);
    std::string path = dir_.File("w" + std::to_string(width) + ".avi");
    ASSERT_TRUE(MakePatternVideo(path, width, 6, 25, 3, "-c:v rawvideo -pix_fmt bgr24"));
    OpenVideo video;
    ASSERT_TRUE(video.Open(path));
    for (int n : {2, 0, 1}) {
      const BITMAPINFOHEADER* header = Frame(video.frames, n);
      ASSERT_NE(header, nullptr);
      EXPECT_EQ(header->biSize, 40u);
      EXPECT_EQ(header->biWidth, width);
      EXPECT_EQ(header->biHeight, 6);
      EXPECT_EQ(header->biPlanes, 1);
      EXPECT_EQ(header->biBitCount, 24);
      EXPECT_EQ(header->biCompression, BI_RGB);
      // The size counts no padding: 38 x 6 pixels give 684 bytes, where padded rows would give
      // 696.
      EXPECT_EQ(header->biSizeImage, uint32_t(width * 6 * 3));
      // The video is stored uncompressed, so the pattern has to come back exactly.
      EXPECT_EQ(PatternDifference(header, n), 0) << "frame " << n;
    }
  }
}

TEST_F(AviFileTest, StreamInfoDescribesTheVideo) {
  std::string path = dir_.File("ntsc.avi");
  ASSERT_TRUE(RunFfmpeg(PatternInput(48, 32, 30, 40) + " -r 30000/1001 -c:v mjpeg " + path));
  OpenVideo video;
  ASSERT_TRUE(video.Open(path));
  AVISTREAMINFOA info;
  // Fills the record with a pattern first, so that a field the call leaves unset does not pass as
  // zero.
  std::memset(&info, 0xAB, sizeof info);
  ASSERT_EQ(AVIStreamInfoA(video.stream, &info, sizeof info), AVIERR_OK);
  EXPECT_EQ(info.fccType, streamtypeVIDEO);
  EXPECT_EQ(info.fccHandler, mmioFOURCC('M', 'J', 'P', 'G'));
  // The rate is kept as the exact fraction 30000/1001, about 29.97 frames a second, and not
  // rounded to 30.
  EXPECT_EQ(info.dwRate, 30000u);
  EXPECT_EQ(info.dwScale, 1001u);
  EXPECT_EQ(info.dwStart, 0u);
  EXPECT_EQ(info.dwLength, 40u);
  EXPECT_EQ(info.rcFrame.right, 48);
  EXPECT_EQ(info.rcFrame.bottom, 32);
  EXPECT_STREQ(info.szName, "mjpeg");

  // A shorter record is filled only as far as it goes.
  uint8_t small[12];
  std::memset(small, 0xCD, sizeof small);
  // Eight bytes hold just the two four-character codes. The ninth byte must keep its fill value,
  // which shows that the call respects the size it is given.
  ASSERT_EQ(AVIStreamInfoA(video.stream, reinterpret_cast<AVISTREAMINFOA*>(small), 8), AVIERR_OK);
  EXPECT_EQ(std::memcmp(small, &info, 8), 0);
  EXPECT_EQ(small[8], 0xCD);
}

TEST_F(AviFileTest, TimesMapToTheFrameShownThen) {
  std::string pal = dir_.File("pal.avi");
  std::string ntsc = dir_.File("ntsc.avi");
  ASSERT_TRUE(MakePatternVideo(pal, 16, 16, 25, 50, "-c:v mjpeg"));
  ASSERT_TRUE(RunFfmpeg(PatternInput(16, 16, 30, 40) + " -r 30000/1001 -c:v mjpeg " + ntsc));
  // At 25 frames a second a frame lasts 40 ms, so 39 ms is still frame 0 and 40 ms is frame 1.
  // Negative times give frame 0, and times at or after the end give 50, one past the last frame.
  // At 30000/1001 a frame lasts about 33.37 ms: 1000 ms is 29.97 frames and gives 29, and 1001 ms
  // is exactly 30.
  struct Case {
    const std::string* path;
    int32_t ms;
    int32_t frame;
  } cases[] = {
      {&pal, -5, 0},     {&pal, 0, 0},       {&pal, 39, 0},    {&pal, 40, 1},      {&pal, 1999, 49},
      {&pal, 2000, 50},  {&pal, 100000, 50}, {&pal, 0x7FFFFFFF, 50},
      {&ntsc, 33, 0},    {&ntsc, 34, 1},     {&ntsc, 1000, 29}, {&ntsc, 1001, 30},
  };
  for (const Case& c : cases) {
    OpenVideo video;
    ASSERT_TRUE(video.Open(*c.path));
    EXPECT_EQ(AVIStreamTimeToSample(video.stream, c.ms), c.frame) << *c.path << " at " << c.ms << " ms";
  }
  // Without a stream both calls answer -1, which no valid frame number or length can be.
  EXPECT_EQ(AVIStreamTimeToSample(nullptr, 0), -1);
  EXPECT_EQ(AVIStreamLength(nullptr), -1);
}

TEST_F(AviFileTest, FramesOutsideTheVideoGiveNone) {
  std::string path = dir_.File("clip.avi");
  ASSERT_TRUE(MakePatternVideo(path, 16, 16, 25, 10, "-c:v mjpeg"));
  OpenVideo video;
  ASSERT_TRUE(video.Open(path));
  // The ten frames are numbered 0 to 9, so 10 is the first number outside.
  EXPECT_EQ(Frame(video.frames, 10), nullptr);
  EXPECT_EQ(Frame(video.frames, -1), nullptr);
  EXPECT_EQ(Frame(video.frames, 0x7FFFFFFF), nullptr);
  // The refused requests must not have disturbed the decoder, which still has to deliver the last
  // frame.
  const BITMAPINFOHEADER* last = Frame(video.frames, 9);
  ASSERT_NE(last, nullptr);
  EXPECT_LE(PatternDifference(last, 9), 40);  // JPEG of a ramp: near, but not exact
  EXPECT_EQ(Frame(video.frames, 10), nullptr);
  // Decoding on after the end was reached, and back from there.
  ASSERT_NE(Frame(video.frames, 9), nullptr);
  ASSERT_NE(Frame(video.frames, 2), nullptr);
  EXPECT_EQ(Frame(nullptr, 0), nullptr);
}

TEST_F(AviFileTest, TheFirstVideoStreamIsFoundBehindOthers) {
  std::string path = dir_.File("sound_first.avi");
  ASSERT_TRUE(RunFfmpeg("-f lavfi -i sine=d=0.4 " + PatternInput(16, 16, 25, 10) +
                        " -map 0:a -map 1:v -c:a pcm_s16le -c:v rawvideo -pix_fmt bgr24 " + path));
  PAVIFILE file = nullptr;
  ASSERT_EQ(AVIFileOpenA(&file, path.c_str(), OF_SHARE_DENY_WRITE, nullptr), AVIERR_OK);
  PAVISTREAM second = reinterpret_cast<PAVISTREAM>(1);
  // The index counts only streams of the requested type. The video is the second stream of the
  // file but number 0 among the videos, so asking for number 1 finds nothing and clears the
  // pointer.
  EXPECT_EQ(AVIFileGetStream(file, &second, streamtypeVIDEO, 1), AVIERR_NODATA);
  EXPECT_EQ(second, nullptr);
  PAVISTREAM audio = nullptr;
  ASSERT_EQ(AVIFileGetStream(file, &audio, streamtypeAUDIO, 0), AVIERR_OK);
  // An audio stream can be obtained, but no frame decoder can be opened on it.
  EXPECT_EQ(AVIStreamGetFrameOpen(audio, nullptr), nullptr);
  AVIStreamRelease(audio);
  PAVISTREAM stream = nullptr;
  ASSERT_EQ(AVIFileGetStream(file, &stream, streamtypeVIDEO, 0), AVIERR_OK);
  EXPECT_EQ(AVIStreamLength(stream), 10);
  PGETFRAME frames = AVIStreamGetFrameOpen(stream, nullptr);
  ASSERT_NE(frames, nullptr);
  for (int n : {0, 7, 3}) {
    const BITMAPINFOHEADER* header = Frame(frames, n);
    ASSERT_NE(header, nullptr);
    EXPECT_EQ(PatternDifference(header, n), 0) << "frame " << n;
  }
  // The objects keep what they need open, whatever is given back first.
  EXPECT_EQ(AVIFileRelease(file), 1u);
  EXPECT_EQ(AVIStreamRelease(stream), 1u);
  const BITMAPINFOHEADER* header = Frame(frames, 9);
  ASSERT_NE(header, nullptr);
  EXPECT_EQ(PatternDifference(header, 9), 0);
  EXPECT_EQ(AVIStreamGetFrameClose(frames), AVIERR_OK);
}

TEST_F(AviFileTest, DecodersOfOneFileDoNotMixTheirFrames) {
  std::string path = dir_.File("shared.avi");
  ASSERT_TRUE(MakePatternVideo(path, 16, 16, 25, 20, "-c:v rawvideo -pix_fmt bgr24"));
  PAVIFILE file = nullptr;
  ASSERT_EQ(AVIFileOpenA(&file, path.c_str(), OF_READ, nullptr), AVIERR_OK);
  PAVISTREAM stream = nullptr;
  ASSERT_EQ(AVIFileGetStream(file, &stream, streamtypeVIDEO, 0), AVIERR_OK);
  PGETFRAME a = AVIStreamGetFrameOpen(stream, nullptr);
  PGETFRAME b = AVIStreamGetFrameOpen(stream, nullptr);
  ASSERT_NE(a, nullptr);
  ASSERT_NE(b, nullptr);
  // One decoder runs forward from 0 and the other backward from 19 over the same stream. Both
  // frames are fetched before either is checked, so a shared picture buffer or read position would
  // show as a wrong pattern.
  for (int n = 0; n < 10; ++n) {
    const BITMAPINFOHEADER* fromA = Frame(a, n);
    const BITMAPINFOHEADER* fromB = Frame(b, 19 - n);
    ASSERT_NE(fromA, nullptr);
    ASSERT_NE(fromB, nullptr);
    EXPECT_EQ(PatternDifference(fromA, n), 0) << n;
    EXPECT_EQ(PatternDifference(fromB, 19 - n), 0) << 19 - n;
  }
  AVIStreamGetFrameClose(a);
  AVIStreamGetFrameClose(b);
  AVIStreamRelease(stream);
  AVIFileRelease(file);
}

TEST_F(AviFileTest, ADroppedFrameShowsThePictureBeforeIt) {
  // Frames 5 and 6 of 0 to 15 (the source gives one more than asked for) are left out; the AVI
  // file keeps their places as empty chunks.
  std::string path = dir_.File("dropped.avi");
  ASSERT_TRUE(RunFfmpeg(PatternInput(16, 16, 25, 15) + " -vf \"select='not(between(n\\,5\\,6))'\" -fps_mode passthrough "
                        "-c:v rawvideo -pix_fmt bgr24 " + path));
  OpenVideo video;
  ASSERT_TRUE(video.Open(path));
  // The length counts the empty places too: 14 pictures are stored, but there are 16 frames.
  ASSERT_EQ(AVIStreamLength(video.stream), 16);
  // The dropped frames are reached from the frame before, from 7, from the end and from the start.
  // After frame 0, asking for 6 must decode forward to picture 4 and not repeat the picture
  // delivered last.
  struct Case {
    int frame, shows;
  } cases[] = {{4, 4}, {5, 4}, {6, 4}, {7, 7}, {6, 4}, {15, 15}, {5, 4}, {0, 0}, {6, 4}};
  for (const Case& c : cases) {
    const BITMAPINFOHEADER* header = Frame(video.frames, c.frame);
    ASSERT_NE(header, nullptr) << c.frame;
    EXPECT_EQ(PatternDifference(header, c.shows), 0) << "frame " << c.frame;
  }
}

TEST_F(AviFileTest, FilesThatDoNotOpenFailCleanly) {
  std::vector<uint8_t> riff = {'R', 'I', 'F', 'F', 100, 0, 0, 0, 'A', 'V', 'I', ' ', 'L', 'I', 'S', 'T', 0xFF, 0xFF, 0xFF, 0x7F};
  WriteFile(dir_.File("empty.avi"), {});
  WriteFile(dir_.File("text.avi"), {'n', 'o', ' ', 'v', 'i', 'd', 'e', 'o', '\n'});
  // This file stops right after the size field of its first list, 20 bytes in all, so there is a
  // beginning of an AVI header but no stream.
  WriteFile(dir_.File("header.avi"), riff);
  for (const char* name : {"missing.avi", "empty.avi", "text.avi", "header.avi"}) {
    // Starts out not null, so that the check below sees the failed call clear it.
    PAVIFILE file = reinterpret_cast<PAVIFILE>(1);
    HRESULT result = AVIERR_OK;
    std::string log = Printed([&] { result = AVIFileOpenA(&file, dir_.File(name).c_str(), OF_SHARE_DENY_WRITE, nullptr); });
    EXPECT_NE(result, AVIERR_OK) << name;
    EXPECT_EQ(file, nullptr) << name;
    EXPECT_EQ(log.rfind("Error: ", 0), 0u) << name << ": " << log;
  }
  std::string path = dir_.File("clip.avi");
  ASSERT_TRUE(MakePatternVideo(path, 16, 16, 25, 4, "-c:v mjpeg"));
  PAVIFILE file = nullptr;
  // Only reading is supported, and both the name and the place for the result are required; each
  // of these three calls breaks one of those rules.
  EXPECT_EQ(AVIFileOpenA(&file, path.c_str(), 1 /* OF_WRITE */, nullptr), AVIERR_BADPARAM);
  EXPECT_EQ(AVIFileOpenA(&file, nullptr, OF_READ, nullptr), AVIERR_BADPARAM);
  EXPECT_EQ(AVIFileOpenA(nullptr, path.c_str(), OF_READ, nullptr), AVIERR_BADPARAM);
  AVIFileExit();  // the fixture's start ended
  // Once the only start has been ended, even a good file must not open.
  EXPECT_NE(AVIFileOpenA(&file, path.c_str(), OF_READ, nullptr), AVIERR_OK);
  EXPECT_EQ(file, nullptr);
  // Starts the layer again so that the AVIFileExit in TearDown has its counterpart.
  AVIFileInit();
}

TEST_F(AviFileTest, ACutFileGivesTheFramesItHolds) {
  std::string path = dir_.File("whole.avi");
  ASSERT_TRUE(MakePatternVideo(path, 16, 16, 25, 20, "-c:v rawvideo -pix_fmt bgr24"));
  std::vector<uint8_t> bytes = ReadFile(path);
  // Twenty uncompressed frames of 768 bytes take 15360 bytes, and the headers come on top. This
  // makes sure that halving the file really cuts into picture data.
  ASSERT_GT(bytes.size(), 20u * 16 * 16 * 3);
  // Half the frames and no index.
  bytes.resize(bytes.size() / 2);
  std::string cut = dir_.File("cut.avi");
  WriteFile(cut, bytes);
  OpenVideo video;
  std::string log = Printed([&] { ASSERT_TRUE(video.Open(cut)); });
  int32_t length = AVIStreamLength(video.stream);
  // How many frames a cut file reports is left open; it just must not be an error value.
  EXPECT_GE(length, 0);
  int decoded = 0;
  Printed([&] {
    for (int n : {0, 1, 2, 3, 5, 8, 12, 19, 3, 0}) {
      const BITMAPINFOHEADER* header = Frame(video.frames, n);
      // Requests beyond the cut may give nothing, but a frame that is delivered has to be the
      // right one.
      if (!header) continue;
      ++decoded;
      EXPECT_EQ(PatternDifference(header, n), 0) << "frame " << n;
    }
  });
  // At least half of the ten requests must succeed, otherwise skipping every frame would pass the
  // test.
  EXPECT_GE(decoded, 5);
}

TEST_F(AviFileTest, TheHeaderOnlyCorpusFileHasNoFrames) {
  std::string path = CorpusVideo("RIFF.avi");
  // The corpus is optional, so the test is skipped where it is not installed.
  if (path.empty()) GTEST_SKIP() << "no corpus";
  // Its header promises 233 frames of 320 x 240 MJPEG; its data holds none.
  OpenVideo video;
  // The steps are done one by one instead of through OpenVideo::Open, because a decoder for this
  // file may be refused and that is acceptable. The destructor still releases whatever was
  // obtained.
  ASSERT_EQ(AVIFileOpenA(&video.file, path.c_str(), OF_SHARE_DENY_WRITE, nullptr), AVIERR_OK);
  ASSERT_EQ(AVIFileGetStream(video.file, &video.stream, streamtypeVIDEO, 0), AVIERR_OK);
  AVISTREAMINFOA info{};
  ASSERT_EQ(AVIStreamInfoA(video.stream, &info, sizeof info), AVIERR_OK);
  EXPECT_EQ(info.fccHandler, mmioFOURCC('M', 'J', 'P', 'G'));
  EXPECT_EQ(info.rcFrame.right, 320);
  EXPECT_EQ(info.rcFrame.bottom, 240);
  // The integer division checks for 15 whole frames a second without fixing how the fraction is
  // written.
  EXPECT_EQ(info.dwRate / info.dwScale, 15u);
  // The length follows the frames that are really there, not the number in the header.
  EXPECT_EQ(AVIStreamLength(video.stream), 0);
  video.frames = AVIStreamGetFrameOpen(video.stream, nullptr);
  if (video.frames) {
    EXPECT_EQ(Frame(video.frames, 0), nullptr);
  }
}

TEST_F(AviFileTest, NamesAreLocalPathsOnly) {
  // A name that looks like one of FFmpeg's protocols is still a file in the current directory.
  std::string path = dir_.File("clip.avi");
  ASSERT_TRUE(MakePatternVideo(path, 16, 16, 25, 4, "-c:v rawvideo -pix_fmt bgr24"));
  // The copy has a name that begins like a protocol prefix. It has to be opened by its relative
  // name, as a directory in front would hide the prefix, so the test changes the current
  // directory.
  std::filesystem::copy_file(path, dir_.File("concat:clip.avi"));
  std::filesystem::path before = std::filesystem::current_path();
  std::filesystem::current_path(dir_.Path());
  {
    // The block releases the video before the directory is changed back. The checks inside do not
    // end the test when they fail, so the line that restores the directory is still reached.
    OpenVideo video;
    EXPECT_TRUE(video.Open("concat:clip.avi"));
    PAVIFILE file = nullptr;
    // No files with these names exist in the directory. Opening must therefore fail instead of
    // reading standard input or reaching for the network.
    Printed([&] { EXPECT_NE(AVIFileOpenA(&file, "pipe:0", OF_READ, nullptr), AVIERR_OK); });
    Printed([&] { EXPECT_NE(AVIFileOpenA(&file, "http://127.0.0.1:1/clip.avi", OF_READ, nullptr), AVIERR_OK); });
  }
  std::filesystem::current_path(before);
}
