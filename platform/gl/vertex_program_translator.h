// Translation of a parsed NV vertex program into an "!!ARBvp1.0" text.
//
// The text depends on the program and on two pieces of state, which together key the cache:
// - which attributes come from generic arrays: NV aliases v[n] with the conventional
//   position, normal, colours, fog coordinate and texture coordinates, and uses the NV
//   attribute array n when it is enabled, else the conventional data. The driver below
//   aliases nothing but position, so each v[n] binds either vertex.attrib[n] or the
//   conventional name.
// - which c[] rows track a matrix: they bind the ARB state matrix rows, so the driver keeps
//   them current without a per-draw upload. Untracked c[i] bind program.env[i].
// Relative reads c[A0.x + n] go through one parameter array with a zero row behind c[95];
// the address is clamped into it before every such read, so reads outside c[0] ... c[95]
// give (0, 0, 0, 0) as NV requires (ARB leaves them undefined). The driver merges repeated
// state in that array and then refuses the program, so a group tracking the same matrix and
// transform as an earlier one binds its program.env rows instead, which the layer fills
// before each draw (VpTrackedCopies). Temporaries start at 0 and
// the colour, texture coordinate, fog and position results at (0, 0, 0, 1), as in NV.
//
// NV's arithmetic rules that the driver's IEEE arithmetic does not follow are written out:
// - 0 times anything is 0 (normalising a zero vector gives 0, not NaN). The driver gives NaN
//   for 0 x Inf, so every MUL, MAD, DP3, DP4, DPH and DST with a factor that may be infinite
//   or NaN clamps that factor to [-k, k], k = +Inf where the other factor is non-zero and 0
//   where it is 0 (5 instructions per guarded factor). A factor may be infinite when it comes,
//   through any chain of instructions, from RCP, RSQ, EXP, LOG or LIT; infinities and NaNs
//   that arrive in attributes or parameters, or that ordinary arithmetic makes by overflow,
//   are multiplied as IEEE says.
// - LIT is expanded (the driver's gives 0 for 0^0), with the power clamped to 128 - 1/256.
// - LOG of +-0 and +-Inf has mantissa 1; EXP whose power overflows or underflows has
//   fraction 0 (the driver gives NaN or the fraction of the operand).
// These rely on the driver's MIN and MAX returning the other operand when one is NaN.
// Not reproduced: -0 < +0 and the NaN ordering of SLT / SGE (a sign-exact comparison needs a
// subtraction and one RCP per component, six instructions for one); a NaN multiplied by a
// non-zero value gives an infinity rather than NaN; MIN and MAX with a NaN operand give the
// other operand.
#pragma once

#include <cstdint>
#include <string>

#include "platform/gl/vertex_program_code.h"

// Tracked matrix of one group of four c[] rows.
enum VpTrackMatrix : uint8_t {
  VP_TRACK_NONE = 0,
  VP_TRACK_MODELVIEW = 1,
  VP_TRACK_PROJECTION = 2,
  VP_TRACK_MVP = 3,
  VP_TRACK_TEXTURE0 = 8,   // ... + 7
  VP_TRACK_PROGRAM0 = 16,  // GL_MATRIX0_NV ... + 7
};
enum VpTrackTransform : uint8_t {
  VP_TRACK_IDENTITY = 0,
  VP_TRACK_INVERSE = 1,
  VP_TRACK_TRANSPOSE = 2,
  VP_TRACK_INVERSE_TRANSPOSE = 3,
};

struct VpTrack {
  uint8_t matrix = VP_TRACK_NONE;
  uint8_t transform = VP_TRACK_IDENTITY;
  bool operator==(const VpTrack&) const = default;
};

constexpr int kVpTrackGroups = kVpParameters / 4;

struct VpTranslation {
  uint16_t genericAttributes = 0;  // bit n: v[n] reads vertex.attrib[n]
  VpTrack track[kVpTrackGroups];
  int textureCoordinates = 8;      // the driver's GL_MAX_TEXTURE_COORDS, at most 8
  bool operator==(const VpTranslation&) const = default;
};

// Attributes whose NV array choice changes the text (those with a conventional alias).
constexpr uint16_t kVpAliasedAttributes = 0xFF3D;  // 0, 2, 3, 4, 5, 8 ... 15

std::string TranslateVertexProgram(const VertexProgramCode& code, const VpTranslation& how);

// Program local 0 of every translation: 2^127 (twice turns any non-zero magnitude into +Inf)
// and the largest float.
constexpr float kVpBigLocal[4] = {0x1p127f, 3.40282347e+38f, 0.0f, 0.0f};

// Bit g: group g tracks what an earlier group tracks. With relative addressing such a group
// reads program.env[4g ... 4g + 3], which must hold the tracked rows at each draw.
uint32_t VpTrackedCopies(const VpTranslation& how);
