// Material: colours and lighting numbers of a surface, up to seven maps, and the four
// texture slots shaders bind, filled from the first key of a material track.
//
// Maps by file index: 0 base, 1 detail, 2 env, 3 bump, 4 light, 5 specularity, 6 opacity.
// Slots: 0 base colour (its alpha from the opacity or else the specularity map), 1 detail (or
// the specularity map when opacity took the base alpha, or env next to a bump map without
// detail), 2 light, 3 bump (or env without a bump map). A slot's matrix and channel come from
// the map whose colour it holds.
#pragma once

#include <cstdint>

#include "scene/track.h"

class SceneRenderer;
struct Texture;

enum MapIndex : int32_t {
  kMapBase = 0,
  kMapDetail = 1,
  kMapEnv = 2,
  kMapBump = 3,
  kMapLight = 4,
  kMapSpecularity = 5,
  kMapOpacity = 6,
  kMapCount = 7,
};

// A map's bit in Material::mapMask.
constexpr uint32_t MapBit(MapIndex map) { return 1u << map; }

constexpr uint32_t kMaterialHeaderSize = 208;
constexpr uint32_t kMapRecordSize = 318;

// Bytes the first key's payload must hold for its present maps.
uint32_t MaterialPayloadSize(const uint8_t* payload, uint32_t size);

class Material {
 public:
  explicit Material(SceneRenderer* r = nullptr) : renderer(r) {}
  // Gives the slot textures back to the texture manager.
  ~Material();
  Material(const Material&) = delete;
  Material& operator=(const Material&) = delete;

  // From the track's first key (whose payload the loader has checked to hold every present
  // map's record) and its name. Maps load through the renderer's texture manager; without one
  // the slots get their matrices and channels but no textures.
  void Load(const Track& track);

  uint32_t mapMask = 0;
  float opacity = 0;
  float specularLevel = 0;
  float glossiness = 0;
  float selfIllumination = 0;
  float diffuse[4] = {};
  float specular[4] = {};
  float ambient[4] = {};
  float emission[4] = {};
  float unnamedValue = 0;
  float glassLevel = 0;
  bool unnamedFlag = false;
  bool twoSided = false;
  bool mapPresent[kMapCount] = {};
  Texture* slotTexture[4] = {};
  float slotMatrix[4][16] = {{1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1},
                             {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1},
                             {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1},
                             {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1}};
  int32_t slotChannel[4] = {-1, -1, -1, -1};
  char name[128] = {};
  SceneRenderer* renderer;
};
