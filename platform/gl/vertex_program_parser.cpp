/*
 * Turns NV program text into a VertexProgramCode by recursive descent, in one pass and without a
 * separate token list. ParseVertexProgram builds a Parser for one text; ParseProgram checks the
 * header, then loops over the instructions, and Instruction reads the destination and sources
 * through Destination, Source and Suffix. These share the cursor pos_ and fill the summary fields
 * of code_ as they recognise registers. A failing step returns false through its callers, and the
 * first recorded error supplies the message and position. The caller's code object is written only
 * after the whole text has been accepted.
 */
#include "platform/gl/vertex_program_parser.h"

#include <cstring>
#include <string_view>

namespace {

// Decides the operand syntax: Address, Vector and Scalar take one source, Binary two and Ternary
// three. Address and Scalar sources must name a single component.
enum class OpKind { Address, Vector, Scalar, Binary, Ternary };

struct OpInfo {
  const char* name;
  VpOpcode op;
  OpKind kind;
  bool version11;
};

// Rows marked true are accepted only after a !!VP1.1 header, so vertex state programs, whose
// header leaves version11 false, cannot use them. An opcode missing here is reported as unknown.
constexpr OpInfo kOps[] = {
    {"ARL", VpOpcode::ARL, OpKind::Address, false},
    {"MOV", VpOpcode::MOV, OpKind::Vector, false},
    {"LIT", VpOpcode::LIT, OpKind::Vector, false},
    {"ABS", VpOpcode::ABS, OpKind::Vector, true},
    {"RCP", VpOpcode::RCP, OpKind::Scalar, false},
    {"RSQ", VpOpcode::RSQ, OpKind::Scalar, false},
    {"EXP", VpOpcode::EXP, OpKind::Scalar, false},
    {"LOG", VpOpcode::LOG, OpKind::Scalar, false},
    {"RCC", VpOpcode::RCC, OpKind::Scalar, true},
    {"MUL", VpOpcode::MUL, OpKind::Binary, false},
    {"ADD", VpOpcode::ADD, OpKind::Binary, false},
    {"DP3", VpOpcode::DP3, OpKind::Binary, false},
    {"DP4", VpOpcode::DP4, OpKind::Binary, false},
    {"DST", VpOpcode::DST, OpKind::Binary, false},
    {"MIN", VpOpcode::MIN, OpKind::Binary, false},
    {"MAX", VpOpcode::MAX, OpKind::Binary, false},
    {"SLT", VpOpcode::SLT, OpKind::Binary, false},
    {"SGE", VpOpcode::SGE, OpKind::Binary, false},
    {"DPH", VpOpcode::DPH, OpKind::Binary, true},
    {"SUB", VpOpcode::SUB, OpKind::Binary, true},
    {"MAD", VpOpcode::MAD, OpKind::Ternary, false},
};

// The position in the table is the attribute number. Attributes 6 and 7 have no name and can be
// reached only as v[6] and v[7].
constexpr const char* kAttributeNames[kVpAttributes] = {
    "OPOS", "WGHT", "NRML", "COL0", "COL1", "FOGC", nullptr, nullptr,
    "TEX0", "TEX1", "TEX2", "TEX3", "TEX4", "TEX5", "TEX6", "TEX7"};

// Must stay in VpResult order, since the position found here is stored as the register number and
// used as the bit in resultsWritten.
constexpr const char* kResultNames[VP_RESULT_COUNT] = {
    "HPOS", "COL0", "COL1", "BFC0", "BFC1", "FOGC", "PSIZ",
    "TEX0", "TEX1", "TEX2", "TEX3", "TEX4", "TEX5", "TEX6", "TEX7"};

bool IsIdentChar(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_';
}

int ComponentIndex(char c) {
  switch (c) {
    case 'x': return 0;
    case 'y': return 1;
    case 'z': return 2;
    case 'w': return 3;
    default: return -1;
  }
}

// Good for one parse: the cursor, error and collected code are not reset. It reads the caller's
// text in place, so the text must outlive Run.
class Parser {
 public:
  Parser(VpTarget target, const char* text, size_t length) : s_(text), n_(length) {
    code_.target = target;
  }

