/*
 * Runs ParseVertexProgram on in-memory texts, without creating a GL context, and checks what it
 * accepts, what it records and where it reports errors. Two tables drive the broad tests: one of
 * texts that must parse, the other of faulty texts with the expected error offset marked inside
 * them. The remaining tests build their own texts, for operand decoding, stray bytes and the
 * instruction limits. The tests share constants but no mutable state, so their order does not
 * matter.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "platform/gl/vertex_program_parser.h"

namespace {

// Hands the parser a pointer and an explicit length, so a text with an embedded NUL byte arrives
// whole. Callers that only want the verdict leave code null, and the output then goes to a scratch
// object dropped on return.
VpParseResult Parse(VpTarget target, const std::string& text, VertexProgramCode* code = nullptr) {
  VertexProgramCode scratch;
  return ParseVertexProgram(target, text.data(), text.size(), code ? code : &scratch);
}

constexpr VpTarget kVp = VpTarget::VertexProgram;
constexpr VpTarget kVsp = VpTarget::VertexStateProgram;

// The target travels with the text because the same instruction can be legal in one kind of
// program and an error in the other, such as a write to c[].
struct Text {
  VpTarget target;
  const char* text;
};

// Every construct of the three grammars, as the extension texts write them.
const Text kValid[] = {
    {kVp, "!!VP1.0 DP4 o[HPOS].x, c[0], v[OPOS]; END"},
    {kVp,
     "!!VP1.0\n"
     "# all of 1.0\n"
     "ARL A0.x, v[WGHT].y;\n"
     "MOV R0, c[A0.x];\n"
     "MUL R1.xyzw, R0.wzyx, c[A0.x + 63];\n"
     "ADD R2.xw, -R1, c[A0.x - 64].z;\n"
     "MAD R3.yz, v[NRML], c[95], -R2.x;\n"
     "RCP R4.x, R3.w;\n"
     "RSQ R4.y, -c[1].z;\n"
     "DP3 R5, R4, v[COL0];\n"
     "DP4 R6, v[COL1], R5;\n"
     "DST R7, R6, v[FOGC];\n"
     "MIN R8, R7, v[TEX0];\n"
     "MAX R9, R8, v[TEX7].xxyy;\n"
     "SLT R10, R9, v[15];\n"
     "SGE R11, R10, v[0];\n"
     "EXP R0, R11.z;\n"
     "LOG R1, R0.w;\n"
     "LIT R2, R1;\n"
     "MOV o[HPOS], R2;  MOV o[COL0], R0; MOV o[COL1], R0; MOV o[BFC0], R0; MOV o[BFC1], R0;\n"
     "MOV o[FOGC].x, R0; MOV o[PSIZ].x, R0; MOV o[TEX0], R0; MOV o[TEX7], R0;\n"
     "END\n"},
    // Tokens may be separated by whitespace and comments anywhere, also inside masks.
    {kVp, "# leading\n!!VP1.0 MOV\to [ HPOS ] . x y , - v [ 0 ] . w z y x ;#x\rEND # tail"},
    {kVp, "!!VP1.0\r\nMOV o[HPOS],v[OPOS];\r\nEND\r\n"},
    {kVp, "!!VP1.0 ADD o[HPOS], v[OPOS], -v[0].x; MAD R0, c[1].x, v[2], c[1].y; END"},
    {kVp, "!!VP1.0 ADD o[HPOS], c[A0.x + 1], c[A0.x+1].y; END"},
    {kVp,
     "!!VP1.1\n"
     "OPTION NV_position_invariant;\n"
     "DPH R0, v[OPOS], c[4];\n"
     "RCC R1.x, +R0.w;\n"
     "SUB R2, R0, -R1.x;\n"
     "ABS o[COL0], R2;\n"
     "ARL A0.x, c[0].x;\n"
     "MOV o[TEX0], c[A0.x];\n"
     "END"},
    {kVp, "!!VP1.1 DPH o[HPOS], v[OPOS], c[A0.x + 7]; END"},
    {kVsp, "!!VSP1.0 DP4 c[41].x, c[36], v[0]; END"},
    {kVsp, "!!VSP1.0 ARL A0.x, v[0].x; MOV R1, c[A0.x - 3]; MUL c[95], R1, v[0]; END"},
};

TEST(VertexProgramParser, AcceptsEveryConstruct) {
  for (const Text& t : kValid) {
    VpParseResult r = Parse(t.target, t.text);
    EXPECT_TRUE(r.ok) << t.text << "\n  " << r.message << " at " << r.errorPosition;
    // Success is reported as -1 because 0 is a real offset: a wrong header fails there.
    EXPECT_EQ(r.errorPosition, -1);
  }
}

TEST(VertexProgramParser, RecordsOperands) {
  VertexProgramCode code;
  ASSERT_TRUE(Parse(kVp,
                    "!!VP1.0 MAD o[TEX2].yw, -v[TEX3].zxwy, c[A0.x - 12].z, R7; "
                    "MOV o[HPOS], v[OPOS]; END",
                    &code)
                  .ok);
  ASSERT_EQ(code.code.size(), 2u);
  const VpInstruction& mad = code.code[0];
  EXPECT_EQ(mad.op, VpOpcode::MAD);
  // Positions are byte offsets into the text: the header "!!VP1.0" takes 7 bytes and the space one
  // more, so MAD starts at 8.
  EXPECT_EQ(mad.position, 8u);
  EXPECT_EQ(mad.dst.file, VpFile::Result);
  EXPECT_EQ(mad.dst.index, VP_TEX2);
  // Bit 0 of the mask is x and bit 3 is w, so .yw gives 2 + 8 = 0xA.
  EXPECT_EQ(mad.dst.mask, 0xA);
  EXPECT_EQ(mad.src[0].file, VpFile::Attribute);
  // Named attributes are stored as numbers. The texture coordinates start at 8, so TEX3 becomes 8
  // + 3 = 11.
  EXPECT_EQ(mad.src[0].index, 11);
  EXPECT_TRUE(mad.src[0].negate);
  // Each swizzle entry is a component number with x = 0, so .zxwy is 2, 0, 3, 1. The expected
  // string needs its explicit length of 4, since the zero byte would otherwise end it after the
  // first entry.
  EXPECT_EQ(std::string(mad.src[0].swizzle, mad.src[0].swizzle + 4),
            std::string("\2\0\3\1", 4));
  EXPECT_TRUE(mad.src[1].relative);
  // The minus sign of "A0.x - 12" is folded into the offset, so no separate sign has to be
  // consulted.
  EXPECT_EQ(mad.src[1].offset, -12);
  // A single-component suffix is stored replicated: .z fills all four entries with 2.
  EXPECT_EQ(std::string(mad.src[1].swizzle, mad.src[1].swizzle + 4),
            std::string("\2\2\2\2", 4));
  EXPECT_EQ(mad.src[2].file, VpFile::Temporary);
  EXPECT_EQ(mad.src[2].index, 7);
  // The masks gather the whole program, one bit per register: bit 11 comes from TEX3 in the MAD
  // and bit 0 from OPOS in the MOV.
  EXPECT_EQ(code.attributesRead, (1u << 11) | 1u);
  EXPECT_EQ(code.resultsWritten, (1u << VP_TEX2) | (1u << VP_HPOS));
  EXPECT_TRUE(code.relativeAddressing);
}

struct ErrorCase {
  VpTarget target;
  const char* text;  // '`' marks the expected error position and is removed
};

// The error position of each rule; semantic rules that need the whole text report its length.
const ErrorCase kErrors[] = {
    {kVp, "`!!VP2.0 MOV o[HPOS], v[0]; END"},
    {kVp, "`!!VSP1.0 MOV c[0], v[0]; END"},
    {kVsp, "`!!VP1.0 MOV o[HPOS], v[0]; END"},
    {kVp, "!!VP1.0 MOV o[HPOS], v[OPOS]; `FOO R0, R1; END"},
    {kVp, "!!VP1.0 `mov o[HPOS], v[0]; END"},
    {kVp, "!!VP1.0 `DPH o[HPOS], v[0], c[0]; END"},
    {kVp, "!!VP1.0 MOV o[HPOS], v[OPOS]`, v[1]; END"},
    {kVp, "!!VP1.0 MOV o[HPOS], v[OPOS] `END"},
    {kVp, "!!VP1.0 ADD o[HPOS], v[OPOS], `v[NRML]; END"},
    {kVp, "!!VP1.0 MOV o[HPOS], v[0]; MAD R0, c[0], R1, `c[1]; END"},
    {kVp, "!!VP1.0 MOV o[HPOS], v[0]; ADD R0, c[A0.x], `c[0]; END"},
    {kVp, "!!VP1.0 MOV o[HPOS], v[0]; ADD R0, c[A0.x + 1], `c[A0.x + 2]; END"},
    {kVp, "!!VP1.0 MOV o[HPOS].y`x, v[0]; END"},
    {kVp, "!!VP1.0 MOV o[HPOS].x`x, v[0]; END"},
    {kVp, "!!VP1.0 MOV o[HPOS].`, v[0]; END"},
    {kVp, "!!VP1.0 MOV o[HPOS], v[0].xy`; END"},
    {kVp, "!!VP1.0 MOV o[HPOS], v[0].xyz`; END"},
    {kVp, "!!VP1.0 MOV o[HPOS], v[0].`q; END"},
    {kVp, "!!VP1.0 MOV o[HPOS], v[0]; RCP R0, R1`; END"},
    {kVp, "!!VP1.0 MOV o[HPOS], v[0]; RCP R0, R1.x`yzw; END"},
    {kVp, "!!VP1.0 MOV o[HPOS], v[0]; MOV `R12, v[0]; END"},
    {kVp, "!!VP1.0 MOV o[HPOS], v[0]; MOV `R01, v[0]; END"},
    {kVp, "!!VP1.0 MOV o[HPOS], v[`16]; END"},
    {kVp, "!!VP1.0 MOV o[HPOS], v[`POS]; END"},
    {kVp, "!!VP1.0 MOV o[HPOS], v[0]; MOV R0, c[`96]; END"},
    {kVp, "!!VP1.0 MOV o[HPOS], v[0]; MOV R0, c[A0.x + `64]; END"},
    {kVp, "!!VP1.0 MOV o[HPOS], v[0]; MOV R0, c[A0.x - `65]; END"},
    {kVp, "!!VP1.0 MOV o[HPOS], v[0]; MOV R0, c[`A1.x]; END"},
    {kVp, "!!VP1.0 MOV o[HPOS], v[0]; ARL A0.`y, v[0].x; END"},
    {kVp, "!!VP1.0 MOV o[HPOS], v[0]; ARL `R0.x, v[0].x; END"},
    {kVp, "!!VP1.0 MOV o[HPOS], v[0]; MOV `c[0], v[0]; END"},
    {kVp, "!!VP1.0 MOV o[HPOS], v[0]; MOV R0, `o[HPOS]; END"},
    {kVp, "!!VP1.0 MOV o[`POS], v[0]; END"},
    {kVp, "!!VP1.0 MOV o[HPOS], `+v[0]; END"},
    {kVp, "!!VP1.0 `END"},
    {kVp, "!!VP1.0 MOV o[HPOS], v[0];`"},
    {kVp, "!!VP1.0 MOV o[HPOS], v[0]; END `x"},
    {kVp, "!!VP1.0 MOV o[COL0], v[0]; END`"},
    {kVp, "!!VP1.0 `OPTION NV_position_invariant; MOV o[HPOS], v[0]; END"},
    {kVp, "!!VP1.1 OPTION `NV_position_variant; MOV o[HPOS], v[0]; END"},
    {kVp, "!!VP1.1 MOV o[HPOS], v[0]; `OPTION NV_position_invariant; END"},
    {kVp, "!!VP1.1 OPTION NV_position_invariant; MOV o[`HPOS], v[0]; END"},
    {kVp, "!!VP1.1 OPTION NV_position_invariant; MOV o[COL0], c[A0.x `+ 1]; END"},
    {kVsp, "!!VSP1.0 MOV c[0], v[`1]; END"},
    {kVsp, "!!VSP1.0 MOV c[0], v[`OPOS]; END"},
    {kVsp, "!!VSP1.0 MOV `o[HPOS], v[0]; END"},
    {kVsp, "!!VSP1.0 MOV c[`A0.x], v[0]; END"},
    {kVsp, "!!VSP1.0 `DPH c[0], v[0], c[1]; END"},
    {kVsp, "!!VSP1.0 MOV R0, v[0]; END`"},
};

TEST(VertexProgramParser, ReportsErrorsAtTheirPosition) {
  for (const ErrorCase& e : kErrors) {
    std::string text = e.text;
    size_t mark = text.find('`');
    // A table entry without a mark would have nothing to compare with, so it stops the test here.
    ASSERT_NE(mark, std::string::npos) << e.text;
    // With the mark removed, its old index is the offset of the character that followed it, or the
    // text's length if it stood last. In "!!VP1.0 `END" that is 8, the E of END.
    text.erase(mark, 1);
    VertexProgramCode code;
    code.version11 = true;  // must stay untouched by a failed parse
    VpParseResult r = Parse(e.target, text, &code);
    EXPECT_FALSE(r.ok) << e.text;
    EXPECT_EQ(r.errorPosition, int(mark)) << e.text << "\n  " << r.message;
    // Many cases fail after one or more good instructions, so an empty list also shows that a
    // partial result does not reach the caller.
    EXPECT_TRUE(code.version11 && code.code.empty()) << e.text;
  }
}

TEST(VertexProgramParser, BytesOutsideTheGrammarStopIt) {
  std::string text = "!!VP1.0 MOV o[HPOS], v[0]; ";
  size_t at = text.size();
  // The length of 5 counts the NUL, the space and END; without it the literal would end at its
  // first byte and add nothing.
  text += std::string("\0 END", 5);
  EXPECT_EQ(Parse(kVp, text).errorPosition, int(at));
  // The error belongs to the first byte of the two-byte character. The space also ends the hex
  // escape, which would otherwise swallow the E of END as another digit. The text before it is the
  // same as above, so the offset still holds.
  text = "!!VP1.0 MOV o[HPOS], v[0]; \xC3\xA9 END";
  EXPECT_EQ(Parse(kVp, text).errorPosition, int(at));
}

// 128 instructions load (124 position-invariant); the first one too many is the error.
TEST(VertexProgramParser, InstructionLimits) {
  struct Limit {
    const char* header;
    int limit;
  } limits[] = {{"!!VP1.0\n", 128}, {"!!VP1.1 OPTION NV_position_invariant;\n", 124}};
  for (const Limit& l : limits) {
    std::string text = l.header;
    // The filler fills the program exactly to the limit, and the OPTION line of the second header
    // does not count towards it.
    for (int i = 0; i < l.limit; ++i) text += "MOV o[COL0], v[0];\n";
    text += "MOV o[HPOS], v[0];\n";
    // Searching from the end finds the instruction after the filler, which is where the error must
    // be reported.
    size_t extra = text.rfind("MOV o[HPOS]");
    // A position-invariant program may not write HPOS, which would be an error of its own. The
    // replacement has the same 11 characters, so the offset does not move.
    if (l.limit == 124) text.replace(extra, 11, "MOV o[TEX0]");
    std::string fits = text.substr(0, extra) + "END";
    // Cutting the last instruction also removed the only write to HPOS, without which a plain
    // program is rejected. Turning the first filler line into that write keeps the count at 128.
    if (l.limit == 128) fits.replace(fits.find("o[COL0]"), 7, "o[HPOS]");
    EXPECT_TRUE(Parse(kVp, fits).ok) << l.header;
    VpParseResult r = Parse(kVp, text + "END");
    EXPECT_FALSE(r.ok);
    EXPECT_EQ(r.errorPosition, int(extra)) << l.header;
  }
}

}  // namespace
