// Scenes compiled from JSON descriptions and imported models, loaded and evaluated by the
// player's code; and the v3dc program itself.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <fstream>

#include "scene/camera.h"
#include "scene/light.h"
#include "tests/scene/scene_bytes.h"
#include "tests/texture/image_fixtures.h"
#include "tools/v3dc/default_lighting.h"
#include "tools/v3dc/scene_description.h"

using nlohmann::json;
using testing::HasSubstr;

namespace {

// The floor passes through several sorts of key: a topology, new positions for the same four
// vertices, another topology with other counts and no material, and a step. quadUp must keep
// quad's vertex count and order, since the one blends into the other. Other tests patch this text
// or write it to a file, so a change here can move their results too.
const char* const kDescription = R"({
  "start": 0, "end": 10,
  "background": [0.1, 0.2, 0.3], "ambient": [0.5, 0.5, 0.5],
  "meshes": {
    "quad": {"positions": [0,0,0, 1,0,0, 1,1,0, 0,1,0], "faces": [0,1,2, 0,2,3],
             "uvs": [[0,0, 1,0, 1,1, 0,1]]},
    "quadUp": {"positions": [0,0,2, 1,0,2, 1,1,2, 0,1,2], "faces": [0,1,2, 0,2,3],
               "uvs": [[0,0, 1,0, 1,1, 0,1]]},
    "tri": {"positions": [0,0,0, 2,0,0, 0,2,0], "faces": [0,1,2]}
  },
  "materials": [
    {"name": "floor@glass", "displayName": "Floor", "opacity": 0.5,
     "maps": {"base": {"path": "maps/floor.png", "channel": 0}, "env": "maps/sky_LF.jpg"}}
  ],
  "cameras": [
    {"name": "main", "keys": [
      {"time": 0, "position": [0, 0, 10], "target": [0, 0, 0], "fov": 1.0, "loop": [1, 3]},
      {"time": 4, "position": [10, 0, 0], "target": [0, 0, 0], "fov": 0.5}
    ]}
  ],
  "lights": [
    {"name": "lamp", "keys": [
      {"time": 0, "position": [0, 5, 0], "colour": [1, 0, 0], "range": 100},
      {"time": 2, "position": [4, 5, 0], "colour": [0, 0, 1], "range": 50}
    ]}
  ],
  "objects": [
    {"name": "floor", "keys": [
      {"time": 0, "position": [0, 0, 0], "topology": {"mesh": "quad", "material": "floor@glass"}},
      {"time": 1, "position": [2, 0, 0], "vertices": "quadUp"},
      {"time": 2, "position": [2, 0, 0], "rotation": [0, 0, 0.7071068, 0.7071068], "scale": [2, 2, 2],
       "topology": {"mesh": "tri"}},
      {"time": 3, "step": true}
    ]}
  ]
})";

// Runs a description through the whole chain: document, file bytes, loaded scene. If either
// compile step fails, the error text comes back in the output of a scene that did not load, so
// tests read compiler and loader messages from the same place.
LoadedScene Compile(const json& description, V3dWriteOptions options = {}) {
  V3dDocument doc;
  std::string error;
  LoadedScene failed;
  if (!DescriptionToDocument(description, ".", doc, options, error)) {
    failed.output = error;
    return failed;
  }
  std::vector<uint8_t> bytes;
  if (!WriteV3d(doc, options, bytes, error)) {
    failed.output = error;
    return failed;
  }
  return LoadBytes(bytes, true);
}

}  // namespace

