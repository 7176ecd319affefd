// The driver's ARB entry points are called directly: the GL library exports them.
#define GL_GLEXT_PROTOTYPES 1

#include "platform/gl/vertex_program_tracking.h"

#include <GL/gl.h>
#include <GL/glext.h>

#include <cstring>

namespace {

// out = a * b, all column-major (element row r, column c at index c * 4 + r), so out applied to a
// vector applies b first, then a. out must not be a or b: it is written while both are still being
// read.
void Multiply(const float a[16], const float b[16], float out[16]) {
  for (int c = 0; c < 4; ++c) {
    for (int r = 0; r < 4; ++r) {
      float s = 0;
      for (int k = 0; k < 4; ++k) s += a[k * 4 + r] * b[c * 4 + k];
      out[c * 4 + r] = s;
    }
  }
}

// Inverse of a column-major 4x4 matrix by cofactors; a singular matrix gives zeros.
void Invert(const float m[16], float out[16]) {
  // The whole adjugate is gathered here before out is touched, so out may be the same array as m.
  double inv[16];
  inv[0] = m[5] * m[10] * m[15] - m[5] * m[11] * m[14] - m[9] * m[6] * m[15] +
           m[9] * m[7] * m[14] + m[13] * m[6] * m[11] - m[13] * m[7] * m[10];
  inv[4] = -m[4] * m[10] * m[15] + m[4] * m[11] * m[14] + m[8] * m[6] * m[15] -
           m[8] * m[7] * m[14] - m[12] * m[6] * m[11] + m[12] * m[7] * m[10];
  inv[8] = m[4] * m[9] * m[15] - m[4] * m[11] * m[13] - m[8] * m[5] * m[15] +
           m[8] * m[7] * m[13] + m[12] * m[5] * m[11] - m[12] * m[7] * m[9];
  inv[12] = -m[4] * m[9] * m[14] + m[4] * m[10] * m[13] + m[8] * m[5] * m[14] -
            m[8] * m[6] * m[13] - m[12] * m[5] * m[10] + m[12] * m[6] * m[9];
  inv[1] = -m[1] * m[10] * m[15] + m[1] * m[11] * m[14] + m[9] * m[2] * m[15] -
           m[9] * m[3] * m[14] - m[13] * m[2] * m[11] + m[13] * m[3] * m[10];
  inv[5] = m[0] * m[10] * m[15] - m[0] * m[11] * m[14] - m[8] * m[2] * m[15] +
           m[8] * m[3] * m[14] + m[12] * m[2] * m[11] - m[12] * m[3] * m[10];
  inv[9] = -m[0] * m[9] * m[15] + m[0] * m[11] * m[13] + m[8] * m[1] * m[15] -
           m[8] * m[3] * m[13] - m[12] * m[1] * m[11] + m[12] * m[3] * m[9];
  inv[13] = m[0] * m[9] * m[14] - m[0] * m[10] * m[13] - m[8] * m[1] * m[14] +
            m[8] * m[2] * m[13] + m[12] * m[1] * m[10] - m[12] * m[2] * m[9];
  inv[2] = m[1] * m[6] * m[15] - m[1] * m[7] * m[14] - m[5] * m[2] * m[15] +
           m[5] * m[3] * m[14] + m[13] * m[2] * m[7] - m[13] * m[3] * m[6];
  inv[6] = -m[0] * m[6] * m[15] + m[0] * m[7] * m[14] + m[4] * m[2] * m[15] -
           m[4] * m[3] * m[14] - m[12] * m[2] * m[7] + m[12] * m[3] * m[6];
  inv[10] = m[0] * m[5] * m[15] - m[0] * m[7] * m[13] - m[4] * m[1] * m[15] +
            m[4] * m[3] * m[13] + m[12] * m[1] * m[7] - m[12] * m[3] * m[5];
  inv[14] = -m[0] * m[5] * m[14] + m[0] * m[6] * m[13] + m[4] * m[1] * m[14] -
            m[4] * m[2] * m[13] - m[12] * m[1] * m[6] + m[12] * m[2] * m[5];
  inv[3] = -m[1] * m[6] * m[11] + m[1] * m[7] * m[10] + m[5] * m[2] * m[11] -
           m[5] * m[3] * m[10] - m[9] * m[2] * m[7] + m[9] * m[3] * m[6];
  inv[7] = m[0] * m[6] * m[11] - m[0] * m[7] * m[10] - m[4] * m[2] * m[11] +
           m[4] * m[3] * m[10] + m[8] * m[2] * m[7] - m[8] * m[3] * m[6];
  inv[11] = -m[0] * m[5] * m[11] + m[0] * m[7] * m[9] + m[4] * m[1] * m[11] -
            m[4] * m[3] * m[9] - m[8] * m[1] * m[7] + m[8] * m[3] * m[5];
  inv[15] = m[0] * m[5] * m[10] - m[0] * m[6] * m[9] - m[4] * m[1] * m[10] +
            m[4] * m[2] * m[9] + m[8] * m[1] * m[6] - m[8] * m[2] * m[5];
  // Column 0 of m times row 0 of the adjugate, which lies at indices 0, 4, 8 and 12 in
  // column-major order.
  double det = m[0] * inv[0] + m[1] * inv[4] + m[2] * inv[8] + m[3] * inv[12];
  // Only a determinant of exactly 0 takes the zero path; a nearly singular matrix is still divided
  // and can give very large elements.
  double scale = det != 0.0 ? 1.0 / det : 0.0;
  for (int i = 0; i < 16; ++i) out[i] = float(inv[i] * scale);
}

}  // namespace

