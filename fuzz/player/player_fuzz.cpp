// The whole player on mutated ".vae" bytes: the composition is loaded through the real file
// system from a folder that holds a fixed set of footage (pictures in every format, a scene,
// music, a video), into an offscreen GL context with the context's own texture limit, prepared
// as the player prepares it (targets, warm-up) and drawn at two times.
//
// A fatal stop is the player's own answer to a file it cannot use (footage that does not load,
// a forbidden texture size); here it ends the process with code 0 (fatal_stop.cpp), so run the
// target with -fork to go on past it. Seeds: the descriptions in fuzz/player/seeds, compiled by
// vaec (scripts/fuzz does it).
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "composition/composition.h"
#include "fuzz/player/player_job.h"
#include "composition/frame_size.h"
#include "footage/scene_host.h"
#include "platform/gl/gl.h"
#include "tests/audio/music_files.h"
#include "tests/support/gl_context.h"
#include "tests/support/temp_folder.h"
#include "tests/texture/image_fixtures.h"
#include "texture/texture_manager.h"
#include "vfs/file_system.h"

namespace {

constexpr int32_t kSize = 64;

struct Player {
  TestGlContext gl{kSize, kSize};
  FixedFrameSize window{kSize, kSize};
  FileSystem files;
  TextureManager textures;
  SceneHost scenes;
};

Player* gPlayer = nullptr;

std::vector<uint8_t> PictureOf(int w, int h, int channels) {
  std::vector<uint8_t> texels(size_t(w) * h * channels);
  for (size_t i = 0; i < texels.size(); ++i) texels[i] = uint8_t(i * 37);
  return texels;
}

// The footage every seed names, written once into the working folder.
void WriteFootage() {
  WritePng("a.png", 16, 16, 4, PictureOf(16, 16, 4));
  // The scene's maps.
  WritePng("b.png", 16, 16, 3, PictureOf(16, 16, 3));
  WritePng("c.png", 16, 16, 1, PictureOf(16, 16, 1));
  WriteJpeg("b.jpg", 16, 16, 3, PictureOf(16, 16, 3));
  WriteBytes("c.tga", TgaFile(10, 16, 8, 32, 0, {0xFF, 10, 20, 30, 40}));
  // A flat 16 x 16 VW2 of three planes without coded bits.
  std::vector<uint8_t> vw2 = {16, 0, 16, 0, 3, 1, 1, 0};
  for (int c = 0; c < 3; ++c) vw2.insert(vw2.end(), {0, 0, 0x7F, 0x43, 0, 0, 0, 0, 0, 0, 0, 0});
  WriteBytes("d.vw2", vw2);
  std::filesystem::copy_file(VAE_SOURCE_DIR "/fuzz/scene/seeds/packed.v3d", "e.v3d",
                             std::filesystem::copy_options::overwrite_existing);
  WriteFile("f.mod", TinyModule());
  std::system("ffmpeg -loglevel quiet -y -f lavfi -i testsrc=size=16x16:rate=10 -frames:v 5 "
              "-c:v mjpeg g.avi");
}

}  // namespace

int64_t gInputsRun = 0;

// No leak check at the end of the process: the player lives as long as the process, and the GL
// driver's threads are still running when the checker stops the world, where its tracer now and
// then crashed (in the -merge subprocesses of a -fork run, whose output libFuzzer discards; each
// left an empty "crash-" finding behind). Leaks per input are not checked either
// (-detect_leaks=0).
extern "C" int __lsan_is_turned_off() { return 1; }

namespace {
// Every job of a -fork run makes one of its own.
std::string gFolder;
}  // namespace

void RemoveWorkingFolder() {
  std::error_code error;
  if (!gFolder.empty()) std::filesystem::remove_all(gFolder, error);
}

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  // The loader reports every step on the console; the fuzzer's own output goes to stderr.
  if (!freopen("/dev/null", "w", stdout)) return 0;
  setenv("SDL_VIDEODRIVER", "offscreen", 1);
  setenv("SDL_AUDIODRIVER", "dummy", 1);
  gFolder = MakeTempFolder("vae_player_fuzz_");
  if (gFolder.empty() || chdir(gFolder.c_str()) != 0) std::abort();
  std::atexit(RemoveWorkingFolder);
  WriteFootage();
  gPlayer = new Player;
  if (!gPlayer->gl.Ok() || !glLayerInit()) std::abort();
  gPlayer->files.Init(nullptr, 0);
  gPlayer->textures.fileSystem = &gPlayer->files;
  gPlayer->textures.ReadContextLimits();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  ++gInputsRun;
  {
    std::ofstream out("fuzz.vae", std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(data), std::streamsize(size));
  }
  Composition* composition = new Composition;
  composition->Attach(&gPlayer->textures, &gPlayer->window, &gPlayer->files, &gPlayer->scenes);
  if (composition->Load("fuzz.vae", true)) {
    composition->TrimToLayers();
    composition->PrebuildTargets(10);
    composition->WarmUp();
    composition->Render(0.0f);
    composition->Render(0.5f);
    glFinish();
  }
  delete composition;
  gPlayer->textures.FreeAll();
  return 0;
}
