// NV vertex programs drawn through the driver against the interpreter: each vertex is a
// point on its own pixel of a float render target; a fragment program copies one result
// register into the colour, so every result is read back unclamped and compared.
#define GL_GLEXT_PROTOTYPES 1

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/gl/vertex_program.h"
#include "platform/gl/vertex_program_interpreter.h"
#include "platform/gl/vertex_program_parser.h"
#include "platform/gl/vertex_program_translator.h"
#include "tests/gl_vertex_program/vertex_program_gl.h"
#include "tests/support/gl_context.h"
#include "tests/support/seeded_random.h"

namespace {

constexpr int kWidth = 24;

// How a case feeds one attribute.
enum Feed : uint8_t {
  kDefault,         // the NV array; for the position the conventional vertex array
  kNvArray,         // glVertexAttribPointerNV + GL_VERTEX_ATTRIB_ARRAYn_NV
  kConventional,    // the aliased conventional array
  kCurrent,         // glVertexAttrib4fNV once, no array
  kNvOverConventional,  // both arrays enabled with different data: NV's wins
};

struct DrawCase {
  const char* name;
  const char* text;
  uint32_t checks;            // bit VpResult: registers to compare
  Feed feed[kVpAttributes];   // attributes the program does not read are ignored
  std::function<void()> setup;  // matrices and tracking, may be empty
  std::function<void(int vertex, int n, float v[4])> attribute;  // overrides generated values
  float tolerance;
  bool positionInvariant;     // HPOS comes from the fixed-function transform of v[OPOS]
};

// gtest names a failing case by its parameter; the name says more than the struct's bytes.
void PrintTo(const DrawCase& c, std::ostream* os) { *os << c.name; }

float Generated(int vertex, int n, int c) {
  // Values in +-[0.25, 2], never near 0, distinct per vertex, attribute and component.
  unsigned h = unsigned(vertex * 977 + n * 131 + c * 37 + 11);
  h = h * 2654435761u;
  float u = float((h >> 8) & 0xFFFF) / 65535.0f;
  float v = 0.25f + 1.75f * u;
  return (h & 0x80) ? -v : v;
}

float PixelCentre(int vertex) { return (2.0f * (float(vertex) + 0.5f)) / kWidth - 1.0f; }

void AttributeValue(const DrawCase& c, int vertex, int n, float v[4]) {
  for (int k = 0; k < 4; ++k) v[k] = Generated(vertex, n, k);
  if (n == 0) {
    v[0] = PixelCentre(vertex);
    v[1] = 0.0f;
    v[2] = 0.25f;
    v[3] = 1.0f;
  }
  if (c.attribute) c.attribute(vertex, n, v);
}

// What the program sees through NV's aliasing of the conventional value. VertexAttrib4NV
// sets all four components whatever the alias.
void Aliased(int n, Feed feed, float v[4]) {
  if (feed == kDefault) feed = n == 0 ? kConventional : kNvArray;
  if (feed != kConventional) return;
  if (n == 2 || n == 4) v[3] = 1.0f;
  if (n == 5) v[1] = v[2] = 0.0f, v[3] = 1.0f;
}

// Equal within a relative tolerance; infinities of the same sign and NaNs match their kind.
bool SameResult(float got, float want, float tolerance) {
  if (std::isnan(want) || std::isnan(got)) return std::isnan(want) && std::isnan(got);
  if (std::isinf(want) || std::isinf(got)) return got == want;
  return std::fabs(got - want) <= tolerance * std::fmax(1.0f, std::fabs(want));
}

void SetParameters() {
  for (int i = 0; i < kVpParameters; ++i) {
    layer_glProgramParameter4fNV(GL_VERTEX_PROGRAM_NV, GLuint(i), float(i + 1), -0.5f * float(i + 1),
                                 0.25f * float(i) - 3.0f, 100.0f + float(i));
  }
}

class VertexProgramTarget : public ::testing::Test {
 protected:
  void SetUp() override {
    gl_ = std::make_unique<TestGlContext>(kWidth, 4);
    ASSERT_TRUE(gl_->Ok());
    ASSERT_TRUE(VpTestInitLayer());
    glGenTextures(1, &colour_);
    glBindTexture(GL_TEXTURE_2D, colour_);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA32F, kWidth, 1, 0, GL_RGBA, GL_FLOAT, nullptr);
    glGenFramebuffers(1, &fbo_);
    glBindFramebuffer(GL_FRAMEBUFFER, fbo_);
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, colour_, 0);
    ASSERT_EQ(glCheckFramebufferStatus(GL_FRAMEBUFFER), GLenum(GL_FRAMEBUFFER_COMPLETE));
    glBindTexture(GL_TEXTURE_2D, 0);
    glViewport(0, 0, kWidth, 1);
    glClampColor(GL_CLAMP_VERTEX_COLOR, GL_FALSE);
    glClampColor(GL_CLAMP_FRAGMENT_COLOR, GL_FALSE);
    glClampColor(GL_CLAMP_READ_COLOR, GL_FALSE);
    glGenProgramsARB(1, &fragment_);
  }

  void TearDown() override {
    if (fragment_) glDeleteProgramsARB(1, &fragment_);
    if (fbo_) glDeleteFramebuffers(1, &fbo_);
    if (colour_) glDeleteTextures(1, &colour_);
  }

  // Copies one interpolated input into the colour.
  void SelectResult(int r) {
    static const char* const kInput[VP_RESULT_COUNT] = {
        nullptr, "fragment.color.primary", "fragment.color.secondary", nullptr, nullptr,
        "fragment.fogcoord", nullptr, "fragment.texcoord[0]", "fragment.texcoord[1]",
        "fragment.texcoord[2]", "fragment.texcoord[3]", "fragment.texcoord[4]",
        "fragment.texcoord[5]", "fragment.texcoord[6]", "fragment.texcoord[7]"};
    std::string text = std::string("!!ARBfp1.0\nMOV result.color, ") + kInput[r] + ";\nEND\n";
    glBindProgramARB(GL_FRAGMENT_PROGRAM_ARB, fragment_);
    glProgramStringARB(GL_FRAGMENT_PROGRAM_ARB, GL_PROGRAM_FORMAT_ASCII_ARB, GLsizei(text.size()),
                       text.data());
    glEnable(GL_FRAGMENT_PROGRAM_ARB);
  }

  // One point on pixel 0 through the bound program; its o[COL0].
  // With fixedFragment the fixed-function fragment stage colours it (colour sum included).
  std::vector<float> DrawPoint(bool fixedFragment = false) {
    static const float kPosition[4] = {PixelCentre(0), 0.0f, 0.25f, 1.0f};
    glVertexPointer(4, GL_FLOAT, 0, kPosition);
    glEnableClientState(GL_VERTEX_ARRAY);
    if (fixedFragment) {
      glDisable(GL_FRAGMENT_PROGRAM_ARB);
    } else {
      SelectResult(VP_COL0);
    }
    glClearColor(-100, -100, -100, -100);
    glClear(GL_COLOR_BUFFER_BIT);
    VpTestDrawArrays(GL_POINTS, 0, 1);
    std::vector<float> row = ReadRow();
    row.resize(4);
    return row;
  }

  GLuint Load(GLenum target, GLuint id, const char* text) {
    if (!id) layer_glGenProgramsNV(1, &id);
    layer_glLoadProgramNV(target, id, GLsizei(std::strlen(text)),
                          reinterpret_cast<const GLubyte*>(text));
    return id;
  }

  std::vector<float> ReadRow() {
    std::vector<float> row(kWidth * 4);
    glReadPixels(0, 0, kWidth, 1, GL_RGBA, GL_FLOAT, row.data());
    return row;
  }

  // Draws c's program over kWidth points and compares every checked result with the
  // interpreter's, component by component.
  void DrawAndCompare(const DrawCase& c);

  std::unique_ptr<TestGlContext> gl_;
  GLuint fbo_ = 0, colour_ = 0, fragment_ = 0;
};