// Fetches the matrix from the driver into column-major m, inverts it if asked, and transposes only
// while copying to rows. t must track something: VP_TRACK_NONE would fall into the texture branch
// with a unit below GL_TEXTURE0.
void VertexProgramTrackedRows(const VpTrack& t, float rows[4][4]) {
  float m[16];
  if (t.matrix == VP_TRACK_MODELVIEW) {
    glGetFloatv(GL_MODELVIEW_MATRIX, m);
  } else if (t.matrix == VP_TRACK_PROJECTION) {
    glGetFloatv(GL_PROJECTION_MATRIX, m);
  } else if (t.matrix == VP_TRACK_MVP) {
    float mv[16], p[16];
    glGetFloatv(GL_MODELVIEW_MATRIX, mv);
    glGetFloatv(GL_PROJECTION_MATRIX, p);
    // Projection on the left, so that a vertex passes through modelview first.
    Multiply(p, mv, m);
  } else if (t.matrix >= VP_TRACK_PROGRAM0) {
    // GL_CURRENT_MATRIX_ARB reads the stack the matrix mode selects, so the mode is switched and
    // then put back. Track value 18 selects GL_MATRIX2_ARB. This test must precede the texture
    // branch, which takes every value left over.
    GLint mode = GL_MODELVIEW;
    glGetIntegerv(GL_MATRIX_MODE, &mode);
    glMatrixMode(GL_MATRIX0_ARB + (t.matrix - VP_TRACK_PROGRAM0));
    glGetFloatv(GL_CURRENT_MATRIX_ARB, m);
    glMatrixMode(GLenum(mode));
  } else {
    // GL_TEXTURE_MATRIX belongs to the active unit, hence the same save and restore; track value
    // 10 reads unit 2.
    GLint unit = GL_TEXTURE0;
    glGetIntegerv(GL_ACTIVE_TEXTURE, &unit);
    glActiveTexture(GL_TEXTURE0 + (t.matrix - VP_TRACK_TEXTURE0));
    glGetFloatv(GL_TEXTURE_MATRIX, m);
    glActiveTexture(GLenum(unit));
  }
  if (t.transform == VP_TRACK_INVERSE || t.transform == VP_TRACK_INVERSE_TRANSPOSE) {
    float inv[16];
    Invert(m, inv);
    std::memcpy(m, inv, sizeof m);
  }
  bool transpose = t.transform == VP_TRACK_TRANSPOSE || t.transform == VP_TRACK_INVERSE_TRANSPOSE;
  for (int r = 0; r < 4; ++r) {
    // A translation along x sits in m[12]: untransposed it lands in rows[0][3], so a DP4 of row 0
    // with a position adds it to x; transposed it lands in rows[3][0].
    for (int c = 0; c < 4; ++c) rows[r][c] = transpose ? m[r * 4 + c] : m[c * 4 + r];
  }
}
