#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <sstream>

#include "composition/chunk_reader.h"
#include "composition/layer.h"
#include "tools/vaec/vae_document.h"

namespace {

using Json = nlohmann::ordered_json;

// A failed compile is recorded with its error text, but the test carries on with whatever the
// vector holds. ASSERT_TRUE cannot be used here, because it returns without a value and this
// function has to return the bytes.
std::vector<uint8_t> Compile(const std::string& text) {
  std::vector<uint8_t> bytes;
  std::string error;
  EXPECT_TRUE(CompileVaeJson(text, &bytes, &error)) << error;
  return bytes;
}

// Opening and parsing are both expected to succeed even for damaged input; what was lost shows up
// only in the warnings. Tests that compare the list after a second read clear it first.
VaeDocument Read(const std::vector<uint8_t>& bytes, std::vector<std::string>* warnings) {
  ChunkReader reader;
  VaeDocument document;
  EXPECT_TRUE(reader.OpenBuffer(bytes.data(), static_cast<uint32_t>(bytes.size())));
  EXPECT_TRUE(ReadVae(reader, &document, warnings));
  return document;
}

// What `vaec d` prints for the bytes.
std::string Decompile(const std::vector<uint8_t>& bytes, std::vector<std::string>* warnings = nullptr) {
  std::vector<std::string> local;
  return FormatVaeJson(DocumentToJson(Read(bytes, warnings ? warnings : &local)));
}

// Every field of the layout, with values that differ from the defaults, edge-case floats,
// unnamed streams and ids the player does not know.
const char* kEverything = R"({
  "version": 65, "flags": 4294967295, "defparams": -3, "parammode": "0x80000001", "root_id": 77,
  "preload": [
    {"id": 7, "file": "scenes\\town.v3d", "width": 320.5, "height": -0.0, "option": 2},
    {"id": -1, "file": "", "width": "inf", "height": "0x7fc00001"},
    {"file_bytes": "gfx\\caf\u00e9.png"},
    {"file": "gfx\\caf\u00e9.png"}
  ],
  "composition": {
    "start": 0.25, "end": 99.5, "fps": 60, "uid": 4000000000,
    "reserved0": 1, "reserved4": 2, "reserved12": 3, "reserved16": 4,
    "layers": [
      {"type": "solid", "color": "#10203040", "blend": 1, "start": -1, "end": 5, "width": 0.1, "height": 1e-7,
       "time_offset": 3, "time_stretch": -2, "source_offset": 0.5, "extra": 1.5, "reserved20": 9, "reserved32": 10,
       "streams": {"position": [[0, 1, 2], [1, 3, 4]], "rotation": 0.5, "scale": [2, 3], "opacity": [[0, 0], [0, 1]],
                   "anchor": {"fpk": 2, "keys": []}, "source_time": [[-0.0, 1]], "6": [1, 2, 3, 4]}},
      {"type": "footage", "footage": 7, "blend": "screen",
       "streams": [null, {"fpk": 3, "keys": []}, [[0]], null],
       "effects": [
         {"kind": "blur", "streams": {"amount": [[0, 1], [2, 3], [4, 5]]}},
         {"kind": 9, "streams": [[1, 2]]},
         {"kind": "glow", "streams": {"1": 2}},
         {"kind": "brightness_contrast", "streams": {"contrast": 1}},
         {"kind": "twirl", "streams": {"angle": 1, "radius": 2, "center": [0.5, 0.5]}},
         {"kind": "invert"},
         {"kind": "noise", "streams": {"amount": [[0, 0], [1, 1]]}}
       ]},
      {"type": 3, "source": 123, "blend": "previous", "composition": {
        "layers": [{"type": 3, "composition": {"uid": 5}}, {"type": 3}, {"type": 9, "source": "0xdeadbeef"}]}}
    ]
  }
})";