  VpParseResult Run(VertexProgramCode* out) {
    VpParseResult result;
    if (ParseProgram()) {
      *out = code_;
      result.ok = true;
      return result;
    }
    result.errorPosition = int(errorPos_);
    result.message = error_;
    return result;
  }

 private:
  // Keeps the first error, so a later failure cannot replace the original cause. The message
  // pointer is stored, not copied; it must stay valid, as string literals do. Returning false lets
  // callers report and leave in one statement.
  bool Fail(size_t at, const char* message) {
    if (!error_) {
      error_ = message;
      errorPos_ = at;
    }
    return false;
  }

  // Whitespace and "#" comments up to a newline, a carriage return or the end.
  void Skip() {
    while (pos_ < n_) {
      char c = s_[pos_];
      if (c == ' ' || c == '\t' || c == '\n' || c == '\r') {
        ++pos_;
      } else if (c == '#') {
        while (pos_ < n_ && s_[pos_] != '\n' && s_[pos_] != '\r') ++pos_;
      } else {
        break;
      }
    }
  }

  // Returns a view into the program text, empty when the next character cannot be part of an
  // identifier. The cursor then stays on that character, so callers must treat the empty result
  // themselves.
  std::string_view Ident() {
    Skip();
    size_t start = pos_;
    while (pos_ < n_ && IsIdentChar(s_[pos_])) ++pos_;
    return std::string_view(s_ + start, pos_ - start);
  }

  bool Peek(char c) {
    Skip();
    return pos_ < n_ && s_[pos_] == c;
  }

  bool Expect(char c, const char* message) {
    if (Peek(c)) {
      ++pos_;
      return true;
    }
    return Fail(pos_, message);
  }

  // Compares at the cursor without skipping whitespace first and moves only on a match, so
  // ParseProgram can try one header after another.
  bool Literal(const char* text) {
    size_t len = std::strlen(text);
    if (n_ - pos_ >= len && std::memcmp(s_ + pos_, text, len) == 0) {
      pos_ += len;
      return true;
    }
    return false;
  }

  // A decimal integer from 0 to max.
  bool Number(int max, int* value, const char* message) {
    Skip();
    size_t start = pos_;
    long v = 0;
    while (pos_ < n_ && s_[pos_] >= '0' && s_[pos_] <= '9') {
      // Accumulation stops once v exceeds 100000, so a long run of digits cannot overflow. The
      // value is then far above the limits passed in, and the check below rejects it, while the
      // cursor still passes all the digits.
      if (v <= 100000) v = v * 10 + (s_[pos_] - '0');
      ++pos_;
    }
    // Refuses an empty number, one that runs into an identifier character such as "12a", and one
    // above max. The error points at the first digit rather than the end.
    if (pos_ == start || IsIdentChar(pos_ < n_ ? s_[pos_] : ' ') || v > max) {
      return Fail(start, message);
    }
    *value = int(v);
    return true;
  }

  // "R0" ... "R11" exactly as the grammar spells them.
  static int TemporaryNumber(std::string_view id) {
    if (id.size() < 2 || id.size() > 3 || id[0] != 'R') return -1;
    // Refuses a leading zero, so "R01" is no register. "R12" passes the digit checks but gives 12,
    // which is not below kVpTemporaries, and also ends as -1.
    if (id.size() == 3 && id[1] == '0') return -1;
    int v = 0;
    for (size_t i = 1; i < id.size(); ++i) {
      if (id[i] < '0' || id[i] > '9') return -1;
      v = v * 10 + (id[i] - '0');
    }
    return v < kVpTemporaries ? v : -1;
  }

  bool Component(int* index) {
    Skip();
    int c = pos_ < n_ ? ComponentIndex(s_[pos_]) : -1;
    if (c < 0) return Fail(pos_, "component x, y, z or w expected");
    ++pos_;
    *index = c;
    return true;
  }

  // Skips whitespace but leaves the cursor on the component letter, which lets Destination read
  // s_[pos_] directly after a true result.
  bool NextIsComponent() {
    Skip();
    return pos_ < n_ && ComponentIndex(s_[pos_]) >= 0;
  }

  // Shared by the ARL destination and relative parameter reads. Only the "x" is consumed, so
  // "A0.xy" fails in the caller, which expects ',' or another separator next.
  bool AddressRegister() {
    Skip();
    size_t at = pos_;
    if (Ident() != "A0") return Fail(at, "A0 expected");
    if (!Expect('.', "'.' expected after A0")) return false;
    Skip();
    if (pos_ >= n_ || s_[pos_] != 'x') return Fail(pos_, "only A0.x exists");
    ++pos_;
    return true;
  }

