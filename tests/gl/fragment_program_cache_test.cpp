// The program cache's lifetime: a run of combiner draws reuses the bound program until the
// emulated state changes, and a new context starts with programs of its own. Whatever changes
// between two draws (a constant, an input, the final combiner, an enable, an attribute pop)
// shows in the second picture; expected colours are worked out from the extension's combiner
// arithmetic.
#include <cstdlib>
#include <filesystem>
#include <functional>

#include "tests/gl/gl_layer_fixture.h"

namespace {

using SettledProgram = GlLayerTest;

const Rgba kPrimary = {0.5f, 0.5f, 0.5f, 1};
const float kConstant[4] = {0.2f, 0.4f, 0.6f, 1};

// spare0.rgb = CONSTANT_COLOR0 x 1; final: D = spare0, G = 1, so the picture is the constant.
void SetUpConstantColour() {
  glEnable(GL_REGISTER_COMBINERS_NV);
  glCombinerParameteriNV(GL_NUM_GENERAL_COMBINERS_NV, 1);
  glCombinerParameterfvNV(GL_CONSTANT_COLOR0_NV, kConstant);
  glCombinerInputNV(GL_COMBINER0_NV, GL_RGB, GL_VARIABLE_A_NV, GL_CONSTANT_COLOR0_NV, GL_UNSIGNED_IDENTITY_NV, GL_RGB);
  glCombinerInputNV(GL_COMBINER0_NV, GL_RGB, GL_VARIABLE_B_NV, GL_ZERO, GL_UNSIGNED_INVERT_NV, GL_RGB);
  glCombinerInputNV(GL_COMBINER0_NV, GL_RGB, GL_VARIABLE_C_NV, GL_ZERO, GL_UNSIGNED_IDENTITY_NV, GL_RGB);
  glCombinerInputNV(GL_COMBINER0_NV, GL_RGB, GL_VARIABLE_D_NV, GL_ZERO, GL_UNSIGNED_IDENTITY_NV, GL_RGB);
  glCombinerOutputNV(GL_COMBINER0_NV, GL_RGB, GL_DISCARD_NV, GL_DISCARD_NV, GL_SPARE0_NV, GL_NONE, GL_NONE, GL_FALSE,
                     GL_FALSE, GL_FALSE);
  for (GLenum v : {GL_VARIABLE_A_NV, GL_VARIABLE_B_NV, GL_VARIABLE_C_NV})
    glFinalCombinerInputNV(v, GL_ZERO, GL_UNSIGNED_IDENTITY_NV, GL_RGB);
  glFinalCombinerInputNV(GL_VARIABLE_D_NV, GL_SPARE0_NV, GL_UNSIGNED_IDENTITY_NV, GL_RGB);
  glFinalCombinerInputNV(GL_VARIABLE_G_NV, GL_ZERO, GL_UNSIGNED_INVERT_NV, GL_ALPHA);
}

void InvertConstant() {
  glCombinerInputNV(GL_COMBINER0_NV, GL_RGB, GL_VARIABLE_A_NV, GL_CONSTANT_COLOR0_NV, GL_UNSIGNED_INVERT_NV, GL_RGB);
}

struct Change {
  const char* name;
  std::function<void()> before;  // after the set-up, before the first draw
  std::function<void()> change;  // between the two draws
  Rgba first, second;
};

void ExpectFrame(const std::vector<uint8_t>& frame, const Rgba& colour, const char* name, const char* which) {
  for (size_t i = 0; i < frame.size(); ++i) {
    EXPECT_LE(std::abs(int(frame[i]) - int(ToByte(colour[i % 4]))), 1)
        << name << ", " << which << " draw, byte " << i;
  }
}

TEST_F(SettledProgram, EveryChangeBetweenDrawsShows) {
  const Rgba constant = {kConstant[0], kConstant[1], kConstant[2], 1};
  const Rgba inverted = {1 - kConstant[0], 1 - kConstant[1], 1 - kConstant[2], 1};
  const Change changes[] = {
      {"constant colour", [] {},
       [] {
         const float c[4] = {0.8f, 0.1f, 0.3f, 1};
         glCombinerParameterfvNV(GL_CONSTANT_COLOR0_NV, c);
       },
       constant, {0.8f, 0.1f, 0.3f, 1}},
      {"input mapping", [] {}, InvertConstant, constant, inverted},
      {"final combiner input", [] {},
       [] { glFinalCombinerInputNV(GL_VARIABLE_D_NV, GL_ZERO, GL_UNSIGNED_IDENTITY_NV, GL_RGB); }, constant,
       {0, 0, 0, 1}},
      {"combiners off", [] {}, [] { glDisable(GL_REGISTER_COMBINERS_NV); }, constant, kPrimary},
      {"attribute pop",
       [] {
         glPushAttrib(GL_TEXTURE_BIT);
         InvertConstant();
       },
       [] { glPopAttrib(); }, inverted, constant},
  };
  const Rgba black = {0, 0, 0, 0};
  for (const Change& c : changes) {
    SetUpConstantColour();
    c.before();
    DrawQuad(kPrimary, black);
    ExpectFrame(Frame(), c.first, c.name, "first");
    DrawQuad(kPrimary, black);  // the settled program, drawn again unchanged
    c.change();
    DrawQuad(kPrimary, black);
    ExpectFrame(Frame(), c.second, c.name, "second");
    glDisable(GL_REGISTER_COMBINERS_NV);
  }
}

int ThreadCount() {
  int n = 0;
  for (const auto& entry : std::filesystem::directory_iterator("/proc/self/task")) {
    (void)entry;
    ++n;
  }
  return n;
}

// Contexts made and released in turn, as a benchmark's cases and a test binary's suites make
// them: none keeps the rasteriser threads of the one before, and each draws from programs of
// its own rather than names the previous context made (a new context often takes the address
// of the old one, so the layer cannot tell them apart by address alone).
TEST(ContextRelease, ManyContextsInTurnKeepNoThreadsAndDrawTheirOwnPrograms) {
  { TestGlContext warm(2, 2); }
  const int before = ThreadCount();
  for (int i = 0; i < 8; ++i) {
    {
      TestGlContext gl(2, 2);
      ASSERT_TRUE(gl.Ok());
      ASSERT_TRUE(glLayerInit());
      SetUpConstantColour();
      const float c[4] = {float(i) / 8.0f, 0.5f, 1 - float(i) / 8.0f, 1};
      glCombinerParameterfvNV(GL_CONSTANT_COLOR0_NV, c);
      GlLayerTest::DrawQuadWith(kPrimary, [](float, float) {});
      ExpectFrame(gl.ReadPixels(), {c[0], c[1], c[2], 1}, "new context", "only");
      glDisable(GL_REGISTER_COMBINERS_NV);
    }
    EXPECT_EQ(ThreadCount(), before) << "after context " << i;
  }
}

}  // namespace