// The round trip is checked from both ends: the printed text must compile to the very same bytes,
// and printing those bytes again must give the same text. A field that the printer dropped would
// come back as its default and change the bytes, which is why the sample avoids default values.
TEST(Vaec, PrintedJsonCompilesToTheSameBytes) {
  std::vector<uint8_t> bytes = Compile(kEverything);
  std::vector<std::string> warnings;
  std::string printed = Decompile(bytes, &warnings);
  // The whole list is compared, so the unusual ids, empty streams and unnamed streams of the
  // sample must not cause warnings of their own.
  EXPECT_EQ(warnings, std::vector<std::string>{"version 65 is not the player's 66"});
  EXPECT_EQ(Compile(printed), bytes) << printed;
  EXPECT_EQ(Decompile(Compile(printed)), printed);
  // Edge-case floats survive the text.
  VaeDocument d = Read(Compile(printed), &warnings);
  // Negative zero compares equal to zero, so only the sign bit shows whether it was kept.
  EXPECT_TRUE(std::signbit(d.preload[0].record.height));
  EXPECT_TRUE(std::isinf(d.preload[1].record.width));
  // A NaN is unequal even to itself, so the bits are compared instead. That also proves that the
  // low payload bit of 0x7fc00001 is kept.
  uint32_t bits;
  memcpy(&bits, &d.preload[1].record.height, 4);
  EXPECT_EQ(bits, 0x7fc00001u);
  EXPECT_EQ(d.composition->layers[0].record.height, 1e-7f);
  // A name that is not UTF-8 (code page 1252 here) keeps its bytes, one character per byte.
  EXPECT_EQ(d.preload[2].file, "gfx\\caf\xe9.png");
  EXPECT_EQ(d.preload[3].file, "gfx\\caf\xc3\xa9.png");
  // The single byte E9 is not valid UTF-8, so the printer has to choose the "file_bytes" key and
  // show the byte as the character with that code. Printed under "file", it would compile to the
  // two bytes C3 A9 instead.
  EXPECT_NE(printed.find(R"("file_bytes": "gfx\\café.png")"), std::string::npos) << printed;
}

