// NV_register_combiners and NV_register_combiners2: the state machine behind the entry points,
// with the validation and errors of the extension texts. Drawing with the combiners on goes
// through the fragment program built from this state (fragment_program_cache.h).
#pragma once

#include "platform/gl/layer_state.h"

// The initial state the extension texts give (one stage, every stage A·(1−0), final combiner
// set for colour sum and fog).
void resetCombinerState(CombinerState& state);

// The queries of glGet* that belong to the combiners. False when pname is not theirs.
bool combinerGet(GLenum pname, double* values, int* count);

// Whether input names a register the combiners can read.
bool isCombinerRegister(GLenum input);
