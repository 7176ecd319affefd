#include "platform/gl/vertex_program_translator.h"

#include <cstdio>

namespace {

const char* const kArbOpcode[] = {
    "ARL", "MOV", "MUL", "ADD", "MAD", "RCP", "RSQ", "DP3", "DP4", "DST", "MIN",
    "MAX", "SLT", "SGE", "EXP", "LOG", "LIT", "DPH", "RCC", "SUB", "ABS"};

const char* const kResult[VP_RESULT_COUNT] = {
    "result.position", "result.color.front.primary", "result.color.front.secondary",
    "result.color.back.primary", "result.color.back.secondary", "result.fogcoord",
    "result.pointsize", "result.texcoord[0]", "result.texcoord[1]", "result.texcoord[2]",
    "result.texcoord[3]", "result.texcoord[4]", "result.texcoord[5]", "result.texcoord[6]",
    "result.texcoord[7]"};

const char kComponent[] = "xyzw";

// The instructions whose results may be infinite for finite operands.
bool MakesInfinity(VpOpcode op) {
  return op == VpOpcode::RCP || op == VpOpcode::RSQ || op == VpOpcode::EXP ||
         op == VpOpcode::LOG || op == VpOpcode::LIT;
}

bool IsScalarOp(VpOpcode op) {
  return op == VpOpcode::ARL || op == VpOpcode::RCP || op == VpOpcode::RSQ ||
         op == VpOpcode::EXP || op == VpOpcode::LOG || op == VpOpcode::RCC;
}

class Writer {
 public:
  Writer(const VertexProgramCode& code, const VpTranslation& how) : code_(code), how_(how) {}

  std::string Run() {
    int texcoords = how_.textureCoordinates < 8 ? how_.textureCoordinates : 8;
    bool address = code_.relativeAddressing;
    bool rcc = false;
    bool lit = false;
    bool arl = false;
    bool special = false;  // some instruction can make an infinity
    for (const VpInstruction& inst : code_.code) {
      rcc |= inst.op == VpOpcode::RCC;
      lit |= inst.op == VpOpcode::LIT;
      arl |= inst.op == VpOpcode::ARL;
      special |= MakesInfinity(inst.op);
    }
    out_ += "!!ARBvp1.0\n";
    if (code_.positionInvariant) out_ += "OPTION ARB_position_invariant;\n";
    // nvK: 0 and 1 for the initial values, 96 and 97 for the address clamp.
    out_ += "PARAM nvK = { 0, 1, 96, 97 };\n";
    if (rcc) out_ += "PARAM nvRcc = { 5.42101086e-20, 1.84467441e+19, 2, -1 };\n";
    // NV clamps the specular power to 128 - 1/256; the driver may clamp at 128.
    if (lit) out_ += "PARAM nvLit = { 127.99609375 };\n";
    if (address) {
      out_ += "PARAM nvParam[97] = { ";
      uint32_t copies = VpTrackedCopies(how_);
      auto fromEnv = [&](int group) {
        return how_.track[group].matrix == VP_TRACK_NONE || (copies >> group & 1);
      };
      for (int group = 0; group < kVpTrackGroups; ++group) {
        if (!fromEnv(group)) {
          out_ += MatrixName(how_.track[group]);
        } else {
          int first = group;
          while (group + 1 < kVpTrackGroups && fromEnv(group + 1)) ++group;
          printf("program.env[%d..%d]", first * 4, group * 4 + 3);
        }
        out_ += ", ";
      }
      out_ += "{ 0, 0, 0, 0 } };\n";
      out_ += "ADDRESS nvA;\n";
    }
    if (address || arl) out_ += "TEMP nvA0, nvAt;\n";
    if (rcc || special) out_ += "TEMP nvT;\n";
    if (special) {
      // kVpBigLocal, a parameter rather than a literal: the driver would fold x * 2^127 * 2^127
      // into x * Inf, which is NaN for x = 0.
      out_ += "PARAM nvBig = program.local[0];\n";
      out_ += "TEMP nvU, nvZ, nvG, nvH;\n";
    }
    for (int r = 0; r < kVpTemporaries; ++r) {
      if (code_.temporariesUsed & (1u << r)) printf("TEMP R%d;\n", r);
    }
    // NV starts temporaries and A0 at 0, results at (0, 0, 0, 1).
    for (int r = 0; r < kVpTemporaries; ++r) {
      if (code_.temporariesUsed & (1u << r)) printf("MOV R%d, nvK.x;\n", r);
    }
    if (address || arl) out_ += "MOV nvA0, nvK.x;\n";
    for (int r = 0; r < VP_RESULT_COUNT; ++r) {
      bool written = code_.resultsWritten & (1u << r);
      if (r == VP_HPOS && code_.positionInvariant) continue;
      if (r >= VP_TEX0 && r - VP_TEX0 >= texcoords) continue;
      // An unwritten FOGC means no fog in NV; a fog coordinate of 0 gives the driver's fog
      // factor 1 for every mode (linear fog starting at 0 or beyond).
      if (r == VP_PSIZ && !written) continue;
      printf("MOV %s, nvK.xxxy;\n", kResult[r]);
    }
    for (const VpInstruction& inst : code_.code) {
      if (inst.dst.file == VpFile::Result && inst.dst.index >= VP_TEX0 &&
          inst.dst.index - VP_TEX0 >= texcoords) {
        continue;  // results of texture units the driver lacks are ignored, as in NV
      }
      Instruction(inst);
    }
    out_ += "END\n";
    return out_;
  }

