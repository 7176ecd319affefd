// The campaign's files in the real player: a composition showing one of them stops at load with
// the decoder's line, having cost no more memory than the same composition with a legal picture.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "tests/bounded_input/campaign_inputs.h"
#include "tests/bounded_input/claiming_scenes.h"
#include "tests/bounded_input/peak_memory.h"
#include "tests/texture/image_fixtures.h"
#include "tools/vaec/vae_document.h"

namespace {

constexpr int64_t kMegabyte = 1 << 20;

// The -1 in exitCode matches neither the 0 nor the 1 the test expects, so a run that was never
// filled in cannot pass for a finished one.
struct PlayerRun {
  int exitCode = -1;
  int64_t peakResident = -1;
  std::string output;
};

// A composition of one layer showing the footage file, played through to its end in the folder
// `dir` with the given options.
PlayerRun PlayFootage(const TempDir& dir, const std::string& footage, const char* option = nullptr) {
  std::vector<uint8_t> bytes;
  std::string error;
  EXPECT_TRUE(CompileVaeJson(R"({"preload": [{"id": 1, "file": ")" + footage + R"("}],
      "composition": {"end": 1, "layers": [
        {"footage": 1, "streams": {"position": [0.5, 0.5], "scale": [1, 1], "opacity": 1}}]}})",
                             &bytes, &error))
      << error;
  const std::string vae = dir.FilePath("show.vae");
  WriteBytes(vae, bytes);
  const std::string log = dir.FilePath("player.log");
  PlayerRun run;
  const pid_t pid = fork();
  if (pid == 0) {
    const int out = open(log.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    dup2(out, 1);
    dup2(out, 2);
    setenv("XDG_CONFIG_HOME", dir.FilePath("config").c_str(), 1);
    setenv("SDL_VIDEODRIVER", "offscreen", 1);
    if (chdir(dir.path.c_str()) != 0) _exit(126);
    execl(VAE_BINARY_DIR "/app/player", "player", vae.c_str(), "-automode", option, option ? "demo" : nullptr,
          nullptr);
    _exit(127);
  }
  run.peakResident = ChildPeakResident(pid, &run.exitCode);
  std::ifstream in(log);
  run.output.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  return run;
}