TEST(V3dcDescription, CompiledSceneEvaluatesAsDescribed) {
  // 2 is left out because the loader refuses it as an unknown vertex encoding. The others must
  // give the same scene within the tolerances below.
  for (int encoding : {0, 1, 3}) {
    json description = json::parse(kDescription);
    description["encoding"] = encoding;
    LoadedScene s = Compile(description);
    ASSERT_TRUE(s.ok) << s.output;
    Scene& scene = *s.scene;
    EXPECT_FLOAT_EQ(scene.endTime, 10);
    EXPECT_FLOAT_EQ(scene.backgroundColour[2], 0.3f);
    EXPECT_THAT(s.output, HasSubstr("Scene has 1 objects, 1 lights, 1 cams 1 materials \n"));
    EXPECT_THAT(s.output, HasSubstr("  Material:Floor\n  Maps: *.*.... (2 total)\n"));

    Camera& camera = scene.cameras[0];
    EXPECT_TRUE(camera.loops);
    EXPECT_FLOAT_EQ(camera.loopStart, 1);
    EXPECT_FLOAT_EQ(camera.loopEnd, 3);
    EvaluateCamera(camera, 0);
    // Column-major: elements 12 to 14 are the translation, which is where the world origin lands
    // in view space.
    float view[16];
    CameraViewMatrix(camera, view);
    // The target lies straight ahead, 10 units down the view's -z axis.
    EXPECT_NEAR(view[12], 0, 1e-3);
    EXPECT_NEAR(view[13], 0, 1e-3);
    EXPECT_NEAR(view[14], -10, 1e-3);
    EvaluateCamera(camera, 2);
    // Time 2 is half way between the keys at 0 and 4: (0, 0, 10) and (10, 0, 0) give (5, 0, 5),
    // and the field of view is (1.0 + 0.5) / 2 = 0.75. Elements 9 to 11 of m are the position.
    EXPECT_NEAR(camera.m[9], 5, 1e-3);
    EXPECT_NEAR(camera.m[11], 5, 1e-3);
    EXPECT_NEAR(camera.fieldOfView, 0.75f, 1e-6);
    // From +x, looking at the origin with y up: the target ahead, world y still up.
    EvaluateCamera(camera, 4);
    // Time 4 lies past the loop's end at 3, yet the last key's pose is expected: EvaluateCamera
    // does not wrap the time itself.
    CameraViewMatrix(camera, view);
    const float target[3] = {0, 0, 0}, above[3] = {0, 1, 0};
    const float expected[2][3] = {{0, 0, -10}, {0, 1, -10}};
    for (int p = 0; p < 2; ++p)
      for (int r = 0; r < 3; ++r) {
        const float* q = p == 0 ? target : above;
        // Multiplies the point, with w = 1, by one row of the view matrix. The second point must
        // land at y = 1, which a camera rolled about its axis would miss.
        EXPECT_NEAR(view[r] * q[0] + view[4 + r] * q[1] + view[8 + r] * q[2] + view[12 + r], expected[p][r], 1e-3)
            << p << " " << r;
      }

    Light& lamp = scene.lights[0];
    EvaluateLight(lamp, 1);
    EXPECT_NEAR(lamp.position[0], 2, 1e-5);
    EXPECT_NEAR(lamp.colour[0], 0.5f, 1e-5);
    EXPECT_NEAR(lamp.range, 75, 1e-4);

    SceneObject& floor = scene.objects[0];
    // Checked before the first UpdateObject: loading has already applied the opening topology key.
    EXPECT_EQ(floor.vertexCount, 4);
    EXPECT_EQ(floor.material, &scene.materials[0]);
    // Between the keys at 0 and 1 both pose and vertices blend. The vertex z and the x position
    // each go from 0 to 2, so both are 1 here.
    UpdateObject(floor, 0.5f);
    EXPECT_NEAR(floor.vertices[2 * kWorkingVertexFloats + 2], 1, 1e-3) << encoding;  // z half way up
    EXPECT_NEAR(floor.transform[9], 1, 1e-3);
    testing::internal::CaptureStdout();
    // Jumps over the vertex key at 1 to the topology at 2. The key after it is a step, so the pose
    // of key 2 holds unblended. This topology names no material, which shows as 65535 and must
    // become a null pointer, not an index.
    UpdateObject(floor, 2.5f);
    EXPECT_THAT(testing::internal::GetCapturedStdout(),
                HasSubstr("Topology change: 1 faces, 3 vertices, 0 uvchans, material 65535 \n"));
    EXPECT_EQ(floor.vertexCount, 3);
    EXPECT_EQ(floor.material, nullptr);
    // Quarter turn about z, scale 2: the x axis points along +y with length 2.
    EXPECT_NEAR(floor.transform[0], 0, 1e-3);
    // Elements 0 to 2 are the x axis and 3 to 5 the y axis, so the same quarter turn takes y to
    // -x, also at length 2.
    EXPECT_NEAR(floor.transform[1], 2, 1e-3);
    EXPECT_NEAR(floor.transform[3], -2, 1e-3);
    // Vertices stay in object space: x is tri's own 2, not the 4 that the scale would make.
    EXPECT_NEAR(floor.vertices[1 * kWorkingVertexFloats], 2, 1e-3);
  }
}

