// `player comp.json`: a description plays exactly as the file vaec compiles from it, and one
// that does not compile ends the run with vaec's own error before anything opens.
#include <gtest/gtest.h>

#include "tests/authoring/player_process.h"

namespace {

const char* kComposition = R"({
  "composition": {"end": 2, "layers": [
    {"color": "#ff8000", "width": 0.25, "height": 0.5,
     "streams": {"position": [[0, 0, 0.5], [2, 0.75, 1]], "rotation": [[0, 0], [2, 1]], "scale": [1, 1], "opacity": 1}},
    {"color": "#204060", "streams": {"position": [0, 1], "scale": [1, 1], "opacity": [[0, 1], [2, 0.25]]}}]}
})";

TEST(Description, PlaysAsTheFileVaecCompilesFromIt) {
  Scratch dir;
  dir.Write("comp.json", kComposition);
  ASSERT_EQ(RunTool("tools/vaec/vaec", dir.Path(), "c comp.json comp.vae").exitCode, 0);
  Finished fromJson = RunTool("app/player", dir.Path(), "comp.json -capture json -fps 4 -size 64x48");
  Finished fromVae = RunTool("app/player", dir.Path(), "comp.vae -capture vae -fps 4 -size 64x48");
  ASSERT_EQ(fromJson.exitCode, 0) << fromJson.output;
  ASSERT_EQ(fromVae.exitCode, 0) << fromVae.output;
  EXPECT_NE(fromJson.output.find("Loading composition: comp.json\n"), std::string::npos) << fromJson.output;
  ASSERT_EQ(LastFrame(dir.File("json")), 8);  // 0 s to 2 s, both ends shown
  ASSERT_EQ(LastFrame(dir.File("vae")), 8);
  for (int frame = 0; frame <= 8; ++frame) {
    Picture a, b;
    ASSERT_TRUE(ReadPng(FrameName(dir.File("json"), frame), &a));
    ASSERT_TRUE(ReadPng(FrameName(dir.File("vae"), frame), &b));
    EXPECT_EQ(a.rgb, b.rgb) << "frame " << frame;
  }
  // The picture is the composition's: the solid's colour under the square at its start.
  Picture first;
  ASSERT_TRUE(ReadPng(FrameName(dir.File("json"), 0), &first));
  EXPECT_EQ(first.At(4, 10)[0], 0xff);
  EXPECT_EQ(first.At(4, 10)[1], 0x80);
  EXPECT_EQ(first.At(60, 40)[2], 0x60);
}

TEST(Description, ThatDoesNotCompileEndsTheRunWithVaecsError) {
  Scratch dir;
  dir.Write("broken.json", "{\"composition\": {\"layers\": [{\"footage\": 4}]}}");
  Finished vaec = RunTool("tools/vaec/vaec", dir.Path(), "c broken.json broken.vae");
  Finished player = RunTool("app/player", dir.Path(), "broken.json -capture frames");
  EXPECT_EQ(vaec.exitCode, 1);
  EXPECT_EQ(player.exitCode, 1);
  EXPECT_EQ(vaec.output, "Error: broken.json: composition.layers[0].footage: 4 is no preload item's id (there are no preload items)\n");
  EXPECT_EQ(player.output, "Starting in player mode.\n" + vaec.output);
  EXPECT_EQ(LastFrame(dir.File("frames")), -1);
}

}  // namespace
