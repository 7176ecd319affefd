// Hand-checked pieces of generated ARB texts: which binding each NV register becomes.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "platform/gl/vertex_program_parser.h"
#include "platform/gl/vertex_program_translator.h"

namespace {

// One translation: the program, the state it is translated for, and pieces that must or must not
// occur in the result. Only fragments are compared, so text outside them may change freely.
struct TextCase {
  const char* program;
  // Bit n stands for attribute n: 0x0008 | 0x0004 turns v[3] and v[2], read as COL0 and NRML, into
  // vertex.attrib[3] and vertex.attrib[2].
  uint16_t generic;
  // Group g covers the rows 4g to 4g + 3, so group 2 makes c[8] the first row of its matrix.
  int trackedGroup;  // -1 for none
  VpTrack track;
  int textureCoordinates;
  std::vector<const char*> present;
  std::vector<const char*> absent;
};

// Shared by three cases, so the differences in their output come from the state alone.
const char kReads[] =
    "!!VP1.0 DP4 o[HPOS].x, c[1], v[OPOS]; MOV o[COL0], v[COL0]; MOV o[TEX0], v[TEX1];"
    " MOV o[TEX1], c[8]; MOV o[TEX5], v[NRML]; END";

const TextCase kCases[] = {
    {kReads, 0, 0, {VP_TRACK_MVP, VP_TRACK_IDENTITY}, 8,
     {"DP4 result.position.x, state.matrix.mvp.row[1].xyzw, vertex.position.xyzw;",
      "MOV result.color.front.primary, vertex.color.primary.xyzw;",
      "MOV result.texcoord[0], vertex.texcoord[1].xyzw;",
      "MOV result.texcoord[1], program.env[8].xyzw;", "vertex.normal"},
     {"nvParam", "ADDRESS", "OPTION"}},
    // An enabled NV array replaces the conventional binding; untracked rows are env params.
    {kReads, 0x0008 | 0x0004, 2, {VP_TRACK_TEXTURE0 + 3, VP_TRACK_INVERSE_TRANSPOSE}, 8,
     {"program.env[1].xyzw, vertex.position", "MOV result.color.front.primary, vertex.attrib[3]",
      "state.matrix.texture[3].invtrans.row[0]", "vertex.attrib[2]"},
     {"vertex.color", "vertex.normal", "state.matrix.mvp"}},
    // Results of texture units the driver lacks are dropped, with their defaults.
    {kReads, 0, -1, {}, 4, {"MOV result.texcoord[3], nvK.xxxy;"}, {"result.texcoord[5]"}},
    {"!!VP1.1 OPTION NV_position_invariant; MOV o[COL0], c[A0.x]; END", 0, 1,
     {VP_TRACK_PROGRAM0 + 1, VP_TRACK_TRANSPOSE}, 8,
     {"OPTION ARB_position_invariant;",
      "PARAM nvParam[97] = { program.env[0..3], state.matrix.program[1].transpose, "
      "program.env[8..95], { 0, 0, 0, 0 } };",
      "ARL nvA.x, nvAt.x;\nMOV result.color.front.primary, nvParam[nvA.x].xyzw;"},
     {"result.position"}},
};

TEST(VertexProgramTranslator, BindsEachRegisterAsHandChecked) {
  for (const TextCase& c : kCases) {
    VertexProgramCode code;
    ASSERT_TRUE(
        ParseVertexProgram(VpTarget::VertexProgram, c.program, std::strlen(c.program), &code).ok);
    VpTranslation how;
    how.genericAttributes = c.generic;
    how.textureCoordinates = c.textureCoordinates;
    // The other groups keep their default, under which their rows are read as program.env.
    if (c.trackedGroup >= 0) how.track[c.trackedGroup] = c.track;
    std::string text = TranslateVertexProgram(code, how);
    // Searching backwards from position 0 can match only at the start, so the header must come
    // first.
    EXPECT_EQ(text.rfind("!!ARBvp1.0\n", 0), 0u);
    for (const char* piece : c.present) {
      EXPECT_NE(text.find(piece), std::string::npos) << piece << "\n" << text;
    }
    for (const char* piece : c.absent) {
      EXPECT_EQ(text.find(piece), std::string::npos) << piece << "\n" << text;
    }
  }
}

}  // namespace