TEST(V3dcDescription, ReportsWhatItCannotCompile) {
  struct Case {
    const char* what;
    const char* edit;  // JSON merge patch onto the working description
    const char* error;
  } cases[] = {
      {"unknown mesh", R"({"objects": [{"name": "x", "keys": [{"time": 0, "topology": {"mesh": "nope"}}]}]})",
       "no mesh named \"nope\""},
      {"face out of range", R"({"meshes": {"tri": {"positions": [0,0,0], "faces": [0,1,2]}}})",
       "a face names a vertex the mesh does not have"},
      {"bad rotation", R"({"objects": [{"name": "x", "keys": [{"time": 0, "rotation": [1, 0]}]}]})",
       "\"rotation\" must be a quaternion"},
      {"vertex key first", R"({"objects": [{"name": "x", "keys": [{"time": 0, "vertices": "tri"}]}]})",
       "vertex keys need an earlier topology key"},
      {"wrong type", R"({"materials": [{"name": 5}]})", "wrong type"},
      {"no time", R"({"lights": [{"keys": [{"position": [0, 0, 0]}]}]})", "needs \"time\""},
      {"misspelt field", R"({"cameras": [{"name": "c", "keys": [{"time": 0, "feild": 1}]}]})",
       "unknown field \"feild\""},
  };
  for (const Case& c : cases) {
    // A merge patch merges objects but replaces arrays whole. The tri patch therefore leaves quad
    // in place, while a patch of "objects" leaves just the one faulty entry.
    json description = json::parse(kDescription);
    description.merge_patch(json::parse(c.edit));
    LoadedScene s = Compile(description);
    EXPECT_FALSE(s.ok) << c.what;
    EXPECT_THAT(s.output, HasSubstr(c.error)) << c.what;
  }
}

namespace {

// Packs three bytes into 24 bits and writes them as four 6-bit digits, highest first. A short last
// group is padded with '=': the 76-byte buffer built below leaves one byte over, so its text has
// 26 * 4 = 104 characters and ends in two '='.
std::string Base64(const std::vector<uint8_t>& bytes) {
  static const char* digits = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  std::string out;
  for (size_t i = 0; i < bytes.size(); i += 3) {
    uint32_t v = uint32_t(bytes[i]) << 16;
    if (i + 1 < bytes.size()) v |= uint32_t(bytes[i + 1]) << 8;
    if (i + 2 < bytes.size()) v |= bytes[i + 2];
    out += digits[(v >> 18) & 63];
    out += digits[(v >> 12) & 63];
    out += i + 1 < bytes.size() ? digits[(v >> 6) & 63] : '=';
    out += i + 2 < bytes.size() ? digits[v & 63] : '=';
  }
  return out;
}

// A triangle node moving from the origin to (10, 0, 0) over one second, and a camera node.
std::string WriteAnimatedGltf(const TempDir& dir) {
  // The layout must match the offsets written by hand in bufferViews: positions at 0, indices at
  // 36, key times at 44, translations at 52, 76 bytes in all.
  Bytes buffer;
  for (float v : {0.f, 0.f, 0.f, 1.f, 0.f, 0.f, 0.f, 1.f, 0.f}) buffer.Put(v);
  // The fourth index is padding. Without it the key times would start at 42, and glTF wants floats
  // at a multiple of 4.
  buffer.Put(uint16_t(0)).Put(uint16_t(1)).Put(uint16_t(2)).Put(uint16_t(0));
  buffer.Put(0.0f).Put(1.0f);
  for (float v : {0.f, 0.f, 0.f, 10.f, 0.f, 0.f}) buffer.Put(v);
  // A braced list whose elements are all pairs starting with a string becomes a JSON object, any
  // other an array. A missing pair of braces can therefore change the structure and still compile.
  json gltf = {
      {"asset", {{"version", "2.0"}}},
      {"scene", 0},
      {"scenes", {{{"nodes", {0, 1}}}}},
      {"nodes", {{{"name", "tri"}, {"mesh", 0}}, {{"name", "cam"}, {"camera", 0}, {"translation", {0, 0, 10}}}}},
      {"cameras", {{{"type", "perspective"}, {"perspective", {{"yfov", 0.8}, {"aspectRatio", 1.5}, {"znear", 1}, {"zfar", 100}}}}}},
      {"meshes", {{{"name", "tri"}, {"primitives", {{{"attributes", {{"POSITION", 0}}}, {"indices", 1}}}}}}},
      {"buffers", {{{"byteLength", buffer.data.size()},
                    {"uri", "data:application/octet-stream;base64," + Base64(buffer.data)}}}},
      {"bufferViews", {{{"buffer", 0}, {"byteOffset", 0}, {"byteLength", 36}},
                       {{"buffer", 0}, {"byteOffset", 36}, {"byteLength", 6}},
                       {{"buffer", 0}, {"byteOffset", 44}, {"byteLength", 8}},
                       {{"buffer", 0}, {"byteOffset", 52}, {"byteLength", 24}}}},
      {"accessors", {{{"bufferView", 0}, {"componentType", 5126}, {"count", 3}, {"type", "VEC3"},
                      {"min", {0, 0, 0}}, {"max", {1, 1, 0}}},
                     {{"bufferView", 1}, {"componentType", 5123}, {"count", 3}, {"type", "SCALAR"}},
                     {{"bufferView", 2}, {"componentType", 5126}, {"count", 2}, {"type", "SCALAR"},
                      {"min", {0}}, {"max", {1}}},
                     {{"bufferView", 3}, {"componentType", 5126}, {"count", 2}, {"type", "VEC3"}}}},
      {"animations", {{{"channels", {{{"sampler", 0}, {"target", {{"node", 0}, {"path", "translation"}}}}}},
                       {"samplers", {{{"input", 2}, {"output", 3}, {"interpolation", "LINEAR"}}}}}}},
  };
  std::string path = dir.FilePath("moving.gltf");
  // The unnamed stream closes at the end of the statement, so the file is complete before its path
  // is returned.
  std::ofstream(path) << gltf.dump();
  return path;
}

}  // namespace

