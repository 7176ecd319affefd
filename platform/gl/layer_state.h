// The state the layer keeps beside the driver's: everything of the emulated extensions, plus
// the few pieces of core state (enabled texture targets and environment modes per unit, the
// active units) that the fragment program generated for combiners and texture shaders must
// follow. The core pieces are shadowed here rather than asked of the driver on every draw,
// because a draw with combiners on must cost only a key comparison.
#pragma once

#include <cstdint>

#include "platform/gl/layer_calls.h"

constexpr int kMaxGeneralCombiners = 8;
// Texture units the layer follows; the driver may have more, the combiners see these.
constexpr int kLayerTextureUnits = 8;

// One input variable of a combiner: register, range mapping and component usage (GL enums).
struct CombinerInput {
  GLenum input;
  GLenum mapping;
  GLenum usage;
};

// The RGB or the alpha portion of a general combiner stage.
struct CombinerPortion {
  CombinerInput variables[4];  // A, B, C, D
  GLenum abOutput;
  GLenum cdOutput;
  GLenum sumOutput;
  GLenum scale;
  GLenum bias;
  bool abDotProduct;
  bool cdDotProduct;
  bool muxSum;
};

struct CombinerStage {
  CombinerPortion rgb;
  CombinerPortion alpha;
  float constant0[4];  // per-stage constants (register combiners 2)
  float constant1[4];
};

struct CombinerState {
  bool enabled;
  bool perStageConstants;
  int generalCombiners;  // active stages, 1 .. kMaxGeneralCombiners
  bool colorSumClamp;
  float constant0[4];
  float constant1[4];
  CombinerStage stages[kMaxGeneralCombiners];
  CombinerInput finalInputs[7];  // A .. G
};

// Bits of TextureUnitState::enabledTargets.
enum TextureTargetBit : uint8_t {
  kTarget1D = 1,
  kTarget2D = 2,
  kTarget3D = 4,
  kTargetCube = 8,
  kTargetRect = 16,
};

struct TextureUnitState {
  uint8_t enabledTargets;
  GLenum envMode;
  // Texture shader stage of this unit.
  GLenum shaderOperation;
  GLenum cullModes[4];
  GLenum previousInput;
  GLenum dotProductMapping;
  float constEye[3];  // GL_CONST_EYE_NV
};

struct LayerState {
  CombinerState combiners;
  bool textureShader;
  TextureUnitState units[kLayerTextureUnits];
  bool fogEnabled;  // the combiners' FOG register needs it; the mode is read when it is on
  bool colorSumEnabled;  // GL_COLOR_SUM, applied by the generated texture environment
  bool lightingEnabled;  // with separate specular colour, lighting sums colours as well
  int activeUnit;
  int clientActiveUnit;
  int driverUnits;  // texture units of the driver, at most kLayerTextureUnits
};

// GL guarantees an attribute stack of 16; the driver reports overflow itself.
constexpr int kAttribStackDepth = 16;
constexpr int kMaxPendingErrors = 8;

struct SavedAttributes {
  GLbitfield mask;
  LayerState state;
};

// What layer_state.cpp keeps for one context: the state, its GL errors, and the attribute stack
// kept beside the driver's so that glPushAttrib / glPopAttrib restore the emulated state as they
// restore the core state.
struct LayerStateStore {
  LayerState state{};
  uint32_t changes = 0;
  // Distinct pending errors, oldest first, as GL keeps one flag per error code.
  GLenum errors[kMaxPendingErrors] = {};
  int errorCount = 0;
  SavedAttributes attribStack[kAttribStackDepth] = {};
  int attribDepth = 0;
  int attribOverflow = 0;
  uint32_t attribPops = 0;
};

// Read and write access. Whatever is written through it may change the generated fragment
// program, so every call counts as a change; the draw path reads through LayerStateView, so a
// run of draws with nothing changed in between builds no program key.
LayerState& CurrentLayerState();
const LayerState& LayerStateView();
// Calls of CurrentLayerState() and other changes of the state (attribute pops) so far.
uint32_t LayerStateChanges();
// glPopAttrib calls so far: state the driver keeps may have changed under what a layer part
// remembers of it.
uint32_t LayerAttribPops();
// The active units steer where later calls land but change no program: set past the count.
void LayerSetActiveUnit(int unit);
void LayerSetClientActiveUnit(int unit);
// A new context's state, for a driver with driverUnits texture units.
void ResetLayerState(LayerState& state, int driverUnits);

// Records a GL error raised by an emulated call; glGetError reports it before the driver's.
void LayerError(GLenum error);
