/*
 * Checks that meshes survive the way from the v3dc writer through the loader, and that objects
 * then follow their keys in time. Most tests turn a mesh into a document, write it to bytes, load
 * those as a scene and compare the object's working vertices with the source; some change bytes in
 * between to see what is refused. The packed stream tests leave the scene out and feed
 * PackedDecoder bits put together by hand. Loading fills an object for time 0, and UpdateObject
 * then rewrites its vertices for the time it is given. Objects belong to the LoadedScene, so
 * pointers to them hold only while it lives.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cmath>
#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <new>

#include "scene/packed_decoder.h"
#include "tests/scene/mesh_fixture.h"
#include "tests/support/allocation_counter.h"
#include "tests/scene/scene_bytes.h"
#include "tools/v3dc/packed_encoder.h"

using testing::HasSubstr;

namespace {

// Largest error a float stream of k bits over the values' range may show.
float QuantisationStep(const std::vector<float>& values, size_t offset, size_t stride, int k) {
  // Looks at one component of interleaved data, such as offset 1 and stride 3 for y. At least one
  // value is needed; if all are equal the step is 0.
  float lo = values[offset], hi = values[offset];
  for (size_t i = offset; i < values.size(); i += stride) lo = std::min(lo, values[i]), hi = std::max(hi, values[i]);
  // k bits give 2^k - 1 steps between the lowest and highest value: a range of 100 in 8 bits has
  // steps of 100 / 255 = 0.39. The 64-bit shift keeps k = 32 defined.
  return (hi - lo) / float((uint64_t(1) << k) - 1);
}

// As the tests read it, a vertex has its position in floats 0 to 2, the normal in 4 to 6, and two
// texture coordinate pairs from 8 on. The index is widened before it is multiplied.
const float* Vertex(const SceneObject& object, int32_t i) { return object.vertices + size_t(i) * kWorkingVertexFloats; }

}  // namespace

TEST(MeshRoundTrip, EveryEncodingGivesPositionsWithinItsStepAndFacesExactly) {
  V3dMesh mesh = RandomMesh(700, 1200, 2, 7);
  struct Case {
    const char* what;
    // Options a row does not name keep their defaults.
    V3dWriteOptions options;
  } cases[] = {{"floats", {.vertexEncoding = 0}},
               {"bytes", {.vertexEncoding = 1}},
               {"packed", {.vertexEncoding = 3}},
               {"packed 11 bits", {.vertexEncoding = 3, .positionBits = 11, .texCoordBits = 9}},
               {"packed raw", {.vertexEncoding = 3, .arithmetic = false}}};
  for (const Case& c : cases) {
    LoadedScene s = LoadBytes(Write(OneObject({mesh}), c.options), true);
    ASSERT_TRUE(s.ok) << c.what << s.output;
    const SceneObject& object = s.scene->objects[0];
    ASSERT_EQ(object.vertexCount, 700) << c.what << s.output;
    ASSERT_EQ(object.faceCount, 1200) << c.what;
    // Faces are indices, so no encoding may change even one of the 3600.
    for (int32_t i = 0; i < 3 * 1200; ++i) ASSERT_EQ(object.faces[i], mesh.faces[i]) << c.what << i;
    for (int k = 0; k < 3; ++k) {
      // Encoding 0 stores the floats themselves, 1 uses 8 bits for each value and 3 the number of
      // bits in the options.
      float step = c.options.vertexEncoding == 0 ? 0
                   : c.options.vertexEncoding == 1 ? QuantisationStep(mesh.positions, k, 3, 8)
                                                   : QuantisationStep(mesh.positions, k, 3, c.options.positionBits);
      // Rounding to the nearest step is off by half a step at most; the small factor and addend
      // leave room for float arithmetic. Positions span nearly 100, so 11 bits allow about 100 /
      // 2047 / 2 = 0.024.
      for (int32_t i = 0; i < 700; ++i)
        ASSERT_NEAR(Vertex(object, i)[k], mesh.positions[3 * i + k], step / 2 * 1.001f + 1e-5f) << c.what << i;
    }
    for (int32_t i = 0; i < 700; ++i) {
      const float* v = Vertex(object, i);
      // The fourth numbers are 1 for the position and 0 for the normal, so a 4x4 matrix moves the
      // one and only turns the other.
      EXPECT_EQ(v[3], 1.0f);
      EXPECT_EQ(v[7], 0.0f);
      double dot = v[4] * mesh.normals[3 * i] + v[5] * mesh.normals[3 * i + 1] + v[6] * mesh.normals[3 * i + 2];
      // The source normals have length 1, so the product is the cosine of the angle times the
      // length of the loaded normal: one that came out too short fails as well. The packed limit
      // allows 0.1 radian.
      ASSERT_GT(dot, c.options.vertexEncoding == 3 ? std::cos(0.1) : c.options.vertexEncoding == 1 ? 0.99 : 0.99999) << c.what << i;
      // Two channels of u and v make four interleaved components, each with a range and step of
      // its own.
      for (int k = 0; k < 4; ++k) {
        float step = c.options.vertexEncoding == 0 ? 0
                     : c.options.vertexEncoding == 1 ? QuantisationStep(mesh.texCoords, k, 4, 8)
                                                     : QuantisationStep(mesh.texCoords, k, 4, c.options.texCoordBits);
        ASSERT_NEAR(v[8 + k], mesh.texCoords[4 * i + k], step / 2 * 1.001f + 1e-6f) << c.what << i;
      }
    }
  }
}

// Arithmetic coding only changes how the quantised values are stored: every frame of a
// many-keyed object (decoded side by side) must hold the same floats, to the bit, as with the
// raw bits.
TEST(MeshRoundTrip, ArithmeticCodingDecodesToTheSameFloatsAsRawBits) {
  std::vector<V3dMesh> meshes;
  for (uint32_t k = 0; k < 12; ++k) meshes.push_back(RandomMesh(300, 200, 2, 40 + k));
  // The meshes after the first become vertex keys, which bring no faces of their own, so all of
  // them must fit the first one's.
  for (size_t k = 1; k < meshes.size(); ++k) meshes[k].faces = meshes[0].faces;  // one topology
  const V3dDocument doc = OneObject(meshes);
  LoadedScene coded = LoadBytes(Write(doc, {.vertexEncoding = 3}), true);
  LoadedScene raw = LoadBytes(Write(doc, {.vertexEncoding = 3, .arithmetic = false}), true);
  ASSERT_TRUE(coded.ok) << coded.output;
  ASSERT_TRUE(raw.ok) << raw.output;
  const SceneObject& a = coded.scene->objects[0];
  const SceneObject& b = raw.scene->objects[0];
  ASSERT_EQ(a.frameCount, 12);
  ASSERT_EQ(b.frameCount, 12);
  for (int32_t f = 0; f < a.frameCount; ++f) {
    ASSERT_EQ(a.frames[f].vertexCount, 300);
    // Comparing bytes is stricter than comparing floats: 0 and -0 would count as different.
    EXPECT_EQ(std::memcmp(a.frames[f].vertices, b.frames[f].vertices, sizeof(float) * 300 * 8), 0) << "frame " << f;
    EXPECT_EQ(std::memcmp(a.frames[f].texCoords, b.frames[f].texCoords, sizeof(float) * 300 * 4), 0) << "frame " << f;
  }
}

TEST(MeshRoundTrip, FlippedNormalsAreNegatedInEveryEncoding) {
  V3dMesh mesh = RandomMesh(20, 10, 0, 3);
  for (int encoding : {0, 1, 3}) {
    V3dDocument doc = OneObject({mesh});
    // The flag sits on the key and the mesh is left alone, so the loader has to turn the normals
    // round. A right result gives a product near -1.
    doc.objects[0].keys[0].flipNormals = true;
    LoadedScene s = LoadBytes(Write(doc, {.vertexEncoding = encoding}), true);
    ASSERT_TRUE(s.ok);
    // Vertex 5 has its normal at 3 * 5 = 15 to 17 in the mesh.
    const float* v = Vertex(s.scene->objects[0], 5);
    double dot = v[4] * mesh.normals[15] + v[5] * mesh.normals[16] + v[6] * mesh.normals[17];
    EXPECT_LT(dot, -0.99) << encoding;
  }
}

TEST(PackedStream, FaceCodesOneOneOneThenZero) {
  BitSink bits;
  bits.PutRaw(0, 2);  // raw block
  // Code 1 takes the next index not used yet, so the first three give 0, 1, 2. The last one gives
  // 3: the repeats in between do not move that counter.
  for (uint32_t code : {1, 1, 1, 0, 0, 1}) bits.PutRaw(code, 2);
  PackedDecoder decoder;
  decoder.Start(bits.Bytes().data(), bits.Bytes().size());
  std::vector<int32_t> indices;
  ASSERT_TRUE(decoder.ReadFaceStream(4, 2, indices));
  ASSERT_EQ(indices.size(), 6u);
  // 0 with parity 1 repeats recent[1]; the next 0, with parity 0, recent[2].
  const int32_t expected[6] = {0, 1, 2, 1, 0, 3};
  for (int i = 0; i < 6; ++i) EXPECT_EQ(indices[i], expected[i]) << i;
}

TEST(PackedStream, ArithmeticBlocksRoundTripForEverySymbolWidth) {
  std::mt19937 rng(11);
  for (int m = 1; m <= PackedDecoder::kMaxSymbolBits; ++m) {
    BlockValues block;
    std::vector<int> widths;
    for (int i = 0; i < 3000; ++i) {
      // Widths run from 1 to 20 bits, so with most symbol widths some values are narrower than a
      // symbol and others wider.
      int bits = 1 + int(rng() % 20);
      // Skewed values so the model adapts far, and some long runs that force rescaling.
      uint32_t v = i % 7 == 0 ? uint32_t(rng()) & ((1u << bits) - 1) : (i / 500) & ((1u << bits) - 1);
      block.Add(v, bits);
    }
    BitSink bits;
    PutArithmeticBlock(bits, block, m);
    bits.PutRaw(0x2A5, 10);  // a raw field after the block must be found where it was written
    PackedDecoder decoder;
    decoder.Start(bits.Bytes().data(), bits.Bytes().size());
    // The order matters: Start, BeginBlock, the values, EndBlock, and only then raw fields.
    // ReadValue is told each width by its caller and needs the one the value was added with.
    decoder.BeginBlock();
    for (size_t i = 0; i < block.values.size(); ++i)
      ASSERT_EQ(decoder.ReadValue(block.widths[i]), block.values[i]) << "m " << m << " value " << i;
    // Has to leave the reader at the first bit after the block; one bit off and the raw field
    // below comes out wrong.
    decoder.EndBlock();
    EXPECT_EQ(decoder.ReadRaw(10), 0x2A5u) << m;
    EXPECT_FALSE(decoder.Corrupt()) << decoder.Problem();
  }
}

TEST(PackedStream, CorruptDataIsReportedNotReadPast) {
  struct Case {
    const char* what;
    // Low bits are read first: 0x01 | (15 << 2) = 61 gives mode 1 from two bits, then width 15. In
    // the last row the width is accepted, but a single byte follows for ten faces.
    std::vector<uint8_t> bytes;
  } cases[] = {
      {"empty", {}},
      {"symbol width 0", {0x01}},                // mode 1, width 0
      {"symbol width 15", {0x01 | (15 << 2)}},   // mode 1, width 15
      {"cut arithmetic block", {0x01 | (8 << 2), 0xFF}},
  };
  for (const Case& c : cases) {
    PackedDecoder decoder;
    decoder.Start(c.bytes.data(), c.bytes.size());
    std::vector<int32_t> indices;
    // Failure shows twice, in the result and in Corrupt().
    EXPECT_FALSE(decoder.ReadFaceStream(100, 10, indices)) << c.what;
    EXPECT_TRUE(decoder.Corrupt()) << c.what;
  }
  // A literal index beyond the vertex count.
  BitSink bits;
  // Raw mode, then code 3, which announces a literal index. Four bits can hold 9, but nine
  // vertices end at index 8.
  bits.PutRaw(0, 2);
  bits.PutRaw(3, 2);
  bits.PutRaw(9, 4);
  PackedDecoder decoder;
  decoder.Start(bits.Bytes().data(), bits.Bytes().size());
  std::vector<int32_t> indices;
  EXPECT_FALSE(decoder.ReadFaceStream(9, 1, indices));
}

TEST(MeshDecode, ByteEncodingWithEqualTopAndBaseGivesThatValue) {
  Bytes payload;
  payload.Zeros(30).Put(uint8_t(1));                       // pose, visible
  payload.Put(uint16_t(0xFFFF)).Put(uint8_t(0)).Put(uint8_t(0)).Put(uint32_t(0));
  // Three vertices and one face, the numbers the topology report below repeats.
  payload.Put(uint16_t(3)).Put(uint16_t(1)).Put(uint32_t(0)).Put(uint32_t(0));
  payload.Put(uint8_t(1));                                 // encoding 1
  for (int k = 0; k < 6; ++k) payload.Put(2.5f).Put(2.5f); // top = base
  // Six components of three vertices make 18 bytes. Their range is 2.5 - 2.5 = 0, so 0, 128 and
  // 255 must all decode to 2.5.
  for (int k = 0; k < 6; ++k) payload.Put(uint8_t(0)).Put(uint8_t(128)).Put(uint8_t(255));
  BitSink faces;
  faces.PutRaw(0, 2);
  for (int i = 0; i < 3; ++i) faces.PutRaw(1, 2);
  payload.Append(faces.Bytes());
  Bytes b = SceneHeader({.tracks = 1, .objects = 1});
  TrackHeader(b, "flat", 1, 0);
  // Kind 4 is a topology key, which carries faces as well as vertices.
  Key(b, 0, 4, payload.data);
  LoadedScene s = LoadBytes(b.data, true);
  ASSERT_TRUE(s.ok) << s.output;
  const SceneObject& object = s.scene->objects[0];
  ASSERT_EQ(object.vertexCount, 3);
  // The normal is expected to be 2.5 in each component too: the loader does not bring it to length
  // 1.
  for (int32_t i = 0; i < 3; ++i)
    for (int k : {0, 1, 2, 4, 5, 6}) EXPECT_EQ(Vertex(object, i)[k], 2.5f) << i << " " << k;
  EXPECT_THAT(s.output, HasSubstr("Topology change: 1 faces, 3 vertices, 0 uvchans, material 65535 \n"));
}

TEST(MeshUpdate, VertexKeysBlendBetweenAndCopyAtTheirTimes) {
  // b and c start as copies, so they differ from a just by the shifts below, and those can be read
  // straight off the vertices.
  V3dMesh a = RandomMesh(30, 10, 1, 1), b = a, c = a;
  for (float& v : b.positions) v += 10;
  for (float& v : c.positions) v -= 4;
  for (float& v : b.texCoords) v += 1;
  LoadedScene s = LoadBytes(Write(OneObject({a, b, c}), {.vertexEncoding = 0}), true);
  ASSERT_TRUE(s.ok);
  SceneObject& object = s.scene->objects[0];
  EXPECT_FALSE(object.singleFrame);
  struct Case {
    // Expected offsets of y and u from mesh a. At 1.5 s, halfway between +10 and -4, y is off by
    // 3. At 9 s the last key still holds, and the final row goes back to 0 to show that time may
    // run backwards.
    float t, shift, uvShift;
  } cases[] = {{0.5f, 5, 0.5f}, {1, 10, 1}, {1.5f, 3, 0.5f}, {2, -4, 0}, {9, -4, 0}, {0, 0, 0}};
  for (const Case& k : cases) {
    UpdateObject(object, k.t);
    for (int32_t i = 0; i < 30; ++i) {
      ASSERT_NEAR(Vertex(object, i)[1], a.positions[3 * i + 1] + k.shift, 1e-4) << k.t;
      ASSERT_NEAR(Vertex(object, i)[8], a.texCoords[2 * i] + k.uvShift, 1e-5) << k.t;
    }
  }
}

TEST(MeshUpdate, BlendingFramesAllocatesNothing) {
  V3dMesh a = RandomMesh(500, 200, 2, 5), b = a;
  for (float& v : b.positions) v *= 2;
  LoadedScene s = LoadBytes(Write(OneObject({a, b})), true);
  ASSERT_TRUE(s.ok);
  SceneObject& object = s.scene->objects[0];
  // Set before counting starts, so work done for tangents during the updates is measured too.
  object.needsTangents = true;
  int64_t before = AllocationCount();
  // The times go from 0 to 0.98 s, between the two keys, so nearly every call has to blend.
  for (int frame = 0; frame < 50; ++frame) UpdateObject(object, float(frame) / 50.0f);
  EXPECT_EQ(AllocationCount() - before, 0);
  EXPECT_TRUE(object.geometryDirty);
  // Blended vertices get their tangent spaces when a shader asks for them.
  const float* v = Vertex(object, 7);
  EXPECT_NEAR(v[14] * v[14] + v[15] * v[15] + v[16] * v[16], 1, 1e-4);
}

TEST(MeshUpdate, SingleTopologyKeyLoadsOnce) {
  LoadedScene s = LoadBytes(Write(OneObject({RandomMesh(10, 4, 0, 2)})), true);
  ASSERT_TRUE(s.ok);
  SceneObject& object = s.scene->objects[0];
  EXPECT_TRUE(object.singleFrame);
  // The arrays must start on 16-byte boundaries.
  EXPECT_EQ(reinterpret_cast<uintptr_t>(object.vertices) % 16, 0u);
  EXPECT_EQ(reinterpret_cast<uintptr_t>(object.faces) % 16, 0u);
  // Cleared by hand, so that it shows whether a later update touches the geometry again.
  object.geometryDirty = false;
  testing::internal::CaptureStdout();
  // The result is the vertex count, given even when there is nothing to do. Empty output means
  // that the topology was not loaded a second time.
  for (float t : {0.5f, 3.0f, 9.0f}) EXPECT_EQ(UpdateObject(object, t), 10);
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
  EXPECT_FALSE(object.geometryDirty);
  EXPECT_STREQ(object.name, "thing");
}

TEST(MeshUpdate, ObjectWithoutTopologyAtTimeZeroIsDisabled) {
  V3dDocument doc = OneObject({RandomMesh(10, 4, 0, 2)});
  // 4800 ticks are 1 s, so nothing describes the object at time 0.
  doc.objects[0].keys[0].ticks = 4800;
  LoadedScene s = LoadBytes(Write(doc), true);
  ASSERT_TRUE(s.ok);
  EXPECT_THAT(s.output, HasSubstr("Error: object has no topology to use at this timecode. \n"));
  EXPECT_EQ(s.scene->objects[0].track, nullptr);
  // Disabling is final: at 2 s the key would apply, but the object still yields no vertices.
  EXPECT_EQ(UpdateObject(s.scene->objects[0], 2), 0);
}

TEST(MeshUpdate, CorruptPackedDataDisablesOnlyThatObject) {
  V3dDocument doc = OneObject({RandomMesh(50, 40, 1, 9)});
  doc.objects.push_back(doc.objects[0]);
  doc.objects[1].name = "broken";
  doc.objects[1].keys[0].materialIndex = 3;  // not an instance of the first
  std::vector<uint8_t> bytes = Write(doc);
  // The second object's vertex data opens with the raw bounds of position x; a width byte of
  // 200 bits cannot be decoded.
  std::string name = "broken";
  auto at = std::search(bytes.begin(), bytes.end(), name.begin(), name.end());
  ASSERT_NE(at, bytes.end());
  // From the name on come 68 bytes of track header, 9 of key header and 52 of payload before the
  // vertex data. The payload hand-built above adds up the same way: 31 for pose and visibility, 8,
  // 12, and 1 for the encoding.
  size_t vertexData = size_t(at - bytes.begin()) + 68 + 9 + 52;
  // Two 4-byte bounds come before the width byte.
  bytes[vertexData + 8] = 200;
  LoadedScene s = LoadBytes(bytes, true);
  ASSERT_TRUE(s.ok);
  EXPECT_THAT(s.output, HasSubstr("Error: object 'broken' key 0: vertices: float stream wider than 32 bits. "
                                  "The object is not drawn.\n"));
  EXPECT_EQ(s.scene->objects[1].track, nullptr);
  EXPECT_EQ(s.scene->objects[0].vertexCount, 50);
}

// Objects are pre-decoded side by side; their reports still come in the order of the objects.
TEST(MeshUpdate, ReportsOfCorruptObjectsComeInObjectOrder) {
  V3dDocument doc = OneObject({RandomMesh(50, 40, 1, 9)});
  const char* names[] = {"bad_aa", "goodie", "bad_bb", "bad_cc"};  // six letters, as "broken" above
  doc.objects[0].name = names[0];
  for (int i = 1; i < 4; ++i) {
    doc.objects.push_back(doc.objects[0]);
    doc.objects[size_t(i)].name = names[i];
    // The first object keeps 65535 and the others get 4, 5 and 6. With equal materials they would
    // become instances of the first, which is itself broken.
    doc.objects[size_t(i)].keys[0].materialIndex = uint16_t(3 + i);  // no instances of each other
  }
  std::vector<uint8_t> bytes = Write(doc);
  for (const char* bad : {"bad_aa", "bad_bb", "bad_cc"}) {
    std::string name = bad;
    auto at = std::search(bytes.begin(), bytes.end(), name.begin(), name.end());
    ASSERT_NE(at, bytes.end());
    bytes[size_t(at - bytes.begin()) + 68 + 9 + 52 + 8] = 200;  // as above
  }
  LoadedScene s = LoadBytes(bytes, true);
  ASSERT_TRUE(s.ok);
  const size_t a = s.output.find("Error: object 'bad_aa' key 0"), b = s.output.find("Error: object 'bad_bb' key 0"),
               c = s.output.find("Error: object 'bad_cc' key 0");
  ASSERT_NE(a, std::string::npos) << s.output;
  ASSERT_NE(b, std::string::npos) << s.output;
  ASSERT_NE(c, std::string::npos) << s.output;
  EXPECT_LT(a, b);
  EXPECT_LT(b, c);
  EXPECT_EQ(s.output.find("'goodie'"), std::string::npos) << s.output;
  // The intact object must decode in full although its neighbours on both sides fail.
  EXPECT_EQ(s.scene->objects[1].vertexCount, 50);
}

TEST(Instancing, IdenticalStaticObjectsShareTheFirstOnesVertices) {
  V3dMesh mesh = RandomMesh(40, 20, 1, 4);
  V3dDocument doc = OneObject({mesh}, 2);
  doc.objects.push_back(doc.objects[0]);
  LoadedScene s = LoadBytes(Write(doc), true);
  ASSERT_TRUE(s.ok);
  EXPECT_THAT(s.output, HasSubstr("1 of 2 objects are only instances.\n"));
  EXPECT_EQ(s.scene->objects[1].master, &s.scene->objects[0]);
  // An instance holds no frames of its own, yet it still knows its face count.
  EXPECT_EQ(s.scene->objects[1].frames, nullptr);
  EXPECT_EQ(s.scene->objects[1].faceCount, 20);

  // Same mesh but another material: that alone rules out sharing.
  doc.objects[1].keys[0].materialIndex = 1;
  s = LoadBytes(Write(doc), true);
  ASSERT_TRUE(s.ok);
  EXPECT_THAT(s.output, HasSubstr("No instance objects detected.\n"));
  EXPECT_EQ(s.scene->objects[1].master, nullptr);
}

// Objects are matched by a hash of their geometry, but each still shares the vertices of the
// first earlier object of the same geometry, and a position of -0 matches one of 0.
TEST(Instancing, EachObjectSharesTheFirstEarlierObjectOfItsGeometry) {
  V3dMesh a = RandomMesh(30, 10, 1, 21), b = RandomMesh(30, 10, 1, 22);
  // 0 and -0 compare equal but differ in their sign bit, so a hash over the plain bytes would keep
  // the two meshes apart.
  a.positions[4] = 0.0f;
  V3dMesh negativeZero = a;
  negativeZero.positions[4] = -0.0f;
  V3dDocument doc = OneObject({a, b, negativeZero});
  // Dropping the later keys leaves each object static, with one topology key whose mesh is chosen
  // below.
  doc.objects[0].keys.resize(1);
  const int32_t meshes[5] = {0, 1, 2, 1, 0};
  doc.objects.resize(5, doc.objects[0]);
  for (int o = 0; o < 5; ++o) {
    doc.objects[size_t(o)].name = "object" + std::to_string(o);
    doc.objects[size_t(o)].keys[0].mesh = meshes[o];
  }
  // Stored as plain floats, the -0 reaches the file with its sign.
  LoadedScene s = LoadBytes(Write(doc, {.vertexEncoding = 0}), true);
  ASSERT_TRUE(s.ok) << s.output;
  EXPECT_THAT(s.output, HasSubstr("3 of 5 objects are only instances.\n"));
  const SceneObject* objects = s.scene->objects;
  EXPECT_EQ(objects[0].master, nullptr);
  EXPECT_EQ(objects[1].master, nullptr);
  EXPECT_EQ(objects[2].master, &objects[0]);
  EXPECT_EQ(objects[3].master, &objects[1]);
  // Object 2 has this geometry too but is an instance itself; the master is the first object, so
  // instances do not form chains.
  EXPECT_EQ(objects[4].master, &objects[0]);
}

TEST(Instancing, InstanceOfADisabledObjectIsDisabledToo) {
  V3dDocument doc = OneObject({RandomMesh(12, 6, 0, 8)});
  doc.objects.push_back(doc.objects[0]);
  doc.objects[0].keys[0].ticks = 4800;  // no topology at time 0: the would-be master is disabled
  LoadedScene s = LoadBytes(Write(doc), true);
  ASSERT_TRUE(s.ok);
  // The keys lie at 1 s and 0 s and the objects are still matched, so the second is lost with its
  // master although it has topology at time 0.
  EXPECT_EQ(s.scene->objects[1].master, &s.scene->objects[0]);
  EXPECT_THAT(s.output, HasSubstr("Error: object 'thing' shares the vertices of an object that is not drawn; "
                                  "it is not drawn either.\n"));
  EXPECT_EQ(s.scene->objects[1].track, nullptr);
  EXPECT_EQ(UpdateObject(s.scene->objects[1], 0.5f), 0);
}