// The bytes follow the layout exactly, as the player's reader walks it.
TEST(Vaec, BytesFollowTheFileLayout) {
  std::vector<uint8_t> bytes = Compile(R"({
    "flags": 5, "defparams": 6, "parammode": 7,
    "preload": [{"id": 3, "file": "gfx/a.png", "width": 640, "height": 480, "option": 1}],
    "composition": {"start": 1, "end": 9, "fps": 30, "uid": 11, "layers": [
      {"color": [1, 2, 3, 4], "blend": "multiply", "start": 2, "end": 8, "width": 0.5, "height": 0.25,
       "time_offset": 1.5, "time_stretch": 2, "source_offset": 0.75,
       "streams": {"scale": [[0, 1, 1], [4, 2, 2]]},
       "effects": [{"kind": "twirl", "streams": {"center": [0.25, 0.75]}}]},
      {"type": "composition", "composition": {"uid": 12, "end": 3}}]}})");
  ChunkReader r;
  ASSERT_TRUE(r.OpenBuffer(bytes.data(), static_cast<uint32_t>(bytes.size())));
  // The root chunk's own header is two 32-bit words, id and size, and the size counts the header
  // too, hence the comparison with the whole buffer. It is read straight from the buffer because
  // the reader already stands behind it after opening: its first read below gives the file header.
  uint32_t root[2];
  memcpy(root, bytes.data(), 8);
  EXPECT_EQ(root[1], bytes.size());
  VaeFileHeader h;
  ASSERT_TRUE(r.ReadBytes(&h, 16));
  EXPECT_EQ(h.version, 66);
  EXPECT_EQ(h.flags, 5u);
  EXPECT_EQ(h.defaultParams, 6);
  EXPECT_EQ(h.paramMode, 7u);
  // Chunk ids used in this walk: 4 is a preload item, 3 a composition, 6 a layer, 7 a stream and 8
  // an effect. Each EnterChunk needs its LeaveChunk before the next sibling can be entered.
  ASSERT_TRUE(r.EnterChunk(4));
  VaePreloadRecord p;
  ASSERT_TRUE(r.ReadBytes(&p, 16));
  EXPECT_EQ(p.footageId, 3);
  EXPECT_EQ(p.width, 640.0f);
  EXPECT_EQ(p.option, 1);
  char name[260];
  EXPECT_TRUE(r.ReadString(name, 260));
  EXPECT_STREQ(name, "gfx/a.png");
  // The name ends its chunk: no padding follows the terminator.
  EXPECT_EQ(r.Remaining(), 0u);
  r.LeaveChunk();
  ASSERT_TRUE(r.EnterChunk(3));
  VaeCompositionRecord c;
  ASSERT_TRUE(r.ReadBytes(&c, 32));
  EXPECT_EQ(c.framesPerSecond, 30u);
  EXPECT_EQ(c.start, 1.0f);
  EXPECT_EQ(c.end, 9.0f);
  EXPECT_EQ(c.uid, 11u);
  ASSERT_TRUE(r.EnterChunk(6));
  VaeLayerRecord l;
  ASSERT_TRUE(r.ReadBytes(&l, 52));
  const uint8_t color[4] = {1, 2, 3, 4};
  // A solid layer keeps its colour in the field that holds the preload id for footage. The bytes
  // are compared in memory order, red first, so the check does not depend on how the integer would
  // be read.
  EXPECT_EQ(memcmp(&l.source, color, 4), 0);
  // The JSON gives no type for this layer, so the compiler has to settle on solid itself.
  EXPECT_EQ(l.type, kLayerSolid);
  EXPECT_EQ(l.blendMode, 3);
  EXPECT_EQ(l.start, 2.0f);
  EXPECT_EQ(l.end, 8.0f);
  EXPECT_EQ(l.width, 0.5f);
  EXPECT_EQ(l.height, 0.25f);
  EXPECT_EQ(l.timeOffset, 1.5f);
  EXPECT_EQ(l.timeStretch, 2.0f);
  EXPECT_EQ(l.sourceOffset, 0.75f);
  // Scale is stream 2: streams 0 and 1 are written empty with their usual value counts.
  const int32_t expectedKv[3][2] = {{0, 2}, {0, 1}, {2, 2}};
  // Only scale is given, yet the streams before it must be present, since a stream is known by its
  // position alone. Nothing is written for the ones after it.
  for (const auto& kv : expectedKv) {
    ASSERT_TRUE(r.EnterChunk(7));
    VaeStreamHeader s;
    ASSERT_TRUE(r.ReadBytes(&s, 8));
    EXPECT_EQ(s.keyCount, kv[0]);
    EXPECT_EQ(s.valuesPerKey, kv[1]);
    // Each key is its time followed by its values, so two keys of two values take 2 * (2 + 1) = 6
    // floats. An empty stream gives a size of 0, and the read of 0 bytes must still succeed.
    std::vector<float> keys(static_cast<size_t>(s.keyCount * (s.valuesPerKey + 1)));
    EXPECT_TRUE(r.ReadBytes(keys.data(), static_cast<int32_t>(keys.size() * 4)));
    if (s.keyCount == 2) {
      EXPECT_EQ(keys, (std::vector<float>{0, 1, 1, 4, 2, 2}));
    }
    EXPECT_EQ(r.Remaining(), 0u);
    r.LeaveChunk();
  }
  // The next chunk is the effect, so asking for another stream fails. The failed call must leave
  // the reader in place, because the effect is entered right after it.
  EXPECT_FALSE(r.EnterChunk(7));
  ASSERT_TRUE(r.EnterChunk(8));
  int32_t effect;
  ASSERT_TRUE(r.ReadBytes(&effect, 4));
  EXPECT_EQ(effect, 4);
  int streams = 0;
  // Twirl's center is its stream 2, so two streams come before it and three are found. The streams
  // are entered and left without reading their contents, so leaving a chunk has to skip what is
  // unread.
  for (; r.EnterChunk(7); streams++) r.LeaveChunk();
  EXPECT_EQ(streams, 3);
  // The first call leaves the effect and the second one the first layer, which puts the reader in
  // front of the second layer.
  r.LeaveChunk();
  r.LeaveChunk();
  ASSERT_TRUE(r.EnterChunk(6));
  ASSERT_TRUE(r.ReadBytes(&l, 52));
  EXPECT_EQ(l.type, kLayerComposition);
  // A nested composition has the same chunk id and record as the top one, but sits inside its
  // layer's chunk behind the 52-byte record.
  ASSERT_TRUE(r.EnterChunk(3));
  ASSERT_TRUE(r.ReadBytes(&c, 32));
  EXPECT_EQ(c.uid, 12u);
  EXPECT_EQ(c.end, 3.0f);
  r.LeaveChunk();
  // Nothing may follow the nested composition in its layer. After the layer and the outer
  // composition are left too, the root must also be used up.
  EXPECT_EQ(r.Remaining(), 0u);
  r.LeaveChunk();
  r.LeaveChunk();
  EXPECT_EQ(r.Remaining(), 0u);
}

