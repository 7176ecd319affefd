#include <gtest/gtest.h>

#include <cstring>

#include "platform/gl/vertex_program_parser.h"

TEST(VertexProgramParser, Smoke) {
  const char* text = "!!VP1.0 DP4 o[HPOS].x, c[0], v[OPOS]; END";
  VertexProgramCode code;
  VpParseResult r = parseVertexProgram(VpTarget::VertexProgram, text, std::strlen(text), &code);
  EXPECT_TRUE(r.ok) << r.message << " at " << r.errorPosition;
}
