/*
 * Checks what a loaded composition holds and prints, and the arithmetic it does on its time span.
 * Most load tests hand JSON to a Loaded, whose constructor compiles, attaches and loads it, and
 * then read the result flag, the captured log and the layers. The log is searched for single
 * lines, so other output around them does not matter. The span tests need no file: they set start
 * and end by hand on a bare Composition.
 */
#include <gtest/gtest.h>

#include "composition/composition.h"
#include "composition/layer.h"
#include "footage/blend_mode.h"
#include "footage/param_stream.h"
#include "tests/composition/composition_fixture.h"

namespace {

// Loads without a texture manager: nothing here makes a texture.
struct Loaded {
  // Members are destroyed in reverse order, so the composition goes before the file system, window
  // and folder it was loaded with.
  ScratchDir dir;
  FileSystem files;
  FixedFrameSize window{64, 64};
  Composition composition;
  std::string log;
  bool ok = false;

  // A failed load only clears ok, so a test can also expect a refusal; tests that need the layers
  // assert ok first.
  explicit Loaded(const std::string& json) {
    files.Init(nullptr, 0);
    std::string path = CompileComposition(dir, "c.vae", json);
    composition.Attach(nullptr, &window, &files, nullptr);
    log = Printed([&] { ok = composition.Load(path.c_str(), true); });
  }
};

}  // namespace

// One sound layer and two bad ones load together: the bad ones cost a warning each, not the whole
// load.
TEST(CompositionLoad, PrintsEveryStepWithItsIndentation) {
  Loaded c(R"({
    "composition": {"start": 0, "end": 10, "fps": 25, "uid": 7, "layers": [
      {"type": "solid", "start": 1, "end": 4, "color": [255, 0, 0, 128], "blend": "screen",
       "streams": {"position": [[0, 0, 1], [2, 0.5, 0.5]], "opacity": 0.5}},
      {"type": "footage", "footage": 99, "start": 0, "end": 10},
      {"type": 9, "start": 0, "end": 10}
    ]}})");
  ASSERT_TRUE(c.ok);
  EXPECT_NE(c.log.find("Allocated 1791k for grid effects.\n"), std::string::npos);
  EXPECT_NE(c.log.find("Defparams: 0 Flags: 0x0 Parammode: 0x0 Version: 0x42\n"), std::string::npos);
  EXPECT_NE(c.log.find("  Composition: [0.000000..10.000000] at 25 fps uid 7.\n"), std::string::npos);
  // The colour is packed with alpha in the top byte and red in the lowest: [255, 0, 0, 128] gives
  // 0x800000ff.
  EXPECT_NE(c.log.find("  Layer: [1.000000..4.000000] Type: 1 Blend: 5 Src: 0x800000ff\n"), std::string::npos);
  // Position has two keys of a time and two values; the time is not counted, so FPK is 2.
  EXPECT_NE(c.log.find("    Default stream 0. Keys: 2 FPK: 2\n"), std::string::npos);
  EXPECT_NE(c.log.find("Unknown layer type (9)!\n"), std::string::npos);
  // The missing footage and the unknown type make two invalid layers.
  size_t first = c.log.find("Warning: Layer is invalid and will be ignored.\n");
  // Must stop here on failure: npos + 1 wraps to 0, and the second search would start from the
  // beginning.
  ASSERT_NE(first, std::string::npos);
  EXPECT_NE(c.log.find("Warning: Layer is invalid and will be ignored.\n", first + 1), std::string::npos);

  // Invalid layers stay in the list with valid cleared, so a layer's index still matches its place
  // in the JSON.
  ASSERT_EQ(c.composition.layers.Count(), 3);
  Layer* solid = c.composition.layers[0];
  EXPECT_EQ(solid->color, 0x800000FFu);
  EXPECT_EQ(solid->blendMode, kBlendScreen);
  EXPECT_FLOAT_EQ(solid->opacity, 0.5f);  // one key: folded
  EXPECT_EQ(solid->opacityStream, nullptr);
  EXPECT_NE(solid->positionStream, nullptr);
  EXPECT_FALSE(c.composition.layers[1]->valid);
  EXPECT_FALSE(c.composition.layers[2]->valid);
  EXPECT_EQ(c.composition.uid, 7u);
}

TEST(CompositionLoad, RefusesMissingFilesAndOtherVersions) {
  FileSystem files;
  files.Init(nullptr, 0);
  Composition missing;
  missing.Attach(nullptr, nullptr, &files, nullptr);
  std::string log = Printed([&] { EXPECT_FALSE(missing.Load("no/such.vae", true)); });
  EXPECT_NE(log.find("Could not open file.\n"), std::string::npos);

  // 65 is 0x41; the refusal prints both versions in hexadecimal without a prefix.
  Loaded old(R"({"version": 65, "composition": {"end": 1}})");
  EXPECT_FALSE(old.ok);
  EXPECT_NE(old.log.find("Defparams: 0 Flags: 0x0 Parammode: 0x0 Version: 0x41\n"), std::string::npos);
  EXPECT_NE(old.log.find("Wrong .vae file version (file: 41, player: 42)\n"), std::string::npos);

  // A file with no composition in it still loads successfully, just with no layers.
  Loaded empty(R"({})");
  EXPECT_TRUE(empty.ok);
  EXPECT_NE(empty.log.find("No composition chunk found!\n"), std::string::npos);
  EXPECT_EQ(empty.composition.layers.Count(), 0);
  EXPECT_FALSE(empty.composition.Load("again.vae", true));  // only once
}

