// -watch: the player, capturing headless, is edited under: the composition, then an image it
// shows, then a broken description, then one whose footage cannot load (fatal without -watch),
// then a good one again. Every good edit shows in the frames that follow at their own time; a
// bad one prints its error and the previous picture plays on.
#include <gtest/gtest.h>
#include <png.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <string>

#include "tests/authoring/player_process.h"

namespace {

constexpr int kWidth = 160, kHeight = 120, kFps = 25;

// A square of a.png moving right by 0.75 screens in its first 60 s over a full-screen solid.
std::string Composition(const char* background, const char* image) {
  return std::string(R"({"preload": [{"id": 1, "file": ")") + image + R"("}],
    "composition": {"end": 600, "layers": [
      {"footage": 1, "width": 0.25, "height": 0.25,
       "streams": {"position": [[0, 0, 0.25], [60, 0.75, 0.25]], "scale": [1, 1], "opacity": 1}},
      {"color": ")" + background + R"(", "streams": {"position": [0, 1], "scale": [1, 1], "opacity": 1}}]}})";
}

void WriteSquareImage(const std::string& path, unsigned char r, unsigned char g, unsigned char b) {
  unsigned char rgb[8 * 8 * 3];
  for (int i = 0; i < 64; ++i) {
    rgb[i * 3] = r;
    rgb[i * 3 + 1] = g;
    rgb[i * 3 + 2] = b;
  }
  png_image image = {};
  image.version = PNG_IMAGE_VERSION;
  image.width = image.height = 8;
  image.format = PNG_FORMAT_RGB;
  std::string temporary = path + ".saving";
  ASSERT_TRUE(png_image_write_to_file(&image, temporary.c_str(), 0, rgb, 0, nullptr));
  ASSERT_EQ(std::rename(temporary.c_str(), path.c_str()), 0);
}

bool Near(const unsigned char* pixel, unsigned r, unsigned g, unsigned b) {
  return std::abs(int(pixel[0]) - int(r)) <= 8 && std::abs(int(pixel[1]) - int(g)) <= 8 && std::abs(int(pixel[2]) - int(b)) <= 8;
}

struct Expected {
  unsigned square[3];
  unsigned background[3];
};

// Frames after `after` (the last one on disk when the change was seen) show the expected
// colours, with the square where the frame's own time puts it. The capture writes its files a
// few frames behind the drawing (at most 4 queued), so the first frames after `after` may have
// been drawn before the change.
void ExpectFrames(const std::string& frames, int after, const Expected& e, const std::string& what) {
  ASSERT_TRUE(WaitForFrame(frames, after + 11, 30)) << what;
  for (int frame = after + 8; frame <= after + 10; ++frame) {
    Picture p;
    ASSERT_TRUE(ReadPng(FrameName(frames, frame), &p)) << what;
    double left = 0.75 * std::min(double(frame) / kFps, 60.0) / 60 * kWidth;
    int x = int(std::ceil(left)) + 1;
    EXPECT_TRUE(Near(p.At(x + 10, 10), e.square[0], e.square[1], e.square[2])) << what << ", frame " << frame;
    EXPECT_TRUE(Near(p.At(x + 10, 90), e.background[0], e.background[1], e.background[2])) << what << ", frame " << frame;
    // The square's left edge is where this frame's time puts it: the same time as before.
    if (x >= 3) {
      EXPECT_TRUE(Near(p.At(x - 3, 10), e.background[0], e.background[1], e.background[2])) << what << ", frame " << frame;
    }
  }
}

TEST(Watch, EditsShowAtTheSameTimeAndBrokenOnesKeepThePicture) {
  Scratch dir;
  WriteSquareImage(dir.File("a.png"), 255, 0, 0);
  dir.Write("comp.json", Composition("#0000ff", "a.png"));
  Background player(dir.Path(), {"comp.json", "-watch", "-capture", "frames", "-fps", std::to_string(kFps), "-span", "0", "600",
                                 "-size", std::to_string(kWidth) + "x" + std::to_string(kHeight)});
  const std::string frames = dir.File("frames");
  ASSERT_TRUE(WaitForFrame(frames, 5, 30)) << player.Console();
  ExpectFrames(frames, 0, {{255, 0, 0}, {0, 0, 255}}, "first version");

  dir.Write("comp.json", Composition("#00ff00", "a.png"));
  ASSERT_TRUE(player.WaitFor("Reloaded comp.json", 1, 30)) << player.Console();
  ExpectFrames(frames, LastFrame(frames), {{255, 0, 0}, {0, 255, 0}}, "composition edited");

  // The image comes anew from its file, not from the texture cache.
  WriteSquareImage(dir.File("a.png"), 255, 255, 0);
  ASSERT_TRUE(player.WaitFor("Reloaded comp.json", 2, 30)) << player.Console();
  ExpectFrames(frames, LastFrame(frames), {{255, 255, 0}, {0, 255, 0}}, "image edited");

  dir.Write("comp.json", "{\"composition\": {\"end\": 600,\n  \"layers\": [}}");
  ASSERT_TRUE(player.WaitFor("the previous version plays on", 1, 30)) << player.Console();
  EXPECT_NE(player.Console().find("Error: comp.json: line 2, column 14: syntax error while parsing value - unexpected '}'"),
            std::string::npos)
      << player.Console();
  ExpectFrames(frames, LastFrame(frames), {{255, 255, 0}, {0, 255, 0}}, "broken description");

  // Without -watch a missing image ends the program.
  dir.Write("comp.json", Composition("#ffffff", "missing.png"));
  ASSERT_TRUE(player.WaitFor("the previous version plays on", 2, 30)) << player.Console();
  EXPECT_NE(player.Console().find("    File: missing.png\n    Image.\nWarning: Failed to load.\n"), std::string::npos) << player.Console();
  ExpectFrames(frames, LastFrame(frames), {{255, 255, 0}, {0, 255, 0}}, "footage that does not load");
  EXPECT_TRUE(player.Running());

  dir.Write("comp.json", Composition("#ff00ff", "a.png"));
  ASSERT_TRUE(player.WaitFor("Reloaded comp.json", 3, 30)) << player.Console();
  ExpectFrames(frames, LastFrame(frames), {{255, 255, 0}, {255, 0, 255}}, "mended");
}

}  // namespace