class VertexProgramDraw : public VertexProgramTarget,
                          public ::testing::WithParamInterface<DrawCase> {};

TEST_P(VertexProgramDraw, MatchesInterpreter) { DrawAndCompare(GetParam()); }

void VertexProgramTarget::DrawAndCompare(const DrawCase& c) {
  VertexProgramCode code;
  VpParseResult parsed =
      ParseVertexProgram(VpTarget::VertexProgram, c.text, std::strlen(c.text), &code);
  ASSERT_TRUE(parsed.ok) << parsed.message << " at " << parsed.errorPosition;

  GLuint id = 0;
  layer_glGenProgramsNV(1, &id);
  layer_glLoadProgramNV(GL_VERTEX_PROGRAM_NV, id, GLsizei(std::strlen(c.text)),
                        reinterpret_cast<const GLubyte*>(c.text));
  ASSERT_EQ(VpTestError(), GLenum(GL_NO_ERROR));
  layer_glBindProgramNV(GL_VERTEX_PROGRAM_NV, id);
  SetParameters();
  glMatrixMode(GL_MODELVIEW);
  glLoadIdentity();
  glMatrixMode(GL_PROJECTION);
  glLoadIdentity();
  if (c.setup) c.setup();
  ASSERT_EQ(VpTestError(), GLenum(GL_NO_ERROR));

  // Vertex data: NV arrays and conventional arrays from separate buffers, so a wrong source
  // shows in the result.
  const int n = kWidth;
  static float nvData[kVpAttributes][kWidth][4];
  static float conventionalData[kVpAttributes][kWidth][4];
  VpRegisters reference[kWidth];
  for (int a = 0; a < kVpAttributes; ++a) {
    for (int v = 0; v < n; ++v) {
      float value[4];
      AttributeValue(c, v, a, value);
      if (c.feed[a] == kCurrent) AttributeValue(c, 0, a, value);
      std::memcpy(nvData[a][v], value, sizeof value);
      for (int k = 0; k < 4; ++k) conventionalData[a][v][k] = value[k];
      if (c.feed[a] == kNvOverConventional) {
        for (int k = 0; k < 4; ++k) conventionalData[a][v][k] = -7.0f - float(k);
      }
      Aliased(a, c.feed[a], value);
      std::memcpy(reference[v].attribute[a], value, sizeof value);
    }
  }
  for (int a = 0; a < kVpAttributes; ++a) {
    bool read = (code.attributesRead >> a) & 1;
    if (!read && a != 0) continue;
    Feed feed = c.feed[a];
    if (feed == kDefault) feed = a == 0 ? kConventional : kNvArray;
    if (feed == kNvArray || feed == kNvOverConventional) {
      layer_glVertexAttribPointerNV(GLuint(a), 4, GL_FLOAT, 0, nvData[a]);
      VpTestClientState(GL_VERTEX_ATTRIB_ARRAY0_NV + a, true);
    }
    if (feed == kConventional || feed == kNvOverConventional) {
      const float* p = &conventionalData[a][0][0];
      switch (a) {
        case 0: glVertexPointer(4, GL_FLOAT, 0, p); glEnableClientState(GL_VERTEX_ARRAY); break;
        case 2: glNormalPointer(GL_FLOAT, 16, p); glEnableClientState(GL_NORMAL_ARRAY); break;
        case 3: glColorPointer(4, GL_FLOAT, 0, p); glEnableClientState(GL_COLOR_ARRAY); break;
        case 4:
          glSecondaryColorPointer(3, GL_FLOAT, 16, p);
          glEnableClientState(GL_SECONDARY_COLOR_ARRAY);
          break;
        case 5: glFogCoordPointer(GL_FLOAT, 16, p); glEnableClientState(GL_FOG_COORD_ARRAY); break;
        default:
          ASSERT_GE(a, 8) << "attribute " << a << " has no conventional array";
          glClientActiveTexture(GL_TEXTURE0 + (a - 8));
          glTexCoordPointer(4, GL_FLOAT, 0, p);
          glEnableClientState(GL_TEXTURE_COORD_ARRAY);
          glClientActiveTexture(GL_TEXTURE0);
      }
    }
    if (feed == kCurrent) layer_glVertexAttrib4fvNV(GLuint(a), nvData[a][0]);
  }

  float params[kVpParameters][4];
  for (int i = 0; i < kVpParameters; ++i) {
    layer_glGetProgramParameterfvNV(GL_VERTEX_PROGRAM_NV, GLuint(i), GL_PROGRAM_PARAMETER_NV,
                                    params[i]);
  }
  for (int v = 0; v < n; ++v) {
    std::memcpy(reference[v].parameter, params, sizeof params);
    RunVertexProgram(code, &reference[v]);
  }

  glEnable(GL_VERTEX_PROGRAM_NV);
  for (int r = 1; r < VP_RESULT_COUNT; ++r) {
    if (!((c.checks >> r) & 1)) continue;
    SelectResult(r);
    glClearColor(-100, -100, -100, -100);
    glClear(GL_COLOR_BUFFER_BIT);
    VpTestDrawArrays(GL_POINTS, 0, n);
    ASSERT_EQ(VpTestError(), GLenum(GL_NO_ERROR)) << "result " << r;
    std::vector<float> row = ReadRow();
    int components = (r == VP_COL1) ? 3 : (r == VP_FOGC ? 1 : 4);
    for (int v = 0; v < n; ++v) {
      const float* hpos = reference[v].result[VP_HPOS];
      float x = c.positionInvariant ? reference[v].attribute[0][0] : hpos[0] / hpos[3];
      int px = int(std::floor((x + 1.0f) * 0.5f * kWidth));
      ASSERT_TRUE(px >= 0 && px < kWidth) << "vertex " << v << " lands outside";
      for (int k = 0; k < components; ++k) {
        float want = reference[v].result[r][k];
        float got = row[px * 4 + k];
        EXPECT_TRUE(SameResult(got, want, c.tolerance))
            << c.name << ": vertex " << v << " result " << r << " component " << k << ": got "
            << got << ", want " << want;
      }
    }
  }
  glDisable(GL_VERTEX_PROGRAM_NV);
  glDisable(GL_FRAGMENT_PROGRAM_ARB);
}

constexpr uint32_t Bit(int r) { return 1u << r; }

// ---- Set-ups and attribute overrides of the cases

void RelativeAddresses(int vertex, int n, float v[4]) {
  static const float kAddress[] = {-70.3f, -64.0f, -3.5f, -0.5f, 0.0f,  1.7f,  31.99f, 40.2f,
                                   63.0f,  64.0f,  95.0f, 95.5f, 96.0f, 130.2f, 159.0f, 200.0f,
                                   1e6f,   -1e6f,  5.0f,  32.0f, 90.9f, -1.0f, 33.0f,  7.0f};
  if (n == 8) v[0] = kAddress[vertex % 24];
}

