/*
 * Builds a complete scene description as one JSON value and writes it out as text. Meshes and
 * materials come first under names, the camera and lights get sampled circular paths, and the
 * objects refer back to the meshes and materials by those names. The content is computed from
 * fixed formulas, so each run produces the same scene.
 */
#include "demo/showcase/media/instance_scene.h"

#include <cmath>
#include <fstream>
#include <iostream>

#include <nlohmann/json.hpp>

namespace {

constexpr double kPi = 3.14159265358979;
// The field has 7 x 7 = 49 blocks.
constexpr int kSide = 7;        // blocks along each side of the field
constexpr double kSpacing = 2.2;
constexpr double kOrbit = 4.0;  // seconds of one camera orbit, looped for as long as the scene plays

nlohmann::json Vec(double x, double y, double z) { return nlohmann::json::array({x, y, z}); }

}  // namespace

bool WriteInstanceScene(const std::string& path) {
  using nlohmann::json;
  json scene = {
      {"start", 0},
      {"end", 10},
      {"background", Vec(0.02, 0.02, 0.05)},
      {"ambient", Vec(0.12, 0.12, 0.15)},
      {"meshes", {{"block", {{"import", "meshes/cube.obj"}}}, {"floor", {{"import", "meshes/floor.obj"}}}}},
  };
  scene["materials"] = json::array({
      {{"name", "block"}, {"displayName", "bump-mapped brick block"}, {"diffuse", Vec(1, 1, 1)},
       {"ambient", Vec(1, 1, 1)}, {"specular", Vec(1, 1, 1)}, {"specularLevel", 0.8}, {"glossiness", 0.3},
       {"opacity", 1}, {"maps", {{"base", "maps/bricks.png"}, {"bump", "maps/bricks_h.png"}}}},
      {{"name", "floor"}, {"displayName", "marble floor with detail"}, {"diffuse", Vec(0.8, 0.8, 0.8)},
       {"ambient", Vec(1, 1, 1)}, {"specular", Vec(1, 1, 1)}, {"specularLevel", 0.5}, {"glossiness", 0.5},
       {"opacity", 1}, {"maps", {{"base", "maps/marble.jpg"}, {"detail", "maps/detail.png"}}}},
  });
  // The camera circles the field once per orbit; its loop key repeats that orbit.
  json cameraKeys = json::array();
  // Nine keys cover eight steps: key 2 is at 1 second and a quarter turn, position (13, 6.5, 0).
  // Key 8 repeats the place of key 0 one full turn later, so the loop closes without a jump.
  for (int k = 0; k <= 8; ++k) {
    double t = kOrbit * k / 8, a = 2 * kPi * k / 8;
    json key = {{"time", t}, {"position", Vec(13 * std::sin(a), 6.5, 13 * std::cos(a))}, {"target", Vec(0, 0.5, 0)}, {"fov", 1.1}};
    // Only the first key carries the loop range, from 0 to kOrbit. The scene lasts 10 seconds,
    // which makes two and a half orbits.
    if (k == 0) key["loop"] = {0, kOrbit};
    cameraKeys.push_back(key);
  }
  scene["cameras"] = json::array({{{"name", "orbit"}, {"keys", cameraKeys}}});
  // Red, green and blue lights sweep over the blocks at different speeds, each with a range.
  json lights = json::array();
  const double colours[3][3] = {{1, 0.25, 0.2}, {0.3, 1, 0.3}, {0.3, 0.4, 1}};
  for (int l = 0; l < 3; ++l) {
    json keys = json::array();
    // Twenty-one keys half a second apart reach the scene's end at 10 seconds; a longer scene
    // needs more of them. The lamps turn at 0.6, 0.85 and 1.1 radians per second on radii 4, 6 and
    // 8, and start 2.1 radians apart.
    for (int k = 0; k <= 20; ++k) {
      double t = k * 0.5, a = t * (0.6 + 0.25 * l) + l * 2.1, r = 4 + 2 * l;
      keys.push_back({{"time", t}, {"position", Vec(r * std::sin(a), 2.2, r * std::cos(a))},
                      {"colour", Vec(colours[l][0], colours[l][1], colours[l][2])}, {"range", 9}});
    }
    lights.push_back({{"name", "lamp" + std::to_string(l)}, {"keys", keys}});
  }
  scene["lights"] = lights;
  json objects = json::array();
  // The mesh and material strings must match the names defined above, so renaming one means
  // changing both places.
  objects.push_back({{"name", "floor"},
                     {"keys", json::array({{{"time", 0}, {"topology", {{"mesh", "floor"}, {"material", "floor"}}}},
                                           {{"time", 0}, {"position", Vec(0, -1, 0)}}})}});
  for (int j = 0; j < kSide; ++j) {
    for (int i = 0; i < kSide; ++i) {
      // Subtracting half of kSide - 1 centres the field on the origin: i = 0 gives -6.6 and i = 6
      // gives 6.6, well inside the camera's radius of 13.
      double x = (i - (kSide - 1) / 2.0) * kSpacing, z = (j - (kSide - 1) / 2.0) * kSpacing;
      // The sine and cosine product stays within -1 and 1, so heights lie between 0.5 and 1.5. A
      // mesh reaching from -1 to 1, scaled by height and centred at height - 1, stands with its
      // base at -1, the floor's level.
      double height = 0.6 + 0.5 * std::sin(i * 0.9 + j * 1.7) * std::cos(i * 0.4 - j * 0.6) + 0.4;
      // The remainder is taken first: i = 2, j = 1 gives 11 % 8 = 3 and a turn of 3 * kPi / 16.
      // The rotation below is a quaternion about the y axis, x, y, z, w, hence the half angles.
      double turn = (i * 3 + j * 5) % 8 * kPi / 16;
      // Blocks share one mesh and one material and differ in name, position, rotation and scale,
      // which is what lets them be instances.
      objects.push_back(
          {{"name", "block" + std::to_string(j * kSide + i)},
           {"keys", json::array({{{"time", 0}, {"topology", {{"mesh", "block"}, {"material", "block"}}}},
                                 {{"time", 0}, {"position", Vec(x, height - 1, z)},
                                  {"rotation", {0, std::sin(turn / 2), 0, std::cos(turn / 2)}},
                                  {"scale", Vec(0.7, height, 0.7)}}})}});
    }
  }
  scene["objects"] = objects;
  std::ofstream file(path);
  file << scene.dump(1) << "\n";
  // A failed open leaves the stream in an error state too, so this test also covers a path that
  // cannot be created.
  if (!file) {
    std::cerr << "Error: cannot write " << path << "\n";
    return false;
  }
  return true;
}