  bool ParseProgram() {
    Skip();
    size_t at = pos_;
    bool vsp = code_.target == VpTarget::VertexStateProgram;
    if (vsp) {
      if (!Literal("!!VSP1.0")) return Fail(at, "!!VSP1.0 expected");
    } else if (Literal("!!VP1.1")) {
      code_.version11 = true;
    } else if (!Literal("!!VP1.0")) {
      return Fail(at, "!!VP1.0 or !!VP1.1 expected");
    }
    for (;;) {
      Skip();
      at = pos_;
      std::string_view op = Ident();
      // Options are recognised only in a 1.1 program before its first instruction. Anywhere else
      // the word falls through to the opcode search and fails there as unknown.
      if (code_.version11 && code_.code.empty() && op == "OPTION") {
        Skip();
        size_t nameAt = pos_;
        if (Ident() != "NV_position_invariant") return Fail(nameAt, "unknown option");
        code_.positionInvariant = true;
        if (!Expect(';', "';' expected")) return false;
        continue;
      }
      if (op == "END") {
        if (code_.code.empty()) return Fail(at, "instruction expected");
        break;
      }
      if (op.empty()) return Fail(at, pos_ >= n_ ? "END expected" : "instruction expected");
      const OpInfo* info = nullptr;
      for (const OpInfo& candidate : kOps) {
        if (op == candidate.name && (!candidate.version11 || code_.version11)) info = &candidate;
      }
      if (!info) return Fail(at, "unknown instruction");
      // Checked before the instruction is parsed, so the list cannot grow past the limit. After
      // 128 instructions, END is still accepted because it was handled earlier in the loop.
      size_t limit = code_.positionInvariant ? 124 : 128;
      if (code_.code.size() >= limit) return Fail(at, "too many instructions");
      if (!Instruction(*info, at)) return false;
      if (!Expect(';', "';' expected")) return false;
    }
    Skip();
    if (pos_ != n_) return Fail(pos_, "text after END");
    // One write to any component is enough, since resultsWritten ignores the mask.
    // Position-invariant programs are exempt because Destination refuses o[HPOS] for them.
    if (!vsp && !code_.positionInvariant && !(code_.resultsWritten & (1u << VP_HPOS))) {
      return Fail(n_, "o[HPOS] is never written");
    }
    if (vsp) {
      bool any = false;
      // A vertex state program has no o[] registers, so parameters are its only output and one
      // that writes none is refused.
      for (uint8_t w : code_.parametersWritten) any |= w != 0;
      if (!any) return Fail(n_, "no program parameter is written");
    }
    return true;
  }

  // Reads the destination, then each source after its comma, and appends the instruction only when
  // all parsed. Register flags in code_ may already be set when it fails, which does no harm
  // because Run then discards code_.
  bool Instruction(const OpInfo& info, size_t at) {
    VpInstruction inst;
    inst.op = info.op;
    inst.position = uint32_t(at);
    // The limits on distinct attributes and parameters hold per instruction, so both records start
    // empty each time.
    firstAttribute_ = -1;
    firstParameter_ = -1;
    if (info.kind == OpKind::Address) {
      if (!AddressRegister()) return false;
      inst.dst.file = VpFile::Address;
      inst.dst.mask = 1;
    } else if (!Destination(&inst.dst)) {
      return false;
    }
    int sources = 1;
    if (info.kind == OpKind::Binary) sources = 2;
    if (info.kind == OpKind::Ternary) sources = 3;
    bool scalar = info.kind == OpKind::Address || info.kind == OpKind::Scalar;
    for (int i = 0; i < sources; ++i) {
      if (!Expect(',', "',' expected")) return false;
      if (!Source(&inst.src[i], scalar)) return false;
    }
    inst.sourceCount = uint8_t(sources);
    code_.code.push_back(inst);
    return true;
  }