// Every matrix far from the identity; MVP keeps x and y of v[OPOS], so the points stay on
// their pixels.
void SetMatrices() {
  glMatrixMode(GL_MODELVIEW);
  glLoadIdentity();
  glRotatef(30.0f, 1.0f, 0.0f, 0.0f);
  glTranslatef(0.2f, 0.0f, 0.0f);
  glScalef(2.0f, 1.0f, 1.0f);
  glMatrixMode(GL_PROJECTION);
  glLoadIdentity();
  glScalef(0.5f, 1.0f, 0.5f);
  glTranslatef(-0.2f, 0.0f, 0.0f);
  glActiveTexture(GL_TEXTURE1);
  glMatrixMode(GL_TEXTURE);
  glLoadIdentity();
  glRotatef(40.0f, 0.3f, 0.5f, 0.8f);
  glTranslatef(1.0f, -2.0f, 0.5f);
  glActiveTexture(GL_TEXTURE0);
  VpTestMatrixMode(GL_MATRIX1_NV);
  const float m[16] = {1, 0.5f, 0, 0.1f, -0.2f, 2, 0.3f, 0, 0, 0.4f, 1.5f, 0.2f, 3, -1, 2, 1};
  glLoadMatrixf(m);
  glMatrixMode(GL_MODELVIEW);
}

void TrackEverything() {
  SetMatrices();
  layer_glTrackMatrixNV(GL_VERTEX_PROGRAM_NV, 0, GL_MODELVIEW_PROJECTION_NV, GL_IDENTITY_NV);
  layer_glTrackMatrixNV(GL_VERTEX_PROGRAM_NV, 4, GL_MODELVIEW, GL_INVERSE_NV);
  layer_glTrackMatrixNV(GL_VERTEX_PROGRAM_NV, 8, GL_TEXTURE1_ARB, GL_TRANSPOSE_NV);
  layer_glTrackMatrixNV(GL_VERTEX_PROGRAM_NV, 12, GL_MATRIX1_NV, GL_INVERSE_TRANSPOSE_NV);
  layer_glTrackMatrixNV(GL_VERTEX_PROGRAM_NV, 16, GL_MODELVIEW, GL_IDENTITY_NV);
  layer_glTrackMatrixNV(GL_VERTEX_PROGRAM_NV, 20, GL_PROJECTION, GL_INVERSE_NV);
  glActiveTexture(GL_TEXTURE1);
  layer_glTrackMatrixNV(GL_VERTEX_PROGRAM_NV, 24, GL_TEXTURE, GL_IDENTITY_NV);
  glActiveTexture(GL_TEXTURE0);
}

void TrackForRelative() {
  glMatrixMode(GL_MODELVIEW);
  glTranslatef(5.0f, 6.0f, 7.0f);
  layer_glTrackMatrixNV(GL_VERTEX_PROGRAM_NV, 40, GL_MODELVIEW, GL_TRANSPOSE_NV);
}

// Operands at the text's special cases: zero vectors to normalise, LIT at 0^0 and 0 to a
// negative power, LOG of +-0, +-Inf and a denormal, EXP of infinities and out-of-range powers.
void SpecialValues(int vertex, int n, float v[4]) {
  static const float kLit[8][4] = {{1, 0, 0, 0},  {1, 0, 0, -2},  {1, -1, 0, -1}, {1, -0.5f, 0, 0},
                                   {0.5f, 0, 0, 3}, {-1, 2, 0, 2}, {1, 2, 0, 200}, {1, 0.5f, 0, -0.0f}};
  static const float kLog[6] = {0.0f, -0.0f, INFINITY, 3.0f, 1e-40f, -5.0f};
  static const float kExp[6] = {200.5f, -200.5f, INFINITY, -INFINITY, 1.5f, -126.5f};
  if (n == 8 && vertex % 2 == 0) v[0] = v[1] = v[2] = v[3] = 0.0f;
  if (n == 10) std::memcpy(v, kLit[vertex % 8], sizeof kLit[0]);
  if (n == 11) {
    v[0] = kLog[vertex % 6];
    v[1] = kExp[vertex % 6];
    v[2] = vertex % 3 == 0 ? 4.0f : 0.0f;
    v[3] = vertex % 4 < 2 ? 0.0f : 2.0f;
  }
}

// The same matrix in two groups, also beside its inverse and transpose.
void TrackTwice() {
  TrackEverything();
  layer_glTrackMatrixNV(GL_VERTEX_PROGRAM_NV, 40, GL_MODELVIEW, GL_IDENTITY_NV);
  layer_glTrackMatrixNV(GL_VERTEX_PROGRAM_NV, 60, GL_MODELVIEW, GL_INVERSE_NV);
  layer_glTrackMatrixNV(GL_VERTEX_PROGRAM_NV, 64, GL_MODELVIEW, GL_TRANSPOSE_NV);
  layer_glTrackMatrixNV(GL_VERTEX_PROGRAM_NV, 92, GL_MATRIX1_NV, GL_INVERSE_TRANSPOSE_NV);
}

const char kRelative[] =
    "!!VP1.0\n"
    "MOV o[HPOS], v[OPOS];\n"
    "ARL A0.x, v[TEX0].x;\n"
    "MOV o[COL0], c[A0.x];\n"
    "MOV o[TEX0], c[A0.x + 63];\n"
    "MOV o[TEX1], c[A0.x - 64];\n"
    "ADD o[TEX2], c[A0.x + 5], -c[A0.x+5].wzyx;\n"
    "MAD o[TEX3], c[A0.x - 1], v[TEX1], c[A0.x - 1];\n"
    "MOV o[TEX4], c[43];\n"
    "END\n";
constexpr uint32_t kRelativeChecks = Bit(VP_COL0) | Bit(VP_TEX0) | Bit(VP_TEX1) | Bit(VP_TEX2) |
                                     Bit(VP_TEX3) | Bit(VP_TEX4);

const Feed kConventionalFeed[kVpAttributes] = {kConventional, kNvArray, kConventional,
                                               kConventional, kConventional, kConventional,
                                               kNvArray, kNvArray, kNvArray, kNvArray, kNvArray,
                                               kConventional};
const Feed kCurrentFeed[kVpAttributes] = {kConventional, kNvArray, kCurrent, kCurrent, kCurrent,
                                          kCurrent, kNvArray, kNvArray, kNvArray, kNvArray,
                                          kNvArray, kCurrent};
const Feed kOverFeed[kVpAttributes] = {kNvOverConventional, kNvArray, kNvOverConventional,
                                       kNvOverConventional, kNvOverConventional,
                                       kNvOverConventional, kNvArray, kNvArray, kNvArray,
                                       kNvArray, kNvArray, kNvOverConventional};

const char kAliasing[] =
    "!!VP1.0\n"
    "MOV o[HPOS], v[OPOS];\n"
    "MOV R0, v[NRML];\n"
    "ADD o[COL0], R0, v[COL0];\n"
    "MOV o[TEX0], v[COL1];\n"
    "MOV o[TEX1], v[FOGC];\n"
    "MOV o[TEX2], v[TEX3];\n"
    "MOV o[TEX3], v[1];\n"
    "MOV o[TEX4], v[6];\n"
    "MOV o[TEX5], v[3];\n"
    "MOV o[TEX6], v[2];\n"
    "END\n";
constexpr uint32_t kAliasChecks =
    Bit(VP_COL0) | Bit(VP_TEX0) | Bit(VP_TEX1) | Bit(VP_TEX2) | Bit(VP_TEX3) | Bit(VP_TEX4) |
    Bit(VP_TEX5) | Bit(VP_TEX6);

DrawCase CopyFeed(DrawCase c, const Feed* feed) {
  std::memcpy(c.feed, feed, sizeof c.feed);
  return c;
}

