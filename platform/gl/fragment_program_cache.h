// One ARB fragment program per distinct combiner / texture shader state, generated and
// compiled on the first draw that needs it and looked up by its key afterwards. A draw with
// the same state as the previous one costs a key build and a comparison; constants are
// loaded as program local parameters only when they change.
#pragma once

#include "platform/gl/fragment_program_key.h"

// Before every draw: binds and enables the program for the current state, or disables
// fragment programs when neither combiners nor texture shaders are on.
void fragmentProgramBeforeDraw();
// The driver's fragment-program enable may have changed behind the layer (glPopAttrib).
void fragmentProgramInvalidate();
// Forgets every program (a new context).
void fragmentProgramReset();
// Programs compiled since the last reset.
int fragmentProgramCompileCount();