 private:
  template <typename... Args>
  void printf(const char* format, Args... args) {
    char buffer[160];
    int n = std::snprintf(buffer, sizeof buffer, format, args...);
    if (n > 0) out_.append(buffer, size_t(n) < sizeof buffer ? size_t(n) : sizeof buffer - 1);
  }

  static std::string MatrixName(const VpTrack& t) {
    std::string name = "state.matrix.";
    char index[16];
    if (t.matrix == VP_TRACK_MODELVIEW) {
      name += "modelview";
    } else if (t.matrix == VP_TRACK_PROJECTION) {
      name += "projection";
    } else if (t.matrix == VP_TRACK_MVP) {
      name += "mvp";
    } else if (t.matrix >= VP_TRACK_PROGRAM0) {
      std::snprintf(index, sizeof index, "program[%d]", t.matrix - VP_TRACK_PROGRAM0);
      name += index;
    } else {
      std::snprintf(index, sizeof index, "texture[%d]", t.matrix - VP_TRACK_TEXTURE0);
      name += index;
    }
    static const char* const kTransform[] = {"", ".inverse", ".transpose", ".invtrans"};
    name += kTransform[t.transform & 3];
    return name;
  }

  std::string AttributeName(int n) const {
    char buffer[32];
    if (!(how_.genericAttributes & (1u << n))) {
      switch (n) {
        case 0: return "vertex.position";
        case 2: return "vertex.normal";
        case 3: return "vertex.color.primary";
        case 4: return "vertex.color.secondary";
        case 5: return "vertex.fogcoord";
        default:
          if (n >= 8 && n - 8 < how_.textureCoordinates) {
            std::snprintf(buffer, sizeof buffer, "vertex.texcoord[%d]", n - 8);
            return buffer;
          }
      }
    }
    std::snprintf(buffer, sizeof buffer, "vertex.attrib[%d]", n);
    return buffer;
  }

  std::string SourceName(const VpSource& s) const {
    char buffer[32];
    switch (s.file) {
      case VpFile::Attribute: return AttributeName(s.index);
      case VpFile::Temporary:
        std::snprintf(buffer, sizeof buffer, "R%d", s.index);
        return buffer;
      case VpFile::Parameter:
        if (s.relative) return "nvParam[nvA.x]";
        if (code_.relativeAddressing) {
          std::snprintf(buffer, sizeof buffer, "nvParam[%d]", s.index);
          return buffer;
        }
        if (how_.track[s.index / 4].matrix != VP_TRACK_NONE) {
          std::snprintf(buffer, sizeof buffer, ".row[%d]", s.index % 4);
          return MatrixName(how_.track[s.index / 4]) + buffer;
        }
        std::snprintf(buffer, sizeof buffer, "program.env[%d]", s.index);
        return buffer;
      default: return "nvK";
    }
  }