  // Accepts R registers for both targets, o[] only in vertex programs and c[] only in vertex state
  // programs. The c[] number must be absolute: Number refuses A0.x here.
  bool Destination(VpDest* dst) {
    Skip();
    size_t at = pos_;
    std::string_view id = Ident();
    int temp = TemporaryNumber(id);
    bool vsp = code_.target == VpTarget::VertexStateProgram;
    if (temp >= 0) {
      dst->file = VpFile::Temporary;
      dst->index = uint8_t(temp);
      code_.temporariesUsed |= uint16_t(1u << temp);
    } else if (id == "o" && !vsp) {
      if (!Expect('[', "'[' expected")) return false;
      Skip();
      size_t nameAt = pos_;
      std::string_view name = Ident();
      int found = -1;
      for (int r = 0; r < VP_RESULT_COUNT; ++r) {
        if (name == kResultNames[r]) found = r;
      }
      if (found < 0 || (found == VP_HPOS && code_.positionInvariant)) {
        return Fail(nameAt, "result register name expected");
      }
      if (!Expect(']', "']' expected")) return false;
      dst->file = VpFile::Result;
      dst->index = uint8_t(found);
      code_.resultsWritten |= uint16_t(1u << found);
    } else if (id == "c" && vsp) {
      if (!Expect('[', "'[' expected")) return false;
      int index = 0;
      if (!Number(kVpParameters - 1, &index, "parameter number 0 to 95 expected")) return false;
      if (!Expect(']', "']' expected")) return false;
      dst->file = VpFile::Parameter;
      dst->index = uint8_t(index);
      code_.parametersWritten[index] = 1;
    } else {
      return Fail(at, "destination register expected");
    }
    // Without a suffix all four components are written.
    dst->mask = 0xF;
    if (!Peek('.')) return true;
    ++pos_;
    int mask = 0;
    int last = -1;
    while (NextIsComponent()) {
      int c = ComponentIndex(s_[pos_]);
      // Requiring each letter to come after the last refuses both repeats and reordering. ".xz"
      // gives mask 1 | 4 = 5, while ".zx" and ".xx" fail at the second letter.
      if (c <= last) return Fail(pos_, "write mask components must be in xyzw order");
      mask |= 1 << c;
      last = c;
      ++pos_;
    }
    if (!mask) return Fail(pos_, "write mask component expected");
    dst->mask = uint8_t(mask);
    return true;
  }