TEST(CompositionLoad, NestedCompositionsShareTheRootsBuffers) {
  Loaded c(R"({"composition": {"end": 10, "uid": 1, "layers": [
      {"start": 0, "end": 10, "composition": {"end": 5, "uid": 2, "layers": [
        {"type": "solid", "start": 0, "end": 5}]}}]}})");
  ASSERT_TRUE(c.ok);
  EXPECT_NE(c.log.find("Creating sub composition\n"), std::string::npos);
  EXPECT_NE(c.log.find("Done with sub composition\n"), std::string::npos);
  ASSERT_EQ(c.composition.layers.Count(), 1);
  Composition* child = c.composition.layers[0]->composition;
  ASSERT_NE(child, nullptr);
  EXPECT_EQ(child->Root(), &c.composition);
  // The pointers themselves are compared: the child uses the root's grid buffers, not copies with
  // equal contents.
  EXPECT_EQ(child->gridVertices, c.composition.gridVertices);
  EXPECT_EQ(child->gridIndices, c.composition.gridIndices);
  EXPECT_EQ(child->fileSystem, &c.files);
  EXPECT_EQ(child->uid, 2u);
  EXPECT_EQ(child->layers.Count(), 1);
}

// The streams are given by position here: the third entry, [2, 2], arrives as scaleX 2. The
// seventh, 3, is read and logged as stream 6 but must change no parameter, and the unknown effect
// adds nothing to the layer.
TEST(CompositionLoad, StreamsBeyondTheSixAndUnknownEffectsAreSkipped) {
  Loaded c(R"({"composition": {"end": 10, "layers": [
      {"type": "solid", "start": 0, "end": 10,
       "streams": [[1, 1], 0, [2, 2], 1, [0, 0], 0, 3],
       "effects": [{"kind": 77}]}]}})");
  ASSERT_TRUE(c.ok);
  EXPECT_NE(c.log.find("    Default stream 6. Keys: 1 FPK: 1\n"), std::string::npos);
  EXPECT_NE(c.log.find("Warning: Unknown post effect id: 77. Ignoring.\n"), std::string::npos);
  Layer* layer = c.composition.layers[0];
  EXPECT_FLOAT_EQ(layer->scaleX, 2);
  EXPECT_FLOAT_EQ(layer->opacity, 1);
  EXPECT_FLOAT_EQ(layer->localTime, 0);
  EXPECT_EQ(layer->effects.Count(), 0);
}

// The start moves up to the earliest layer start and the end down to the latest layer end, each
// only if that narrows the span. In the last row the layers reach from -5 to 8, so 0 stays and 10
// becomes 8.
TEST(Composition, TrimToLayersOnlyShrinks) {
  struct Case {
    float start, end;
    std::vector<std::pair<float, float>> layers;
    float trimmedStart, trimmedEnd;
  } cases[] = {
      {0, 100, {{5, 40}, {10, 60}}, 5, 60},
      {10, 20, {{0, 30}}, 10, 20},   // never grows
      {0, 10, {}, 10, 0},            // no layers: the ends swap
      {0, 10, {{2, 8}, {-5, 3}}, 0, 8},
  };
  for (const Case& c : cases) {
    Composition composition;
    composition.start = c.start;
    composition.end = c.end;
    for (auto [s, e] : c.layers) {
      auto* layer = new Layer;
      layer->start = s;
      layer->end = e;
      composition.AddLayer(layer);
    }
    composition.TrimToLayers();
    EXPECT_FLOAT_EQ(composition.start, c.trimmedStart);
    EXPECT_FLOAT_EQ(composition.end, c.trimmedEnd);
  }
}

TEST(Composition, MapTimeWrapsIntoTheSpanAndIsOverEndsIt) {
  Composition c;
  c.start = 0, c.end = 10;
  EXPECT_FLOAT_EQ(c.MapTime(9.5f), 9.5f);
  EXPECT_FLOAT_EQ(c.MapTime(10.5f), 0.5f);
  EXPECT_FLOAT_EQ(c.MapTime(23), 3);
  // The end itself still belongs to the composition; only a later time is over.
  EXPECT_FALSE(c.IsOver(10));
  EXPECT_TRUE(c.IsOver(10.01f));
  c.start = 2;
  // A time before the start is returned as it is, not wrapped.
  EXPECT_FLOAT_EQ(c.MapTime(1), 1);
  // The span is now 8 long: 11 lies 9 past the start, which wraps to 1, and 2 + 1 = 3.
  EXPECT_FLOAT_EQ(c.MapTime(11), 3);
  c.start = c.end = 4;  // an empty span holds still instead of producing NaN
  EXPECT_FLOAT_EQ(c.MapTime(9), 4);
}