TEST(Vaec, OmittedFieldsTakeSensibleDefaults) {
  std::vector<std::string> warnings;
  // The defaults are looked at after a trip through the binary form, so these are the values the
  // compiler writes out and not ones that reading fills in.
  VaeDocument d = Read(Compile(R"({
    "preload": [{"file": "a.png"}, {"file": "b.png"}],
    "composition": {"uid": 1, "layers": [
      {"start": 2, "end": 12},
      {"footage": 2, "start": 3},
      {"composition": {"layers": [{"end": 4}]}},
      {"composition": {"uid": 3}},
      {"start": 4, "end": 10, "time_stretch": 2, "source_offset": 1, "composition": {"layers": [{}]}}]}})"),
                       &warnings);
  EXPECT_TRUE(warnings.empty());
  EXPECT_EQ(d.header.version, 66);
  // Items without an id are numbered from 1, which lets the second layer below refer to "b.png" as
  // footage 2.
  EXPECT_EQ(d.preload[0].record.footageId, 1);
  EXPECT_EQ(d.preload[1].record.footageId, 2);
  const VaeComposition& c = *d.composition;
  EXPECT_EQ(c.record.framesPerSecond, 25u);
  EXPECT_EQ(c.record.start, 0.0f);
  EXPECT_EQ(c.record.end, 12.0f);  // the longest layer
  const VaeLayerRecord& solid = c.layers[0].record;
  EXPECT_EQ(solid.type, kLayerSolid);
  // Opaque white: all four colour bytes are 255.
  EXPECT_EQ(solid.source, 0xFFFFFFFFu);
  EXPECT_EQ(solid.blendMode, 0);
  EXPECT_EQ(solid.width, 1.0f);
  EXPECT_EQ(solid.height, 1.0f);
  EXPECT_EQ(solid.timeStretch, 1.0f);
  EXPECT_EQ(solid.timeOffset, 2.0f);  // the source starts with the layer
  const VaeLayerRecord& footage = c.layers[1].record;
  EXPECT_EQ(footage.type, kLayerFootage);
  EXPECT_EQ(footage.source, 2u);
  // The order of resolution matters here: the composition first takes 12 from the solid layer, and
  // only then can layers without an end take theirs from the composition.
  EXPECT_EQ(footage.end, 12.0f);  // the composition's end
  EXPECT_EQ(c.layers[2].record.type, kLayerComposition);
  EXPECT_EQ(c.layers[2].nested->record.end, 4.0f);
  // Uids that are not given differ from each other and from the ones that are.
  EXPECT_EQ(c.layers[2].nested->record.uid, 2u);
  EXPECT_EQ(c.layers[3].nested->record.uid, 3u);
  // Without an end of its own or of its layers, a nested composition runs as long as its layer
  // shows it: 6 s of composition time from source time 1, at half speed, ends at 3.5 s.
  const VaeComposition& shown = *c.layers[4].nested;
  // The layer is shown for 10 - 4 = 6 s, and the source offset is added before the stretch
  // divides: (6 + 1) / 2 = 3.5. Adding it afterwards would give 1 + 6 / 2 = 4.
  EXPECT_EQ(shown.record.end, 3.5f);
  // The innermost layer has no end either and takes the one just worked out for its composition,
  // so ends have to be passed down from the outside in.
  EXPECT_EQ(shown.layers[0].record.end, 3.5f);
  // Here the outer composition has no uid while a nested one claims 1. Given uids must therefore
  // be gathered from the whole tree before any number is handed out; after that the outer
  // composition gets 2 and the remaining nested one 3.
  Json j = Json::parse(R"({"composition": {"layers": [{"composition": {"uid": 1}}, {"composition": {}}]}})");
  VaeDocument auto_;
  std::string error;
  ASSERT_TRUE(DocumentFromJson(j, &auto_, &error));
  EXPECT_EQ(auto_.composition->record.uid, 2u);
  EXPECT_EQ(auto_.composition->layers[0].nested->record.uid, 1u);
  EXPECT_EQ(auto_.composition->layers[1].nested->record.uid, 3u);
}

