// The output and its streams on SDL's dummy driver, which consumes samples at the pace of real
// time: playback advances, ends, stops, resumes and moves as the calls say. Bounds on positions
// are wide: they tell playing from not playing and a moved stream from one left alone, not how
// fast this machine is.
#include "platform/audio/bass.h"

#include <gtest/gtest.h>

#include <SDL.h>

#include <chrono>
#include <functional>
#include <thread>

#include "platform/audio/channel_position.h"
#include "tests/audio/music_files.h"
#include "tests/composition/composition_fixture.h"

namespace {

uint64_t Played(HSTREAM stream) {
  // Starts at the largest value, so a failed call that writes nothing is not mistaken for position
  // 0.
  uint64_t ms = ~uint64_t(0);
  EXPECT_TRUE(ChannelPlayedMilliseconds(stream, &ms));
  return ms;
}

void Sleep(int ms) { std::this_thread::sleep_for(std::chrono::milliseconds(ms)); }

// Checks about every 10 ms and once more after the last sleep, so a condition met during that
// sleep still counts. Only the sleeps are counted, so a slow condition stretches the timeout.
bool WaitFor(const std::function<bool()>& done, int timeoutMs) {
  for (int waited = 0; waited < timeoutMs; waited += 10) {
    if (done()) return true;
    Sleep(10);
  }
  return done();
}

class AudioOutput : public testing::Test {
 protected:
  // Encodes the music once for all tests. The results are kept in flags and asserted in SetUp,
  // before each test. The OGG runs at 48000 Hz against an output of 44100, so positions in
  // milliseconds must hold across differing rates.
  static void SetUpTestSuite() {
    dir_ = new ScratchDir;
    ogg_ = EncodeChirp(dir_->File("a.ogg"), 2, 48000, "-c:a libvorbis");
    mp3_ = EncodeChirp(dir_->File("a.mp3"), 2, 44100, "-c:a libmp3lame -q:a 4");
    WriteFile(dir_->File("a.mod"), TinyModule());
  }
  static void TearDownTestSuite() { delete dir_; }
  // Each test gets a freshly started output, and streams can be created only after BASS_Init.
  void SetUp() override {
    ASSERT_TRUE(ogg_ && mp3_) << "ffmpeg could not encode the test music";
    ASSERT_TRUE(BASS_Init(-1, 44100, 0, nullptr));
    ASSERT_TRUE(BASS_Start());
  }
  void TearDown() override { BASS_Free(); }

  // Swallows what a failed creation prints and returns 0 for it. Passing 0 as flags gives a stream
  // that refuses to be moved.
  HSTREAM Create(const std::string& name, uint32_t flags = BASS_STREAM_SEEKABLE) {
    HSTREAM stream = 0;
    Printed([&] { stream = BASS_StreamCreateFile(false, dir_->File(name).c_str(), 0, 0, flags); });
    return stream;
  }

  static ScratchDir* dir_;
  static bool ogg_, mp3_;
};

ScratchDir* AudioOutput::dir_ = nullptr;
bool AudioOutput::ogg_ = false;
bool AudioOutput::mp3_ = false;

}  // namespace

TEST_F(AudioOutput, StreamsPlayInRealTimeToTheirEndAndRestartWithFlush) {
  struct Case {
    const char* file;
    uint64_t lengthMs;
  } cases[] = {{"a.ogg", 2000}, {"a.mp3", 2000}, {"a.mod", 3840}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file);
    HSTREAM stream = Create(c.file);
    ASSERT_NE(stream, 0u);
    EXPECT_EQ(BASS_ChannelIsActive(stream), BASS_ACTIVE_STOPPED);
    EXPECT_EQ(Played(stream), 0u);
    ASSERT_TRUE(BASS_StreamPlay(stream, true, 0));
    EXPECT_EQ(BASS_ChannelIsActive(stream), BASS_ACTIVE_PLAYING);
    auto started = std::chrono::steady_clock::now();
    ASSERT_TRUE(WaitFor([&] { return Played(stream) >= 200; }, 3000));
    // Position 200 may be reported up to 150 ms early because of buffering, so at least 50 ms of
    // real time must have passed. A stream that ran through its samples at full speed would fail
    // here.
    auto waited = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - started);
    // The device takes a couple of buffers ahead, never seconds.
    EXPECT_GE(waited.count() + 150, 200);

    // Jumps to 300 ms before the end, 1700 for the OGG, so the end comes without playing the whole
    // piece.
    ASSERT_TRUE(BASS_ChannelSetPosition(stream, c.lengthMs - 300));
    EXPECT_GE(Played(stream), c.lengthMs - 300);
    ASSERT_TRUE(WaitFor([&] { return BASS_ChannelIsActive(stream) == BASS_ACTIVE_STOPPED; }, 3000));
    // An ended stream still reports where it stopped and does not fall back to 0.
    EXPECT_NEAR(double(Played(stream)), double(c.lengthMs), 150.0);
    // Without flush an ended stream has nothing left; with it, it starts over.
    ASSERT_TRUE(BASS_StreamPlay(stream, false, 0));
    ASSERT_TRUE(WaitFor([&] { return BASS_ChannelIsActive(stream) == BASS_ACTIVE_STOPPED; }, 1000));
    ASSERT_TRUE(BASS_StreamPlay(stream, true, 0));
    EXPECT_LT(Played(stream), 100u);
    EXPECT_EQ(BASS_ChannelIsActive(stream), BASS_ACTIVE_PLAYING);
    EXPECT_TRUE(BASS_StreamFree(stream));
    // The handle is dead after the free: it counts as stopped, and freeing it again is refused.
    EXPECT_EQ(BASS_ChannelIsActive(stream), BASS_ACTIVE_STOPPED);
    EXPECT_FALSE(BASS_StreamFree(stream));
  }
}

