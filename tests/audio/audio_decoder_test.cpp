// The decoders: every corpus file decodes to its length, broken files fail with a message, and a
// seek lands on the very frame a straight decode gives at that point, in every format.
#include "platform/audio/audio_decoder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "tests/audio/music_files.h"
#include "tests/composition/composition_fixture.h"

namespace {

constexpr int32_t kRate = 44100;

std::vector<float> DecodeAll(AudioDecoder& decoder) {
  std::vector<float> all;
  std::vector<float> buffer(1000 * size_t(decoder.channels));
  while (size_t got = decoder.Read(buffer.data(), 1000))
    all.insert(all.end(), buffer.begin(), buffer.begin() + std::ptrdiff_t(got * size_t(decoder.channels)));
  return all;
}

std::unique_ptr<AudioDecoder> Open(const std::string& path) {
  std::unique_ptr<AudioDecoder> decoder;
  Printed([&] { decoder = OpenAudioDecoder(path.c_str(), kRate, true); });
  return decoder;
}

}  // namespace

TEST(AudioDecoder, CorpusFilesDecodeToTheirLength) {
  struct Case {
    const char* file;
    double seconds;
    int32_t rate, channels;
    bool module, silent;
  } cases[] = {
      {"test.mod", 2.04, kRate, 2, true, false},
      {"test.xm", 6.906, kRate, 2, true, true},
      {"ft2_volume_fadeout.xm", 2.5, kRate, 2, true, false},
      {"pattern_loop_dt.mod", 1.19, kRate, 2, true, false},
      {"cbr.mp3", 0.47, 44100, 2, false, false},
      {"vbr44stereo.mp3", 9.09, 44100, 2, false, true},
      {"test.ogg", 1.0, 44100, 2, false, false},
  };
  if (CorpusMusic("test.mod").empty()) GTEST_SKIP() << "no music corpus";
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file);
    auto decoder = Open(CorpusMusic(c.file));
    ASSERT_NE(decoder, nullptr);
    EXPECT_EQ(decoder->rate, c.rate);
    EXPECT_EQ(decoder->channels, c.channels);
    std::vector<float> all = DecodeAll(*decoder);
    double seconds = double(all.size()) / c.channels / c.rate;
    // MP3 lengths differ by the encoder delay that gapless decoding trims; libopenmpt renders a
    // tenth of a second of the mixer's tail after a module's end.
    double tail = c.module ? 0.1 : 0;
    EXPECT_NEAR(seconds, c.seconds + tail, 0.06);
    EXPECT_NEAR(double(decoder->length) / c.rate, c.seconds, 0.06);
    float peak = 0;
    for (float v : all) {
      ASSERT_TRUE(std::isfinite(v));
      peak = std::max(peak, std::fabs(v));
    }
    if (c.silent) {
      EXPECT_EQ(peak, 0.0f);
    } else {
      EXPECT_GT(peak, 0.01f) << "silence";
    }
  }
}

TEST(AudioDecoder, BrokenAndForeignFilesFailWithAMessage) {
  ScratchDir dir;
  std::vector<std::pair<std::string, std::vector<uint8_t>>> files = {
      {"empty.ogg", {}},
      {"text.mp3", {'h', 'e', 'l', 'l', 'o', ' ', 'w', 'o', 'r', 'l', 'd'}},
      {"pages.ogg", {'O', 'g', 'g', 'S', 0, 2, 0, 0}},
      {"tag.mp3", {'I', 'D', '3', 4, 0, 0, 0, 0, 0, 0}},
  };
  for (auto& [name, bytes] : files) {
    SCOPED_TRACE(name);
    ASSERT_TRUE(WriteFile(dir.File(name), bytes));
    std::unique_ptr<AudioDecoder> decoder;
    const std::string path = dir.File(name);
    std::string log = Printed([&] { decoder = OpenAudioDecoder(path.c_str(), kRate, true); });
    EXPECT_EQ(decoder, nullptr);
    EXPECT_EQ(log.rfind("Error: ", 0), 0u) << log;
  }
  std::string log = Printed([&] { EXPECT_EQ(OpenAudioDecoder(dir.File("missing.ogg").c_str(), kRate, true), nullptr); });
  EXPECT_EQ(log, "Error: cannot open music file " + dir.File("missing.ogg") + ".\n");
}

