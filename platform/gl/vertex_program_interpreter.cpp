/*
 * Runs a parsed program one instruction at a time on a register set the caller owns.
 * RunVertexProgram resets the results, then hands the instructions in order to Machine::Step,
 * which copies the operands, computes a four-component value and stores it under the write mask.
 * Temporaries and the address register live in Machine and last for one run; attributes,
 * parameters and results stay in the caller's VpRegisters. The free functions before Machine hold
 * the special cases for zeros, infinities, NaN and denormals that plain float arithmetic would get
 * differently.
 */
#include "platform/gl/vertex_program_interpreter.h"

#include <cmath>
#include <cstring>

namespace {

// The vertex program multiply: zero times anything, infinities and NaN included, is zero,
// which programs rely on to select values by multiplying with 0 or 1.
float Mul(float a, float b) { return (a == 0.0f || b == 0.0f) ? 0.0f : a * b; }

// SLT and SGE order -0 below +0, -NaN below -Inf and +NaN above +Inf.
bool LessThan(float a, float b) {
  // Each operand is ranked -1 for -NaN, 0 for a number and 1 for +NaN, so -NaN against -Inf
  // compares -1 < 0 and is less. Two NaNs of the same sign rank equal, which makes SLT 0 and SGE
  // 1.
  int nanA = std::isnan(a) ? (std::signbit(a) ? -1 : 1) : 0;
  int nanB = std::isnan(b) ? (std::signbit(b) ? -1 : 1) : 0;
  if (nanA || nanB) return nanA < nanB;
  if (a == 0.0f && b == 0.0f) return std::signbit(a) && !std::signbit(b);
  return a < b;
}

// Denormals are not supported: an operand that is one counts as 0 of its sign.
float FlushDenormal(float x) {
  return std::fpclassify(x) == FP_SUBNORMAL ? std::copysign(0.0f, x) : x;
}

float Reciprocal(float x) { return x == 1.0f ? 1.0f : 1.0f / x; }

// EXP(-Inf) and powers that underflow give (0, 0, 0, 1); EXP(+Inf) and powers that
// overflow (+Inf, 0, +Inf, 1).
void ApproxExp(float t, float q[4]) {
  q[3] = 1.0f;
  if (std::isnan(t)) {
    q[0] = q[1] = q[2] = t;
    return;
  }
  float f = std::floor(t);
  // The clamp to +-300 comes before the conversion to int, which is undefined for infinities. It
  // changes no result: 2^300 is already +Inf in a float and 2^-300 already 0.
  q[0] = FlushDenormal(std::ldexp(1.0f, int(std::fmax(std::fmin(f, 300.0f), -300.0f))));
  q[1] = t - f;
  q[2] = FlushDenormal(std::exp2(t));
  // For infinite t the fraction above is Inf - Inf, a NaN, so it is replaced here. For t = -126.5
  // the floor is -127, 2^-127 is a denormal flushed to 0, and the result becomes (0, 0, 0, 1).
  if (q[0] == 0.0f || std::isinf(q[0])) {
    q[1] = 0.0f;
    q[2] = q[0];
  }
}

void ApproxLog(float t, float q[4]) {
  float a = std::fabs(t);
  if (a == 0.0f) {
    q[0] = -INFINITY;
    q[1] = 1.0f;
    q[2] = -INFINITY;
  } else if (std::isinf(a)) {
    q[0] = INFINITY;
    q[1] = 1.0f;
    q[2] = INFINITY;
  } else {
    int e = 0;
    // Moving one factor of 2 from the exponent to the mantissa gives a mantissa in [1, 2). For t =
    // -10, a = 0.625 * 2^4, so the result is (3, 1.25, 3.32..., 1).
    float m = std::frexp(a, &e);  // a = m * 2^e, m in [0.5, 1)
    q[0] = float(e - 1);
    q[1] = m * 2.0f;
    q[2] = std::log2(a);
  }
  q[3] = 1.0f;
}

// Integer value of ARL, kept inside a range where every offset still reads outside c[].
int AddressFloor(float t) {
  // Offsets span -64 to 63, so 1000 still lands at 936 or more and -1000 at -937 or less, both
  // outside c[]. The bounds also keep the int conversion defined.
  if (std::isnan(t)) return 1000;
  float f = std::floor(t);
  if (f > 1000.0f) return 1000;
  if (f < -1000.0f) return -1000;
  return int(f);
}

struct Machine {
  VpRegisters* regs;
  float temp[kVpTemporaries][4] = {};
  int a0 = 0;