TEST(Vaec, MistakesAreReportedWithTheirPlace) {
  struct Case {
    const char* json;
    const char* error;
  };
  // Each message starts with the path of the faulty value, with list indices counted from 0; text
  // that is not JSON gets a line and column instead. The range cases sit just past a limit:
  // 4294967296 is one more than 32 unsigned bits can hold, and -2147483649 is one below the lowest
  // signed 32-bit value. In the list "ids: 2, 3" the 2 belongs to the second preload item, which
  // gives no id of its own.
  const Case cases[] = {
      {"{", "line 1, column 2: syntax error while parsing object key - unexpected end of input; expected string literal"},
      {"{\n  \"composition\": {\n    \"end\": 10,\n  }\n}",
       "line 4, column 3: syntax error while parsing object key - unexpected '}'; expected string literal"},
      {R"({"composition": {"layers": [{"blnd": 2}]}})", "composition.layers[0]: unknown field \"blnd\""},
      {R"({"composition": {"layers": [{"blend": "overlay"}]}})",
       "composition.layers[0].blend: \"overlay\" is none of normal, additive, multiply, subtractive, screen, previous (or a number)"},
      {R"({"composition": {"layers": [{"streams": {"position": [[0, 1], [1, 2, 3]]}}]}})",
       "composition.layers[0].streams.position[1]: this key holds 2 values after its time, key 0 holds 1; every key of a stream holds the same number"},
      {R"({"composition": {"layers": [{"streams": {"position": {"fpk": 2, "keys": [[0, 1]]}}}]}})",
       "composition.layers[0].streams.position[0]: a key holds 2 numbers, fpk + 1 = 3 are needed"},
      {R"({"composition": {"layers": [{"streams": {"opacity": [[0, 0], [2, 1], [1, 0.5]]}}]}})",
       "composition.layers[0].streams.opacity[2]: key at 1 s comes after a key at 2 s; keys are in ascending time"},
      {R"({"composition": {"layers": [{"effects": [{"kind": "blur", "streams": {"amount": [[1, 0], [0.5, 1]]}}]}]}})",
       "composition.layers[0].effects[0].streams.amount[1]: key at 0.5 s comes after a key at 1 s; keys are in ascending time"},
      {R"({"preload": [{"id": 3, "file": "a.png"}, {"file": "b.png"}], "composition": {"layers": [{"footage": 1}]}})",
       "composition.layers[0].footage: 1 is no preload item's id (ids: 2, 3)"},
      {R"({"composition": {"end": 5, "layers": [{"composition": {"layers": [{"type": "footage", "source": 4}]}}]}})",
       "composition.layers[0].composition.layers[0].source: 4 is no preload item's id (there are no preload items)"},
      {R"({"composition": {"end": 5, "layers": [{"start": 2, "end": 2, "composition": {"layers": [{"color": "#ffffff"}]}}]}})",
       "composition.layers[0].composition: without an \"end\" this composition shows nothing: its layer shows no time of it; give it an \"end\""},
      {R"({"composition": {"layers": [{"streams": {"size": 1}}]}})",
       "composition.layers[0].streams: unknown stream \"size\" (position, rotation, scale, opacity, anchor, source_time or an index)"},
      {R"({"composition": {"layers": [{"effects": [{"kind": "glow", "streams": {"amount": 1}}]}]}})",
       "composition.layers[0].effects[0].streams: unknown stream \"amount\" (use indices)"},
      {R"({"composition": {"layers": [{"effects": [{"streams": {}}]}]}})", "composition.layers[0].effects[0]: \"kind\" is needed"},
      {R"({"composition": {"layers": [{"type": "footage", "color": "#ffffff"}]}})", "composition.layers[0]: only a solid layer has a colour"},
      {R"({"composition": {"layers": [{"type": "footage"}]}})", "composition.layers[0]: a footage layer needs \"footage\": a preload id"},
      {R"({"composition": {"layers": [{"type": "solid", "composition": {}}]}})",
       "composition.layers[0]: only a layer of type composition has a nested composition"},
      {R"({"composition": {"layers": [{"color": "#12345"}]}})", "composition.layers[0].color: a colour is \"#rrggbb\", \"#rrggbbaa\" or [r, g, b(, a)]"},
      {R"({"composition": {"layers": [{"color": [1, 2, 256]}]}})", "composition.layers[0].color[2]: number out of range"},
      {R"({"composition": {"fps": 4294967296}})", "composition.fps: number out of range"},
      {R"({"composition": {"uid": -2147483649}})", "composition.uid: number out of range"},
      {R"({"composition": {"start": "soon"}})", "composition.start: \"soon\" is not a number"},
      {R"({"preload": [{"id": 1}]})", "preload[0]: \"file\" is needed"},
      {R"([1])", "file: an object is needed"},
  };
  for (const Case& c : cases) {
    std::vector<uint8_t> bytes;
    std::string error;
    EXPECT_FALSE(CompileVaeJson(c.json, &bytes, &error)) << c.json;
    // Messages are compared in full. The two syntax cases contain the JSON library's own wording,
    // so an update of that library can change them.
    EXPECT_EQ(error, c.error);
  }
  // The name field takes 260 bytes with its terminator, so 260 characters are one too many.
  // Dropping one with substr(1) gives 259, the longest name that compiles.
  std::string longName(260, 'n');
  std::vector<uint8_t> bytes;
  std::string error;
  EXPECT_FALSE(CompileVaeJson(R"({"preload": [{"file": ")" + longName + "\"}]}", &bytes, &error));
  EXPECT_EQ(error, "preload[0].file: longer than 259 bytes");
  EXPECT_TRUE(CompileVaeJson(R"({"preload": [{"file": ")" + longName.substr(1) + "\"}]}", &bytes, &error));
}

