// Byte layout of the ".vae" composition file: chunk ids and the fixed records that follow
// each chunk header. All numbers are little-endian 32-bit; the records are copied straight
// out of the file, so their layout here is the file's.
//
//   root header (any id, size = file size), VaeFileHeader,
//   preload chunks (4): VaePreloadRecord, zero-terminated file name,
//   one composition chunk (3): VaeCompositionRecord, then layer chunks (6):
//     VaeLayerRecord, up to six default stream chunks (7), effect chunks (8): VaeEffectRecord
//     and their stream chunks (7), and for a layer of type 3 its nested composition chunk (3).
//   stream chunk: VaeStreamHeader (K keys, V values per key), then K x (V + 1) floats, each
//   key its time followed by its values.
#pragma once

#include <bit>
#include <cstdint>

static_assert(std::endian::native == std::endian::little, "records are read from the file as they are");

enum VaeChunkId : uint32_t {
  kChunkComposition = 3,
  kChunkPreload = 4,
  kChunkLayer = 6,
  kChunkStream = 7,
  kChunkEffect = 8,
};

constexpr int32_t kVaeVersion = 66;
// Preload file names, terminator included.
constexpr int32_t kVaeMaxName = 260;

struct VaeFileHeader {
  int32_t version;
  uint32_t flags;          // printed only
  int32_t defaultParams;   // printed only ("Defparams")
  uint32_t paramMode;      // printed only ("Parammode")
};

struct VaePreloadRecord {
  int32_t footageId;
  float width, height;  // printed only
  int32_t option;       // handed to the footage's load; the camera number of a 3D scene
};

struct VaeCompositionRecord {
  uint32_t reserved0, reserved4;
  uint32_t framesPerSecond;
  uint32_t reserved12, reserved16;
  float start, end;
  uint32_t uid;
};

struct VaeLayerRecord {
  float start, end;
  int32_t type;     // 1 solid colour, 2 footage, 3 nested composition
  uint32_t source;  // type 1: bytes red, green, blue, alpha; type 2: footage id
  int32_t blendMode;
  uint32_t reserved20;
  float width, height;  // of the layer's frame; 1.0 is the full screen
  uint32_t reserved32;
  float timeOffset;     // composition time at which the source's time is 0
  float timeStretch;    // divides composition time into source time
  float sourceOffset;   // added to the source time before the stretch
  float extra;          // stored with the layer, unused
};

struct VaeStreamHeader {
  int32_t keyCount;
  int32_t valuesPerKey;  // "FPK"
};

struct VaeEffectRecord {
  int32_t effectId;  // 0 Blur, 1 Noise, 2 Brightness / Contrast, 3 Invert, 4 Twirl, 5 Glow
};

static_assert(sizeof(VaeFileHeader) == 16 && sizeof(VaePreloadRecord) == 16 && sizeof(VaeCompositionRecord) == 32 &&
              sizeof(VaeLayerRecord) == 52 && sizeof(VaeStreamHeader) == 8 && sizeof(VaeEffectRecord) == 4);
