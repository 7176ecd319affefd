/*
 * Builds scene descriptions as JSON, turns them into pictures and measures those pictures. A test
 * starts from the skeleton that Scene returns, appends materials, lights and objects to its
 * arrays, and hands it to Play, which writes it to the scratch folder and goes on to PlayFiles.
 * There the sources are lined up one second each in a composition and captured through
 * CaptureGalleryCase. The constructor makes the scratch folder and the destructor removes it, so
 * images and texts have to be written between the two and before the play that uses them. The run
 * counter keeps the files of successive plays apart, while the log is handed to each capture anew.
 */
#include "tests/scene_play/played_scene.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cmath>
#include <filesystem>
#include <fstream>

namespace fs = std::filesystem;

Json Scene(Rgb background, Rgb ambient) {
  Json quad = {{"positions", {-1, -1, 0, 1, -1, 0, 1, 1, 0, -1, 1, 0}},
               {"faces", {0, 1, 2, 0, 2, 3}},
               {"uvs", {{0, 0, 1, 0, 1, 1, 0, 1}}}};
  // The uvs are a list within a list, filled below through index 0, while positions and faces are
  // flat.
  Json cube = {{"positions", Json::array()}, {"faces", Json::array()}, {"uvs", {Json::array()}}};
  // Four corners per face, so that each face has its own normals and (u, v) 0 ... 1.
  const int axes[6][3] = {{0, 1, 2}, {0, 1, 2}, {1, 2, 0}, {1, 2, 0}, {2, 0, 1}, {2, 0, 1}};
  // Even faces lie at +1 and odd ones at -1 on the third axis of their row: f = 3 has the row {1,
  // 2, 0} and is the face x = -1.
  for (int f = 0; f < 6; ++f) {
    float side = f % 2 ? -1.0f : 1.0f;
    const float corners[4][2] = {{-1, -1}, {1, -1}, {1, 1}, {-1, 1}};
    for (int c = 0; c < 4; ++c) {
      float p[3];
      // Mirroring the first axis on the negative side keeps the corners counter-clockwise seen
      // from outside; without it three faces would point inwards.
      p[axes[f][0]] = corners[c][0] * side;
      p[axes[f][1]] = corners[c][1];
      p[axes[f][2]] = side;
      for (float v : p) cube["positions"].push_back(v);
      // Taken from the unmirrored corner, so a texture reads the same way round from outside on
      // both sides.
      cube["uvs"][0].push_back((corners[c][0] + 1) / 2);
      cube["uvs"][0].push_back((corners[c][1] + 1) / 2);
    }
    // Each face adds four vertices, so face 2 starts at vertex 8 and gets 8, 9, 10 and 8, 10, 11.
    for (int i : {0, 1, 2, 0, 2, 3}) cube["faces"].push_back(4 * f + i);
  }
  // Eight shared corners, so the computed normals point out along the diagonals.
  Json box = {{"positions", {-1, -1, -1, 1, -1, -1, 1, 1, -1, -1, 1, -1, -1, -1, 1, 1, -1, 1, 1, 1, 1, -1, 1, 1}},
              {"faces", {0, 2, 1, 0, 3, 2, 4, 5, 6, 4, 6, 7, 0, 1, 5, 0, 5, 4,
                         2, 3, 7, 2, 7, 6, 1, 2, 6, 1, 6, 5, 0, 4, 7, 0, 7, 3}},
              {"uvs", {{0, 0, 1, 0, 1, 1, 0, 1, 0, 0, 1, 0, 1, 1, 0, 1}}}};
  Json scene;
  scene["end"] = 10;
  scene["background"] = background;
  scene["ambient"] = ambient;
  scene["meshes"] = {{"quad", quad}, {"cube", cube}, {"box", box}};
  scene["materials"] = Json::array();
  scene["cameras"] = {{{"name", "cam"},
                       {"keys", {{{"time", 0}, {"position", {0, 0, 5}}, {"target", {0, 0, 0}}, {"fov", 1.2}}}}}};
  scene["lights"] = Json::array();
  scene["objects"] = Json::array();
  return scene;
}

