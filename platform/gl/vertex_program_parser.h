// Parser of NV vertex program texts: "!!VP1.0", "!!VP1.1" (with OPTION NV_position_invariant)
// and "!!VSP1.0", following the grammars and load-time rules of NV_vertex_program and
// NV_vertex_program1_1.
//
// Error positions are what GL_PROGRAM_ERROR_POSITION_NV reports: the character offset of the
// token where the text stops matching the grammar; for the one-attribute and one-parameter
// rules, the offset of the operand that names the second register; for the instruction
// limit, the offset of the first instruction too many; for the rules that need the whole
// text (no HPOS write, no parameter write), the text length. Tokens are case-sensitive.
#pragma once

#include <cstddef>

#include "platform/gl/vertex_program_code.h"

struct VpParseResult {
  bool ok = false;
  int errorPosition = -1;  // -1 when the text loaded
  const char* message = "";  // a short English reason, for logs and tests
};

// Parses length bytes of text (no terminator needed) for the given target into code.
// code is only written when the text loads.
VpParseResult ParseVertexProgram(VpTarget target, const char* text, size_t length,
                                 VertexProgramCode* code);