  // Returns a pointer to the live register, without swizzle or sign. Only relative parameter reads
  // can leave the array here; attribute and temporary numbers must already be in range, as the
  // parser leaves them.
  const float* RegisterOf(const VpSource& s) const {
    static const float kZero[4] = {0, 0, 0, 0};
    switch (s.file) {
      case VpFile::Attribute: return regs->attribute[s.index];
      case VpFile::Temporary: return temp[s.index];
      case VpFile::Parameter: {
        // With a0 = 90, c[A0.x + 5] reads c[95] and c[A0.x + 6] reads zeros.
        int index = s.relative ? a0 + s.offset : s.index;
        return (index >= 0 && index < kVpParameters) ? regs->parameter[index] : kZero;
      }
      default: return kZero;
    }
  }

  void Fetch(const VpSource& s, float out[4]) const {
    const float* r = RegisterOf(s);
    for (int i = 0; i < 4; ++i) {
      // Flushing comes before negation and keeps the sign, so a negated positive denormal arrives
      // as -0.
      float v = FlushDenormal(r[s.swizzle[i]]);
      out[i] = s.negate ? -v : v;
    }
  }

  float* DestinationOf(const VpDest& d) {
    switch (d.file) {
      case VpFile::Temporary: return temp[d.index];
      case VpFile::Result: return regs->result[d.index];
      case VpFile::Parameter: return regs->parameter[d.index];
      default: return nullptr;
    }
  }

