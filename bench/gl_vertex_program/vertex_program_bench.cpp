// CPU cost of NV vertex programs in the layer, as drawing code calls them (platform/gl/gl.h and
// the fetched entry points): draws on a cache hit next to plain fixed-function draws, the
// per-object set-up a shader does (tracking, parameters, untracking), a translation miss with
// the driver's compile, the translation alone, and a vertex state program run. Draws are single
// points so the layer's work is not hidden by vertex work; every batch ends with glFinish.
// BM_ManyPoints measures vertex work instead: what NV's arithmetic rules cost per instruction.
#include <benchmark/benchmark.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "platform/gl/gl.h"
#include "platform/gl/vertex_program_parser.h"
#include "platform/gl/vertex_program_translator.h"
#include "tests/support/gl_context.h"

namespace {

constexpr int kDrawsPerBatch = 64;

// A bump-mapping program in the manner of the system's shaders.
const char kBump[] =
    "!!VP1.1\n"
    "OPTION NV_position_invariant;\n"
    "ADD R0, c[40], -v[OPOS];\n"
    "DP3 R0.w, R0, R0;\n"
    "RSQ R0.w, R0.w;\n"
    "MUL R0.xyz, R0, R0.w;\n"
    "ADD R1, c[41], -v[OPOS];\n"
    "DP3 R1.w, R1, R1;\n"
    "RSQ R1.w, R1.w;\n"
    "MAD R1.xyz, R1, R1.w, R0;\n"
    "DP3 R1.w, R1, R1;\n"
    "RSQ R1.w, R1.w;\n"
    "MUL R1.xyz, R1, R1.w;\n"
    "DP3 o[TEX2].x, v[3], R0;\n"
    "DP3 o[TEX2].y, v[1], R0;\n"
    "DP3 o[TEX2].z, v[NRML], R0;\n"
    "DP3 o[TEX3].x, v[3], R1;\n"
    "DP3 o[TEX3].y, v[1], R1;\n"
    "DP3 o[TEX3].z, v[NRML], R1;\n"
    "DP4 o[TEX0].x, c[8], v[TEX0];\n"
    "DP4 o[TEX0].y, c[9], v[TEX0];\n"
    "DP4 o[TEX1].x, c[12], v[TEX1];\n"
    "DP4 o[TEX1].y, c[13], v[TEX1];\n"
    "MOV o[COL0], c[33];\n"
    "END\n";

const char kCameraToObject[] =
    "!!VSP1.0\n"
    "DP4 c[41].x, c[36], v[0];\n"
    "DP4 c[41].y, c[37], v[0];\n"
    "DP4 c[41].z, c[38], v[0];\n"
    "DP4 c[41].w, c[39], v[0];\n"
    "END\n";

float gVertex[16] = {0, 0, 0, 1, 0, 0, 1, 0, 0, 0, 1, 0, 0.5f, 0.5f, 0, 0};

struct Scene {
  std::unique_ptr<TestGlContext> gl;
  GLuint program = 0;
  bool ok = false;
};

Scene& SharedScene() {
  static Scene s;
  if (!s.gl) {
    s.gl = std::make_unique<TestGlContext>(64, 64);
    s.ok = s.gl->Ok() && glLayerInit();
    if (!s.ok) return s;
    glGenProgramsNV(1, &s.program);
    glLoadProgramNV(GL_VERTEX_PROGRAM_NV, s.program, GLsizei(std::strlen(kBump)),
                    reinterpret_cast<const GLubyte*>(kBump));
    glVertexPointer(3, GL_FLOAT, 64, gVertex);
    glNormalPointer(GL_FLOAT, 64, gVertex + 4);
    glTexCoordPointer(2, GL_FLOAT, 64, gVertex + 12);
    glVertexAttribPointerNV(1, 3, GL_FLOAT, 64, gVertex + 4);
    glVertexAttribPointerNV(3, 3, GL_FLOAT, 64, gVertex + 8);
    glEnableClientState(GL_VERTEX_ARRAY);
    glEnableClientState(GL_NORMAL_ARRAY);
    glEnableClientState(GL_TEXTURE_COORD_ARRAY);
    glEnableClientState(GL_VERTEX_ATTRIB_ARRAY1_NV);
    glEnableClientState(GL_VERTEX_ATTRIB_ARRAY3_NV);
  }
  return s;
}

void PerDraw(benchmark::State& state) {
  state.counters["per_draw"] = benchmark::Counter(
      double(state.iterations()) * kDrawsPerBatch,
      benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

void BM_PlainDraw(benchmark::State& state) {
  Scene& s = SharedScene();
  if (!s.ok) return state.SkipWithError("no GL context");
  glDisable(GL_VERTEX_PROGRAM_NV);
  for (auto _ : state) {
    for (int i = 0; i < kDrawsPerBatch; ++i) glDrawArrays(GL_POINTS, 0, 1);
    glFinish();
  }
  PerDraw(state);
}
BENCHMARK(BM_PlainDraw);

void BM_VertexProgramDrawHit(benchmark::State& state) {
  Scene& s = SharedScene();
  if (!s.ok) return state.SkipWithError("no GL context");
  glBindProgramNV(GL_VERTEX_PROGRAM_NV, s.program);
  glTrackMatrixNV(GL_VERTEX_PROGRAM_NV, 8, GL_TEXTURE0_ARB, GL_IDENTITY_NV);
  glTrackMatrixNV(GL_VERTEX_PROGRAM_NV, 12, GL_TEXTURE1_ARB, GL_IDENTITY_NV);
  glEnable(GL_VERTEX_PROGRAM_NV);
  glDrawArrays(GL_POINTS, 0, 1);
  glFinish();
  for (auto _ : state) {
    for (int i = 0; i < kDrawsPerBatch; ++i) glDrawArrays(GL_POINTS, 0, 1);
    glFinish();
  }
  glDisable(GL_VERTEX_PROGRAM_NV);
  PerDraw(state);
}
BENCHMARK(BM_VertexProgramDrawHit);

// What a bump shader's set-up and restore do around each object's draw.
void BM_VertexProgramSetupDrawRestore(benchmark::State& state) {
  Scene& s = SharedScene();
  if (!s.ok) return state.SkipWithError("no GL context");
  const float light[4] = {1, 2, 3, 1};
  for (auto _ : state) {
    for (int i = 0; i < kDrawsPerBatch; ++i) {
      glBindProgramNV(GL_VERTEX_PROGRAM_NV, s.program);
      glEnable(GL_VERTEX_PROGRAM_NV);
      glProgramParameter4fvNV(GL_VERTEX_PROGRAM_NV, 33, light);
      glProgramParameter4fvNV(GL_VERTEX_PROGRAM_NV, 40, light);
      glProgramParameter4fvNV(GL_VERTEX_PROGRAM_NV, 41, light);
      glTrackMatrixNV(GL_VERTEX_PROGRAM_NV, 8, GL_TEXTURE0_ARB, GL_IDENTITY_NV);
      glTrackMatrixNV(GL_VERTEX_PROGRAM_NV, 12, GL_TEXTURE1_ARB, GL_IDENTITY_NV);
      glDrawArrays(GL_POINTS, 0, 1);
      glTrackMatrixNV(GL_VERTEX_PROGRAM_NV, 8, GL_NONE, GL_IDENTITY_NV);
      glTrackMatrixNV(GL_VERTEX_PROGRAM_NV, 12, GL_NONE, GL_IDENTITY_NV);
      glDisable(GL_VERTEX_PROGRAM_NV);
    }
    glFinish();
  }
  PerDraw(state);
}
BENCHMARK(BM_VertexProgramSetupDrawRestore);

// A reloaded text makes the next draw translate, compile and draw it.
void BM_TranslationMiss(benchmark::State& state) {
  Scene& s = SharedScene();
  if (!s.ok) return state.SkipWithError("no GL context");
  glBindProgramNV(GL_VERTEX_PROGRAM_NV, s.program);
  glEnable(GL_VERTEX_PROGRAM_NV);
  for (auto _ : state) {
    glLoadProgramNV(GL_VERTEX_PROGRAM_NV, s.program, GLsizei(std::strlen(kBump)),
                    reinterpret_cast<const GLubyte*>(kBump));
    glDrawArrays(GL_POINTS, 0, 1);
    glFinish();
  }
  glDisable(GL_VERTEX_PROGRAM_NV);
}
BENCHMARK(BM_TranslationMiss)->Unit(benchmark::kMillisecond);

void BM_TranslateText(benchmark::State& state) {
  VertexProgramCode code;
  ParseVertexProgram(VpTarget::VertexProgram, kBump, std::strlen(kBump), &code);
  VpTranslation how;
  how.genericAttributes = 0x000A;
  how.track[2] = {VP_TRACK_TEXTURE0, VP_TRACK_IDENTITY};
  for (auto _ : state) benchmark::DoNotOptimize(TranslateVertexProgram(code, how));
}
BENCHMARK(BM_TranslateText);

void BM_ParseText(benchmark::State& state) {
  VertexProgramCode code;
  for (auto _ : state) {
    benchmark::DoNotOptimize(
        ParseVertexProgram(VpTarget::VertexProgram, kBump, std::strlen(kBump), &code));
  }
}
BENCHMARK(BM_ParseText);

void BM_ExecuteStateProgram(benchmark::State& state) {
  Scene& s = SharedScene();
  if (!s.ok) return state.SkipWithError("no GL context");
  GLuint vsp = 0;
  glGenProgramsNV(1, &vsp);
  glLoadProgramNV(GL_VERTEX_STATE_PROGRAM_NV, vsp, GLsizei(std::strlen(kCameraToObject)),
                  reinterpret_cast<const GLubyte*>(kCameraToObject));
  glTrackMatrixNV(GL_VERTEX_PROGRAM_NV, 36, GL_MATRIX1_NV, GL_INVERSE_NV);
  const float camera[4] = {1, 2, 3, 1};
  for (auto _ : state) glExecuteProgramNV(GL_VERTEX_STATE_PROGRAM_NV, vsp, camera);
  glTrackMatrixNV(GL_VERTEX_PROGRAM_NV, 36, GL_NONE, GL_IDENTITY_NV);
}
BENCHMARK(BM_ExecuteStateProgram);

// Vertex work of the translation's NV arithmetic rules: 65536 points through a chain of
// steps (as many as NV's 128 instructions allow), each a product or comparison and an ADD that
// feeds the next step (so the driver can merge none of them); draws end with glFinish. 0: products with a parameter, unguarded;
// 1: products with an RSQ result, both factors guarded by NV's 0 x Inf = 0 (the chain makes
// the running value possibly infinite too); 2: SLT as translated; 3: SLT spelled as a
// sign-exact comparison of -0 and +0 would need (a subtraction and one RCP per component).
// The difference per point and step is the rule's cost.
constexpr int kManyPoints = 65536;

int StepsOf(int kind) { return kind == 3 ? 17 : 60; }

std::string ManyInstructions(int kind) {
  std::string text = "!!VP1.0\nMOV o[HPOS], v[OPOS];\nRSQ R1.x, c[0].x;\nMOV R0, c[2];\n";
  for (int i = 0; i < StepsOf(kind); ++i) {
    switch (kind) {
      case 0: text += "MUL R2, R0, c[1].x;\nADD R0, R2, v[OPOS];\n"; break;
      case 1: text += "MUL R2, R0, R1.x;\nADD R0, R2, v[OPOS];\n"; break;
      case 2: text += "SLT R2, R0, c[1];\nADD R0, R0, R2;\n"; break;
      default:
        text += "ADD R3, R0, -c[1];\nRCP R2.x, R3.x;\nRCP R2.y, R3.y;\nRCP R2.z, R3.z;\n"
                "RCP R2.w, R3.w;\nSLT R2, R2, c[3];\nADD R0, R0, R2;\n";
    }
  }
  return text + "MOV o[COL0], R0;\nEND\n";
}

void BM_ManyPoints(benchmark::State& state) {
  Scene& s = SharedScene();
  if (!s.ok) return state.SkipWithError("no GL context");
  static std::vector<float> points(size_t(kManyPoints) * 3, 0.25f);
  std::string text = ManyInstructions(int(state.range(0)));
  GLuint id = 0;
  glGenProgramsNV(1, &id);
  while (glGetError() != GL_NO_ERROR) {
  }
  glLoadProgramNV(GL_VERTEX_PROGRAM_NV, id, GLsizei(text.size()),
                  reinterpret_cast<const GLubyte*>(text.data()));
  if (glGetError() != GL_NO_ERROR) return state.SkipWithError("program refused");
  glBindProgramNV(GL_VERTEX_PROGRAM_NV, id);
  const float kParameters[4][4] = {{4, 4, 4, 4}, {0.5f, 0.5f, 0.5f, 0.5f}, {1, 2, 3, 4}, {}};
  glProgramParameters4fvNV(GL_VERTEX_PROGRAM_NV, 0, 4, &kParameters[0][0]);
  glVertexPointer(3, GL_FLOAT, 0, points.data());
  glDisableClientState(GL_VERTEX_ATTRIB_ARRAY1_NV);
  glDisableClientState(GL_VERTEX_ATTRIB_ARRAY3_NV);
  glEnable(GL_VERTEX_PROGRAM_NV);
  glDrawArrays(GL_POINTS, 0, kManyPoints);
  glFinish();
  for (auto _ : state) {
    glDrawArrays(GL_POINTS, 0, kManyPoints);
    glFinish();
  }
  glDisable(GL_VERTEX_PROGRAM_NV);
  glVertexPointer(3, GL_FLOAT, 64, gVertex);
  glEnableClientState(GL_VERTEX_ATTRIB_ARRAY1_NV);
  glEnableClientState(GL_VERTEX_ATTRIB_ARRAY3_NV);
  glBindProgramNV(GL_VERTEX_PROGRAM_NV, s.program);
  glDeleteProgramsNV(1, &id);
  state.counters["per_point_step"] = benchmark::Counter(
      double(state.iterations()) * kManyPoints * StepsOf(int(state.range(0))),
      benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_ManyPoints)->Arg(0)->Arg(1)->Arg(2)->Arg(3)->UseRealTime()->Unit(benchmark::kMillisecond);

}  // namespace
