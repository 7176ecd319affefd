/*
 * Turns the payload of a material track's first key into colours, flags and up to four texture
 * slots. Load reads the fixed header, then the map records packed behind it, and hands each map's
 * path to the renderer's texture manager. While it loads it changes mode switches on that shared
 * manager, so the order of the steps matters. The slots keep texture references until the
 * destructor gives them back.
 */
#include "scene/material.h"

#include <cstdio>
#include <cstring>

#include "scene/scene_renderer.h"
#include "texture/map_ref.h"
#include "texture/texture_manager.h"

namespace {

constexpr uint32_t kPresentOffset = 128;
// From here on offsets count from the start of a map record, not the payload: path in bytes 0 to
// 255, twelve floats in 256 to 303.
constexpr uint32_t kPathBytes = 256;
constexpr uint32_t kTransformOffset = 256;
constexpr uint32_t kChannelOffset = 308;
constexpr uint32_t kCubeOffset = 316;

// Copies bytes because payload floats sit at offsets such as 135, which are not aligned for a
// direct float read.
float LoadFloat(const uint8_t* p) {
  float value;
  std::memcpy(&value, p, 4);
  return value;
}

struct MapRecord {
  MapRef ref;
  float transform[12];
  int32_t channel;
};

MapRecord ReadMapRecord(const uint8_t* record, int32_t index) {
  MapRecord map;
  std::memcpy(map.ref.path, record, MapRef::kPathSize);
  map.ref.cube = record[kCubeOffset];
  // The path must end within its 256 bytes; a record without that NUL would otherwise run
  // on into the transform and beyond.
  if (!std::memchr(record, 0, kPathBytes)) {
    printf("Warning: path of map %i has no end; cut to %u characters.\n", index, kPathBytes - 1);
    map.ref.path[kPathBytes - 1] = 0;
  }
  for (int i = 0; i < 12; ++i) map.transform[i] = LoadFloat(record + kTransformOffset + 4 * i);
  uint32_t channel;
  std::memcpy(&channel, record + kChannelOffset, 4);
  map.channel = int32_t(channel);
  return map;
}

// Widens four rows of three to four rows of four: transform[9..11] land in matrix[12..14], and the
// fourth column becomes 0, 0, 0, 1.
void SetSlotMatrix(float matrix[16], const float transform[12]) {
  for (int i = 0; i < 16; ++i) matrix[i] = 0;
  matrix[15] = 1;
  for (int r = 0; r < 4; ++r)
    for (int j = 0; j < 3; ++j) matrix[r * 4 + j] = transform[r * 3 + j];
}

void WarnUnequalMatrices(const MapRecord& colour, const MapRecord& alpha) {
  for (int i = 0; i < 12; ++i)
    if (colour.transform[i] != alpha.transform[i])
      printf("Warning: matrices on shared map not equal. (map %i)\n", 0);
}

}  // namespace

// A payload too short for the header yields the header size, so the presence flags are not read
// past its end.
uint32_t MaterialPayloadSize(const uint8_t* payload, uint32_t size) {
  if (size < kMaterialHeaderSize) return kMaterialHeaderSize;
  uint32_t present = 0;
  for (int i = 0; i < kMapCount; ++i) present += payload[kPresentOffset + i] != 0;
  return kMaterialHeaderSize + present * kMapRecordSize;
}

// Releases through the renderer, so the renderer and its texture manager must outlive the
// material.
Material::~Material() {
  TextureManager* textures = renderer ? renderer->textureManager : nullptr;
  for (Texture*& texture : slotTexture)
    if (texture && textures) textures->Release(texture);
}