TEST(Vaec, LayersOutsideTheirCompositionAreWarnedAbout) {
  std::vector<uint8_t> bytes;
  std::string error;
  std::vector<std::string> warnings;
  // Spans that miss their composition do not stop the compile; they are only reported.
  ASSERT_TRUE(CompileVaeJson(R"({"composition": {"start": 1, "end": 10, "layers": [
      {"start": 1, "end": 10},
      {"start": 12, "end": 14},
      {"start": 0, "end": 1},
      {"start": 9, "end": 12},
      {"start": 5, "end": 5},
      {"start": 2, "end": 4, "composition": {"end": 3, "layers": [{"start": 3.5, "end": 4}]}}]}})",
                             &bytes, &error, &warnings))
      << error;
  // Layer 0 fills the composition exactly and gets no warning. Layer 2 ends at 1, just where the
  // composition starts, and counts as outside, since touching the edge shows nothing. Layer 4 has
  // no length and gets the wording for a reversed span. The nested layer is measured against its
  // own composition, [0, 3], and not against the outer one.
  EXPECT_EQ(warnings, (std::vector<std::string>{
                          "composition.layers[1]: its span [12, 14] lies outside the composition's [1, 10]; it is never shown",
                          "composition.layers[2]: its span [0, 1] lies outside the composition's [1, 10]; it is never shown",
                          "composition.layers[3]: its span [9, 12] reaches outside the composition's [1, 10]; the part outside is never shown",
                          "composition.layers[4]: its span [5, 5] ends before it starts; it is never shown",
                          "composition.layers[5].composition.layers[0]: its span [3.5, 4] lies outside the composition's [0, 3]; it is never shown",
                      }));
  // Files for the player's own tests may hold such mistakes on purpose.
  warnings.clear();
  // With refuseMistakes off, a footage id that matches no preload item becomes a warning with the
  // same kind of text, and the compile succeeds.
  EXPECT_TRUE(CompileVaeJson(R"({"composition": {"layers": [{"footage": 2, "end": 1}]}})", &bytes, &error, &warnings, {.refuseMistakes = false}));
  EXPECT_EQ(warnings, std::vector<std::string>{"composition.layers[0].footage: 2 is no preload item's id (there are no preload items)"});
}

