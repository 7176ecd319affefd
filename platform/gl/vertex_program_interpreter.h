// Interpreter of parsed NV vertex programs and vertex state programs, with the arithmetic
// rules of NV_vertex_program: 0 times anything is 0, RCP(1) is exactly 1, SLT and SGE order
// -NaN < -Inf ... -0 < +0 ... +Inf < +NaN, denormal operands are 0, EXP and LOG give the
// text's results for infinities, zeros and powers out of range, the LIT power is clamped
// to +-(128 - 1/256), relative reads
// outside c[0] ... c[95] give (0, 0, 0, 0), ARL floors, temporaries start at 0 and results
// at (0, 0, 0, 1). It runs vertex state programs for glExecuteProgramNV and is the
// reference the ARB translation is tested against.
#pragma once

#include "platform/gl/vertex_program_code.h"

struct VpRegisters {
  float attribute[kVpAttributes][4] = {};
  float parameter[kVpParameters][4] = {};  // written only by vertex state programs
  float result[VP_RESULT_COUNT][4] = {};
};

// Runs code once on regs. Results are reset to (0, 0, 0, 1) first.
void RunVertexProgram(const VertexProgramCode& code, VpRegisters* regs);