TEST(PlayerBounds, CampaignPicturesStopTheLoadWithinTheMemoryOfALegalOne) {
  TempDir dir;
  const std::string legal = dir.FilePath("legal.png");
  WritePng(legal, 64, 64, 3, std::vector<uint8_t>(64 * 64 * 3, 90));
  const PlayerRun baseline = PlayFootage(dir, legal);
  ASSERT_EQ(baseline.exitCode, 0) << baseline.output;

  struct Case {
    const char* name;
    std::vector<uint8_t> bytes;
  } cases[] = {
      {"huge.vw2", campaign::HugeWavelet()},
      {"wide.tga", campaign::RunLengthTga(51200, 8237, 32)},
      {"slow.tga", campaign::SlowTga(65535, 2770)},
      {"slow2.tga", campaign::SlowTga(16384, 11076)},
      {"chunk.png", campaign::HugeChunkPng()},
      {"claim.jpg", campaign::ClaimingJpeg(dir.FilePath("scratch.jpg"), 16000, 16000)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string path = dir.FilePath(c.name);
    WriteBytes(path, c.bytes);
    const PlayerRun run = PlayFootage(dir, path);
    EXPECT_EQ(run.exitCode, 1) << run.output;
    EXPECT_NE(run.output.find("Error: texture image " + path + " is not usable."), std::string::npos)
        << run.output;
    EXPECT_LT(run.peakResident, baseline.peakResident + 64 * kMegabyte);
    std::printf("%s: player peak %.0f MB (with a legal 64 x 64 picture %.0f MB)\n", c.name,
                double(run.peakResident) / kMegabyte, double(baseline.peakResident) / kMegabyte);
  }
}

// Scenes claiming vertices and faces they do not hold play on without the objects, within the
// memory of the same composition with a legal one-triangle scene.
TEST(PlayerBounds, ClaimingScenesPlayWithinTheMemoryOfALegalOne) {
  TempDir dir;
  const std::string legal = dir.FilePath("triangle.v3d");
  WriteBytes(legal, claiming::Triangle());
  const PlayerRun baseline = PlayFootage(dir, legal);
  ASSERT_EQ(baseline.exitCode, 0) << baseline.output;

  struct Case {
    const char* name;
    std::vector<uint8_t> bytes;
    std::string line;
  } cases[] = {
      {"vertices.v3d", claiming::VertexKeys(2000),
       "Error: object 'claims' key 0: vertices: packed data runs past its end. The object is not drawn."},
      {"faces.v3d", claiming::Faces(50),
       "Error: object 'faces0' key 0: faces: packed data runs past its end. The object is not drawn."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string path = dir.FilePath(c.name);
    WriteBytes(path, c.bytes);
    const PlayerRun run = PlayFootage(dir, path);
    EXPECT_EQ(run.exitCode, 0) << run.output;
    EXPECT_NE(run.output.find(c.line), std::string::npos) << run.output;
    EXPECT_LT(run.peakResident, baseline.peakResident + 64 * kMegabyte);
    std::printf("%s: %zu bytes, player peak %.0f MB (with a legal triangle %.0f MB)\n", c.name, c.bytes.size(),
                double(run.peakResident) / kMegabyte, double(baseline.peakResident) / kMegabyte);
  }
}

// Sets the file's access time to 2000, so that a read now (even under relatime) moves it.
void MakeUnread(const std::string& path) {
  const timespec times[2] = {{946684800, 0}, {0, UTIME_OMIT}};
  utimensat(AT_FDCWD, path.c_str(), times, 0);
}

bool WasRead(const std::string& path) {
  struct stat info {};
  return stat(path.c_str(), &info) == 0 && info.st_atim.tv_sec != 946684800;
}

// A video file that is a playlist would have the demuxer read every local file it names, outside
// the archive too when the player reads only its archive. The player refuses it in either mode
// without reading the file it names, which plays when named itself.
TEST(PlayerBounds, APlaylistNamedAsAVideoIsRefusedUnreadInEitherMode) {
  if (std::system("command -v ffmpeg > /dev/null") != 0) GTEST_SKIP() << "ffmpeg not installed";
  TempDir dir;
  const std::string secret = dir.FilePath("secret.avi");
  ASSERT_EQ(std::system(("ffmpeg -v error -f lavfi -i testsrc=size=32x32:rate=25 -frames:v 4 -c:v mjpeg '" +
                         secret + "'").c_str()),
            0);
  {
    std::ofstream out(dir.FilePath("playlist.avi"));
    out << "#EXTM3U\n#EXT-X-TARGETDURATION:1\n#EXTINF:1,\n" << secret << "\n#EXT-X-ENDLIST\n";
  }
  for (const char* option : {static_cast<const char*>(nullptr), "-rar"}) {
    SCOPED_TRACE(option ? option : "files on disk");
    MakeUnread(secret);
    const PlayerRun refused = PlayFootage(dir, "playlist.avi", option);
    EXPECT_EQ(refused.exitCode, 1) << refused.output;
    EXPECT_NE(refused.output.find("Error: cannot open video playlist.avi: "), std::string::npos) << refused.output;
    EXPECT_NE(refused.output.find("Warning: Failed to load."), std::string::npos) << refused.output;
    const bool readWhenRefused = WasRead(secret);
    const PlayerRun shown = PlayFootage(dir, "secret.avi", option);
    EXPECT_EQ(shown.exitCode, 0) << shown.output;
    // Only where reading moves the access time does it tell whether the refusal read the file.
    if (WasRead(secret)) {
      EXPECT_FALSE(readWhenRefused);
    }
  }
}

}  // namespace