// A file the tree cannot hold reads the way the player reads it, with a warning for each loss.
TEST(Vaec, FilesOutsideTheLayoutAreReadAsThePlayerReadsThem) {
  std::vector<uint8_t> bytes = Compile(R"({"composition": {"uid": 1, "layers": [
      {"streams": {"position": [[0, 0, 0], [1, 1, 1]]}}, {"end": 2}]}})");
  // Splice an unknown chunk (id 9) in front of the first layer's first stream, and cut the file.
  ChunkReader r;
  r.OpenBuffer(bytes.data(), static_cast<uint32_t>(bytes.size()));
  // The sum is root header 8, file header 16, composition header 8, composition record 32 and
  // layer header 8, which gives 72. The first stream's chunk then starts at 72 + 52 = 124, the
  // offset in the warning below. This holds only because the JSON has no preload items; their
  // chunks would come before the composition and shift everything.
  size_t layerRecord = 8 + 16 + 8 + 32 + 8;
  size_t firstStream = layerRecord + 52;
  // Id 9, then size 12, which counts these eight header bytes and the four bytes of content after
  // them.
  const uint8_t unknown[12] = {9, 0, 0, 0, 12, 0, 0, 0, 1, 2, 3, 4};
  std::vector<uint8_t> spliced = bytes;
  spliced.insert(spliced.begin() + static_cast<long>(firstStream), unknown, unknown + 12);
  // Adds n to the 32-bit number at a byte offset; used on size fields, which lie four bytes into a
  // chunk header.
  auto add = [&](size_t at, uint32_t n) {
    uint32_t v;
    memcpy(&v, &spliced[at], 4);
    v += n;
    memcpy(&spliced[at], &v, 4);
  };
  // The root, the composition and the layer all enclose the inserted bytes, so each size grows by
  // 12. Otherwise they would end too early and cut off the data at their end, and the test would
  // see other warnings than the one it is about.
  add(4, 12);
  add(8 + 16 + 4, 12);
  add(layerRecord - 8 + 4, 12);
  std::vector<std::string> warnings;
  VaeDocument d = Read(spliced, &warnings);
  // The second layer is still found because the first one's size says where it ends. The first
  // layer loses its stream, as that comes after the unknown chunk in the same parent.
  ASSERT_EQ(d.composition->layers.size(), 2u);
  EXPECT_TRUE(d.composition->layers[0].streams.empty());
  ASSERT_EQ(warnings.size(), 1u);
  EXPECT_EQ(warnings[0], "layer: a chunk with id 9 at offset 124 is not where the layout allows one; it and the rest of its parent are skipped");

  // The cut keeps the stream's chunk header and key header, 16 bytes together, and 6 bytes of key
  // data. A key here needs 12 bytes, a time and two values, so not even one is whole.
  std::vector<uint8_t> cut(bytes.begin(), bytes.begin() + static_cast<long>(firstStream + 16 + 6));
  warnings.clear();
  ::testing::internal::CaptureStdout();
  // Standard output is captured around this read and then dropped, which keeps anything printed
  // meanwhile out of the test log.
  d = Read(cut, &warnings);
  ::testing::internal::GetCapturedStdout();
  ASSERT_EQ(d.composition->layers.size(), 1u);
  ASSERT_EQ(d.composition->layers[0].streams.size(), 1u);
  EXPECT_EQ(d.composition->layers[0].streams[0].KeyCount(), 0);
  // The key data starts at 124 + 16 = 140. The four clipped sizes are those of the root, the
  // composition, the first layer and its stream, all of which reach past the cut.
  EXPECT_EQ(warnings, (std::vector<std::string>{
                          "a stream at offset 140 claims 2 keys, its chunk holds 0; the player reads the rest as zeros",
                          "stream: 6 bytes at offset 140 are not part of the layout; skipped",
                          "4 chunk sizes do not fit their parents and were clipped"}));

  // One byte after the end of the root chunk does not prevent reading; it only makes the claimed
  // size differ from the real one.
  std::vector<uint8_t> longer = bytes;
  longer.push_back(0);
  warnings.clear();
  Read(longer, &warnings);
  EXPECT_EQ(warnings, std::vector<std::string>{"the root chunk claims " + std::to_string(bytes.size()) + " bytes, the file holds " +
                                               std::to_string(longer.size())});
}

