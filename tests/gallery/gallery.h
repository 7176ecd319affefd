// The picture gallery: small compositions described in JSON (tests/gallery/cases/NAME.json),
// played by the real player headless at a few fixed times through its capture path, and
// compared with reviewed reference pictures (tests/gallery/references/NAME-T.png). The test
// (gallery_test.cpp) and the tool behind scripts/gallery share everything here.
//
// A case file is a vaec description with one more top-level field, "gallery":
//   {"gallery": {"size": [160, 120], "times": [0, 0.5], "fps": 10, "tolerance": 3, "outliers": 16,
//                "texture_detail": 0, "model": true, "model_tolerance": 4,
//                "scenes": ["fixtures/scenes/cube.json"], "note": "what to look for"},
//    "preload": [...], "composition": {...}}
// Every "gallery" field can be left out (defaults below). Footage names are relative to the
// gallery folder (fixtures/...); each of "scenes" (a scene description or a model file) is
// compiled by v3dc into scenes/STEM.v3d, which the preload names.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

// 8-bit RGB, rows from the top.
struct GalleryImage {
  int32_t width = 0, height = 0;
  std::vector<uint8_t> rgb;
  const uint8_t* At(int32_t x, int32_t y) const { return &rgb[(size_t(y) * width + x) * 3]; }
};

bool ReadGalleryPng(const std::string& path, GalleryImage* image, std::string* error);
// Any PNG as 8-bit RGB or RGBA, rows from the top.
bool ReadPngPixels(const std::string& path, bool withAlpha, int32_t* width, int32_t* height,
                   std::vector<uint8_t>* pixels, std::string* error);
bool WriteGalleryPng(const std::string& path, const GalleryImage& image);

struct GalleryCase {
  std::string name;
  std::string description;  // the vaec description, "gallery" taken out
  int32_t width = 160, height = 120;
  int32_t fps = 25;
  std::vector<float> times = {0};  // each a whole number of frames at fps
  int32_t tolerance = 3;  // per channel, in levels of 255
  int32_t outliers = 16;  // pixels allowed beyond the tolerance (rasteriser differences)
  int32_t textureDetail = 0;   // the stored texture quality: 0 uncompressed, 2 all compressed
  bool model = false;          // the references are checked against the CPU model too
  int32_t modelTolerance = 4;  // per channel, for that check
  // Inputs of v3dc, relative to the gallery folder or absolute; each becomes scenes/STEM.v3d.
  std::vector<std::string> scenes;
  std::string playerOptions;  // more of the player's options, as they are typed
};

// The folder of cases, fixtures and references in the source tree, and the programs to run.
std::string GalleryDir();
std::string GalleryPlayer();
std::string GalleryV3dc();
// Names of every case file in cases/, sorted.
std::vector<std::string> GalleryCaseNames();

bool LoadGalleryCase(const std::string& name, GalleryCase* gallery, std::string* error);
// "NAME-0.50s.png": the file name of the picture of time index i, under references/ or anywhere.
std::string GalleryFrameName(const GalleryCase& gallery, size_t i);
std::string GalleryReferencePath(const GalleryCase& gallery, size_t i);

// Compiles the case, plays it with the player (from time 0, so feedback effects see every frame
// before a chosen time) and returns the pictures at its times, in order. scratch is a folder the
// run may fill; error carries the end of the player's console on failure; log, when given, gets
// what v3dc and the player printed.
bool CaptureGalleryCase(const GalleryCase& gallery, const std::string& scratch,
                        std::vector<GalleryImage>* frames, std::string* error, std::string* log = nullptr);

struct GalleryDifference {
  bool sameSize = false;
  int32_t worst = 0;     // largest channel difference
  int32_t outliers = 0;  // pixels with a channel beyond the tolerance
};
GalleryDifference CompareGalleryImages(const GalleryImage& a, const GalleryImage& b, int32_t tolerance);
bool GalleryMatches(const GalleryCase& gallery, const GalleryDifference& d);