  std::string Operand(const VpSource& s, bool scalar, bool keepSign = true) const {
    std::string text = (s.negate && keepSign) ? "-" : "";
    text += SourceName(s);
    text += '.';
    if (scalar) {
      text += kComponent[s.swizzle[0]];
    } else {
      for (int i = 0; i < 4; ++i) text += kComponent[s.swizzle[i]];
    }
    return text;
  }

  std::string Destination(const VpDest& d) const {
    std::string text;
    char buffer[8];
    if (d.file == VpFile::Result) {
      text = kResult[d.index];
    } else {
      std::snprintf(buffer, sizeof buffer, "R%d", d.index);
      text = buffer;
    }
    if (d.mask != 0xF) {
      text += '.';
      for (int i = 0; i < 4; ++i) {
        if (d.mask & (1 << i)) text += kComponent[i];
      }
    }
    return text;
  }

  // Loads nvA.x with the array index of c[A0.x + offset]: the row itself when it lies in
  // c[0] ... c[95], else the zero row at 96.
  void LoadAddress(int offset) {
    if (offset != 0) {
      printf("ADD nvAt.x, nvA0.x, { %d }.x;\n", offset);
      out_ += "MAX nvAt.x, nvAt.x, -nvK.y;\n";
    } else {
      out_ += "MAX nvAt.x, nvA0.x, -nvK.y;\n";
    }
    out_ += "MIN nvAt.x, nvAt.x, nvK.z;\n";
    out_ += "SLT nvAt.y, nvAt.x, nvK.x;\n";
    out_ += "MAD nvAt.x, nvAt.y, nvK.w, nvAt.x;\n";
    out_ += "ARL nvA.x, nvAt.x;\n";
  }

  // Components of s (after its swizzle) that may hold an infinity or NaN the program made.
  uint8_t MayBeInfinite(const VpSource& s) const {
    if (s.file != VpFile::Temporary) return 0;
    uint8_t m = 0;
    for (int i = 0; i < 4; ++i) {
      if (infinite_[s.index] >> s.swizzle[i] & 1) m = uint8_t(m | (1 << i));
    }
    return m;
  }

  // Which components of the result may be infinite or NaN, before the write mask.
  uint8_t ResultMayBeInfinite(const VpInstruction& inst) const {
    uint8_t a = inst.sourceCount > 0 ? MayBeInfinite(inst.src[0]) : 0;
    uint8_t b = inst.sourceCount > 1 ? MayBeInfinite(inst.src[1]) : 0;
    uint8_t c = inst.sourceCount > 2 ? MayBeInfinite(inst.src[2]) : 0;
    switch (inst.op) {
      case VpOpcode::RCP:
      case VpOpcode::RSQ: return 0xF;
      case VpOpcode::EXP:
      case VpOpcode::LOG: return 0x5;
      case VpOpcode::LIT: return uint8_t(0x4 | (a & 1) << 1);
      case VpOpcode::RCC:
      case VpOpcode::SLT:
      case VpOpcode::SGE:
      case VpOpcode::ARL: return 0;
      case VpOpcode::DP3: return (a | b) & 0x7 ? 0xF : 0;
      case VpOpcode::DP4: return (a | b) ? 0xF : 0;
      case VpOpcode::DPH: return ((a | b) & 0x7) || (b & 0x8) ? 0xF : 0;
      case VpOpcode::DST: return uint8_t(((a | b) & 0x2) | (a & 0x4) | (b & 0x8));
      default: return uint8_t(a | b | c);
    }
  }

  // reg = reg * 2^127 * 2^127: +Inf for every non-zero magnitude, 0 for 0.
  void ToInfinity(const char* reg) {
    printf("MUL %s, %s, nvBig.x;\n", reg, reg);
    printf("MUL %s, %s, nvBig.x;\n", reg, reg);
  }