TEST_F(AudioOutput, StopHoldsThePositionAndPlayWithoutFlushGoesOn) {
  HSTREAM stream = Create("a.ogg");
  ASSERT_NE(stream, 0u);
  ASSERT_TRUE(BASS_StreamPlay(stream, true, 0));
  ASSERT_TRUE(BASS_ChannelSetPosition(stream, 1000));
  ASSERT_TRUE(WaitFor([&] { return Played(stream) >= 1100; }, 3000));
  ASSERT_TRUE(BASS_ChannelStop(stream));
  EXPECT_EQ(BASS_ChannelIsActive(stream), BASS_ACTIVE_STOPPED);
  uint64_t held = Played(stream);
  // Long enough for a stream that was still playing to move on, so an equal position means it is
  // really held.
  Sleep(150);
  EXPECT_EQ(Played(stream), held);
  ASSERT_TRUE(BASS_StreamPlay(stream, false, 0));
  ASSERT_TRUE(WaitFor([&] { return Played(stream) > held; }, 3000));
  // Together with the wait above, shows that playback resumed from the held place and did not jump
  // ahead.
  EXPECT_LT(Played(stream), held + 1000);
  // Two streams play at once, each at its own place.
  HSTREAM other = Create("a.mod");
  ASSERT_TRUE(BASS_StreamPlay(other, true, 0));
  ASSERT_TRUE(WaitFor([&] { return Played(other) >= 100; }, 3000));
  EXPECT_EQ(BASS_ChannelIsActive(stream), BASS_ACTIVE_PLAYING);
  // The first stream was past 1100 ms before the second began at 0, and both advance at the same
  // pace. The expected lead is therefore over 1000 ms, and 900 leaves room for buffering.
  EXPECT_GT(Played(stream), Played(other) + 900);
}

TEST_F(AudioOutput, PositionsOutsideTheMusicAndUnseekableStreamsAreRefused) {
  HSTREAM stream = Create("a.mp3");
  HSTREAM fixed = Create("a.ogg", 0);
  ASSERT_NE(stream, 0u);
  ASSERT_NE(fixed, 0u);
  // The stream is never started, so its position can be compared exactly after the refused moves.
  ASSERT_TRUE(BASS_ChannelSetPosition(stream, 1500));
  // The music is 2000 ms long, so 2000 is the first position refused. A negative time wraps to a
  // huge unsigned value and must fail as well. The last handle is larger than both real ones and
  // belongs to no stream.
  struct Case {
    HSTREAM stream;
    uint64_t position;
  } refused[] = {
      {stream, 2000},                 // the end
      {stream, 1u << 31},             // far beyond
      {stream, uint64_t(int64_t(-500))},  // a negative time
      {fixed, 100},
      {0, 100},
      {stream + fixed + 1, 100},
  };
  for (const Case& c : refused) EXPECT_FALSE(BASS_ChannelSetPosition(c.stream, c.position)) << c.position;
  EXPECT_EQ(Played(stream), 1500u);  // left where it was
  EXPECT_FALSE(BASS_StreamPlay(0, true, 0));
  EXPECT_FALSE(BASS_ChannelStop(0));
}

TEST_F(AudioOutput, CreationFailsWithoutTheLibraryOrAFileAndInitHappensOnce) {
  // SetUp has already initialised the library, and a second call is refused while that lasts.
  EXPECT_FALSE(BASS_Init(-1, 44100, 0, nullptr));
  EXPECT_EQ(Create("missing.ogg"), 0u);
  std::string path = dir_->File("a.ogg");
  // Creating from memory and starting at a file offset are both refused, even though the file
  // itself is good.
  std::string log = Printed([&] { EXPECT_EQ(BASS_StreamCreateFile(true, path.c_str(), 0, 0, 0), 0u); });
  EXPECT_EQ(log.rfind("Error: ", 0), 0u);
  Printed([&] { EXPECT_EQ(BASS_StreamCreateFile(false, path.c_str(), 10, 0, 0), 0u); });
  HSTREAM stream = Create("a.ogg");
  ASSERT_NE(stream, 0u);
  // Freeing the library takes its streams with it: the old handle reads as stopped and cannot be
  // played, and no new stream can be made until the next BASS_Init.
  ASSERT_TRUE(BASS_Free());
  EXPECT_EQ(BASS_ChannelIsActive(stream), BASS_ACTIVE_STOPPED);
  EXPECT_FALSE(BASS_StreamPlay(stream, true, 0));
  EXPECT_EQ(Create("a.ogg"), 0u);
  EXPECT_FALSE(BASS_Free());
  // The library must also shut down SDL's audio subsystem, not just its own streams.
  EXPECT_EQ(SDL_WasInit(SDL_INIT_AUDIO), 0u);
  ASSERT_TRUE(BASS_Init(-1, 44100, 0, nullptr));  // for TearDown
}
