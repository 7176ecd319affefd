/*
 * Runs short vertex programs through the parser and then the interpreter, entirely on the CPU, and
 * checks the registers left behind. The first test walks a table of instruction bodies: each is
 * wrapped in a fixed prologue, parsed, run on its own register set and compared component by
 * component through o[COL0]. The second runs a state program, whose results land in the parameter
 * registers instead. Both fill the inputs after parsing and before the run, since the interpreter
 * reads and writes the same VpRegisters object.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>

#include "platform/gl/vertex_program_interpreter.h"
#include "platform/gl/vertex_program_parser.h"

namespace {

// One instruction on R0 = c[0] and c[1], result in o[COL0], against values worked out by
// hand from the instruction descriptions of NV_vertex_program and NV_vertex_program1_1.
struct Case {
  // Spliced between the prologue and END, so each instruction needs its own semicolon.
  const char* body;
  float c0[4];
  float c1[4];
  // Covers all four components: those the body masks out must hold the result defaults, so a write
  // to .yw still expects 0 in x and z.
  float want[4];
};

// Infinity may be an input or an expected value, but NaN works only as an input, because a NaN in
// want fails every comparison.
const float kInf = INFINITY;
const float kNaN = NAN;

// Some rows traced: EXP of -1.25 splits into floor -2 and fraction 0.75, giving 2^-2 = 0.25 in x.
// LOG takes the magnitude, so -12 = -(1.5 * 2^3) gives 3 and 1.5. LIT with w = 200 expects the
// exponent clamped just below 128. With ARL, 95.5 becomes 95, and + 1 reaches 96, the first index
// past the end.
const Case kCases[] = {
    // Zero times anything, infinity and NaN included, is zero.
    {"MUL o[COL0], R0, c[1];", {0, 2, -0.0f, 3}, {kInf, 3, kNaN, 0}, {0, 6, 0, 0}},
    {"MAD o[COL0], R0, c[1], R0.y;", {0, 2, 1, 1}, {kInf, 3, 1, 1}, {2, 8, 3, 3}},
    {"DP3 o[COL0], R0, c[1];", {0, 1, 2, 100}, {kNaN, 3, 4, 1}, {11, 11, 11, 11}},
    {"DPH o[COL0], R0, c[1];", {1, 2, 3, 100}, {4, 5, 6, 7}, {39, 39, 39, 39}},
    // DST of d = 2: (NA, d*d, d*d, NA) and (NA, 1/d, NA, 1/d) give (1, d, d*d, 1/d).
    {"DST o[COL0], R0, c[1];", {7, 4, 4, 7}, {5, 0.5f, 5, 0.5f}, {1, 2, 4, 0.5f}},
    {"LIT o[COL0], R0;", {0.5f, 0.25f, 9, 2}, {}, {1, 0.5f, 0.0625f, 1}},
    {"LIT o[COL0], R0;", {-0.5f, 0.8f, 9, 2}, {}, {1, 0, 0, 1}},
    {"LIT o[COL0], R0;", {0.5f, 0, 9, 0}, {}, {1, 0.5f, 1, 1}},
    {"LIT o[COL0], R0;", {1, 2, 9, 200}, {}, {1, 1, std::exp2(127.99609375f), 1}},
    {"LIT o[COL0], -R0;", {-1, -0.5f, 9, -3}, {}, {1, 1, 0.125f, 1}},
    {"EXP o[COL0], R0.y;", {0, 2.5f, 0, 0}, {}, {4, 0.5f, std::exp2(2.5f), 1}},
    {"EXP o[COL0], -R0.x;", {1.25f, 0, 0, 0}, {}, {0.25f, 0.75f, std::exp2(-1.25f), 1}},
    {"LOG o[COL0], R0.z;", {0, 0, -12, 0}, {}, {3, 1.5f, std::log2(12.0f), 1}},
    {"LOG o[COL0], R0.x;", {0, 0, 0, 0}, {}, {-kInf, 1, -kInf, 1}},
    {"RCP o[COL0], R0.x;", {1, 0, 0, 0}, {}, {1, 1, 1, 1}},
    {"RCP o[COL0].xy, R0.w;", {0, 0, 0, -0.0f}, {}, {-kInf, -kInf, 0, 1}},
    {"RSQ o[COL0], R0.x;", {-4, 0, 0, 0}, {}, {0.5f, 0.5f, 0.5f, 0.5f}},
    {"RCC o[COL0], R0.x;", {4, 0, 0, 0}, {}, {0.25f, 0.25f, 0.25f, 0.25f}},
    {"RCC o[COL0].x, R0.x;", {0, 0, 0, 0}, {}, {0x1p64f, 0, 0, 1}},
    {"RCC o[COL0].x, R0.x;", {1e-30f, 0, 0, 0}, {}, {0x1p64f, 0, 0, 1}},
    {"RCC o[COL0].x, -R0.x;", {1e30f, 0, 0, 0}, {}, {-0x1p-64f, 0, 0, 1}},
    {"SLT o[COL0], R0, c[1];", {-0.0f, 1, 2, 3}, {0, 1, 3, 2}, {1, 0, 1, 0}},
    {"SGE o[COL0], R0, c[1];", {-0.0f, 1, 2, 3}, {0, 1, 3, 2}, {0, 1, 0, 1}},
    {"MIN o[COL0], R0, c[1].wzyx;", {1, 2, 3, 4}, {4, 1, 5, 0}, {0, 2, 1, 4}},
    {"MAX o[COL0], R0, -c[1];", {1, -2, 3, -4}, {4, 3, -2, 1}, {1, -2, 3, -1}},
    {"ABS o[COL0], -R0.wzyx;", {1, -2, 3, -4}, {}, {4, 3, 2, 1}},
    {"SUB o[COL0].yw, R0, c[1].x;", {1, 2, 3, 4}, {5, 0, 0, 0}, {0, -3, 0, -1}},
    // ARL floors; relative reads outside c[0] ... c[95] give zero.
    {"ARL A0.x, R0.x; MOV o[COL0], c[A0.x + 2];", {-0.5f, 0, 0, 0}, {7, 8, 9, 10}, {7, 8, 9, 10}},
    {"ARL A0.x, R0.x; MOV o[COL0], c[A0.x + 1];", {95.5f, 0, 0, 0}, {7, 8, 9, 10}, {0, 0, 0, 0}},
    {"ARL A0.x, R0.x; MOV o[COL0], c[A0.x - 64];", {63.9f, 0, 0, 0}, {7, 8, 9, 10}, {0, 0, 0, 0}},
    {"ARL A0.x, R0.x; MOV o[COL0], c[A0.x - 64];", {65, 0, 0, 0}, {7, 8, 9, 10}, {7, 8, 9, 10}},
    {"ARL A0.x, R0.x; MOV o[COL0], c[A0.x];", {-3e9f, 0, 0, 0}, {}, {0, 0, 0, 0}},
    {"ARL A0.x, R0.x; MOV o[COL0], c[A0.x];", {kNaN, 0, 0, 0}, {}, {0, 0, 0, 0}},
    // Temporaries start at zero, results at (0, 0, 0, 1).
    {"MOV o[COL0].y, R5.x;", {}, {}, {0, 0, 0, 1}},
};

TEST(VertexProgramInterpreter, InstructionsFollowTheExtensionText) {
  for (const Case& c : kCases) {
    // R0 carries c[0] because an instruction in this language may read only one distinct parameter
    // register. The o[HPOS] write is there because a vertex program must write its position to
    // load.
    std::string text = std::string("!!VP1.1 MOV o[HPOS], v[0]; MOV R0, c[0]; ") + c.body + " END";
    VertexProgramCode code;
    VpParseResult parsed =
        ParseVertexProgram(VpTarget::VertexProgram, text.data(), text.size(), &code);
    // A parse failure ends the whole test here, while a wrong value below is recorded and the
    // remaining cases still run.
    ASSERT_TRUE(parsed.ok) << c.body << ": " << parsed.message;
    // Declared inside the loop so that no register written by one case reaches the next.
    VpRegisters regs;
    std::memcpy(regs.parameter[0], c.c0, sizeof c.c0);
    std::memcpy(regs.parameter[1], c.c1, sizeof c.c1);
    RunVertexProgram(code, &regs);
    for (int i = 0; i < 4; ++i) {
      float got = regs.result[VP_COL0][i];
      float want = c.want[i];
      // Infinities are compared exactly, as the difference of two equal infinities is NaN and fits
      // no tolerance.
      if (std::isinf(want)) {
        EXPECT_EQ(got, want) << c.body << " component " << i;
      } else {
        // The tolerance is absolute up to magnitude 1 and relative above it, which keeps large
        // values such as 2^64 comparable in float.
        EXPECT_NEAR(got, want, 1e-6f * std::fmax(1.0f, std::fabs(want)))
            << c.body << " component " << i;
      }
    }
  }
}

TEST(VertexProgramInterpreter, StateProgramWritesParameters) {
  const char* text =
      "!!VSP1.0\n"
      "DP4 c[41].x, c[36], v[0];\n"
      "DP4 c[41].y, c[37], v[0];\n"
      "MUL R0, v[0], c[5].x;\n"
      "MOV c[5].zw, R0;\n"
      "END\n";
  VertexProgramCode code;
  ASSERT_TRUE(ParseVertexProgram(VpTarget::VertexStateProgram, text, std::strlen(text), &code).ok);
  VpRegisters regs;
  // With v[0] = (1, 2, 3, 1), the rows give 1*1 + 10*1 = 11 and 2*2 + 20*1 = 24.
  const float row36[4] = {1, 0, 0, 10}, row37[4] = {0, 2, 0, 20};
  std::memcpy(regs.parameter[36], row36, sizeof row36);
  std::memcpy(regs.parameter[37], row37, sizeof row37);
  // A nonzero marker, so that a write ignoring the .x and .y masks would show.
  regs.parameter[41][2] = 5;
  // Scales v[0] to (3, 6, 9, 3). Only z and w are copied back, so x must still be 3 after the run.
  regs.parameter[5][0] = 3;
  const float input[4] = {1, 2, 3, 1};
  std::memcpy(regs.attribute[0], input, sizeof input);
  RunVertexProgram(code, &regs);
  // Exact comparison works because all the values are small integers, which float holds without
  // rounding.
  EXPECT_EQ(regs.parameter[41][0], 11);
  EXPECT_EQ(regs.parameter[41][1], 24);
  EXPECT_EQ(regs.parameter[41][2], 5);  // masked out
  EXPECT_EQ(regs.parameter[5][0], 3);
  EXPECT_EQ(regs.parameter[5][2], 9);
  EXPECT_EQ(regs.parameter[5][3], 3);
}

}  // namespace
