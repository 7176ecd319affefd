// NV_register_combiners and NV_register_combiners2: the state machine behind the entry points,
// with the validation and errors of the extension texts. Drawing with the combiners on goes
// through the fragment program built from this state (fragment_program_cache.h).
//
// Where the texts leave room or disagree:
// - NUM_GENERAL_COMBINERS_NV accepts 1 .. 8 (one passage also refuses the maximum itself,
//   which would leave the last stage unusable).
// - The FOG register's alpha is the fog factor with fog on and 1 with fog off, so the initial
//   final combiner shows spare0 + secondary unfogged.
// - Texture registers of units that are not texturing, and the undefined initial spare0 RGB,
//   spare1 and spare0 alpha without texture 0, read as zero.
// - The secondary colour register's alpha is the interpolated secondary alpha (1 after
//   glSecondaryColor3*), as register combiners 2 defines it.
// - A GL_TEXTUREi register beyond the driver's texture units is an invalid enum.
#pragma once

#include "platform/gl/layer_state.h"

// The initial state the extension texts give (one stage, every stage A·(1−0), final combiner
// set for colour sum and fog).
void ResetCombinerState(CombinerState& state);

// The queries of glGet* that belong to the combiners. False when pname is not theirs.
bool CombinerGet(GLenum pname, double* values, int* count);

// Whether input names a register the combiners can read.
bool IsCombinerRegister(GLenum input);