const DrawCase kCases[] = {
    {"arithmetic",
     "!!VP1.0\n"
     "MOV o[HPOS], v[OPOS];\n"
     "MUL R0, v[TEX0].yzwx, c[1];\n"
     "ADD R1, -R0.wzyx, v[TEX0];\n"
     "MAD R2.xz, R1, c[2].y, -R0;\n"
     "MOV R2.yw, v[TEX0].w;\n"
     "MOV o[COL0], R2;\n"
     "MOV o[TEX1].xyw, R1.zxyw;\n"
     "MOV o[TEX2], -R0.x;\n"
     "MAD o[TEX3], -v[TEX0].zzxy, -c[7].wyxz, R1.yyyy;\n"
     "END\n",
     Bit(VP_COL0) | Bit(VP_TEX1) | Bit(VP_TEX2) | Bit(VP_TEX3) | Bit(VP_FOGC), {}, nullptr,
     nullptr, 1e-5f, false},
    {"scalar",
     "!!VP1.0 # reciprocals, exponentials\n"
     "MOV o[HPOS], v[OPOS];\n"
     "RCP R0.x, v[TEX0].x;\n"
     "RSQ R0.y, -v[TEX0].y;\n"
     "RCP R0.zw, -c[3].y;\n"
     "EXP R1, v[TEX0].z;\n"
     "LOG R2, -v[TEX0].w;\n"
     "MOV o[COL0], R0;\n"
     "MOV o[TEX0], R1;\n"
     "MOV o[TEX1], R2;\n"
     "END\n",
     Bit(VP_COL0) | Bit(VP_TEX0) | Bit(VP_TEX1), {}, nullptr, nullptr, 2e-3f, false},
    {"dot products and comparisons",
     "!!VP1.0\n"
     "MOV o[HPOS], v[OPOS];\n"
     "DP3 R0.x, v[TEX0], c[4];\n"
     "DP4 R0.y, v[TEX0].wzyx, -c[5];\n"
     "DP3 R0.zw, v[TEX0].x, v[TEX0].yxzw;\n"
     "MOV o[COL0], R0;\n"
     "MUL R1, v[TEX1], v[TEX1];\n"
     "DST o[TEX0], R1, v[TEX1];\n"
     "MIN o[TEX1], v[TEX1], v[TEX1].yxwz;\n"
     "MAX o[TEX2], v[TEX1].x, -v[TEX1];\n"
     "SLT o[TEX3], v[TEX1], v[TEX1].wzyx;\n"
     "SGE o[TEX4], v[TEX1], v[TEX1].x;\n"
     "SLT o[TEX5], R1.x, R1;\n"
     "END\n",
     Bit(VP_COL0) | Bit(VP_TEX0) | Bit(VP_TEX1) | Bit(VP_TEX2) | Bit(VP_TEX3) | Bit(VP_TEX4) |
         Bit(VP_TEX5),
     {}, nullptr, nullptr, 1e-5f, false},
    {"lighting coefficients",
     "!!VP1.0\n"
     "MOV o[HPOS], v[OPOS];\n"
     "MUL R0.w, v[TEX0].w, c[10].x;\n"  // powers from -22 to 22
     "MOV R0.xy, v[TEX0];\n"
     "LIT o[COL0], R0;\n"
     "MAX R1.xy, v[TEX0], -v[TEX0];\n"  // both dot products positive
     "MUL R1.w, R1.x, c[1].x;\n"
     "LIT o[TEX0], R1;\n"
     "MOV R2, R1;\n"
     "MOV R2.w, c[94].w;\n"  // a power beyond the clamp at 128
     "LIT o[TEX1], R2;\n"
     "END\n",
     Bit(VP_COL0) | Bit(VP_TEX0) | Bit(VP_TEX1), {}, nullptr, nullptr, 2e-3f, false},
    {"normalising a zero vector gives zero",
     "!!VP1.0\n"
     "MOV o[HPOS], v[OPOS];\n"
     "MUL R1, v[TEX0], c[0].w;\n"  // c[0].w is 100: scaled, then cancelled
     "ADD R1.xyz, R1, -R1;\n"
     "DP3 R0.w, R1, R1;\n"
     "RSQ R0.w, R0.w;\n"
     "MUL o[COL0].xyz, R1, R0.w;\n"
     "RCP R2.x, R1.y;\n"
     "MAD o[TEX0], R1.x, R2.x, v[TEX0];\n"
     "END\n",
     Bit(VP_COL0) | Bit(VP_TEX0), {}, nullptr, nullptr, 1e-6f, false},
    {"zero rule, LIT, LOG and EXP special cases",
     "!!VP1.0\n"
     "MOV o[HPOS], v[OPOS];\n"
     "DP3 R0.w, v[TEX0], v[TEX0];\n"
     "RSQ R0.w, R0.w;\n"
     "MUL o[COL0], v[TEX0], R0.w;\n"
     "MOV R2, v[TEX1];\n"
     "MAD o[TEX0], R0.w, v[TEX0].yzxw, R2;\n"
     "DP4 o[TEX1], v[TEX0], R0.w;\n"
     "DST o[TEX5], v[TEX0], R0.w;\n"
     "LIT o[TEX2], v[TEX2];\n"
     "LOG o[TEX3], v[TEX3].x;\n"
     "EXP o[TEX4], v[TEX3].y;\n"
     "RCP R1, v[TEX3].z;\n"
     "MUL o[TEX6], R1, v[TEX3].w;\n"
     "END\n",
     Bit(VP_COL0) | Bit(VP_TEX0) | Bit(VP_TEX1) | Bit(VP_TEX2) | Bit(VP_TEX3) | Bit(VP_TEX4) |
         Bit(VP_TEX5) | Bit(VP_TEX6),
     {}, nullptr, SpecialValues, 2e-3f, false},
    {"version 1.1 instructions",
     "!!VP1.1\n"
     "MOV o[HPOS], v[OPOS];\n"
     "DPH R0.x, v[TEX0], c[9];\n"
     "SUB R0.yz, +v[TEX0].zwxy, c[9];\n"
     "ABS R0.w, -v[TEX0].z;\n"
     "MOV o[COL0], R0;\n"
     "RCC o[TEX0], v[TEX0].x;\n"
     "RCC o[TEX1].xy, -c[0].x;\n"
     "ABS o[TEX2], v[TEX0].wxyz;\n"
     "END\n",
     Bit(VP_COL0) | Bit(VP_TEX0) | Bit(VP_TEX1) | Bit(VP_TEX2), {}, nullptr, nullptr, 1e-5f,
     false},
    {"relative reads in and out of range", kRelative, kRelativeChecks, {}, TrackForRelative,
     RelativeAddresses, 1e-5f, false},
    {"relative reads, matrices tracked twice", kRelative, kRelativeChecks, {}, TrackTwice,
     RelativeAddresses, 1e-4f, false},
    {"tracked matrices",
     "!!VP1.0\n"
     "DP4 o[HPOS].x, c[0], v[OPOS];\n"
     "DP4 o[HPOS].y, c[1], v[OPOS];\n"
     "DP4 o[HPOS].z, c[2], v[OPOS];\n"
     "DP4 o[HPOS].w, c[3], v[OPOS];\n"
     "DP4 o[COL0].x, c[4], v[TEX0];\n"
     "DP4 o[COL0].y, c[5], v[TEX0];\n"
     "DP4 o[COL0].z, c[6], v[TEX0];\n"
     "DP4 o[COL0].w, c[7], v[TEX0];\n"
     "DP4 o[TEX0].x, c[8], v[TEX0];\n"
     "DP4 o[TEX0].y, c[9], v[TEX0];\n"
     "DP4 o[TEX0].z, c[10], v[TEX0];\n"
     "DP4 o[TEX0].w, c[11], v[TEX0];\n"
     "DP4 o[TEX1].x, c[12], v[TEX0];\n"
     "DP4 o[TEX1].y, c[13], v[TEX0];\n"
     "DP4 o[TEX1].z, c[14], v[TEX0];\n"
     "DP4 o[TEX1].w, c[15], v[TEX0];\n"
     "DP4 o[TEX2].x, c[16], v[TEX0];\n"
     "DP4 o[TEX2].y, c[17], v[TEX0];\n"
     "DP4 o[TEX2].z, c[18], v[TEX0];\n"
     "DP4 o[TEX2].w, c[19], v[TEX0];\n"
     "DP4 o[TEX3].x, c[20], v[TEX0];\n"
     "DP4 o[TEX3].y, c[21], v[TEX0];\n"
     "DP4 o[TEX3].z, c[22], v[TEX0];\n"
     "DP4 o[TEX3].w, c[23], v[TEX0];\n"
     "MUL o[TEX4], c[25], v[TEX0];\n"
     "MOV o[TEX5], c[28];\n"
     "END\n",
     Bit(VP_COL0) | Bit(VP_TEX0) | Bit(VP_TEX1) | Bit(VP_TEX2) | Bit(VP_TEX3) | Bit(VP_TEX4) |
         Bit(VP_TEX5),
     {}, TrackEverything, nullptr, 1e-4f, false},
    {"aliasing, NV arrays", kAliasing, kAliasChecks, {}, nullptr, nullptr, 1e-6f, false},
    {"aliasing, conventional arrays", kAliasing, kAliasChecks, {}, nullptr, nullptr, 1e-6f,
     false},
    {"aliasing, current values", kAliasing, kAliasChecks, {}, nullptr, nullptr, 1e-6f, false},
    {"aliasing, NV over conventional arrays", kAliasing, kAliasChecks, {}, nullptr, nullptr,
     1e-6f, false},
    {"position invariant, untouched results",
     "!!VP1.1\n"
     "OPTION NV_position_invariant;\n"
     "MOV o[COL0].xz, v[TEX0];\n"
     "MOV o[COL1].y, c[2];\n"
     "MOV o[FOGC].x, c[3].z;\n"
     "END\n",
     Bit(VP_COL0) | Bit(VP_COL1) | Bit(VP_FOGC) | Bit(VP_TEX0) | Bit(VP_TEX7), {}, nullptr,
     nullptr, 1e-6f, true},
};