Json Light(std::array<float, 3> position, Rgb colour) {
  // Counts on over all scenes of the process, so no two lights share a name, but the number
  // depends on what ran before.
  static int count = 0;
  return {{"name", "light" + std::to_string(count++)},
          {"keys", {{{"time", 0}, {"position", position}, {"colour", colour}, {"range", 0}}}}};
}

Json Object(const std::string& name, const std::string& mesh, const Json& material,
            std::array<float, 3> position, float angle, std::array<float, 3> axis) {
  // A quaternion in the order x, y, z, w takes half the angle: 0.7854 about x gives (0.383, 0, 0,
  // 0.924).
  float s = std::sin(angle / 2);
  Json key = {{"time", 0},
              {"position", position},
              {"rotation", {axis[0] * s, axis[1] * s, axis[2] * s, std::cos(angle / 2)}},
              {"topology", {{"mesh", mesh}, {"material", material}}}};
  return {{"name", name}, {"keys", {key}}};
}

PlayedScenes::PlayedScenes() {
  std::string pattern = (fs::temp_directory_path() / "vae-played-XXXXXX").string();
  // mkdtemp writes the final name over the X's, hence the mutable string. On failure it returns
  // null and dir_ stays empty, which the destructor checks.
  const char* made = mkdtemp(pattern.data());
  dir_ = made ? made : "";
}

PlayedScenes::~PlayedScenes() {
  // With an error code remove_all reports a file system error instead of throwing, which in a
  // destructor would end the program.
  std::error_code ignored;
  if (!dir_.empty()) fs::remove_all(dir_, ignored);
}

void PlayedScenes::WriteImage(const std::string& name, const GalleryImage& image) const {
  // A failed ASSERT returns from this function only, and needs it to be void; the calling test
  // runs on, marked as failed.
  ASSERT_TRUE(WriteGalleryPng(File(name), image)) << name;
}

void PlayedScenes::WriteText(const std::string& name, const std::string& text) const {
  // The temporary stream closes at the end of the statement, so the file is written out before
  // anything reads it.
  std::ofstream(File(name), std::ios::binary) << text;
}

std::string PlayedScenes::CubeMap(const std::string& name) const {
  const char* faces[6] = {"LF", "RT", "UP", "DN", "FR", "BK"};
  const std::array<uint8_t, 3> colours[6] = {{255, 0, 0}, {0, 255, 0}, {0, 0, 255},
                                             {255, 255, 0}, {255, 0, 255}, {0, 255, 255}};
  for (int f = 0; f < 6; ++f) WriteImage(name + "_" + faces[f] + ".png", Solid(8, 8, colours[f]));
  return File(name + "_LF.png");
}

void PlayedScenes::PlaceMaps(Json& material) const {
  if (!material.contains("maps")) return;
  // The maps are changed in place. A string becomes a path; an object keeps its other members,
  // such as "cube", and only its "path" is replaced. Call it once per material, as a second call
  // would put the folder in front again.
  for (auto& [role, map] : material["maps"].items()) {
    if (map.is_string()) map = File(map.get<std::string>());
    else map["path"] = map["path"] == "sky" ? File("sky_LF.png") : File(map["path"]);
  }
}

std::vector<GalleryImage> PlayedScenes::Play(const std::vector<Json>& scenes, const std::vector<float>& times) {
  std::vector<std::string> sources;
  for (const Json& scene : scenes) {
    // runs_ is read before PlayFiles raises it, so scene0_0.json and scene0_1.json belong to the
    // run "played0".
    std::string name = "scene" + std::to_string(runs_) + "_" + std::to_string(sources.size()) + ".json";
    WriteText(name, scene.dump(1));
    sources.push_back(File(name));
  }
  return PlayFiles(sources, times);
}