// libopenmpt refuses the truncated corpus module and plays a module cut within its pattern as
// far as it goes; either way the result must be sound.
TEST(AudioDecoder, TruncatedModulesFailCleanlyOrPlayWhatTheyHave) {
  ScratchDir dir;
  std::vector<uint8_t> cut = TinyModule();
  cut.resize(1084 + 100);  // the header and a tenth of the pattern
  ASSERT_TRUE(WriteFile(dir.File("cut.mod"), cut));
  std::vector<std::string> paths = {dir.File("cut.mod")};
  if (!CorpusMusic("load_st_truncated.mod").empty()) paths.push_back(CorpusMusic("load_st_truncated.mod"));
  for (const std::string& path : paths) {
    SCOPED_TRACE(path);
    std::unique_ptr<AudioDecoder> decoder;
    std::string log = Printed([&] { decoder = OpenAudioDecoder(path.c_str(), kRate, true); });
    if (!decoder) {
      EXPECT_EQ(log.rfind("Error: ", 0), 0u) << log;
      continue;
    }
    for (float v : DecodeAll(*decoder)) ASSERT_TRUE(std::isfinite(v));
    EXPECT_TRUE(decoder->length == 0 || decoder->Seek(decoder->length / 2));
  }
}

TEST(AudioDecoder, SeekLandsOnTheFrameAStraightDecodeGives) {
  ScratchDir dir;
  struct Case {
    std::string name;
    std::string path;
    float tolerance;  // largest difference of a sample
  };
  std::vector<Case> cases;
  if (EncodeChirp(dir.File("chirp.ogg"), 3, 44100, "-c:a libvorbis -q:a 4")) cases.push_back({"ogg", dir.File("chirp.ogg"), 1e-5f});
  if (EncodeChirp(dir.File("chirp.mp3"), 3, 44100, "-c:a libmp3lame -b:a 128k")) cases.push_back({"mp3", dir.File("chirp.mp3"), 1e-5f});
  if (EncodeChirp(dir.File("mono.mp3"), 3, 22050, "-ac 1 -c:a libmp3lame -q:a 5")) cases.push_back({"vbr mono mp3", dir.File("mono.mp3"), 1e-5f});
  ASSERT_TRUE(WriteFile(dir.File("tiny.mod"), TinyModule()));
  // libopenmpt's mixer ramps volumes from the state it seeks into, within a hair of the straight run.
  cases.push_back({"mod", dir.File("tiny.mod"), 1e-3f});
  // Not the corpus: its VBR MP3 and test.xm are silent, and libopenmpt does not rebuild the
  // fade-out of a note released before the target, which is what ft2_volume_fadeout.xm is made of.
  if (cases.size() < 4) ADD_FAILURE() << "ffmpeg could not encode the test music";

  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto straight = Open(c.path);
    ASSERT_NE(straight, nullptr);
    std::vector<float> all = DecodeAll(*straight);
    size_t channels = size_t(straight->channels);
    auto seeking = Open(c.path);
    ASSERT_NE(seeking, nullptr);
    constexpr size_t kCompared = 2048;
    // Backwards and forwards, on and off block and row boundaries.
    for (double seconds : {1.7, 0.25, 1.0021, 0.0, 2.5, 0.013}) {
      uint64_t frame = uint64_t(seconds * seeking->rate);
      if ((frame + kCompared) * channels > all.size()) continue;
      ASSERT_TRUE(seeking->Seek(frame)) << seconds;
      std::vector<float> after(kCompared * channels);
      ASSERT_EQ(seeking->Read(after.data(), kCompared), kCompared);
      float worst = 0, level = 0;
      for (size_t i = 0; i < after.size(); ++i) {
        worst = std::max(worst, std::fabs(after[i] - all[frame * channels + i]));
        level = std::max(level, std::fabs(all[frame * channels + i]));
      }
      EXPECT_LE(worst, c.tolerance) << "at " << seconds << " s, level " << level;
    }
  }
}