std::vector<DrawCase> AllCases() {
  std::vector<DrawCase> cases(std::begin(kCases), std::end(kCases));
  for (DrawCase& c : cases) {
    if (std::strcmp(c.name, "aliasing, NV arrays") == 0) c.feed[0] = kNvArray;
    if (std::strcmp(c.name, "aliasing, conventional arrays") == 0) c = CopyFeed(c, kConventionalFeed);
    if (std::strcmp(c.name, "aliasing, current values") == 0) c = CopyFeed(c, kCurrentFeed);
    if (std::strcmp(c.name, "aliasing, NV over conventional arrays") == 0) {
      c = CopyFeed(c, kOverFeed);
    }
  }
  return cases;
}

INSTANTIATE_TEST_SUITE_P(Cases, VertexProgramDraw, ::testing::ValuesIn(AllCases()),
                         [](const ::testing::TestParamInfo<DrawCase>& paramInfo) {
                           std::string name;
                           for (const char* p = paramInfo.param.name; *p; ++p) {
                             name += std::isalnum(static_cast<unsigned char>(*p)) ? *p : '_';
                           }
                           return name;
                         });

using Colour = std::vector<float>;

void ExpectColour(const Colour& got, const Colour& want) {
  ASSERT_EQ(got.size(), want.size());
  for (size_t i = 0; i < got.size(); ++i) EXPECT_NEAR(got[i], want[i], 1e-6f) << "component " << i;
}

// The cache must notice a reloaded program, a new tracking and a changed tracked matrix.
TEST_F(VertexProgramTarget, ReloadTrackingAndMatrixChangesReachTheNextDraw) {
  GLuint id = Load(GL_VERTEX_PROGRAM_NV, 0,
                   "!!VP1.0 MOV o[HPOS], v[OPOS]; MOV o[COL0], c[4]; END");
  layer_glBindProgramNV(GL_VERTEX_PROGRAM_NV, id);
  layer_glEnable(GL_VERTEX_PROGRAM_NV);
  layer_glProgramParameter4fNV(GL_VERTEX_PROGRAM_NV, 4, 1, 2, 3, 4);
  ExpectColour(DrawPoint(), {1, 2, 3, 4});

  Load(GL_VERTEX_PROGRAM_NV, id, "!!VP1.0 MOV o[HPOS], v[OPOS]; MOV o[COL0], -c[4]; END");
  ExpectColour(DrawPoint(), {-1, -2, -3, -4});

  glMatrixMode(GL_MODELVIEW);
  glLoadIdentity();
  glTranslatef(5, 6, 7);
  layer_glTrackMatrixNV(GL_VERTEX_PROGRAM_NV, 4, GL_MODELVIEW, GL_IDENTITY_NV);
  ExpectColour(DrawPoint(), {-1, 0, 0, -5});
  glTranslatef(1, 0, 0);
  ExpectColour(DrawPoint(), {-1, 0, 0, -6});

  glMatrixMode(GL_PROJECTION);
  glLoadIdentity();
  glScalef(3, 1, 1);
  layer_glTrackMatrixNV(GL_VERTEX_PROGRAM_NV, 4, GL_PROJECTION, GL_INVERSE_NV);
  ExpectColour(DrawPoint(), {-1.0f / 3, 0, 0, 0});
  // Released rows keep the last tracked values.
  layer_glTrackMatrixNV(GL_VERTEX_PROGRAM_NV, 4, GL_NONE, GL_IDENTITY_NV);
  glLoadIdentity();
  ExpectColour(DrawPoint(), {-1.0f / 3, 0, 0, 0});
  glMatrixMode(GL_MODELVIEW);

  // A second group tracking the same matrix, read relatively, follows the matrix too.
  glLoadIdentity();
  layer_glTrackMatrixNV(GL_VERTEX_PROGRAM_NV, 8, GL_MODELVIEW, GL_IDENTITY_NV);
  layer_glTrackMatrixNV(GL_VERTEX_PROGRAM_NV, 12, GL_MODELVIEW, GL_IDENTITY_NV);
  Load(GL_VERTEX_PROGRAM_NV, id,
       "!!VP1.0 MOV o[HPOS], v[OPOS]; ARL A0.x, c[0].x; MOV o[COL0], c[A0.x + 12]; END");
  layer_glProgramParameter4fNV(GL_VERTEX_PROGRAM_NV, 0, 0, 0, 0, 0);
  glTranslatef(2, 0, 0);
  ExpectColour(DrawPoint(), {1, 0, 0, 2});
  glTranslatef(3, 0, 0);
  ExpectColour(DrawPoint(), {1, 0, 0, 5});
  EXPECT_EQ(VpTestError(), GLenum(GL_NO_ERROR));
  layer_glDisable(GL_VERTEX_PROGRAM_NV);
}