// Returns the file's bytes unchanged. A file that cannot be opened gives an empty string, so it
// shows up as a mismatch in the comparisons.
std::string Slurp(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

// Runs the built program through the shell and returns its exit code, or -1 if it did not exit
// normally. The arguments are pasted in unquoted, so paths must not contain blanks. Error output
// is thrown away: whatever a test finds in out was written to standard output.
int RunVaec(const std::string& arguments, std::string* out = nullptr) {
  std::string command = std::string(VAE_BINARY_DIR) + "/tools/vaec/vaec " + arguments + " 2>/dev/null";
  FILE* p = popen(command.c_str(), "r");
  std::string text;
  char buffer[4096];
  // Reading goes on until the program closes its end of the pipe. Calling pclose earlier could
  // break off a program that is still writing.
  for (size_t n; (n = fread(buffer, 1, sizeof buffer, p)) > 0;) text.append(buffer, n);
  int status = pclose(p);
  if (out) *out = text;
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

TEST(Vaec, CommandLine) {
  std::string d = testing::TempDir() + "vaec_XXXXXX";
  // mkdtemp replaces the six X characters in place, so it needs the string's own writable buffer.
  // The test stops if this fails, because every later path lies in that folder.
  ASSERT_TRUE(mkdtemp(d.data()));
  // The stream is a temporary that is closed at the end of the statement, so the file is complete
  // before the program opens it.
  std::ofstream(d + "/in.json") << kEverything;
  EXPECT_EQ(RunVaec("c " + d + "/in.json " + d + "/a.vae"), 0);
  std::string a = Slurp(d + "/a.vae");
  std::vector<uint8_t> expected = Compile(kEverything);
  EXPECT_EQ(a, std::string(expected.begin(), expected.end()));
  std::string printed;
  EXPECT_EQ(RunVaec("d " + d + "/a.vae", &printed), 0);  // the version warning stays out of the JSON
  EXPECT_EQ(printed, Decompile(expected));
  // With a second path the JSON goes to that file and must equal what was printed without one.
  EXPECT_EQ(RunVaec("d " + d + "/a.vae " + d + "/b.json"), 0);
  EXPECT_EQ(Slurp(d + "/b.json"), printed);
  EXPECT_EQ(RunVaec("c " + d + "/b.json " + d + "/b.vae"), 0);
  EXPECT_EQ(Slurp(d + "/b.vae"), a);
  std::string help;
  EXPECT_EQ(RunVaec("--help", &help), 0);
  EXPECT_NE(help.find("vaec c [--check-files DIR] in.json out.vae"), std::string::npos);
  // Exit code 2 stands for wrong usage, while input that cannot be processed gives 1.
  EXPECT_EQ(RunVaec("x"), 2);
  std::string error;
  std::ofstream(d + "/bad.json") << R"({"composition": {"fps": "x"}})";
  EXPECT_EQ(RunVaec("c " + d + "/bad.json " + d + "/bad.vae", &error), 1);
  EXPECT_EQ(error, "Error: " + d + "/bad.json: composition.fps: an integer is needed\n");
  // Warnings come before the file is written; files are looked for where the player looks.
  std::ofstream(d + "/files.json") << R"({"preload": [{"file": "gfx\\a.png"}, {"file": "b.v3d.1.CAM", "option": 1},
      {"file": "c.png"}], "composition": {"end": 4, "layers": [{"end": 5}]}})";
  // Two of the three preload files are created. "gfx\\a.png" must be found although its backslash
  // is a slash on disk, and "b.v3d.1.CAM" must be satisfied by scenes/b.v3d. Only c.png is left to
  // be reported.
  EXPECT_EQ(system(("mkdir -p " + d + "/gfx " + d + "/scenes && touch " + d + "/gfx/a.png " + d + "/scenes/b.v3d").c_str()), 0);
  std::string output;
  EXPECT_EQ(RunVaec("c " + d + "/files.json " + d + "/files.vae", &output), 0);
  // Without --check-files nothing is said about c.png, and the span warning alone leaves the exit
  // code at 0.
  EXPECT_EQ(output, "Warning: " + d + "/files.json: composition.layers[0]: its span [0, 5] reaches outside the composition's [0, 4]; "
                    "the part outside is never shown\n");
  EXPECT_EQ(RunVaec("c --check-files " + d + " " + d + "/files.json " + d + "/files2.vae", &output), 1);
  EXPECT_NE(output.find("Error: " + d + "/files.json: preload[2].file: \"c.png\" is not found (looked for " + d + "/c.png, " + d +
                        "/c.png, " + d + "/scenes/c.png, " + d + "/gfx/c.png, " + d + "/maps/c.png)\n"),
            std::string::npos)
      << output;
  // Neither of the files that do exist may be mentioned.
  EXPECT_EQ(output.find("a.png"), std::string::npos);
  EXPECT_EQ(output.find("b.v3d"), std::string::npos);
  // A failed check must not leave an output file behind. The second name is needed for this, since
  // files.vae already exists from the run before.
  EXPECT_NE(access((d + "/files2.vae").c_str(), F_OK), 0);
  // The maps folder is the last place searched and does not exist yet, so the first touch fails
  // and the second half creates it. With c.png there, the same command succeeds.
  EXPECT_EQ(system(("touch " + d + "/maps/c.png 2>/dev/null || (mkdir " + d + "/maps && touch " + d + "/maps/c.png)").c_str()), 0);
  EXPECT_EQ(RunVaec("c --check-files " + d + " " + d + "/files.json " + d + "/files2.vae"), 0);
  EXPECT_EQ(RunVaec("d " + d + "/missing.vae"), 1);
  // Four bytes are less than a single chunk header, so the file cannot be opened as one.
  std::ofstream(d + "/short.vae") << "1234";
  EXPECT_EQ(RunVaec("d " + d + "/short.vae"), 1);
  std::string cleanup = "rm -rf " + d;
  EXPECT_EQ(system(cleanup.c_str()), 0);
}

}  // namespace
