// The combiner state machine as the program sees it: initial values, queries, the GL errors
// the extension texts prescribe, the attribute stack, and the program cache.
#include <functional>
#include <string>

#include "platform/gl/fragment_program_cache.h"
#include "tests/gl/gl_layer_fixture.h"

namespace {

using CombinerState = GlLayerTest;

// Each test in the suite shares one context, so these values hold only because SetUp puts the
// combiner state back before every test, whatever the earlier ones left.
TEST_F(CombinerState, InitialStateAndLimits) {
  GLint v = 0;
  glGetIntegerv(GL_MAX_GENERAL_COMBINERS_NV, &v);
  EXPECT_EQ(v, 8);
  glGetIntegerv(GL_NUM_GENERAL_COMBINERS_NV, &v);
  EXPECT_EQ(v, 1);
  GLboolean clamp = GL_FALSE;
  glGetBooleanv(GL_COLOR_SUM_CLAMP_NV, &clamp);
  EXPECT_EQ(clamp, GL_TRUE);
  EXPECT_EQ(glIsEnabled(GL_REGISTER_COMBINERS_NV), GL_FALSE);
  EXPECT_EQ(glIsEnabled(GL_PER_STAGE_CONSTANTS_NV), GL_FALSE);

  // Table NV_register_combiners.5 (B is ZERO inverted) and .6 of the extension text.
  GLint in = 0;
  // Stage 3 is queried while only one stage is active: inactive stages hold state too. B is zero
  // read through the unsigned invert, 1 - 0 = 1, so A times B passes A unchanged. The drawing
  // tests below set A alone and rely on this.
  glGetCombinerInputParameterivNV(GL_COMBINER3_NV, GL_RGB, GL_VARIABLE_B_NV, GL_COMBINER_INPUT_NV, &in);
  EXPECT_EQ(in, GL_ZERO);
  glGetCombinerInputParameterivNV(GL_COMBINER3_NV, GL_RGB, GL_VARIABLE_B_NV, GL_COMBINER_MAPPING_NV, &in);
  EXPECT_EQ(in, GL_UNSIGNED_INVERT_NV);
  glGetCombinerInputParameterivNV(GL_COMBINER0_NV, GL_ALPHA, GL_VARIABLE_A_NV, GL_COMBINER_COMPONENT_USAGE_NV, &in);
  EXPECT_EQ(in, GL_ALPHA);
  glGetCombinerOutputParameterivNV(GL_COMBINER0_NV, GL_RGB, GL_COMBINER_SUM_OUTPUT_NV, &in);
  EXPECT_EQ(in, GL_SPARE0_NV);
  // The final combiner has its own query. Its initial B takes the first stage's spare0 result,
  // which is how a draw that never sets the final combiner still shows what stage 0 computed.
  glGetFinalCombinerInputParameterivNV(GL_VARIABLE_B_NV, GL_COMBINER_INPUT_NV, &in);
  EXPECT_EQ(in, GL_SPARE0_PLUS_SECONDARY_COLOR_NV);
  glGetFinalCombinerInputParameterivNV(GL_VARIABLE_A_NV, GL_COMBINER_COMPONENT_USAGE_NV, &in);
  EXPECT_EQ(in, GL_ALPHA);
  EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
}

TEST_F(CombinerState, ParametersAreStoredClampedAndQueried) {
  // Two components lie outside 0 to 1 on purpose: 1.5 must come back as 1 and -0.5 as 0, while
  // 0.25 is returned as given. The clamp is seen by the query, not just by a draw.
  const float color[4] = {1.5f, 0.25f, -0.5f, 0.75f};
  glCombinerParameterfvNV(GL_CONSTANT_COLOR1_NV, color);
  float back[4];
  glGetFloatv(GL_CONSTANT_COLOR1_NV, back);
  EXPECT_FLOAT_EQ(back[0], 1.0f);
  EXPECT_FLOAT_EQ(back[1], 0.25f);
  EXPECT_FLOAT_EQ(back[2], 0.0f);
  // Eight is the limit reported by GL_MAX_GENERAL_COMBINERS_NV and must be accepted; the error
  // table below tries nine.
  glCombinerParameteriNV(GL_NUM_GENERAL_COMBINERS_NV, 8);
  GLint n = 0;
  glGetIntegerv(GL_NUM_GENERAL_COMBINERS_NV, &n);
  EXPECT_EQ(n, 8);
  // The last stage is used to reach the end of the per-stage storage. GL_PER_STAGE_CONSTANTS_NV is
  // not enabled here, so the constant must be stored whether or not drawing would use it. Alpha
  // 2.0 is clamped to 1.
  const float stage[4] = {0.1f, 0.2f, 0.3f, 2.0f};
  glCombinerStageParameterfvNV(GL_COMBINER7_NV, GL_CONSTANT_COLOR0_NV, stage);
  glGetCombinerStageParameterfvNV(GL_COMBINER7_NV, GL_CONSTANT_COLOR0_NV, back);
  EXPECT_FLOAT_EQ(back[2], 0.3f);
  EXPECT_FLOAT_EQ(back[3], 1.0f);
  // AB goes to spare1, CD to texture 1, and the sum is discarded, as it has to be once AB is a dot
  // product. A bias of minus one half is legal with a scale by two, unlike the scales by four and
  // one half in the error table. The three flags are AB dot product, CD dot product and mux, and
  // the different values help show a query that reads the wrong field.
  glCombinerOutputNV(GL_COMBINER2_NV, GL_RGB, GL_SPARE1_NV, GL_TEXTURE1, GL_DISCARD_NV,
                     GL_SCALE_BY_TWO_NV, GL_BIAS_BY_NEGATIVE_ONE_HALF_NV, GL_TRUE, GL_FALSE, GL_TRUE);
  GLint v = 0;
  glGetCombinerOutputParameterivNV(GL_COMBINER2_NV, GL_RGB, GL_COMBINER_CD_OUTPUT_NV, &v);
  EXPECT_EQ(v, GL_TEXTURE1);
  glGetCombinerOutputParameterivNV(GL_COMBINER2_NV, GL_RGB, GL_COMBINER_AB_DOT_PRODUCT_NV, &v);
  EXPECT_EQ(v, GL_TRUE);
  glGetCombinerOutputParameterivNV(GL_COMBINER2_NV, GL_RGB, GL_COMBINER_MUX_SUM_NV, &v);
  EXPECT_EQ(v, GL_TRUE);
  EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
}

// One row of the error table: a label for the failure trace, a callable that makes a single faulty
// GL call, and the error that call must leave.
struct ErrorCase {
  const char* what;
  std::function<void()> call;
  GLenum error;
};

// Most rows break one rule in an otherwise valid call, so the expected error can be put down to
// that rule. A new row should do the same and must leave no state behind, since the rows run in
// one test without a reset between them.
TEST_F(CombinerState, InvalidCallsRaiseTheirErrorsAndChangeNothing) {
  const ErrorCase cases[] = {
      {"zero stages", [] { glCombinerParameteriNV(GL_NUM_GENERAL_COMBINERS_NV, 0); }, GL_INVALID_VALUE},
      {"nine stages", [] { glCombinerParameteriNV(GL_NUM_GENERAL_COMBINERS_NV, 9); }, GL_INVALID_VALUE},
      {"colour through the scalar call", [] { glCombinerParameterfNV(GL_CONSTANT_COLOR0_NV, 1); }, GL_INVALID_ENUM},
      {"unknown parameter", [] { glCombinerParameteriNV(GL_FOG, 1); }, GL_INVALID_ENUM},
      {"RGB usage in alpha portion",
       [] { glCombinerInputNV(GL_COMBINER0_NV, GL_ALPHA, GL_VARIABLE_A_NV, GL_TEXTURE0, GL_SIGNED_IDENTITY_NV, GL_RGB); },
       GL_INVALID_OPERATION},
      {"blue usage in RGB portion",
       [] { glCombinerInputNV(GL_COMBINER0_NV, GL_RGB, GL_VARIABLE_A_NV, GL_TEXTURE0, GL_SIGNED_IDENTITY_NV, GL_BLUE); },
       GL_INVALID_OPERATION},
      {"fog alpha in a general combiner",
       [] { glCombinerInputNV(GL_COMBINER0_NV, GL_RGB, GL_VARIABLE_A_NV, GL_FOG, GL_SIGNED_IDENTITY_NV, GL_ALPHA); },
       GL_INVALID_OPERATION},
      {"stage beyond the last",
       [] { glCombinerInputNV(GL_COMBINER0_NV + 8, GL_RGB, GL_VARIABLE_A_NV, GL_TEXTURE0, GL_SIGNED_IDENTITY_NV, GL_RGB); },
       GL_INVALID_ENUM},
      {"pseudo register in a general combiner",
       [] { glCombinerInputNV(GL_COMBINER0_NV, GL_RGB, GL_VARIABLE_A_NV, GL_E_TIMES_F_NV, GL_SIGNED_IDENTITY_NV, GL_RGB); },
       GL_INVALID_ENUM},
      {"dot product in alpha portion",
       [] { glCombinerOutputNV(GL_COMBINER0_NV, GL_ALPHA, GL_SPARE0_NV, GL_DISCARD_NV, GL_DISCARD_NV, GL_NONE, GL_NONE, GL_TRUE, GL_FALSE, GL_FALSE); },
       GL_INVALID_VALUE},
      {"bias with scale by four",
       [] { glCombinerOutputNV(GL_COMBINER0_NV, GL_RGB, GL_SPARE0_NV, GL_DISCARD_NV, GL_DISCARD_NV, GL_SCALE_BY_FOUR_NV, GL_BIAS_BY_NEGATIVE_ONE_HALF_NV, GL_FALSE, GL_FALSE, GL_FALSE); },
       GL_INVALID_OPERATION},
      {"bias with scale by one half",
       [] { glCombinerOutputNV(GL_COMBINER0_NV, GL_RGB, GL_SPARE0_NV, GL_DISCARD_NV, GL_DISCARD_NV, GL_SCALE_BY_ONE_HALF_NV, GL_BIAS_BY_NEGATIVE_ONE_HALF_NV, GL_FALSE, GL_FALSE, GL_FALSE); },
       GL_INVALID_OPERATION},
      {"two outputs to one register",
       [] { glCombinerOutputNV(GL_COMBINER0_NV, GL_RGB, GL_SPARE1_NV, GL_DISCARD_NV, GL_SPARE1_NV, GL_NONE, GL_NONE, GL_FALSE, GL_FALSE, GL_FALSE); },
       GL_INVALID_OPERATION},
      {"output to a read-only register",
       [] { glCombinerOutputNV(GL_COMBINER0_NV, GL_RGB, GL_CONSTANT_COLOR0_NV, GL_DISCARD_NV, GL_DISCARD_NV, GL_NONE, GL_NONE, GL_FALSE, GL_FALSE, GL_FALSE); },
       GL_INVALID_ENUM},
      {"E times F into E", [] { glFinalCombinerInputNV(GL_VARIABLE_E_NV, GL_E_TIMES_F_NV, GL_UNSIGNED_IDENTITY_NV, GL_RGB); },
       GL_INVALID_OPERATION},
      {"spare0 plus secondary into A",
       [] { glFinalCombinerInputNV(GL_VARIABLE_A_NV, GL_SPARE0_PLUS_SECONDARY_COLOR_NV, GL_UNSIGNED_IDENTITY_NV, GL_RGB); },
       GL_INVALID_OPERATION},
      {"RGB usage for G", [] { glFinalCombinerInputNV(GL_VARIABLE_G_NV, GL_TEXTURE0, GL_UNSIGNED_IDENTITY_NV, GL_RGB); },
       GL_INVALID_OPERATION},
      {"blue usage for B", [] { glFinalCombinerInputNV(GL_VARIABLE_B_NV, GL_TEXTURE0, GL_UNSIGNED_IDENTITY_NV, GL_BLUE); },
       GL_INVALID_OPERATION},
      {"pseudo register with alpha usage",
       [] { glFinalCombinerInputNV(GL_VARIABLE_B_NV, GL_E_TIMES_F_NV, GL_UNSIGNED_IDENTITY_NV, GL_ALPHA); },
       GL_INVALID_OPERATION},
      {"signed mapping in the final combiner",
       [] { glFinalCombinerInputNV(GL_VARIABLE_B_NV, GL_TEXTURE0, GL_EXPAND_NORMAL_NV, GL_RGB); },
       GL_INVALID_ENUM},
      {"per-stage constant of stage 8",
       [] { const float c[4] = {}; glCombinerStageParameterfvNV(GL_COMBINER0_NV + 8, GL_CONSTANT_COLOR0_NV, c); },
       GL_INVALID_ENUM},
  };
  for (const ErrorCase& c : cases) {
    SCOPED_TRACE(c.what);
    c.call();
    EXPECT_EQ(glGetError(), c.error);
    // glGetError clears the flag it returns, so a second read must find nothing. This shows that
    // the call recorded one error only, and it keeps a leftover from being blamed on the next row.
    EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
  }
  // Sampled after all the rows, these would show a rejected call that stored its values before
  // failing: a stage count of 0 or 9, spare0 or spare1 as the AB output, or the pseudo register in
  // A of the final combiner.
  GLint v = 0;
  glGetIntegerv(GL_NUM_GENERAL_COMBINERS_NV, &v);
  EXPECT_EQ(v, 1);
  glGetCombinerOutputParameterivNV(GL_COMBINER0_NV, GL_RGB, GL_COMBINER_AB_OUTPUT_NV, &v);
  EXPECT_EQ(v, GL_DISCARD_NV);
  glGetFinalCombinerInputParameterivNV(GL_VARIABLE_A_NV, GL_COMBINER_INPUT_NV, &v);
  EXPECT_EQ(v, GL_FOG);
}

TEST_F(CombinerState, AttributeStackRestoresCombinerState) {
  glEnable(GL_REGISTER_COMBINERS_NV);
  glCombinerParameteriNV(GL_NUM_GENERAL_COMBINERS_NV, 3);
  // The texture group has to carry both the stage count and the combiner enable. Both are changed
  // after the push, so the pop must bring back 3 and GL_TRUE.
  glPushAttrib(GL_TEXTURE_BIT);
  glCombinerParameteriNV(GL_NUM_GENERAL_COMBINERS_NV, 5);
  glDisable(GL_REGISTER_COMBINERS_NV);
  glPopAttrib();
  GLint n = 0;
  glGetIntegerv(GL_NUM_GENERAL_COMBINERS_NV, &n);
  EXPECT_EQ(n, 3);
  EXPECT_EQ(glIsEnabled(GL_REGISTER_COMBINERS_NV), GL_TRUE);
  // The current-values group does not cover the combiners, so this pop must leave the 6 alone.
  // Restoring on every pop, whatever the mask, would give 3 here.
  glPushAttrib(GL_CURRENT_BIT);
  glCombinerParameteriNV(GL_NUM_GENERAL_COMBINERS_NV, 6);
  glPopAttrib();
  glGetIntegerv(GL_NUM_GENERAL_COMBINERS_NV, &n);
  EXPECT_EQ(n, 6);
  glDisable(GL_REGISTER_COMBINERS_NV);
}

// The driver's own attribute stack turns its fragment-program enable back too; the layer
// must not trust what it last set.
TEST_F(CombinerState, DrawsAfterPopAttribUseTheProgram) {
  const Rgba quarter = {0.25f, 0.25f, 0.25f, 1}, black = {0, 0, 0, 0};
  // Inverting the primary colour tells the two paths apart: the combiners give 1 - 0.25 = 0.75,
  // while fixed function would show 0.25.
  glCombinerInputNV(GL_COMBINER0_NV, GL_RGB, GL_VARIABLE_A_NV, GL_PRIMARY_COLOR_NV,
                    GL_UNSIGNED_INVERT_NV, GL_RGB);
  // Drawn with the combiners still off, so that the enable saved by the push below is off in the
  // driver as well as in the layer.
  DrawQuad(quarter, black);
  glPushAttrib(GL_ENABLE_BIT);
  glEnable(GL_REGISTER_COMBINERS_NV);
  DrawQuad(quarter, black);
  EXPECT_NEAR(Frame()[0], ToByte(0.75f), 1);
  glPopAttrib();
  EXPECT_EQ(glIsEnabled(GL_REGISTER_COMBINERS_NV), GL_FALSE);
  // The input set before the push is still in place, so the state equals that of the previous
  // draw. A layer that skipped its enable because nothing seemed to have changed would draw 0.25
  // instead.
  glEnable(GL_REGISTER_COMBINERS_NV);
  DrawQuad(quarter, black);
  EXPECT_NEAR(Frame()[0], ToByte(0.75f), 1);
  glDisable(GL_REGISTER_COMBINERS_NV);
}

// The same state compiles once; constants are parameters, not part of the program.
TEST_F(CombinerState, ProgramCacheCompilesEachStateOnce) {
  glEnable(GL_REGISTER_COMBINERS_NV);
  glCombinerInputNV(GL_COMBINER0_NV, GL_RGB, GL_VARIABLE_A_NV, GL_CONSTANT_COLOR0_NV,
                    GL_UNSIGNED_IDENTITY_NV, GL_RGB);
  // Counts are compared with this start value because earlier tests in the same context may have
  // compiled programs already. The first draw adds one only if none of them drew this exact state,
  // so a new test that does so would upset the check.
  int before = FragmentProgramCompileCount();
  const Rgba white = {1, 1, 1, 1}, black = {0, 0, 0, 0};
  DrawQuad(white, black);
  EXPECT_EQ(FragmentProgramCompileCount(), before + 1);
  // B is 1, so the picture is the constant itself. Checking the pixels as well as the count shows
  // that the cached program receives the new value.
  for (float c : {0.2f, 0.6f}) {
    const float color[4] = {c, c, c, 1};
    glCombinerParameterfvNV(GL_CONSTANT_COLOR0_NV, color);
    DrawQuad(white, black);
    EXPECT_NEAR(Frame()[0], ToByte(c), 1);
  }
  EXPECT_EQ(FragmentProgramCompileCount(), before + 1);
  // An input mapping is part of the program, so this needs a second one. The constant is still 0.6
  // from the loop, which gives 1 - 0.6 = 0.4.
  glCombinerInputNV(GL_COMBINER0_NV, GL_RGB, GL_VARIABLE_A_NV, GL_CONSTANT_COLOR0_NV,
                    GL_UNSIGNED_INVERT_NV, GL_RGB);
  DrawQuad(white, black);
  EXPECT_EQ(FragmentProgramCompileCount(), before + 2);
  EXPECT_NEAR(Frame()[0], ToByte(0.4f), 1);
  // Back to the first state: its program must still be in the cache, not replaced by the second,
  // so the count stays.
  glCombinerInputNV(GL_COMBINER0_NV, GL_RGB, GL_VARIABLE_A_NV, GL_CONSTANT_COLOR0_NV,
                    GL_UNSIGNED_IDENTITY_NV, GL_RGB);
  DrawQuad(white, black);
  EXPECT_EQ(FragmentProgramCompileCount(), before + 2);
  // Turning the combiners off gives the driver's fixed function back.
  glDisable(GL_REGISTER_COMBINERS_NV);
  DrawQuad({0.5f, 0.5f, 0.5f, 1}, black);
  EXPECT_NEAR(Frame()[0], 128, 1);
}

// The window replaces its first context when it makes the multisampled one; programs of the
// old context must not be bound in the new one, which compiles its own.
TEST_F(CombinerState, ProgramsFollowAReplacedContext) {
  const Rgba quarter = {0.25f, 0.25f, 0.25f, 1}, black = {0, 0, 0, 0};
  // Kept as a lambda because the same set-up has to be made again in the second context, which
  // inherits none of it.
  auto invertPrimary = [] {
    glEnable(GL_REGISTER_COMBINERS_NV);
    glCombinerInputNV(GL_COMBINER0_NV, GL_RGB, GL_VARIABLE_A_NV, GL_PRIMARY_COLOR_NV,
                      GL_UNSIGNED_INVERT_NV, GL_RGB);
  };
  invertPrimary();
  DrawQuad(quarter, black);
  EXPECT_NEAR(Frame()[0], ToByte(0.75f), 1);
  // The old context is released first; assigning alone would build the new one while the old still
  // existed. The pointer is the suite's shared one, so tests that run later use the replacement.
  context_.reset();
  context_ = std::make_unique<TestGlContext>(2, 2);
  ASSERT_TRUE(context_->Ok());
  EXPECT_FALSE(glIsEnabled(GL_REGISTER_COMBINERS_NV)) << "a new context starts with its own state";
  invertPrimary();
  DrawQuad(quarter, black);
  EXPECT_NEAR(Frame()[0], ToByte(0.75f), 1);
  // The count starts over with the new context. One carried over from the old context would be at
  // least 2, and a reused program would leave it at 0.
  EXPECT_EQ(FragmentProgramCompileCount(), 1);
  EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
  glDisable(GL_REGISTER_COMBINERS_NV);
}

}  // namespace