  // temp = x, with the components in mask made 0 where y's are 0, so that multiplying by y
  // gives 0 there even where x is infinite or NaN: NV's 0 times anything is 0, which the
  // driver's IEEE multiply does not give. |y| * 2^127 * 2^127 is +Inf for every y but 0
  // (denormals are 0), and clamping x to [-that, that] keeps x wherever y is not 0.
  std::string Guarded(const char* temp, const VpSource& x, const VpSource& y, uint8_t mask) {
    std::string yName = Operand(y, false, false);
    printf("ABS nvZ, %s;\n", yName.c_str());
    ToInfinity("nvZ");
    if (mask == 0xF) {
      printf("MIN %s, %s, nvZ;\n", temp, Operand(x, false).c_str());
      printf("MAX %s, %s, -nvZ;\n", temp, temp);
    } else {
      std::string m;
      for (int i = 0; i < 4; ++i) {
        if (mask & (1 << i)) m += kComponent[i];
      }
      printf("MOV %s, %s;\n", temp, Operand(x, false).c_str());
      printf("MIN %s.%s, %s, nvZ;\n", temp, m.c_str(), temp);
      printf("MAX %s.%s, %s, -nvZ;\n", temp, m.c_str(), temp);
    }
    return temp;
  }

  // The multiplying instructions with a source that may be infinite: both factors guarded.
  bool MultiplyWithZeroRule(const VpInstruction& inst) {
    uint8_t used = 0, keepW = 0xF;
    switch (inst.op) {
      case VpOpcode::MUL:
      case VpOpcode::MAD: used = inst.dst.mask; break;
      case VpOpcode::DP3: used = 0x7; break;
      case VpOpcode::DP4: used = 0xF; break;
      case VpOpcode::DPH: used = 0x7; keepW = 0x7; break;  // the w added, not multiplied
      case VpOpcode::DST: used = 0x2; keepW = 0x2; break;  // z and w pass unmultiplied
      default: return false;
    }
    bool guardA = MayBeInfinite(inst.src[0]) & used;
    bool guardB = MayBeInfinite(inst.src[1]) & used;
    if (!guardA && !guardB) return false;
    std::string a = guardA ? Guarded("nvG", inst.src[0], inst.src[1], used == 0x2 ? 0x2 : 0xF)
                           : Operand(inst.src[0], false);
    std::string b = guardB ? Guarded("nvH", inst.src[1], inst.src[0], used & keepW)
                           : Operand(inst.src[1], false);
    std::string line = kArbOpcode[int(inst.op)];
    line += ' ' + Destination(inst.dst) + ", " + a + ", " + b;
    if (inst.op == VpOpcode::MAD) line += ", " + Operand(inst.src[2], false);
    out_ += line + ";\n";
    return true;
  }

  void Instruction(const VpInstruction& inst) {
    uint8_t infinite = ResultMayBeInfinite(inst);
    Emit(inst);
    if (inst.dst.file == VpFile::Temporary) {
      uint8_t& t = infinite_[inst.dst.index];
      t = uint8_t((t & ~inst.dst.mask) | (infinite & inst.dst.mask));
    }
  }