  // Reads an optional sign, the register and then the suffix. A '+' in a program that is not 1.1
  // is left in place, so Ident returns nothing and the source is refused.
  bool Source(VpSource* src, bool scalar) {
    Skip();
    if (pos_ < n_ && s_[pos_] == '-') {
      src->negate = true;
      ++pos_;
    } else if (pos_ < n_ && s_[pos_] == '+' && code_.version11) {
      ++pos_;
    }
    Skip();
    size_t at = pos_;
    std::string_view id = Ident();
    int temp = TemporaryNumber(id);
    bool vsp = code_.target == VpTarget::VertexStateProgram;
    if (temp >= 0) {
      src->file = VpFile::Temporary;
      src->index = uint8_t(temp);
      code_.temporariesUsed |= uint16_t(1u << temp);
    } else if (id == "v") {
      if (!Expect('[', "'[' expected")) return false;
      Skip();
      size_t numberAt = pos_;
      int index = -1;
      if (pos_ < n_ && s_[pos_] >= '0' && s_[pos_] <= '9') {
        // A maximum of 0 leaves v[0] as the only attribute a vertex state program can read; the
        // name search below is switched off for it as well.
        if (!Number(vsp ? 0 : kVpAttributes - 1, &index,
                    vsp ? "only v[0] exists in a vertex state program"
                        : "attribute number 0 to 15 expected")) {
          return false;
        }
      } else {
        std::string_view name = Ident();
        for (int a = 0; a < kVpAttributes && !vsp; ++a) {
          // The null test must come first, because comparing a string_view with a null pointer is
          // undefined.
          if (kAttributeNames[a] && name == kAttributeNames[a]) index = a;
        }
        if (index < 0) return Fail(numberAt, "attribute register expected");
      }
      if (!Expect(']', "']' expected")) return false;
      // The same register may be read again with another swizzle or sign: MUL R0, v[0], v[0].wzyx
      // passes, but v[0] with v[1] does not. Names and numbers count alike, so v[OPOS] matches
      // v[0].
      if (firstAttribute_ >= 0 && firstAttribute_ != index) {
        return Fail(at, "an instruction may read only one attribute register");
      }
      firstAttribute_ = index;
      src->file = VpFile::Attribute;
      src->index = uint8_t(index);
      code_.attributesRead |= uint16_t(1u << index);
    } else if (id == "c") {
      if (!Expect('[', "'[' expected")) return false;
      Skip();
      // Identifies the parameter for the one-parameter rule. Absolute reads use 0 to 95 and
      // relative reads 1000 plus the offset, 936 to 1063, so the two kinds cannot be mistaken for
      // each other. c[A0.x + 2] may appear twice, but not beside c[2] or c[A0.x + 3].
      int key;
      if (pos_ < n_ && s_[pos_] >= '0' && s_[pos_] <= '9') {
        int index = 0;
        if (!Number(kVpParameters - 1, &index, "parameter number 0 to 95 expected")) return false;
        src->index = uint8_t(index);
        key = index;
      } else {
        if (!AddressRegister()) return false;
        src->relative = true;
        Skip();
        if (pos_ < n_ && (s_[pos_] == '+' || s_[pos_] == '-')) {
          // Plain c[A0.x] remains allowed in such a program; only an explicit offset is refused.
          if (code_.positionInvariant) {
            return Fail(pos_, "no address offsets in a position-invariant program");
          }
          bool negative = s_[pos_] == '-';
          ++pos_;
          int offset = 0;
          if (!Number(negative ? 64 : 63, &offset,
                      negative ? "offset 0 to 64 expected" : "offset 0 to 63 expected")) {
            return false;
          }
          src->offset = int8_t(negative ? -offset : offset);
        }
        key = 1000 + src->offset;
      }
      if (!Expect(']', "']' expected")) return false;
      if (firstParameter_ >= 0 && firstParameter_ != key) {
        return Fail(at, "an instruction may read only one program parameter");
      }
      firstParameter_ = key;
      src->file = VpFile::Parameter;
      // The register behind a relative read depends on A0.x at run time, so no single
      // parametersRead entry can be marked; the flag tells users of the code that parameters
      // beyond the marked ones may be read.
      if (src->relative) {
        code_.relativeAddressing = true;
      } else {
        code_.parametersRead[src->index] = 1;
      }
    } else {
      return Fail(at, "source register expected");
    }
    return Suffix(src, scalar);
  }

  // A scalar operand needs exactly one component, which is copied to all four places so the
  // interpreter can read it from the first. A vector operand takes none, one or four: no suffix
  // keeps xyzw, ".y" becomes yyyy, and ".xy" fails where the third letter is expected.
  bool Suffix(VpSource* src, bool scalar) {
    if (scalar) {
      if (!Expect('.', "scalar operand needs a component: '.x', '.y', '.z' or '.w'")) return false;
      int c = 0;
      if (!Component(&c)) return false;
      for (uint8_t& s : src->swizzle) s = uint8_t(c);
      return true;
    }
    if (!Peek('.')) return true;
    ++pos_;
    int c[4] = {};
    if (!Component(&c[0])) return false;
    if (!NextIsComponent()) {
      for (uint8_t& s : src->swizzle) s = uint8_t(c[0]);
      return true;
    }
    for (int i = 1; i < 4; ++i) {
      if (!Component(&c[i])) return false;
    }
    for (int i = 0; i < 4; ++i) src->swizzle[i] = uint8_t(c[i]);
    return true;
  }

  const char* s_;
  size_t n_;
  // Stays at or below n_, which the subtraction in Literal relies on to avoid wrapping around.
  size_t pos_ = 0;
  VertexProgramCode code_;
  // Null means that nothing has failed yet; Fail uses it to recognise the first error.
  const char* error_ = nullptr;
  size_t errorPos_ = 0;
  // Attribute number already read by the current instruction, or -1 for none.
  int firstAttribute_ = -1;
  int firstParameter_ = -1;
};

}  // namespace

VpParseResult ParseVertexProgram(VpTarget target, const char* text, size_t length,
                                 VertexProgramCode* code) {
  // Null text is parsed as empty, so it fails with the missing header message at position 0. On
  // failure *code keeps its former contents.
  if (!text) length = 0;
  Parser parser(target, text ? text : "", length);
  return parser.Run(code);
}