std::vector<GalleryImage> PlayedScenes::PlayFiles(const std::vector<std::string>& sources,
                                                  const std::vector<float>& times) {
  GalleryCase gallery;
  gallery.name = "played" + std::to_string(runs_++);
  gallery.fps = 10;
  gallery.times = times;
  gallery.scenes = sources;
  gallery.playerOptions = playerOptions;
  Json description;
  description["preload"] = Json::array();
  Json layers = Json::array();
  for (size_t i = 0; i < sources.size(); ++i) {
    // Ids count from 1 and tie a layer to its footage. The second source, scene0_1.json, becomes
    // id 2 with scenes/scene0_1.v3d and fills seconds 1 to 2, so time 1.5 shows it. Sources of one
    // play need different stems.
    description["preload"].push_back(
        {{"id", i + 1}, {"file", "scenes/" + fs::path(sources[i]).stem().string() + ".v3d"}});
    layers.push_back({{"footage", i + 1},
                      {"start", i},
                      {"end", i + 1},
                      {"streams", {{"position", {0, 1}}, {"scale", {1, 1}}, {"opacity", 1}}}});
  }
  description["composition"] = {{"end", sources.size()}, {"layers", layers}};
  gallery.description = description.dump();
  std::vector<GalleryImage> frames;
  std::string error;
  // EXPECT, since ASSERT cannot be used in a function that returns a value.
  EXPECT_TRUE(CaptureGalleryCase(gallery, dir_ + "/" + gallery.name, &frames, &error, &log_)) << error;
  // Even after a failed capture there is one entry per time, so a caller's index stays in range.
  frames.resize(times.size());
  return frames;
}

GalleryImage Solid(int width, int height, std::array<uint8_t, 3> colour) {
  GalleryImage image;
  image.width = width, image.height = height;
  for (int i = 0; i < width * height; ++i) image.rgb.insert(image.rgb.end(), colour.begin(), colour.end());
  return image;
}

Rgb Mean(const GalleryImage& image, int x0, int y0, int x1, int y1) {
  Rgb sum = {0, 0, 0};
  int n = 0;
  for (int y = std::max(y0, 0); y < std::min(y1, image.height); ++y)
    for (int x = std::max(x0, 0); x < std::min(x1, image.width); ++x, ++n)
      for (int c = 0; c < 3; ++c) sum[c] += image.At(x, y)[c] / 255.0f;
  // The rectangle is clipped to the image; if nothing is left, the divisor 1 gives black instead
  // of a division by zero.
  for (float& v : sum) v /= float(std::max(n, 1));
  return sum;
}

GalleryImage Crop(const GalleryImage& image, int x0, int y0, int x1, int y1) {
  GalleryImage part;
  part.width = x1 - x0, part.height = y1 - y0;
  // Unlike Mean this does not clip: the rectangle must lie inside the image. Each row is copied as
  // one run of bytes, x1 being exclusive.
  for (int y = y0; y < y1; ++y)
    part.rgb.insert(part.rgb.end(), image.At(x0, y), image.At(x1, y));
  return part;
}

int CountUnlike(const GalleryImage& image, Rgb colour, float tolerance) {
  int n = 0;
  for (int y = 0; y < image.height; ++y)
    for (int x = 0; x < image.width; ++x)
      for (int c = 0; c < 3; ++c)
        if (std::fabs(image.At(x, y)[c] / 255.0f - colour[c]) > tolerance) {
          // One channel out of tolerance is enough, and the break counts the pixel once. For
          // colour 0.3 and tolerance 0.03 the levels 69 to 84 pass.
          ++n;
          break;
        }
  return n;
}

int CountLike(const GalleryImage& image, Rgb colour, float tolerance) {
  // The complement, so a pixel is alike only when all three channels are within tolerance.
  return image.width * image.height - CountUnlike(image, colour, tolerance);
}
