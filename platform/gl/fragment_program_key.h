// The compact description of everything a generated fragment program depends on: the active
// combiner stages, the final combiner, the texture target or texture shader operation of each
// unit, the fixed-function environment when the combiners are off, and fog. Two draws with
// equal keys share one program; constants are not part of the key but program parameters.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "platform/gl/layer_state.h"

// Per-unit texture kinds, both for the enabled target and for texture shader operations.
enum UnitKind : uint8_t {
  kUnitNone,
  kUnit1D,
  kUnit2D,
  kUnit3D,
  kUnitCube,
  kUnitRect,
  kUnitPassThrough,
  kUnitCull,
  kUnitDotProduct,
  kUnitReflectCube,
  kUnitConstEyeCube,
};

// Base format of the texture a unit fetches from, as the texture environment tables have it.
enum UnitFormat : uint8_t {
  kFormatRgba,
  kFormatRgb,
  kFormatAlpha,
  kFormatLuminance,
  kFormatLuminanceAlpha,
  kFormatIntensity,
};

struct ProgramPortionKey {
  uint16_t input[4];
  uint16_t mapping[4];
  uint16_t usage[4];
  uint16_t output[3];
  uint16_t scale;
  uint16_t bias;
  uint8_t abDot, cdDot, mux, pad;
};

struct ProgramUnitKey {
  uint8_t kind;
  uint8_t previous;         // unit index of the previous texture input
  uint8_t expandDot;        // RGBA unsigned dot product mapping is EXPAND_NORMAL_NV
  uint8_t cullLess;         // bit i: cull mode i is GL_LESS
  uint16_t envMode;         // fixed-function path only
  uint8_t format;           // UnitFormat of the fetched texture
  uint8_t pad;
};

struct ProgramKey {
  uint8_t combiners;        // 1: register combiners; 0: fixed-function environment
  uint8_t stages;
  uint8_t colorSumClamp;
  uint8_t perStageConstants;
  uint8_t textureShader;
  uint8_t colorSum;         // fixed-function path: GL_COLOR_SUM
  uint16_t fogMode;         // 0 when fog is off
  ProgramUnitKey units[kLayerTextureUnits];
  ProgramPortionKey portions[kMaxGeneralCombiners][2];  // [stage][rgb, alpha]
  uint16_t finalInput[7], finalMapping[7], finalUsage[7];
  uint16_t pad;
};

// Fills key from the state; fogMode is GL_FOG_MODE, or 0 when fog is off. unitFormat(unit,
// kind, &format) is asked, on the fixed-function and texture shader paths, for the UnitFormat
// of the texture a unit fetches from; without it every texture counts as RGBA.
// Returns false when neither combiners nor texture shaders are on (no program is needed).
bool MakeProgramKey(const LayerState& state, GLenum fogMode, ProgramKey& key,
                    void (*unitFormat)(int unit, uint8_t kind, uint8_t* format));

// The ARB fragment program text for key. Program local parameters: 0 and 1 the global
// constant colours, 2 + 2s and 3 + 2s the constants of stage s, kEyeLocal + i the constant
// eye of unit i.
constexpr int kEyeLocal = 2 + 2 * kMaxGeneralCombiners;
std::string FragmentProgramText(const ProgramKey& key);