  void Emit(const VpInstruction& inst) {
    bool scalar = IsScalarOp(inst.op);
    for (int i = 0; i < inst.sourceCount; ++i) {
      // The parser allows one parameter register per instruction, so one load serves all.
      if (inst.src[i].relative) {
        LoadAddress(inst.src[i].offset);
        break;
      }
    }
    if (inst.op == VpOpcode::ARL) {
      printf("FLR nvA0.x, %s;\n", Operand(inst.src[0], true).c_str());
      return;
    }
    if (inst.op == VpOpcode::RCC) {
      printf("RCP nvT.x, %s;\n", Operand(inst.src[0], true).c_str());
      out_ += "ABS nvT.y, nvT.x;\n";
      out_ += "MAX nvT.y, nvT.y, nvRcc.x;\n";
      out_ += "MIN nvT.y, nvT.y, nvRcc.y;\n";
      out_ += "SGE nvT.z, nvT.x, nvK.x;\n";
      out_ += "MAD nvT.z, nvT.z, nvRcc.z, nvRcc.w;\n";
      printf("MUL %s, nvT.y, nvT.z;\n", Destination(inst.dst).c_str());
      return;
    }
    if (inst.op == VpOpcode::LIT) {
      // Written out: the driver's LIT gives 0 for 0^0 and for 0 to a negative power.
      // z = x > 0 ? 2^(w * log2 y) : 0 with y, x >= 0, w clamped and 0 * log2 0 = 0.
      printf("MOV nvT, %s;\n", Operand(inst.src[0], false).c_str());
      out_ += "MAX nvT.xy, nvT, nvK.x;\n";
      out_ += "MIN nvT.w, nvT.w, nvLit.x;\n";
      out_ += "MAX nvT.w, nvT.w, -nvLit.x;\n";
      out_ += "LG2 nvU.x, nvT.y;\n";
      out_ += "ABS nvZ.x, nvT.w;\n";
      ToInfinity("nvZ.x");
      out_ += "MIN nvU.x, nvU.x, nvZ.x;\n";
      out_ += "MAX nvU.x, nvU.x, -nvZ.x;\n";
      out_ += "MUL nvU.x, nvU.x, nvT.w;\n";
      out_ += "EX2 nvU.x, nvU.x;\n";
      out_ += "SLT nvZ.x, nvK.x, nvT.x;\n";
      ToInfinity("nvZ.x");
      out_ += "MIN nvT.z, nvU.x, nvZ.x;\n";
      out_ += "MOV nvT.y, nvT.x;\n";
      out_ += "MOV nvT.xw, nvK.y;\n";
      printf("MOV %s, nvT;\n", Destination(inst.dst).c_str());
      return;
    }
    if (inst.op == VpOpcode::EXP) {
      // NV: a power of two that overflows or underflows (infinite operands too) has fraction 0.
      printf("EXP nvT, %s;\n", Operand(inst.src[0], true).c_str());
      out_ += "SLT nvU.x, nvT.x, nvBig.y;\n";
      out_ += "SLT nvU.y, nvK.x, nvT.x;\n";
      out_ += "MUL nvU.x, nvU.x, nvU.y;\n";
      out_ += "MIN nvT.y, nvT.y, nvU.x;\n";
      printf("MOV %s, nvT;\n", Destination(inst.dst).c_str());
      return;
    }
    if (inst.op == VpOpcode::LOG) {
      // NV: the mantissa of +-0 and +-Inf is 1; the driver gives NaN, which MAX replaces.
      printf("LOG nvT, %s;\n", Operand(inst.src[0], true).c_str());
      out_ += "MAX nvT.y, nvT.y, nvK.y;\n";
      printf("MOV %s, nvT;\n", Destination(inst.dst).c_str());
      return;
    }
    if (MultiplyWithZeroRule(inst)) return;
    std::string line = kArbOpcode[int(inst.op)];
    line += ' ';
    line += Destination(inst.dst);
    for (int i = 0; i < inst.sourceCount; ++i) {
      line += ", ";
      line += Operand(inst.src[i], scalar, inst.op != VpOpcode::ABS);
    }
    line += ";\n";
    out_ += line;
  }

  const VertexProgramCode& code_;
  const VpTranslation& how_;
  std::string out_;
  uint8_t infinite_[kVpTemporaries] = {};  // per temporary: components that may be non-finite
};

}  // namespace

uint32_t VpTrackedCopies(const VpTranslation& how) {
  uint32_t copies = 0;
  for (int group = 0; group < kVpTrackGroups; ++group) {
    if (how.track[group].matrix == VP_TRACK_NONE) continue;
    for (int earlier = 0; earlier < group; ++earlier) {
      if (how.track[earlier] == how.track[group]) copies |= 1u << group;
    }
  }
  return copies;
}

std::string TranslateVertexProgram(const VertexProgramCode& code, const VpTranslation& how) {
  return Writer(code, how).Run();
}