// A vertex state program reads a tracked inverse and leaves its result for later draws, as
// the crystal shader's camera transform does.
TEST_F(VertexProgramTarget, StateProgramResultsReachDraws) {
  VpTestMatrixMode(GL_MATRIX1_NV);
  glLoadIdentity();
  glTranslatef(1, 2, 3);
  glScalef(2, 2, 2);
  glMatrixMode(GL_MODELVIEW);
  layer_glTrackMatrixNV(GL_VERTEX_PROGRAM_NV, 36, GL_MATRIX1_NV, GL_INVERSE_NV);
  GLuint vsp = Load(GL_VERTEX_STATE_PROGRAM_NV, 0,
                    "!!VSP1.0\n"
                    "DP4 c[41].x, c[36], v[0];\n"
                    "DP4 c[41].y, c[37], v[0];\n"
                    "DP4 c[41].z, c[38], v[0];\n"
                    "END\n");
  const float camera[4] = {5, 8, 11, 1};
  layer_glExecuteProgramNV(GL_VERTEX_STATE_PROGRAM_NV, vsp, camera);
  ASSERT_EQ(VpTestError(), GLenum(GL_NO_ERROR));
  float c41[4];
  layer_glGetProgramParameterfvNV(GL_VERTEX_PROGRAM_NV, 41, GL_PROGRAM_PARAMETER_NV, c41);
  ExpectColour(Colour(c41, c41 + 4), {2, 3, 4, 0});

  GLuint vp = Load(GL_VERTEX_PROGRAM_NV, 0,
                   "!!VP1.0 MOV o[HPOS], v[OPOS]; MOV o[COL0], c[41]; END");
  layer_glBindProgramNV(GL_VERTEX_PROGRAM_NV, vp);
  layer_glEnable(GL_VERTEX_PROGRAM_NV);
  ExpectColour(DrawPoint(), {2, 3, 4, 0});
  layer_glDisable(GL_VERTEX_PROGRAM_NV);

  // Writing a tracked row makes the state program invalid.
  GLuint bad = Load(GL_VERTEX_STATE_PROGRAM_NV, 0, "!!VSP1.0 MOV c[37], v[0]; END");
  layer_glExecuteProgramNV(GL_VERTEX_STATE_PROGRAM_NV, bad, camera);
  EXPECT_EQ(VpTestError(), GLenum(GL_INVALID_OPERATION));
}

// NV adds the secondary colour in program mode whatever GL_COLOR_SUM says.
TEST_F(VertexProgramTarget, SecondaryColourIsAddedInProgramMode) {
  GLuint id = Load(GL_VERTEX_PROGRAM_NV, 0,
                   "!!VP1.0 MOV o[HPOS], v[OPOS]; MOV o[COL0], c[0]; MOV o[COL1], c[1]; END");
  layer_glBindProgramNV(GL_VERTEX_PROGRAM_NV, id);
  layer_glProgramParameter4fNV(GL_VERTEX_PROGRAM_NV, 0, 0.25f, 0.25f, 0.25f, 1);
  layer_glProgramParameter4fNV(GL_VERTEX_PROGRAM_NV, 1, 0.5f, 0, 0.25f, 0);
  layer_glDisable(GL_COLOR_SUM);
  layer_glEnable(GL_VERTEX_PROGRAM_NV);
  ExpectColour(DrawPoint(true), {0.75f, 0.25f, 0.5f, 1});
  EXPECT_FALSE(layer_glIsEnabled(GL_COLOR_SUM));
  // Switched off again while program mode is on: still added.
  layer_glDisable(GL_COLOR_SUM);
  ExpectColour(DrawPoint(true), {0.75f, 0.25f, 0.5f, 1});
  layer_glDisable(GL_VERTEX_PROGRAM_NV);
  DrawPoint(true);
  EXPECT_FALSE(glIsEnabled(GL_COLOR_SUM));
  layer_glEnable(GL_COLOR_SUM);
  layer_glEnable(GL_VERTEX_PROGRAM_NV);
  DrawPoint(true);
  layer_glDisable(GL_VERTEX_PROGRAM_NV);
  DrawPoint(true);
  EXPECT_TRUE(glIsEnabled(GL_COLOR_SUM));
}

// The longest program, every instruction reading relatively and clamping its power, stays
// inside what the driver accepts once translated.
TEST_F(VertexProgramTarget, LongestProgramTranslates) {
  std::string text = "!!VP1.0\nMOV o[HPOS], v[OPOS];\nARL A0.x, c[0].x;\n";
  for (int i = 0; i < 124; ++i) {
    std::string c = "c[A0.x + " + std::to_string(i % 60) + "]";
    text += "MAD R" + std::to_string(i % 12) + ", " + c + ", R" + std::to_string((i + 1) % 12) +
            ".x, " + c + ";\n";
  }
  text += "LIT R1, R1;\nADD o[COL0], R0, R1;\nEND\n";
  VertexProgramCode code;
  ASSERT_TRUE(ParseVertexProgram(VpTarget::VertexProgram, text.data(), text.size(), &code).ok);
  ASSERT_EQ(code.code.size(), 128u);
  for (int i = 0; i < kVpParameters; ++i) {
    layer_glProgramParameter4fNV(GL_VERTEX_PROGRAM_NV, GLuint(i), 0.01f * float(i), 0.5f, -0.25f, 0.125f);
  }
  layer_glProgramParameter4fNV(GL_VERTEX_PROGRAM_NV, 0, 20.7f, 0.5f, -0.25f, 0.125f);
  GLuint id = Load(GL_VERTEX_PROGRAM_NV, 0, text.c_str());
  layer_glBindProgramNV(GL_VERTEX_PROGRAM_NV, id);
  layer_glEnable(GL_VERTEX_PROGRAM_NV);
  Colour got = DrawPoint();
  layer_glDisable(GL_VERTEX_PROGRAM_NV);
  EXPECT_EQ(VpTestError(), GLenum(GL_NO_ERROR));

  VpRegisters regs;
  for (int i = 0; i < kVpParameters; ++i) {
    layer_glGetProgramParameterfvNV(GL_VERTEX_PROGRAM_NV, GLuint(i), GL_PROGRAM_PARAMETER_NV,
                                    regs.parameter[i]);
  }
  RunVertexProgram(code, &regs);
  for (int k = 0; k < 4; ++k) {
    float want = regs.result[VP_COL0][k];
    ASSERT_TRUE(std::isfinite(want) && std::fabs(want) > 0.01f);
    EXPECT_NEAR(got[k], want, 1e-4f * std::fmax(1.0f, std::fabs(want))) << "component " << k;
  }
}

// NV converts unsigned bytes to [0, 1] and passes shorts as they are.
TEST_F(VertexProgramTarget, AttributeArrayTypes) {
  static const GLubyte kBytes[4] = {255, 0, 51, 102};
  static const GLshort kShorts[3] = {3, -2, 1000};
  layer_glVertexAttribPointerNV(7, 4, GL_UNSIGNED_BYTE, 0, kBytes);
  layer_glVertexAttribPointerNV(6, 3, GL_SHORT, 0, kShorts);
  VpTestClientState(GL_VERTEX_ATTRIB_ARRAY7_NV, true);
  VpTestClientState(GL_VERTEX_ATTRIB_ARRAY6_NV, true);
  EXPECT_TRUE(layer_glIsEnabled(GL_VERTEX_ATTRIB_ARRAY6_NV));
  GLuint id = Load(GL_VERTEX_PROGRAM_NV, 0,
                   "!!VP1.0 MOV o[HPOS], v[OPOS]; MOV R0, v[7]; ADD o[COL0], R0, v[6]; END");
  layer_glBindProgramNV(GL_VERTEX_PROGRAM_NV, id);
  layer_glEnable(GL_VERTEX_PROGRAM_NV);
  ExpectColour(DrawPoint(), {4, -2, 1000.2f, 1.4f});
  layer_glDisable(GL_VERTEX_PROGRAM_NV);
  EXPECT_EQ(VpTestError(), GLenum(GL_NO_ERROR));
}

}  // namespace