// Takes no length: the track needs a first key whose payload holds at least MaterialPayloadSize
// bytes.
void Material::Load(const Track& track) {
  const uint8_t* p = track.keys[0].payload;
  // One byte more than is copied, so a name filling all 128 bytes still ends in NUL.
  char displayName[129] = {};
  std::memcpy(displayName, p, 128);
  printf("  Material:");
  printf("%s", displayName);
  printf("\n");
  printf("  Maps: ");
  int32_t total = 0;
  mapMask = 0;
  for (int i = 0; i < kMapCount; ++i) {
    mapPresent[i] = p[kPresentOffset + i] != 0;
    if (mapPresent[i]) mapMask |= 1u << i, ++total;
    printf(mapPresent[i] ? "*" : ".");
  }
  printf(" (%i total)\n", total);

  float diffuseColour[3], ambientColour[3], specularColour[3];
  for (int i = 0; i < 3; ++i) {
    diffuseColour[i] = LoadFloat(p + 135 + 4 * i);
    ambientColour[i] = LoadFloat(p + 147 + 4 * i);
    specularColour[i] = LoadFloat(p + 159 + 4 * i);
  }
  specularLevel = LoadFloat(p + 171);
  glossiness = LoadFloat(p + 175);
  opacity = LoadFloat(p + 179);
  selfIllumination = LoadFloat(p + 183);
  unnamedValue = LoadFloat(p + 187);
  glassLevel = LoadFloat(p + 191);
  unnamedFlag = p[203] != 0;
  twoSided = p[204] != 0;

  TextureManager* textures = renderer ? renderer->textureManager : nullptr;
  bool alphaFromLuminance = textures ? textures->alphaFromLuminance : false;
  // A map that cannot be loaded leaves its slot empty with a warning; the scene draws on.
  bool optionalMaps = textures ? textures->optionalMaps : false;
  if (textures) textures->alphaFromLuminance = true, textures->optionalMaps = true;

  MapRecord maps[kMapCount];
  const uint8_t* record = p + kMaterialHeaderSize;
  // Absent maps have no record, so the pointer advances only for present ones; with maps 0 and 2
  // present, map 2 is the second record.
  for (int i = 0; i < kMapCount; ++i)
    if (mapPresent[i]) {
      maps[i] = ReadMapRecord(record, i);
      record += kMapRecordSize;
    }

  // Taken before any load, so a later drop does not alter how specularity and opacity are placed.
  bool specularMap = mapPresent[kMapSpecularity], opacityMap = mapPresent[kMapOpacity];
  // A map that could not be loaded counts as absent, so the shader chosen and what it
  // combines are those of the material without it.
  auto drop = [&](int32_t map) {
    mapPresent[map] = false;
    mapMask &= ~(1u << map);
  };
  // Matrix and channel are set even when the load fails and the slot stays empty.
  auto single = [&](int32_t slot, int32_t map) {
    if (textures) {
      Texture* texture = textures->LoadMap(maps[map].ref);
      if (!texture) drop(map);
      // The env map takes slot 1 from a specularity map loaded there first; that reference
      // would otherwise never be given back.
      if (slotTexture[slot]) textures->Release(slotTexture[slot]);
      slotTexture[slot] = texture;
    }
    SetSlotMatrix(slotMatrix[slot], maps[map].transform);
    slotChannel[slot] = maps[map].channel;
  };

  if (mapPresent[kMapBase]) {
    // Base and alpha share one texture, matrix and channel, the base map's; opacity wins over
    // specularity.
    int32_t alpha = opacityMap ? kMapOpacity : specularMap ? kMapSpecularity : -1;
    if (alpha >= 0) {
      if (alpha == kMapOpacity && specularMap)
        printf("Warning: can not put specularity map into base alpha. Opacity defined.\n");
      if (textures) {
        slotTexture[0] = textures->LoadMapPair(maps[kMapBase].ref, maps[alpha].ref);
        if (!slotTexture[0]) drop(kMapBase), drop(alpha);
      }
      WarnUnequalMatrices(maps[kMapBase], maps[alpha]);
      SetSlotMatrix(slotMatrix[0], maps[kMapBase].transform);
      slotChannel[0] = maps[kMapBase].channel;
    } else {
      single(0, kMapBase);
    }
  }
  if (mapPresent[kMapDetail]) single(1, kMapDetail);
  else if (specularMap && opacityMap) single(1, kMapSpecularity);
  if (mapPresent[kMapLight]) single(2, kMapLight);
  if (mapPresent[kMapBump]) {
    bool s3tc = textures ? textures->s3tc : false;
    // These modes apply to the bump map alone and must be undone before the env map loads.
    if (textures) textures->normalMapMode = true, textures->s3tc = false;
    single(3, kMapBump);
    if (textures) textures->s3tc = s3tc, textures->normalMapMode = false;
  }
  // Bump holds slot 3, so env moves to slot 1 beside it. A bump map that failed to load was
  // dropped, leaving slot 3 to env.
  if (mapPresent[kMapEnv]) {
    if (mapPresent[kMapBump] && mapPresent[kMapDetail])
      printf("Warning: Material has a env, bump and detail map. Ignoring envmap.");
    else single(mapPresent[kMapBump] ? 1 : 3, kMapEnv);
  }

  for (int i = 0; i < 3; ++i) {
    ambient[i] = ambientColour[i];
    diffuse[i] = diffuseColour[i];
    specular[i] = specularColour[i] * specularLevel;
    emission[i] = selfIllumination;
  }
  ambient[3] = opacity;
  diffuse[3] = opacity;
  specular[3] = 1;
  emission[3] = 0;
  std::memset(name, 0, sizeof name);
  std::strncpy(name, track.name, sizeof name - 1);
  if (textures) textures->alphaFromLuminance = alphaFromLuminance, textures->optionalMaps = optionalMaps;
}
