// Music footage on a timeline: the stream starts at the layer's local time, follows the local
// time only backwards, passes to whichever audio footage begins a frame, and the library lives
// from the first Init to the last Deinit. Runs on SDL's dummy output, which plays in real time.
#include "footage/audio_footage.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <thread>

#include "platform/audio/bass.h"
#include "platform/audio/channel_position.h"
#include "tests/audio/music_files.h"
#include "tests/composition/composition_fixture.h"
#include "vfs/file_system.h"

namespace {

uint64_t Played(const AudioFootage& footage) {
  uint64_t ms = ~uint64_t(0);
  EXPECT_TRUE(ChannelPlayedMilliseconds(footage.Stream(), &ms));
  return ms;
}

bool Playing(const AudioFootage& footage) { return BASS_ChannelIsActive(footage.Stream()) == BASS_ACTIVE_PLAYING; }

void Sleep(int ms) { std::this_thread::sleep_for(std::chrono::milliseconds(ms)); }

// True while the audio library is up: only then can streams be made.
bool LibraryRunning(const std::string& music) {
  HSTREAM probe = BASS_StreamCreateFile(false, music.c_str(), 0, 0, 0);
  if (probe) BASS_StreamFree(probe);
  return probe != 0;
}

std::string ReadText(const std::string& path) {
  std::ifstream in(path);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

class AudioFootageTest : public testing::Test {
 protected:
  static void SetUpTestSuite() {
    dir_ = new ScratchDir;
    encoded_ = EncodeChirp(dir_->File("long.ogg"), 10, 44100, "-c:a libvorbis -q:a 0");
  }
  static void TearDownTestSuite() { delete dir_; }
  void SetUp() override {
    ASSERT_TRUE(encoded_) << "ffmpeg could not encode the test music";
    ASSERT_EQ(AudioFootage::Users(), 0);
    files_.Init(dir_->File("files.log").c_str(), 0);
  }
  void TearDown() override { files_.Deinit(); }

  std::string Music() const { return dir_->File("long.ogg"); }

  static ScratchDir* dir_;
  static bool encoded_;
  FileSystem files_;
};

ScratchDir* AudioFootageTest::dir_ = nullptr;
bool AudioFootageTest::encoded_ = false;

}  // namespace

TEST_F(AudioFootageTest, StartsAtTheLocalTimeAndFollowsItOnlyBackwards) {
  AudioFootage music(&files_);
  ASSERT_TRUE(music.Init());
  EXPECT_EQ(AudioFootage::Users(), 1);
  ASSERT_TRUE(music.Load(Music().c_str(), 0));
  EXPECT_EQ(music.Kind(), kFootageAudio);
  EXPECT_FALSE(Playing(music));  // loaded, not playing
  EXPECT_EQ(AudioFootage::Current(), nullptr);

  music.BeginFrame(1, 5.0f, 2.0f);  // the first frame of the layer: at its local time, not 0
  EXPECT_TRUE(Playing(music));
  EXPECT_EQ(AudioFootage::Current(), &music);
  EXPECT_GE(Played(music), 2000u);
  EXPECT_LT(Played(music), 2500u);

  music.BeginFrame(2, 11.0f, 8.0f);  // six seconds forward: the music stays
  EXPECT_LT(Played(music), 3000u);
  music.BeginFrame(3, 5.5f, 2.5f);  // six seconds back: the music follows
  EXPECT_GE(Played(music), 2500u);
  EXPECT_LT(Played(music), 3000u);

  music.BeginFrame(4, 5.5f, 2.5f);  // the same time again moves nothing
  Sleep(200);
  music.BeginFrame(5, 5.5f, 2.5f);
  EXPECT_GE(Played(music), 2600u);

  // Played out, then the composition loops: restarted and moved to the local time.
  ASSERT_TRUE(BASS_ChannelSetPosition(music.Stream(), 9900));
  for (int i = 0; i < 300 && Playing(music); ++i) Sleep(10);
  ASSERT_FALSE(Playing(music));
  music.BeginFrame(6, 0.6f, 0.5f);
  EXPECT_TRUE(Playing(music));
  EXPECT_GE(Played(music), 500u);
  EXPECT_LT(Played(music), 1000u);

  ASSERT_TRUE(music.Deinit());
  EXPECT_EQ(music.Stream(), 0u);
  EXPECT_EQ(AudioFootage::Current(), nullptr);
  EXPECT_EQ(AudioFootage::Users(), 0);
  EXPECT_FALSE(LibraryRunning(Music()));
  files_.Deinit();
  EXPECT_NE(ReadText(dir_->File("files.log")).find("External: \"" + Music() + "\"\n"), std::string::npos);
}

TEST_F(AudioFootageTest, TheFootageThatBeginsAFrameTakesTheMusic) {
  AudioFootage first(&files_), second(&files_);
  ASSERT_TRUE(first.Init() && first.Load(Music().c_str(), 0));
  ASSERT_TRUE(second.Init() && second.Load(Music().c_str(), 0));
  EXPECT_EQ(AudioFootage::Users(), 2);

  first.BeginFrame(1, 1.0f, 1.0f);
  second.BeginFrame(1, 1.0f, 6.0f);
  EXPECT_FALSE(Playing(first));
  EXPECT_TRUE(Playing(second));
  EXPECT_EQ(AudioFootage::Current(), &second);
  EXPECT_GE(Played(second), 6000u);
  // Both active in the next frame: each takes the stream in turn, starting at its own time.
  first.BeginFrame(2, 1.1f, 1.1f);
  EXPECT_TRUE(Playing(first));
  EXPECT_FALSE(Playing(second));
  EXPECT_GE(Played(first), 1100u);
  EXPECT_LT(Played(first), 1600u);

  // The first Deinit leaves the library running for the second footage.
  second.BeginFrame(3, 1.2f, 6.2f);
  ASSERT_TRUE(first.Deinit());
  EXPECT_EQ(AudioFootage::Users(), 1);
  EXPECT_EQ(AudioFootage::Current(), &second);
  EXPECT_TRUE(Playing(second));
  EXPECT_TRUE(LibraryRunning(Music()));
  ASSERT_TRUE(second.Deinit());
  EXPECT_EQ(AudioFootage::Current(), nullptr);
  EXPECT_EQ(AudioFootage::Users(), 0);
  EXPECT_FALSE(LibraryRunning(Music()));
}

TEST_F(AudioFootageTest, LoadNeedsANameThatResolvesToPlayableMusic) {
  ASSERT_TRUE(WriteFile(dir_->File("text.mp3"), {'n', 'o', 't', ' ', 'm', 'u', 's', 'i', 'c'}));
  std::string missing = dir_->File("missing.ogg"), text = dir_->File("text.mp3");
  const char* names[] = {nullptr, "a.xm", missing.c_str(), text.c_str()};
  AudioFootage music(&files_);
  ASSERT_TRUE(music.Init());
  for (const char* name : names) {
    bool loaded = true;
    Printed([&] { loaded = music.Load(name, 0); });
    EXPECT_FALSE(loaded) << (name ? name : "no name");
    EXPECT_EQ(music.Stream(), 0u);
  }
  // Remapping serves a request for an MP3 with the OGG beside it.
  files_.AddRemap(".mp3", ".ogg");
  std::string requested = dir_->File("long.mp3");
  ASSERT_TRUE(music.Load(requested.c_str(), 0));
  music.BeginFrame(1, 0, 0);
  EXPECT_TRUE(Playing(music));
  ASSERT_TRUE(music.Deinit());
  files_.Deinit();
  std::string log = ReadText(dir_->File("files.log"));
  EXPECT_NE(log.find("External: \"" + Music() + "\"\n"), std::string::npos);
  EXPECT_EQ(log.find("External: \"" + text + "\""), std::string::npos);
}

TEST_F(AudioFootageTest, WithoutAnOutputTheMusicPlaysSilently) {
  const char* driver = std::getenv("SDL_AUDIODRIVER");
  std::string kept = driver ? driver : "";
  setenv("SDL_AUDIODRIVER", "no-such-driver", 1);
  AudioFootage music(&files_);
  bool ok = false;
  std::string log = Printed([&] { ok = music.Init(); });
  if (driver) {
    setenv("SDL_AUDIODRIVER", kept.c_str(), 1);
  } else {
    unsetenv("SDL_AUDIODRIVER");
  }
  ASSERT_TRUE(ok) << log;
  EXPECT_EQ(log.rfind("Warning: no audio output (no audio driver: ", 0), 0u) << log;
  EXPECT_EQ(log.substr(log.size() - 25), "; playing without sound.\n") << log;
  EXPECT_EQ(AudioFootage::Users(), 1);
  ASSERT_TRUE(music.Load(Music().c_str(), 0));
  music.BeginFrame(1, 0, 2);
  EXPECT_TRUE(Playing(music));
  ASSERT_TRUE(music.Deinit());
  EXPECT_EQ(AudioFootage::Users(), 0);

  // The next start finds the device again.
  AudioFootage again(&files_);
  log = Printed([&] { ok = again.Init(); });
  ASSERT_TRUE(ok);
  EXPECT_EQ(log, "");
  ASSERT_TRUE(again.Deinit());
}
