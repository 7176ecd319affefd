// Scenes described in JSON, compiled by the v3dc tool and played by the real player with
// -capture, each as a full-screen layer of its own second, for the tests that judge a scene by
// its picture. Every description starts from Scene(): a camera at (0, 0, 5) looking at the
// origin and the meshes "quad" (side 2 in z = 0, facing +z), "cube" (side 2, four corners per
// face) and "box" (side 2, eight shared corners with normals along the diagonals).
#pragma once

#include <array>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "tests/gallery/gallery.h"

using Json = nlohmann::ordered_json;
using Rgb = std::array<float, 3>;

// Background and ambient colour; no lights, materials or objects yet.
Json Scene(Rgb background, Rgb ambient = {0, 0, 0});
Json Light(std::array<float, 3> position, Rgb colour);
// One topology key at time 0 with a pose: position and an angle in radians about an axis. The
// material is a name or an index (one beyond the materials: none).
Json Object(const std::string& name, const std::string& mesh, const Json& material,
            std::array<float, 3> position, float angle = 0, std::array<float, 3> axis = {1, 0, 0});

class PlayedScenes {
 public:
  PlayedScenes();
  ~PlayedScenes();
  PlayedScenes(const PlayedScenes&) = delete;
  PlayedScenes& operator=(const PlayedScenes&) = delete;

  // A file of the scratch folder, by which the descriptions name maps.
  std::string File(const std::string& name) const { return dir_ + "/" + name; }
  void WriteImage(const std::string& name, const GalleryImage& image) const;
  void WriteText(const std::string& name, const std::string& text) const;
  // Six faces NAME_LF.png ... of one colour each (red, green, blue, yellow, magenta, cyan in
  // the loader's face order); returns the name of the first, as an environment map is named.
  std::string CubeMap(const std::string& name) const;
  // The material's maps, named by file (or "sky" for the cube map CubeMap("sky") made), as
  // paths of the scratch folder.
  void PlaceMaps(Json& material) const;

  // Plays scene i (a description, or a model file's path) from i to i + 1 seconds at 160x120
  // and returns the pictures at the times; the test fails when v3dc or the player does.
  std::vector<GalleryImage> Play(const std::vector<Json>& scenes, const std::vector<float>& times);
  std::vector<GalleryImage> PlayFiles(const std::vector<std::string>& sources, const std::vector<float>& times);
  // What v3dc and the player printed during the last Play.
  const std::string& Log() const { return log_; }
  // More player options for the next plays ("-profile").
  std::string playerOptions;

 private:
  std::string dir_;
  std::string log_;
  int runs_ = 0;
};

GalleryImage Solid(int width, int height, std::array<uint8_t, 3> colour);

// Mean colour (0 ... 1) of the pixels x0 <= x < x1, y0 <= y < y1 (rows from the top).
Rgb Mean(const GalleryImage& image, int x0, int y0, int x1, int y1);
GalleryImage Crop(const GalleryImage& image, int x0, int y0, int x1, int y1);
// Pixels whose colour lies further than tolerance (0 ... 1, any channel) from colour.
int CountUnlike(const GalleryImage& image, Rgb colour, float tolerance);
int CountLike(const GalleryImage& image, Rgb colour, float tolerance);