  // Operands are copied into a, b and c before anything is stored, so an instruction may overwrite
  // its own source: MOV R0, R0.yxzw swaps x and y.
  void Step(const VpInstruction& inst) {
    float a[4] = {}, b[4] = {}, c[4] = {}, r[4] = {};
    if (inst.sourceCount > 0) Fetch(inst.src[0], a);
    if (inst.sourceCount > 1) Fetch(inst.src[1], b);
    if (inst.sourceCount > 2) Fetch(inst.src[2], c);
    switch (inst.op) {
      case VpOpcode::ARL:
        a0 = AddressFloor(a[0]);
        return;
      case VpOpcode::MOV:
        for (int i = 0; i < 4; ++i) r[i] = a[i];
        break;
      case VpOpcode::MUL:
        for (int i = 0; i < 4; ++i) r[i] = Mul(a[i], b[i]);
        break;
      case VpOpcode::ADD:
        for (int i = 0; i < 4; ++i) r[i] = a[i] + b[i];
        break;
      case VpOpcode::SUB:
        for (int i = 0; i < 4; ++i) r[i] = a[i] - b[i];
        break;
      case VpOpcode::MAD:
        // The zero rule covers the product only; c is added with ordinary float arithmetic.
        for (int i = 0; i < 4; ++i) r[i] = Mul(a[i], b[i]) + c[i];
        break;
      case VpOpcode::RCP:
        r[0] = r[1] = r[2] = r[3] = Reciprocal(a[0]);
        break;
      case VpOpcode::RCC: {
        float u = Reciprocal(a[0]);
        const float hi = 0x1p64f, lo = 0x1p-64f;  // 0x5F800000 and 0x1F800000
        // The sign bit is tested because u may be -0: RCC(-Inf) must give -2^-64, not the positive
        // bound. RCC(+0) goes from +Inf down to 2^64.
        if (!std::signbit(u)) {
          u = u > hi ? hi : (u < lo ? lo : u);
        } else {
          u = u < -hi ? -hi : (u > -lo ? -lo : u);
        }
        r[0] = r[1] = r[2] = r[3] = u;
        break;
      }
      case VpOpcode::RSQ:
        r[0] = r[1] = r[2] = r[3] = 1.0f / std::sqrt(std::fabs(a[0]));
        break;
      case VpOpcode::DP3:
        r[0] = r[1] = r[2] = r[3] = Mul(a[0], b[0]) + Mul(a[1], b[1]) + Mul(a[2], b[2]);
        break;
      case VpOpcode::DP4:
        r[0] = r[1] = r[2] = r[3] =
            Mul(a[0], b[0]) + Mul(a[1], b[1]) + Mul(a[2], b[2]) + Mul(a[3], b[3]);
        break;
      case VpOpcode::DPH:
        r[0] = r[1] = r[2] = r[3] = Mul(a[0], b[0]) + Mul(a[1], b[1]) + Mul(a[2], b[2]) + b[3];
        break;
      case VpOpcode::DST:
        // Made for operands (_, d*d, d*d, _) and (_, 1/d, _, 1/d). With d = 2 the result is (1, 2,
        // 4, 0.5): 1, distance, its square and its reciprocal.
        r[0] = 1.0f;
        r[1] = Mul(a[1], b[1]);
        r[2] = a[2];
        r[3] = b[3];
        break;
      case VpOpcode::MIN:
        for (int i = 0; i < 4; ++i) r[i] = a[i] < b[i] ? a[i] : b[i];
        break;
      case VpOpcode::MAX:
        for (int i = 0; i < 4; ++i) r[i] = a[i] >= b[i] ? a[i] : b[i];
        break;
      case VpOpcode::SLT:
        for (int i = 0; i < 4; ++i) r[i] = LessThan(a[i], b[i]) ? 1.0f : 0.0f;
        break;
      case VpOpcode::SGE:
        for (int i = 0; i < 4; ++i) r[i] = LessThan(a[i], b[i]) ? 0.0f : 1.0f;
        break;
      case VpOpcode::EXP:
        ApproxExp(a[0], r);
        break;
      case VpOpcode::LOG:
        ApproxLog(a[0], r);
        break;
      case VpOpcode::LIT: {
        const float limit = 128.0f - 1.0f / 256.0f;
        float x = a[0] < 0.0f ? 0.0f : a[0];
        float y = a[1] < 0.0f ? 0.0f : a[1];
        float w = a[3] < -limit ? -limit : (a[3] > limit ? limit : a[3]);
        r[0] = 1.0f;
        r[1] = x;
        // Computes y^w as 2^(w * log2 y). For y = 0 and w = 0, Mul turns 0 * -Inf into 0, so the
        // power is 1 instead of NaN. Input (0.5, 0.5, _, 2) gives (1, 0.5, 0.25, 1).
        r[2] = x > 0.0f ? std::exp2(Mul(w, std::log2(y))) : 0.0f;
        r[3] = 1.0f;
        break;
      }
      case VpOpcode::ABS: {
        // ABS ignores the operand's sign.
        const float* s = RegisterOf(inst.src[0]);
        // Reads the register directly because Fetch would apply the sign, so swizzle and denormal
        // flush are repeated here.
        for (int i = 0; i < 4; ++i) r[i] = std::fabs(FlushDenormal(s[inst.src[0].swizzle[i]]));
        break;
      }
    }
    float* d = DestinationOf(inst.dst);
    if (!d) return;
    for (int i = 0; i < 4; ++i) {
      // Components outside the mask keep their earlier value, so a register can be built up over
      // several instructions.
      if (inst.dst.mask & (1 << i)) d[i] = r[i];
    }
  }
};

}  // namespace

// Parameters are not reset, so what a vertex state program writes to c[] remains in regs after the
// run. A new Machine for each call keeps temporaries and A0 from carrying over.
void RunVertexProgram(const VertexProgramCode& code, VpRegisters* regs) {
  for (auto& r : regs->result) {
    r[0] = r[1] = r[2] = 0.0f;
    r[3] = 1.0f;
  }
  Machine m;
  m.regs = regs;
  for (const VpInstruction& inst : code.code) m.Step(inst);
}
