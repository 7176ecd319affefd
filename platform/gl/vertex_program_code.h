// A parsed NV vertex program or vertex state program: the instruction list the parser
// produces, the interpreter runs and the translator turns into an ARB vertex program.
//
// Registers keep the NV numbering: 16 attributes v[], 96 parameters c[], 12 temporaries R,
// 15 results o[] (VpResult order), the address register A0.x.
#pragma once

#include <cstdint>
#include <vector>

enum class VpOpcode : uint8_t {
  ARL, MOV, MUL, ADD, MAD, RCP, RSQ, DP3, DP4, DST, MIN, MAX, SLT, SGE, EXP, LOG, LIT,
  DPH, RCC, SUB, ABS,  // version 1.1
};

enum class VpFile : uint8_t { None, Attribute, Parameter, Temporary, Result, Address };

enum class VpTarget : uint8_t { VertexProgram, VertexStateProgram };

// Result registers in the order of the NV result table.
enum VpResult : uint8_t {
  VP_HPOS, VP_COL0, VP_COL1, VP_BFC0, VP_BFC1, VP_FOGC, VP_PSIZ,
  VP_TEX0, VP_TEX1, VP_TEX2, VP_TEX3, VP_TEX4, VP_TEX5, VP_TEX6, VP_TEX7,
  VP_RESULT_COUNT
};

constexpr int kVpAttributes = 16;
constexpr int kVpParameters = 96;
constexpr int kVpTemporaries = 12;

struct VpSource {
  VpFile file = VpFile::None;
  uint8_t index = 0;       // absolute register number (parameters: unused when relative)
  bool negate = false;
  bool relative = false;   // c[A0.x + offset]
  int8_t offset = 0;       // -64 ... 63
  uint8_t swizzle[4] = {0, 1, 2, 3};  // scalar sources replicate their one component
};

struct VpDest {
  VpFile file = VpFile::None;
  uint8_t index = 0;
  uint8_t mask = 0xF;  // bit 0 = x ... bit 3 = w
};

struct VpInstruction {
  VpOpcode op = VpOpcode::MOV;
  uint8_t sourceCount = 0;
  VpDest dst;           // file Address for ARL
  VpSource src[3];
  uint32_t position = 0;  // character offset of the opcode in the program text
};

struct VertexProgramCode {
  VpTarget target = VpTarget::VertexProgram;
  bool version11 = false;
  bool positionInvariant = false;
  std::vector<VpInstruction> code;
  // Summary the translator and the GL state need without walking the code again.
  uint16_t attributesRead = 0;     // bit n: v[n] is read
  uint16_t resultsWritten = 0;     // bit VpResult
  uint16_t temporariesUsed = 0;    // bit n: R<n> is read or written
  bool relativeAddressing = false;  // some source reads c[A0.x ...]
  uint8_t parametersRead[kVpParameters] = {};     // absolute reads
  uint8_t parametersWritten[kVpParameters] = {};  // vertex state programs only
};