TEST(V3dcImport, AnimatedGltfBecomesKeyedObjectsAndCameras) {
  TempDir dir;
  V3dDocument doc;
  std::string error;
  ASSERT_TRUE(ImportScene(WriteAnimatedGltf(dir), 10, doc, error)) << error;
  ASSERT_EQ(doc.objects.size(), 1u);
  // One second sampled 10 times a second, with a key at both ends: 10 + 1 = 11.
  EXPECT_EQ(doc.objects[0].keys.size(), 11u);
  ASSERT_EQ(doc.cameras.size(), 1u);
  std::vector<uint8_t> bytes;
  ASSERT_TRUE(WriteV3d(doc, {}, bytes, error)) << error;
  LoadedScene s = LoadBytes(bytes, true);
  ASSERT_TRUE(s.ok) << s.output;
  EXPECT_FLOAT_EQ(s.scene->endTime, 1);
  SceneObject& tri = s.scene->objects[0];
  EXPECT_EQ(tri.vertexCount, 3);
  // 0.25 and 0.95 fall between samples, so the blend between keys is checked too: x is 2.5 at
  // 0.25.
  for (float t : {0.0f, 0.25f, 0.5f, 0.95f}) {
    UpdateObject(tri, t);
    EXPECT_NEAR(tri.transform[9], 10 * t, 1e-3) << t;
  }
  Camera& camera = s.scene->cameras[0];
  EvaluateCamera(camera, 0.5f);
  EXPECT_NEAR(camera.m[11], 10, 1e-3);
  // The projection divides by the aspect ratio again: the vertical angle is the file's.
  EXPECT_NEAR(CameraVerticalAngle(camera, 1.5f), 0.8 * 180 / 3.14159265, 1e-3);
}

