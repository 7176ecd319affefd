// A composition with a music layer, through the player's own path: the preload entry becomes
// audio footage, the renderer starts the music when the layer becomes active and moves it when
// time runs back, and the composition's end frees the library. Then the real player executable
// plays such a composition to its end.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>

#include "footage/audio_footage.h"
#include "platform/audio/bass.h"
#include "platform/audio/channel_position.h"
#include "platform/gl/gl.h"
#include "tests/audio/music_files.h"
#include "tests/composition/composition_fixture.h"
#include "tests/support/gl_context.h"
#include "texture/texture_manager.h"

namespace {

// Music on a layer from 1 s to the end, over a solid background. Layers without a scale stream
// have none and are never visible, music or not.
std::string MusicComposition(const std::string& music, float end) {
  return R"({"preload": [{"id": 7, "file": ")" + music + R"("}],
    "composition": {"end": )" + std::to_string(end) + R"(, "layers": [
      {"color": "#102040"},
      {"footage": 7, "start": 1, "streams": {"scale": [1, 1], "opacity": 1}}]}})";
}

uint64_t Played(uint32_t stream) {
  uint64_t ms = ~uint64_t(0);
  EXPECT_TRUE(ChannelPlayedMilliseconds(stream, &ms));
  return ms;
}

}  // namespace

TEST(MusicComposition, TheLayerStartsAndMovesTheMusic) {
  ScratchDir dir;
  ASSERT_TRUE(EncodeChirp(dir.File("theme.ogg"), 4, 44100, "-c:a libvorbis -q:a 0")) << "no ffmpeg";
  TestGlContext gl(64, 64);
  ASSERT_TRUE(gl.Ok());
  ASSERT_TRUE(glLayerInit());
  FileSystem files;
  files.Init(nullptr, 0);
  TextureManager textures;
  textures.fileSystem = &files;
  FixedFrameSize window(64, 64);
  std::string path = CompileComposition(dir, "c.vae", MusicComposition(dir.File("theme.ogg"), 4));
  {
    auto owned = std::make_unique<Composition>();
    Composition& composition = *owned;
    composition.Attach(&textures, &window, &files, nullptr);
    bool loaded = false;
    std::string log = Printed([&] { loaded = composition.Load(path.c_str(), true); });
    ASSERT_TRUE(loaded) << log;
    EXPECT_NE(log.find("    Audio.\n"), std::string::npos) << log;
    EXPECT_EQ(log.find("Warning"), std::string::npos) << log;
    ASSERT_EQ(composition.footageTable.Count(), 1);
    auto* music = static_cast<AudioFootage*>(composition.FindFootage(7));
    ASSERT_NE(music, nullptr);
    ASSERT_EQ(music->Kind(), kFootageAudio);
    EXPECT_EQ(AudioFootage::Users(), 1);

    composition.Render(0.5f);  // before the layer
    EXPECT_EQ(BASS_ChannelIsActive(music->Stream()), BASS_ACTIVE_STOPPED);
    composition.Render(2.25f);  // local time 1.25
    EXPECT_EQ(BASS_ChannelIsActive(music->Stream()), BASS_ACTIVE_PLAYING);
    EXPECT_GE(Played(music->Stream()), 1250u);
    EXPECT_LT(Played(music->Stream()), 1750u);
    composition.Render(3.5f);  // forward: left alone
    EXPECT_LT(Played(music->Stream()), 1750u);
    composition.Render(1.5f);  // back: moved
    EXPECT_GE(Played(music->Stream()), 500u);
    EXPECT_LT(Played(music->Stream()), 1000u);
    Printed([&] { owned.reset(); });
  }
  EXPECT_EQ(AudioFootage::Users(), 0);
  EXPECT_EQ(AudioFootage::Current(), nullptr);
  textures.FreeAll();
}

TEST(MusicCompositionDeathTest, MusicThatDoesNotLoadEndsTheProgram) {
  ScratchDir dir;
  std::string path = CompileComposition(dir, "c.vae", MusicComposition(dir.File("gone.mp3"), 2));
  FileSystem files;
  files.Init(nullptr, 0);
  FixedFrameSize window(64, 64);
  EXPECT_EXIT(
      {
        dup2(STDERR_FILENO, STDOUT_FILENO);
        Composition composition;
        composition.Attach(nullptr, &window, &files, nullptr);
        composition.Load(path.c_str(), true);
      },
      testing::ExitedWithCode(1), "    Audio.\n(.|\n)*Warning: Failed to load.");
}

// With a sound device and without one (a container, a login over SSH): the music is found and
// opened either way, and without a device the demo plays silently after one warning.
TEST(MusicComposition, ThePlayerPlaysItToTheEnd) {
  ScratchDir dir;
  ASSERT_TRUE(EncodeChirp(dir.File("theme.mp3"), 2, 44100, "-c:a libmp3lame -q:a 6")) << "no ffmpeg";
  std::string path = CompileComposition(dir, "c.vae", MusicComposition(dir.File("theme.mp3"), 1.5f));
  for (const char* driver : {"dummy", "no-such-driver"}) {
    SCOPED_TRACE(driver);
    std::filesystem::remove(dir.File("files.log"));
    std::string command = "cd '" + dir.Path() + "' && XDG_CONFIG_HOME='" + dir.File("config") +
                          "' SDL_VIDEODRIVER=offscreen SDL_AUDIODRIVER=" + driver + " '" VAE_BINARY_DIR
                          "/app/player' c.vae -filelog files.log 2>&1";
    FILE* pipe = popen(command.c_str(), "r");
    ASSERT_NE(pipe, nullptr);
    std::string out;
    char buffer[4096];
    while (size_t n = fread(buffer, 1, sizeof buffer, pipe)) out.append(buffer, n);
    int status = pclose(pipe);
    ASSERT_TRUE(WIFEXITED(status)) << out;
    EXPECT_EQ(WEXITSTATUS(status), 0) << out;
    EXPECT_NE(out.find("    Audio.\n"), std::string::npos) << out;
    EXPECT_EQ(out.find("Warning: Failed"), std::string::npos) << out;
    bool silent = std::string(driver) != "dummy";
    EXPECT_EQ(out.find("Warning: no audio output (") != std::string::npos, silent) << out;
    EXPECT_EQ(out.find("; playing without sound.\n") != std::string::npos, silent) << out;
    std::ifstream log(dir.File("files.log"));
    std::stringstream text;
    text << log.rdbuf();
    EXPECT_NE(text.str().find("External: \"" + dir.File("theme.mp3") + "\"\n"), std::string::npos) << text.str();
  }
}