namespace {

// A quad facing the camera, textured with `map`.
std::string Scene(const char* map) {
  return std::string(R"({"start": 0, "end": 600, "background": [0, 0, 0], "ambient": [1, 1, 1],
    "meshes": {"quad": {"positions": [-1,-1,0, 1,-1,0, 1,1,0, -1,1,0], "faces": [0,1,2, 0,2,3],
                        "uvs": [[0,0, 1,0, 1,1, 0,1]]}},
    "materials": [{"name": "card", "diffuse": [0, 0, 0], "ambient": [1, 1, 1], "opacity": 1, "maps": {"base": ")") +
         map + R"("}}],
    "cameras": [{"name": "eye", "keys": [{"time": 0, "position": [0, 0, 2], "target": [0, 0, 0], "fov": 1.2}]}],
    "objects": [{"name": "card", "keys": [{"time": 0, "topology": {"mesh": "quad", "material": "card"}}]}]})";
}

const char* kSceneComposition = R"({"preload": [{"id": 1, "file": "card.v3d"}],
  "composition": {"end": 600, "layers": [
    {"footage": 1, "streams": {"position": [0, 1], "scale": [1, 1], "opacity": 1}}]}})";

// The channel that dominates the middle of the last frames written.
int Dominant(const std::string& frames, int after) {
  if (!WaitForFrame(frames, after + 11, 30)) return -1;
  Picture p;
  if (!ReadPng(FrameName(frames, after + 10), &p)) return -1;
  const unsigned char* c = p.At(p.width / 2, p.height / 2);
  int best = 0;
  for (int i = 1; i < 3; ++i) {
    if (c[i] > c[best]) best = i;
  }
  return c[best] > 2 * (c[0] + c[1] + c[2] - c[best]) / 2 + 40 ? best : -1;
}

TEST(Watch, ScenesReloadWhenTheirFileOrATextureTheyLoadedChanges) {
  Scratch dir;
  WriteSquareImage(dir.File("red.png"), 255, 0, 0);
  WriteSquareImage(dir.File("blue.png"), 0, 0, 255);
  dir.Write("card.json", Scene("red.png"));
  dir.Write("comp.json", kSceneComposition);
  ASSERT_EQ(RunTool("tools/v3dc/v3dc", dir.Path(), "card.json -o card.v3d").exitCode, 0);
  ASSERT_EQ(RunTool("tools/vaec/vaec", dir.Path(), "c comp.json comp.vae").exitCode, 0);
  // A ".vae" file is watched as well as a description.
  Background player(dir.Path(), {"comp.vae", "-watch", "-capture", "frames", "-fps", "25", "-span", "0", "600", "-size", "96x72"});
  const std::string frames = dir.File("frames");
  ASSERT_TRUE(WaitForFrame(frames, 2, 30)) << player.Console();
  EXPECT_EQ(Dominant(frames, 0), 0) << player.Console();

  // The scene holds its textures: a changed one makes the scene load anew, not come from its cache.
  WriteSquareImage(dir.File("red.png"), 0, 255, 0);
  ASSERT_TRUE(player.WaitFor("Reloaded comp.vae", 1, 30)) << player.Console();
  EXPECT_EQ(Dominant(frames, LastFrame(frames)), 1) << player.Console();

  dir.Write("card.json", Scene("blue.png"));
  ASSERT_EQ(RunTool("tools/v3dc/v3dc", dir.Path(), "card.json -o card.v3d").exitCode, 0);
  ASSERT_TRUE(player.WaitFor("Reloaded comp.vae", 2, 30)) << player.Console();
  EXPECT_EQ(Dominant(frames, LastFrame(frames)), 2) << player.Console();
}

}  // namespace

namespace {

TEST(Watch, AFirstVersionThatFailsWaitsForOneThatLoads) {
  Scratch dir;
  dir.Write("comp.json", Composition("#00ff00", "missing.png"));
  Background player(dir.Path(), {"comp.json", "-watch", "-capture", "frames", "-fps", "25", "-span", "0", "600", "-size", "64x48"});
  const std::string frames = dir.File("frames");
  ASSERT_TRUE(player.WaitFor("Warning: nothing to play until comp.json loads; watching it for changes.", 1, 30)) << player.Console();
  ASSERT_TRUE(WaitForFrame(frames, 12, 30)) << player.Console();
  Picture black;
  ASSERT_TRUE(ReadPng(FrameName(frames, 10), &black));
  EXPECT_TRUE(Near(black.At(32, 24), 0, 0, 0));
  // The missing image appears: any file written beside the composition retries the load.
  WriteSquareImage(dir.File("missing.png"), 255, 0, 0);
  ASSERT_TRUE(player.WaitFor("Reloaded comp.json", 1, 30)) << player.Console();
  int after = LastFrame(frames);
  ASSERT_TRUE(WaitForFrame(frames, after + 11, 30));
  Picture shown;
  ASSERT_TRUE(ReadPng(FrameName(frames, after + 10), &shown));
  EXPECT_TRUE(Near(shown.At(32, 40), 0, 255, 0));
  EXPECT_TRUE(player.Running());
}

}  // namespace