namespace {

// ---- Random programs

const GLenum kTrackable[] = {GL_MODELVIEW, GL_PROJECTION, GL_MODELVIEW_PROJECTION_NV,
                             GL_TEXTURE1_ARB, GL_MATRIX1_NV};
const GLenum kTransforms[] = {GL_IDENTITY_NV, GL_INVERSE_NV, GL_TRANSPOSE_NV,
                              GL_INVERSE_TRANSPOSE_NV};

// Attribute classes of the generated values. Plain ones are never near zero; edge ones hold
// +-0, tiny and large magnitudes and denormals; v[7] holds infinities, a huge value and a NaN,
// and is
// read only by the instructions for which the text defines those (RCP, RSQ, EXP, LOG) and by
// one copy to a result.
bool PlainAttribute(int n) { return n >= 1 && n <= 6 && n != 5; }  // v[5]: fog has one
constexpr int kSpecialAttribute = 7;

float EdgeValue(SeededRandom& r) {
  // Large rather than huge: a dot product of huge terms that cancel keeps only rounding.
  static const float kEdge[] = {0.0f, -0.0f, 1e-30f, -1e-30f, 1e3f, -1e3f, 1e-40f, 3.0f};
  return kEdge[r.Below(8)];
}

float SpecialValue(SeededRandom& r) {
  static const float kSpecial[] = {INFINITY, -INFINITY, 0.0f, -0.0f, 1e-40f, 1e30f, -2.5f};
  return kSpecial[r.Below(7)];
}

// One random program with its tracking and attribute feeds. Temporaries are "plain" while
// every value that reached them is a plain attribute or a result of plain arithmetic, so that
// comparisons and MIN / MAX, whose NaN and signed-zero rules the translation documents as
// not reproduced, never see a zero of unknown sign or a non-finite value. Values an RCP, RSQ,
// EXP, LOG or LIT made may be infinite: at most one of them per instruction, and none in a
// dot product, so that no Inf - Inf makes a NaN.
struct RandomProgram {
  std::string text;
  uint32_t checks = 0;
  Feed feed[kVpAttributes] = {};
  std::vector<int> trackGroups;                       // tracked groups, in order
  std::vector<std::pair<GLenum, GLenum>> trackEnums;  // matrix and transform of each
  float values[kWidth][kVpAttributes][4];
};

RandomProgram MakeRandomProgram(uint32_t seed) {
  SeededRandom r{seed * 2654435761u + 17};
  RandomProgram p;
  enum Kind { kUnset, kPlain, kEdge, kInfinite };
  Kind temp[6] = {};
  bool relative = r.Chance(60);
  p.text = "!!VP1.1\nMOV o[HPOS], v[OPOS];\n";
  if (relative) p.text += "ARL A0.x, v[1].x;\n";  // v[1].x is set to addresses below

  auto swizzle = [&](bool scalar) {
    std::string s = ".";
    if (scalar) return s + "xyzw"[r.Below(4)];
    if (r.Chance(50)) return std::string();
    for (int i = 0; i < 4; ++i) s += "xyzw"[r.Below(4)];
    return s;
  };
  // A source of the wanted kinds; attribute and parameter at most once per instruction.
  struct Pick {
    std::string text;
    Kind kind;
  };
  auto pick = [&](bool plainOnly, bool allowInfinite, bool scalar, int& usedAttribute,
                  bool& usedParameter, bool allowNegate) {
    for (int tries = 0; tries < 20; ++tries) {
      int what = r.Below(3);
      std::string neg = allowNegate && r.Chance(30) ? "-" : "";
      if (what == 0) {
        int t = r.Below(6);
        if (temp[t] == kUnset) continue;
        if (plainOnly && temp[t] != kPlain) continue;
        if (!allowInfinite && temp[t] == kInfinite) continue;
        return Pick{neg + "R" + std::to_string(t) + swizzle(scalar), temp[t]};
      }
      if (what == 1) {
        int a = usedAttribute >= 0 ? usedAttribute : 1 + r.Below(15);
        if (a == kSpecialAttribute) continue;
        if (plainOnly && !PlainAttribute(a)) continue;
        usedAttribute = a;
        return Pick{neg + "v[" + std::to_string(a) + "]" + swizzle(scalar),
                    PlainAttribute(a) ? kPlain : kEdge};
      }
      if (what == 2 && !usedParameter && !plainOnly) {
        usedParameter = true;
        std::string c = relative && r.Chance(50)
                            ? "c[A0.x " + std::string(r.Chance(50) ? "+ " : "- ") +
                                  std::to_string(r.Below(64)) + "]"
                            : "c[" + std::to_string(r.Below(kVpParameters)) + "]";
        return Pick{neg + c + swizzle(scalar), kEdge};
      }
    }
    // Plain picks only ever take plain attributes, so the one in use (or v[1]) is plain.
    int a = usedAttribute >= 0 ? usedAttribute : 1;
    usedAttribute = a;
    return Pick{"v[" + std::to_string(a) + "]" + swizzle(scalar), PlainAttribute(a) ? kPlain : kEdge};
  };
  static const char* const kMasks[] = {"", ".x", ".y", ".zw", ".xyz", ".xw", ".w"};
  int count = 6 + r.Below(14);
  bool wrote = false;
  for (int i = 0; i < count; ++i) {
    int dst = wrote ? r.Below(6) : 0;
    wrote = true;
    std::string mask = temp[dst] == kUnset ? "" : kMasks[r.Below(7)];
    std::string d = "R" + std::to_string(dst) + mask;
    int ua = -1;
    bool up = false;
    Kind result = kEdge;
    switch (r.Below(16)) {
      case 0: case 1: {  // MUL, MAD, ADD, SUB with at most one infinite factor
        static const char* const kOps[] = {"MUL", "ADD"};
        Pick a = pick(false, true, false, ua, up, true);
        Pick b = pick(false, a.kind != kInfinite, false, ua, up, true);
        p.text += std::string(kOps[r.Below(2)]) + " " + d + ", " + a.text + ", " + b.text + ";\n";
        result = std::max(a.kind, b.kind);
        break;
      }
      case 2: case 3: {
        Pick a = pick(false, true, false, ua, up, true);
        Pick b = pick(false, a.kind != kInfinite, false, ua, up, true);
        Pick c = pick(false, a.kind != kInfinite && b.kind != kInfinite, false, ua, up, true);
        p.text += "MAD " + d + ", " + a.text + ", " + b.text + ", " + c.text + ";\n";
        result = std::max({a.kind, b.kind, c.kind});
        break;
      }
      case 4: case 5: {
        static const char* const kOps[] = {"DP3", "DP4", "DPH"};
        Pick a = pick(false, false, false, ua, up, true);
        Pick b = pick(false, false, false, ua, up, true);
        p.text += std::string(kOps[r.Below(3)]) + " " + d + ", " + a.text + ", " + b.text + ";\n";
        result = std::max(a.kind, b.kind);
        break;
      }
      case 6: case 7: {  // comparisons and MIN / MAX on plain values
        static const char* const kOps[] = {"SLT", "SGE", "MIN", "MAX"};
        int op = r.Below(4);
        Pick a = pick(true, false, false, ua, up, true);
        Pick b = pick(true, false, false, ua, up, true);
        p.text += std::string(kOps[op]) + " " + d + ", " + a.text + ", " + b.text + ";\n";
        result = kPlain;
        break;
      }
      case 8: case 9: {  // the instructions that make infinities
        // RCP tells +0 from -0, and the sign of a zero product is IEEE's here (the text
        // makes it +0): its operand is a plain value or v[7], whose zeros are exact.
        static const char* const kOps[] = {"RCP", "RSQ", "EXP", "LOG"};
        int op = r.Below(4);
        std::string src;
        if (r.Chance(35)) {
          src = std::string(r.Chance(30) ? "-" : "") + "v[7]." + "xyz"[r.Below(3)];
        } else {
          src = pick(op == 0, true, true, ua, up, true).text;
        }
        p.text += std::string(kOps[op]) + " " + d + ", " + src + ";\n";
        result = kInfinite;
        break;
      }
      case 10: {
        p.text += "LIT " + d + ", " + pick(false, false, false, ua, up, true).text + ";\n";
        result = kInfinite;
        break;
      }
      case 11: {
        Pick a = pick(false, true, false, ua, up, true);
        Pick b = pick(false, a.kind != kInfinite, false, ua, up, true);
        p.text += "DST " + d + ", " + a.text + ", " + b.text + ";\n";
        result = std::max(a.kind, b.kind);
        break;
      }
      case 12: {
        Pick a = pick(true, false, true, ua, up, true);  // signed zeros as for RCP
        p.text += "RCC " + d + ", " + a.text + ";\n";
        result = kEdge;
        break;
      }
      case 13: {
        Pick a = pick(false, true, false, ua, up, true);
        p.text += std::string(r.Chance(50) ? "ABS " : "MOV ") + d + ", " + a.text + ";\n";
        result = a.kind;
        break;
      }
      default: {  // a plain value to build on
        Pick a = pick(true, false, false, ua, up, true);
        Pick b = pick(true, false, false, ua, up, false);
        p.text += "ADD " + d + ", " + a.text + ", " + b.text + ";\n";
        result = kPlain;
        break;
      }
    }
    // A partial write mixes with what the register held.
    temp[dst] = mask.empty() ? result : std::max(temp[dst], result);
  }
  // Results: temporaries, a relative read, and v[7] as it is.
  static const char* const kResults[] = {"o[COL0]", "o[COL1]", "o[FOGC]", "o[TEX0]",
                                         "o[TEX1]", "o[TEX2]", "o[TEX3]", "o[TEX4]",
                                         "o[TEX5]", "o[TEX6]"};
  static const int kResultIndex[] = {VP_COL0, VP_COL1, VP_FOGC, VP_TEX0, VP_TEX1,
                                     VP_TEX2, VP_TEX3, VP_TEX4, VP_TEX5, VP_TEX6};
  for (int i = 0; i < 10; ++i) {
    int t = r.Below(6);
    if (temp[t] == kUnset || !r.Chance(70)) continue;
    p.text += std::string("MOV ") + kResults[i] + ", R" + std::to_string(t) + swizzle(false) + ";\n";
    p.checks |= Bit(kResultIndex[i]);
  }
  if (relative) {
    p.text += "MOV o[TEX7], c[A0.x + " + std::to_string(r.Below(64)) + "];\n";
  } else {
    p.text += "MOV o[TEX7], v[7];\n";
  }
  p.checks |= Bit(VP_TEX7);
  p.text += "END\n";

  // Tracking: a few groups, sometimes one matrix and transform in two of them.
  int tracked = r.Below(5);
  for (int i = 0; i < tracked; ++i) {
    int group = r.Below(kVpTrackGroups);
    GLenum matrix = kTrackable[r.Below(5)], transform = kTransforms[r.Below(4)];
    if (i > 0 && r.Chance(40)) {
      matrix = p.trackEnums.back().first;
      transform = p.trackEnums.back().second;
    }
    p.trackGroups.push_back(group);
    p.trackEnums.push_back({matrix, transform});
  }

  // Feeds on every index, values per vertex.
  for (int a = 1; a < kVpAttributes; ++a) {
    bool aliasedIndex = a == 2 || a == 3 || a == 4 || a == 5 || a >= 8;
    int f = r.Below(aliasedIndex ? 4 : 2);
    static const Feed kFeeds[] = {kNvArray, kCurrent, kConventional, kNvOverConventional};
    p.feed[a] = kFeeds[f];
  }
  for (int v = 0; v < kWidth; ++v) {
    for (int a = 0; a < kVpAttributes; ++a) {
      for (int k = 0; k < 4; ++k) {
        float value = Generated(v, a + int(seed % 7), k);
        if (a == kSpecialAttribute) value = k == 3 ? NAN : SpecialValue(r);
        if (!PlainAttribute(a) && a != kSpecialAttribute && r.Chance(30)) value = EdgeValue(r);
        p.values[v][a][k] = value;
      }
    }
    // Addresses inside and outside c[0] ... c[95].
    p.values[v][1][0] = float(r.Below(200) - 50) + 0.125f + 0.25f * float(r.Below(4));
  }
  return p;
}


// Leaves the layer and the driver as a new context has them for the next case.
void ResetAttributesAndTracking() {
  for (int a = 0; a < kVpAttributes; ++a) VpTestClientState(GL_VERTEX_ATTRIB_ARRAY0_NV + a, false);
  for (GLenum array : {GL_VERTEX_ARRAY, GL_NORMAL_ARRAY, GL_COLOR_ARRAY, GL_SECONDARY_COLOR_ARRAY,
                       GL_FOG_COORD_ARRAY}) {
    glDisableClientState(array);
  }
  for (int unit = 0; unit < 8; ++unit) {
    glClientActiveTexture(GL_TEXTURE0 + unit);
    glDisableClientState(GL_TEXTURE_COORD_ARRAY);
  }
  glClientActiveTexture(GL_TEXTURE0);
  for (int group = 0; group < kVpTrackGroups; ++group) {
    layer_glTrackMatrixNV(GL_VERTEX_PROGRAM_NV, GLuint(group * 4), GL_NONE, GL_IDENTITY_NV);
  }
}

// Random programs over every instruction, relative addressing in and out of range, several
// tracked matrices (one of them in two groups, beside its inverse and transpose), every
// attribute fed by NV arrays, conventional arrays, both, or glVertexAttrib4fNV, and values at
// the text's special cases, compared per component with the interpreter.
TEST_F(VertexProgramTarget, RandomProgramsMatchTheInterpreter) {
  constexpr int kRandomCases = 300;
  for (int seed = 0; seed < kRandomCases; ++seed) {
    RandomProgram p = MakeRandomProgram(uint32_t(seed));
    SCOPED_TRACE(testing::Message() << "seed " << seed << "\n" << p.text);
    DrawCase c;
    std::string name = "random " + std::to_string(seed);
    c.name = name.c_str();
    c.text = p.text.c_str();
    c.checks = p.checks;
    std::memcpy(c.feed, p.feed, sizeof c.feed);
    c.setup = [&p] {
      SetMatrices();
      for (size_t i = 0; i < p.trackGroups.size(); ++i) {
        if (p.trackEnums[i].first == GL_TEXTURE1_ARB) glActiveTexture(GL_TEXTURE0);
        layer_glTrackMatrixNV(GL_VERTEX_PROGRAM_NV, GLuint(p.trackGroups[i] * 4),
                              p.trackEnums[i].first, p.trackEnums[i].second);
      }
    };
    c.attribute = [&p](int vertex, int n, float v[4]) {
      if (n != 0) std::memcpy(v, p.values[vertex][n], 4 * sizeof(float));
    };
    c.tolerance = 2e-3f;
    c.positionInvariant = false;
    DrawAndCompare(c);
    ResetAttributesAndTracking();
    if (HasFatalFailure() || HasNonfatalFailure()) break;
  }
}

}  // namespace