TEST(V3dcImport, ModelWithoutLightsGetsAHeadlightAtItsCameraAndAnAmbient) {
  TempDir dir;
  V3dDocument doc;
  std::string error;
  ASSERT_TRUE(ImportScene(WriteAnimatedGltf(dir), 10, doc, error)) << error;
  ASSERT_TRUE(doc.lights.empty());
  // A copy, as ApplyDefaultLighting changes the document it is given.
  V3dDocument unlit = doc;
  EXPECT_EQ(ApplyDefaultLighting(unlit, {false}), "");
  EXPECT_TRUE(unlit.lights.empty());

  std::string said = ApplyDefaultLighting(doc, {});
  EXPECT_EQ(said, "no lights in the model: added a headlight of 0.8 at camera \"" + doc.cameras[0].name +
                      "\" and a scene ambient of 0.2 (--no-headlight and --ambient V change this).");
  ASSERT_EQ(doc.lights.size(), 1u);
  const auto& keys = doc.lights[0].keys;
  ASSERT_EQ(keys.size(), doc.cameras[0].keys.size());
  // The headlight gets one key per camera key, at the same tick and place, so it travels with the
  // camera.
  for (size_t i = 0; i < keys.size(); ++i) {
    EXPECT_EQ(keys[i].ticks, doc.cameras[0].keys[i].ticks);
    EXPECT_EQ(keys[i].position, doc.cameras[0].keys[i].pose.translation);
    EXPECT_EQ(keys[i].colour, (std::array<float, 3>{0.8f, 0.8f, 0.8f}));
  }
  EXPECT_EQ(doc.ambient, (std::array<float, 3>{0.2f, 0.2f, 0.2f}));
  // A model with lights keeps them; an ambient asked for is taken.
  EXPECT_EQ(ApplyDefaultLighting(doc, {true, 0.8f, 0.5f}), "scene ambient 0.5 (--no-headlight and --ambient V change this).");
  // The options ask for a headlight again, but the one from the first call already counts as a
  // light, so no second is added.
  EXPECT_EQ(doc.lights.size(), 1u);
  EXPECT_EQ(doc.ambient, (std::array<float, 3>{0.5f, 0.5f, 0.5f}));
}

TEST(V3dcImport, JsonMeshFromObjFile) {
  TempDir dir;
  std::ofstream(dir.FilePath("square.obj")) << "o square\nv 0 0 0\nv 1 0 0\nv 1 1 0\nv 0 1 0\n"
                                           "vt 0 0\nvt 1 0\nvt 1 1\nvt 0 1\nf 1/1 2/2 3/3 4/4\n";
  V3dMesh mesh;
  std::string error;
  // The file has one four-cornered face and no normals: the import must split it into two
  // triangles, keep the corners shared and make the normals. The 2.0 is a scale, taking the
  // largest x from 1 to 2.
  ASSERT_TRUE(ImportMesh(dir.FilePath("square.obj"), "", 0, 2.0f, mesh, error)) << error;
  EXPECT_EQ(mesh.VertexCount(), 4);
  EXPECT_EQ(mesh.FaceCount(), 2);
  EXPECT_EQ(mesh.channelCount, 1);
  float maxX = 0;
  for (int i = 0; i < 4; ++i) maxX = std::max(maxX, mesh.positions[3 * i]);
  EXPECT_FLOAT_EQ(maxX, 2);
  EXPECT_NEAR(std::fabs(mesh.normals[2]), 1, 1e-5);
  EXPECT_FALSE(ImportMesh(dir.FilePath("missing.obj"), "", 0, 1, mesh, error));
}

TEST(V3dcProgram, CompilesADescriptionFile) {
  TempDir dir;
  std::ofstream(dir.FilePath("scene.json")) << kDescription;
  // Runs the program from the build directory, so v3dc must be built before this test.
  const std::string v3dc = std::string(VAE_BINARY_DIR) + "/tools/v3dc/v3dc";
  std::string out = dir.FilePath("scene.v3d");
  ASSERT_EQ(std::system((v3dc + " --encoding 1 " + dir.FilePath("scene.json") + " -o " + out + " > /dev/null").c_str()), 0);
  std::ifstream in(out, std::ios::binary);
  // The parentheses around the first iterator keep this from being parsed as a function
  // declaration.
  std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  LoadedScene s = LoadBytes(bytes, true);
  ASSERT_TRUE(s.ok) << s.output;
  EXPECT_EQ(s.scene->objectCount, 1);
  EXPECT_EQ(std::system((v3dc + " --help > /dev/null").c_str()), 0);
  EXPECT_NE(std::system((v3dc + " --encoding 2 x.json -o y.v3d 2> /dev/null").c_str()), 0);
  EXPECT_NE(std::system((v3dc + " " + dir.FilePath("none.json") + " -o y.v3d 2> /dev/null").c_str()), 0);
}
