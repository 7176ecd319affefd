// Register combiner set-ups drawn through the generated fragment programs on the real driver,
// pixel by pixel against the CPU reference of the combiner arithmetic.
#include <cmath>
#include <functional>
#include <string>

#include "platform/gl/fragment_program_cache.h"
#include "platform/gl/layer_state.h"
#include "platform/gl/register_combiners.h"
#include "tests/gl/combiner_reference.h"
#include "tests/gl/gl_layer_fixture.h"

namespace {

// Texel n supplies the inputs of frame pixel n in both tests. The channels lie on both sides of
// 0.5, so the expand and half-bias mappings yield negative as well as positive values.
const Texels2x2 kTexture0 = {{{0.1f, 0.5f, 0.9f, 0.2f},
                              {0.8f, 0.3f, 0.0f, 0.7f},
                              {0.5f, 0.5f, 0.5f, 0.5f},
                              {1.0f, 0.0f, 0.6f, 1.0f}}};
// Differs from texture 0 in all texels, so that reading the wrong unit shows up in the comparison.
const Texels2x2 kTexture1 = {{{0.9f, 0.1f, 0.4f, 0.6f},
                              {0.2f, 0.7f, 0.3f, 0.1f},
                              {0.0f, 1.0f, 0.25f, 0.45f},
                              {0.6f, 0.6f, 0.9f, 0.8f}}};

// The stage enums are consecutive, so stage 0 to 7 can be added to the first one.
void In(int stage, GLenum portion, GLenum variable, GLenum input, GLenum mapping,
        GLenum usage) {
  glCombinerInputNV(GL_COMBINER0_NV + stage, portion, variable, input, mapping, usage);
}

// Both portions of a variable from one register (alpha portion reads its alpha).
void InBoth(int stage, GLenum variable, GLenum input, GLenum mapping) {
  // The RGB and alpha portions have separate inputs, so setting one of them would leave the other
  // at its previous value.
  In(stage, GL_RGB, variable, input, mapping, GL_RGB);
  In(stage, GL_ALPHA, variable, input, mapping, GL_ALPHA);
}

// There is no register holding 1, but zero under the unsigned invert mapping is 1 - 0 = 1. As a
// factor it turns a product into a plain copy of the other variable.
void One(int stage, GLenum variable) { InBoth(stage, variable, GL_ZERO, GL_UNSIGNED_INVERT_NV); }

void OutBoth(int stage, GLenum ab, GLenum cd, GLenum sum, GLenum scale = GL_NONE,
             GLenum bias = GL_NONE, bool mux = false) {
  // Both dot product flags stay false because the alpha portion cannot compute a dot product;
  // cases that need one call glCombinerOutputNV directly. With mux set, the third output is a
  // choice between AB and CD instead of their sum.
  for (GLenum portion : {GL_RGB, GL_ALPHA})
    glCombinerOutputNV(GL_COMBINER0_NV + stage, portion, ab, cd, sum, scale, bias, GL_FALSE,
                       GL_FALSE, mux);
}

// Stage `stage` turns signed spare0 into (spare0 + 1) / 2, so that negative results reach the
// frame buffer; the final combiner then shows spare0.
void EncodeSpare0(int stage) {
  // A * 1 + 1 * 1, halved: -1 becomes 0, -0.5 becomes 0.25 and 1 stays 1. It takes up a whole
  // stage, so the count given to Stages must include it and it must come after the stage under
  // test.
  InBoth(stage, GL_VARIABLE_A_NV, GL_SPARE0_NV, GL_SIGNED_IDENTITY_NV);
  One(stage, GL_VARIABLE_B_NV);
  One(stage, GL_VARIABLE_C_NV);
  One(stage, GL_VARIABLE_D_NV);
  OutBoth(stage, GL_DISCARD_NV, GL_DISCARD_NV, GL_SPARE0_NV, GL_SCALE_BY_ONE_HALF_NV);
}

// The final combiner computes A * B + (1 - A) * C + D, with alpha from G. Zeros in A, B and C
// leave D alone. The unsigned mapping cuts negative values to 0, which is why signed results go
// through EncodeSpare0 first.
void ShowRegister(GLenum reg) {
  glFinalCombinerInputNV(GL_VARIABLE_A_NV, GL_ZERO, GL_UNSIGNED_IDENTITY_NV, GL_RGB);
  glFinalCombinerInputNV(GL_VARIABLE_B_NV, GL_ZERO, GL_UNSIGNED_IDENTITY_NV, GL_RGB);
  glFinalCombinerInputNV(GL_VARIABLE_C_NV, GL_ZERO, GL_UNSIGNED_IDENTITY_NV, GL_RGB);
  glFinalCombinerInputNV(GL_VARIABLE_D_NV, reg, GL_UNSIGNED_IDENTITY_NV, GL_RGB);
  glFinalCombinerInputNV(GL_VARIABLE_G_NV, reg, GL_UNSIGNED_IDENTITY_NV, GL_ALPHA);
}

// Stages beyond this count have no effect. Cases that do not call it run with the single stage of
// the initial state.
void Stages(int n) { glCombinerParameteriNV(GL_NUM_GENERAL_COMBINERS_NV, n); }

// Sets the constant shared by the stages; with per-stage constants enabled, the general stages
// read their own instead.
void Constant(GLenum which, float r, float g, float b, float a) {
  const float c[4] = {r, g, b, a};
  glCombinerParameterfvNV(which, c);
}

// Stage 0 makes spare1 signed from texture 0, stage 1 applies mapping to it, stage 2 shows it.
std::function<void()> MappingCase(GLenum mapping) {
  // The set-up is returned as a function, not run, because the case table is built when tests are
  // registered and GL calls need the fixture's context. The mapping is captured by value since the
  // parameter is gone by then.
  return [mapping] {
    Stages(3);
    // Expanding maps t to 2t - 1, so texel 0's red 0.1 arrives as about -0.8 and its blue 0.9 as
    // 0.8. The mapping under test thus meets both signs.
    InBoth(0, GL_VARIABLE_A_NV, GL_TEXTURE0, GL_EXPAND_NORMAL_NV);
    One(0, GL_VARIABLE_B_NV);
    // Writes the product AB directly to spare1, which has to be kept signed for the next stage.
    OutBoth(0, GL_SPARE1_NV, GL_DISCARD_NV, GL_DISCARD_NV);
    InBoth(1, GL_VARIABLE_A_NV, GL_SPARE1_NV, mapping);
    One(1, GL_VARIABLE_B_NV);
    OutBoth(1, GL_DISCARD_NV, GL_DISCARD_NV, GL_SPARE0_NV);
    EncodeSpare0(2);
    ShowRegister(GL_SPARE0_NV);
  };
}

std::function<void()> ScaleBiasCase(GLenum scale, GLenum bias) {
  // The sum to be scaled can be negative and can pass the limits. Texel 0's red gives -0.8 from
  // texture 0 and 0.4 from texture 1, in sum -0.4: halved it is -0.2, doubled -0.8, and four times
  // it clamps at -1. The bias is added before the scale, so doubling with bias gives (-0.4 - 0.5)
  // * 2, which also clamps.
  return [scale, bias] {
    Stages(2);
    InBoth(0, GL_VARIABLE_A_NV, GL_TEXTURE0, GL_EXPAND_NORMAL_NV);
    One(0, GL_VARIABLE_B_NV);
    InBoth(0, GL_VARIABLE_C_NV, GL_TEXTURE1, GL_HALF_BIAS_NORMAL_NV);
    One(0, GL_VARIABLE_D_NV);
    OutBoth(0, GL_DISCARD_NV, GL_DISCARD_NV, GL_SPARE0_NV, scale, bias);
    EncodeSpare0(1);
    ShowRegister(GL_SPARE0_NV);
  };
}

// One row of the parameterised test: a set-up and the vertex colours and fog it is drawn with.
struct CombinerCase {
  // Becomes part of the test's name, so it must be unique and made of letters and digits.
  std::string name;
  // Called with both textures bound and the combiners enabled; it must not raise a GL error, which
  // the test asserts.
  std::function<void()> setup;
  Rgba primary = {0.3f, 0.6f, 0.9f, 0.4f};
  // The alpha given here does not reach the comparison, which uses 1 for the secondary alpha.
  Rgba secondary = {0.5f, 0.25f, 0.125f, 0};
  float fogCoordinate = -1;  // >= 0: fog with this coordinate
  GLenum fogMode = GL_LINEAR;  // linear from 0 to 1; GL_EXP and GL_EXP2 with density 2
};

// The table is built without touching GL: the set-ups are stored as functions and run later, one
// in each test. A case that leaves state unset relies on the combiners' initial values, so the
// omissions below are part of what is tested.
std::vector<CombinerCase> Cases() {
  std::vector<CombinerCase> cases;
  // An empty set-up compares the initial combiner state itself.
  cases.push_back({"InitialState", [] {}});
  const std::pair<const char*, GLenum> mappings[] = {
      {"UnsignedIdentity", GL_UNSIGNED_IDENTITY_NV}, {"UnsignedInvert", GL_UNSIGNED_INVERT_NV},
      {"ExpandNormal", GL_EXPAND_NORMAL_NV},         {"ExpandNegate", GL_EXPAND_NEGATE_NV},
      {"HalfBiasNormal", GL_HALF_BIAS_NORMAL_NV},    {"HalfBiasNegate", GL_HALF_BIAS_NEGATE_NV},
      {"SignedIdentity", GL_SIGNED_IDENTITY_NV},     {"SignedNegate", GL_SIGNED_NEGATE_NV}};
  for (auto [name, mapping] : mappings) cases.push_back({std::string("Mapping") + name, MappingCase(mapping)});
  // Covers the crossed component usages: the RGB portion spreads a register's alpha over three
  // channels, and the alpha portion reads blue. For texel 0, A is 0.6 in RGB and 0.4 in alpha.
  cases.push_back({"AlphaReplicatedIntoRgbAndBlueIntoAlpha", [] {
                     In(0, GL_RGB, GL_VARIABLE_A_NV, GL_TEXTURE1, GL_UNSIGNED_IDENTITY_NV, GL_ALPHA);
                     In(0, GL_ALPHA, GL_VARIABLE_A_NV, GL_TEXTURE1, GL_UNSIGNED_IDENTITY_NV, GL_BLUE);
                     In(0, GL_RGB, GL_VARIABLE_C_NV, GL_PRIMARY_COLOR_NV, GL_UNSIGNED_IDENTITY_NV, GL_ALPHA);
                     In(0, GL_ALPHA, GL_VARIABLE_C_NV, GL_TEXTURE0, GL_UNSIGNED_INVERT_NV, GL_BLUE);
                     One(0, GL_VARIABLE_D_NV);
                     ShowRegister(GL_SPARE0_NV);
                   }});
  // The bias is paired with no scale and with two only, since GL rejects it together with four or
  // one half.
  const std::tuple<const char*, GLenum, GLenum> scaleBias[] = {
      {"None", GL_NONE, GL_NONE},
      {"Two", GL_SCALE_BY_TWO_NV, GL_NONE},
      {"Four", GL_SCALE_BY_FOUR_NV, GL_NONE},
      {"Half", GL_SCALE_BY_ONE_HALF_NV, GL_NONE},
      {"BiasOnly", GL_NONE, GL_BIAS_BY_NEGATIVE_ONE_HALF_NV},
      {"TwoWithBias", GL_SCALE_BY_TWO_NV, GL_BIAS_BY_NEGATIVE_ONE_HALF_NV}};
  for (auto [name, scale, bias] : scaleBias)
    cases.push_back({std::string("ScaleBias") + name, ScaleBiasCase(scale, bias)});
  // A dot product exists in the RGB portion alone, so the two portions need separate output calls.
  // Texel 3 expands to about (1, -1, 0.2) and (0.2, 0.2, 0.8); the dot is 0.16, shown as about
  // 0.58 in all three channels.
  cases.push_back({"AbDotProduct", [] {
                     Stages(2);
                     InBoth(0, GL_VARIABLE_A_NV, GL_TEXTURE0, GL_EXPAND_NORMAL_NV);
                     InBoth(0, GL_VARIABLE_B_NV, GL_TEXTURE1, GL_EXPAND_NORMAL_NV);
                     glCombinerOutputNV(GL_COMBINER0_NV, GL_RGB, GL_SPARE0_NV, GL_DISCARD_NV,
                                        GL_DISCARD_NV, GL_NONE, GL_NONE, GL_TRUE, GL_FALSE, GL_FALSE);
                     glCombinerOutputNV(GL_COMBINER0_NV, GL_ALPHA, GL_SPARE0_NV, GL_DISCARD_NV,
                                        GL_DISCARD_NV, GL_NONE, GL_NONE, GL_FALSE, GL_FALSE, GL_FALSE);
                     EncodeSpare0(1);
                     ShowRegister(GL_SPARE0_NV);
                   }});
  // spare1 receives the CD dot product and spare0 the sum of both dots, so one draw exercises two
  // outputs of the same stage.
  cases.push_back({"CdDotProductAndSummedDots", [] {
                     Stages(2);
                     InBoth(0, GL_VARIABLE_A_NV, GL_TEXTURE0, GL_HALF_BIAS_NORMAL_NV);
                     InBoth(0, GL_VARIABLE_B_NV, GL_PRIMARY_COLOR_NV, GL_UNSIGNED_IDENTITY_NV);
                     InBoth(0, GL_VARIABLE_C_NV, GL_TEXTURE1, GL_EXPAND_NORMAL_NV);
                     InBoth(0, GL_VARIABLE_D_NV, GL_TEXTURE0, GL_EXPAND_NEGATE_NV);
                     glCombinerOutputNV(GL_COMBINER0_NV, GL_RGB, GL_DISCARD_NV, GL_SPARE1_NV,
                                        GL_SPARE0_NV, GL_NONE, GL_NONE, GL_TRUE, GL_TRUE, GL_FALSE);
                     EncodeSpare0(1);
                     // With A at one half the final combiner averages spare0 and spare1, which
                     // makes an error in either one visible. spare0 is already encoded, while
                     // negative parts of spare1 are cut to 0 by the unsigned mapping.
                     glFinalCombinerInputNV(GL_VARIABLE_A_NV, GL_CONSTANT_COLOR0_NV, GL_UNSIGNED_IDENTITY_NV, GL_RGB);
                     glFinalCombinerInputNV(GL_VARIABLE_B_NV, GL_SPARE0_NV, GL_UNSIGNED_IDENTITY_NV, GL_RGB);
                     glFinalCombinerInputNV(GL_VARIABLE_C_NV, GL_SPARE1_NV, GL_UNSIGNED_IDENTITY_NV, GL_RGB);
                     glFinalCombinerInputNV(GL_VARIABLE_D_NV, GL_ZERO, GL_UNSIGNED_IDENTITY_NV, GL_RGB);
                     Constant(GL_CONSTANT_COLOR0_NV, 0.5f, 0.5f, 0.5f, 0.5f);
                   }});
  // The choice depends on spare0's alpha against one half. No stage has written spare0, so it
  // still holds its starting value, texture 0's alpha: 0.2, 0.7, 0.5 and 1 across the texels,
  // which takes both branches.
  cases.push_back({"MuxOnSpare0Alpha", [] {
                     InBoth(0, GL_VARIABLE_A_NV, GL_TEXTURE0, GL_UNSIGNED_IDENTITY_NV);
                     One(0, GL_VARIABLE_B_NV);
                     InBoth(0, GL_VARIABLE_C_NV, GL_TEXTURE1, GL_UNSIGNED_IDENTITY_NV);
                     InBoth(0, GL_VARIABLE_D_NV, GL_PRIMARY_COLOR_NV, GL_UNSIGNED_IDENTITY_NV);
                     OutBoth(0, GL_DISCARD_NV, GL_DISCARD_NV, GL_SPARE1_NV, GL_NONE, GL_NONE, true);
                     ShowRegister(GL_SPARE1_NV);
                   }});
  // Makes no output call: in the initial state the sum goes to spare0. Texel 0's red is 0.3 * 0.1
  // + 0.5 * 0.9 = 0.48.
  cases.push_back({"SumOfProducts", [] {
                     InBoth(0, GL_VARIABLE_A_NV, GL_PRIMARY_COLOR_NV, GL_UNSIGNED_IDENTITY_NV);
                     InBoth(0, GL_VARIABLE_B_NV, GL_TEXTURE0, GL_UNSIGNED_IDENTITY_NV);
                     InBoth(0, GL_VARIABLE_C_NV, GL_SECONDARY_COLOR_NV, GL_UNSIGNED_IDENTITY_NV);
                     InBoth(0, GL_VARIABLE_D_NV, GL_TEXTURE1, GL_UNSIGNED_IDENTITY_NV);
                     ShowRegister(GL_SPARE0_NV);
                   }});
  // CD and the sum are discarded here, so spare0 must keep its starting alpha, texture 0's. The
  // final combiner adds that alpha to spare1: texel 0's green is 0.2 + 0.1 = 0.3, and its red 0.2
  // + 0.9 clamps to 1.
  cases.push_back({"DiscardedOutputsLeaveRegisters", [] {
                     InBoth(0, GL_VARIABLE_A_NV, GL_TEXTURE1, GL_UNSIGNED_IDENTITY_NV);
                     One(0, GL_VARIABLE_B_NV);
                     InBoth(0, GL_VARIABLE_C_NV, GL_PRIMARY_COLOR_NV, GL_UNSIGNED_IDENTITY_NV);
                     One(0, GL_VARIABLE_D_NV);
                     OutBoth(0, GL_SPARE1_NV, GL_DISCARD_NV, GL_DISCARD_NV);
                     glFinalCombinerInputNV(GL_VARIABLE_A_NV, GL_ZERO, GL_UNSIGNED_IDENTITY_NV, GL_RGB);
                     glFinalCombinerInputNV(GL_VARIABLE_B_NV, GL_ZERO, GL_UNSIGNED_IDENTITY_NV, GL_RGB);
                     glFinalCombinerInputNV(GL_VARIABLE_C_NV, GL_SPARE0_NV, GL_UNSIGNED_IDENTITY_NV, GL_ALPHA);
                     glFinalCombinerInputNV(GL_VARIABLE_D_NV, GL_SPARE1_NV, GL_UNSIGNED_IDENTITY_NV, GL_RGB);
                     glFinalCombinerInputNV(GL_VARIABLE_G_NV, GL_SPARE0_NV, GL_UNSIGNED_IDENTITY_NV, GL_ALPHA);
                   }});
  // The product E * F is formed first and then read twice, plainly as A and inverted as D. For
  // texel 3's red it is 1 * (1 - 0.3) = 0.7, so the result is 0.7 * 0.6 + 0.3 * 0.2 + 0.3 = 0.78.
  cases.push_back({"FinalCombinerEF", [] {
                     Constant(GL_CONSTANT_COLOR0_NV, 0.2f, 0.9f, 0.4f, 0.6f);
                     glFinalCombinerInputNV(GL_VARIABLE_E_NV, GL_TEXTURE0, GL_UNSIGNED_IDENTITY_NV, GL_RGB);
                     glFinalCombinerInputNV(GL_VARIABLE_F_NV, GL_PRIMARY_COLOR_NV, GL_UNSIGNED_INVERT_NV, GL_RGB);
                     glFinalCombinerInputNV(GL_VARIABLE_A_NV, GL_E_TIMES_F_NV, GL_UNSIGNED_IDENTITY_NV, GL_RGB);
                     glFinalCombinerInputNV(GL_VARIABLE_B_NV, GL_TEXTURE1, GL_UNSIGNED_IDENTITY_NV, GL_RGB);
                     glFinalCombinerInputNV(GL_VARIABLE_C_NV, GL_CONSTANT_COLOR0_NV, GL_UNSIGNED_IDENTITY_NV, GL_RGB);
                     glFinalCombinerInputNV(GL_VARIABLE_D_NV, GL_E_TIMES_F_NV, GL_UNSIGNED_INVERT_NV, GL_RGB);
                     glFinalCombinerInputNV(GL_VARIABLE_G_NV, GL_TEXTURE1, GL_UNSIGNED_INVERT_NV, GL_BLUE);
                   }});
  // The primary and secondary colours are raised for this pair so that the sum passes 1. Texel 1's
  // red reaches 1 in spare0, and adding 0.9 gives 1.9; halved by the constant, that shows as 0.95
  // unclamped and 0.5 clamped. The flag is captured by value because the loop variable is gone
  // when the set-up runs.
  for (bool clamp : {true, false}) {
    cases.push_back({clamp ? "Spare0PlusSecondaryClamped" : "Spare0PlusSecondaryUnclamped", [clamp] {
                       glCombinerParameteriNV(GL_COLOR_SUM_CLAMP_NV, clamp);
                       InBoth(0, GL_VARIABLE_A_NV, GL_TEXTURE0, GL_UNSIGNED_IDENTITY_NV);
                       One(0, GL_VARIABLE_B_NV);
                       InBoth(0, GL_VARIABLE_C_NV, GL_PRIMARY_COLOR_NV, GL_UNSIGNED_IDENTITY_NV);
                       One(0, GL_VARIABLE_D_NV);
                       Constant(GL_CONSTANT_COLOR1_NV, 0.5f, 0.5f, 0.5f, 0.5f);
                       glFinalCombinerInputNV(GL_VARIABLE_A_NV, GL_CONSTANT_COLOR1_NV, GL_UNSIGNED_IDENTITY_NV, GL_RGB);
                       glFinalCombinerInputNV(GL_VARIABLE_B_NV, GL_SPARE0_PLUS_SECONDARY_COLOR_NV, GL_UNSIGNED_IDENTITY_NV, GL_RGB);
                       glFinalCombinerInputNV(GL_VARIABLE_C_NV, GL_ZERO, GL_UNSIGNED_IDENTITY_NV, GL_RGB);
                     },
                     {0.7f, 0.6f, 0.9f, 0.4f}, {0.9f, 0.8f, 0.7f, 0}});
  }
  // Leaves the final combiner in its initial state, which adds the secondary colour to spare0 and
  // blends towards the fog colour. With fog off, the sum alone should remain.
  cases.push_back({"ColourSumWithoutFog", [] {
                     InBoth(0, GL_VARIABLE_A_NV, GL_TEXTURE0, GL_UNSIGNED_IDENTITY_NV);
                     InBoth(0, GL_VARIABLE_B_NV, GL_PRIMARY_COLOR_NV, GL_UNSIGNED_IDENTITY_NV);
                   }});
  // The coordinate 0.25 between start 0 and end 1 leaves a factor of 0.75, so a quarter of the fog
  // colour is mixed in.
  cases.push_back({"LinearFogInFinalCombiner", [] {
                     InBoth(0, GL_VARIABLE_A_NV, GL_TEXTURE0, GL_UNSIGNED_IDENTITY_NV);
                     InBoth(0, GL_VARIABLE_B_NV, GL_PRIMARY_COLOR_NV, GL_UNSIGNED_IDENTITY_NV);
                   },
                   {0.3f, 0.6f, 0.9f, 0.4f}, {0.5f, 0.25f, 0.125f, 0}, 0.25f});
  // Coordinate 0.4 at density 2 gives exp(-0.8), about 0.45, and exp(-0.64), about 0.53, far
  // enough apart to tell the two modes from each other.
  for (GLenum mode : {GL_EXP, GL_EXP2})
    cases.push_back({mode == GL_EXP ? "ExpFogInFinalCombiner" : "Exp2FogInFinalCombiner", [] {
                       InBoth(0, GL_VARIABLE_A_NV, GL_TEXTURE1, GL_UNSIGNED_IDENTITY_NV);
                     },
                     {0.3f, 0.6f, 0.9f, 0.4f}, {0, 0, 0, 0}, 0.4f, mode});
  // One register name stands for three values here: stages 0 and 1 read their own constants, while
  // the final combiner still reads the shared one of 0.3.
  cases.push_back({"PerStageConstants", [] {
                     Stages(2);
                     glEnable(GL_PER_STAGE_CONSTANTS_NV);
                     Constant(GL_CONSTANT_COLOR0_NV, 0.3f, 0.3f, 0.3f, 0.3f);
                     const float s0[4] = {0.2f, 0.4f, 0.6f, 0.8f}, s1[4] = {0.9f, 0.1f, 0.5f, 0.3f};
                     glCombinerStageParameterfvNV(GL_COMBINER0_NV, GL_CONSTANT_COLOR0_NV, s0);
                     glCombinerStageParameterfvNV(GL_COMBINER1_NV, GL_CONSTANT_COLOR0_NV, s1);
                     InBoth(0, GL_VARIABLE_A_NV, GL_CONSTANT_COLOR0_NV, GL_UNSIGNED_IDENTITY_NV);
                     InBoth(0, GL_VARIABLE_B_NV, GL_TEXTURE0, GL_UNSIGNED_IDENTITY_NV);
                     InBoth(1, GL_VARIABLE_A_NV, GL_CONSTANT_COLOR0_NV, GL_UNSIGNED_IDENTITY_NV);
                     One(1, GL_VARIABLE_B_NV);
                     OutBoth(1, GL_DISCARD_NV, GL_DISCARD_NV, GL_SPARE1_NV);
                     glFinalCombinerInputNV(GL_VARIABLE_A_NV, GL_CONSTANT_COLOR0_NV, GL_UNSIGNED_IDENTITY_NV, GL_RGB);
                     glFinalCombinerInputNV(GL_VARIABLE_B_NV, GL_SPARE0_NV, GL_UNSIGNED_IDENTITY_NV, GL_RGB);
                     glFinalCombinerInputNV(GL_VARIABLE_C_NV, GL_SPARE1_NV, GL_UNSIGNED_IDENTITY_NV, GL_RGB);
                     glFinalCombinerInputNV(GL_VARIABLE_G_NV, GL_SPARE1_NV, GL_UNSIGNED_IDENTITY_NV, GL_ALPHA);
                   }});
  // Stage 0 overwrites the texture 1 register and stage 1 must see the new value: for texel 0's
  // red that is 0.1 * 0.3 = 0.03, not the 0.9 that was sampled.
  cases.push_back({"TextureRegisterWrittenAndReread", [] {
                     Stages(2);
                     InBoth(0, GL_VARIABLE_A_NV, GL_TEXTURE0, GL_UNSIGNED_IDENTITY_NV);
                     InBoth(0, GL_VARIABLE_B_NV, GL_PRIMARY_COLOR_NV, GL_UNSIGNED_IDENTITY_NV);
                     OutBoth(0, GL_DISCARD_NV, GL_DISCARD_NV, GL_TEXTURE1);
                     InBoth(1, GL_VARIABLE_A_NV, GL_TEXTURE1, GL_UNSIGNED_IDENTITY_NV);
                     One(1, GL_VARIABLE_B_NV);
                     InBoth(1, GL_VARIABLE_C_NV, GL_TEXTURE0, GL_HALF_BIAS_NEGATE_NV);
                     InBoth(1, GL_VARIABLE_D_NV, GL_SECONDARY_COLOR_NV, GL_EXPAND_NORMAL_NV);
                     ShowRegister(GL_SPARE0_NV);
                   }});
  // Uses the full number of stages, chained through spare0, so that an error in one stage carries
  // into the following ones. The signed identity mapping keeps negative intermediate results, and
  // the second factor alternates between texture 1 and the primary colour.
  cases.push_back({"EightStages", [] {
                     Stages(8);
                     for (int s = 0; s < 8; ++s) {
                       InBoth(s, GL_VARIABLE_A_NV, s == 0 ? GL_TEXTURE0 : GL_SPARE0_NV, GL_SIGNED_IDENTITY_NV);
                       InBoth(s, GL_VARIABLE_B_NV, s % 2 ? GL_PRIMARY_COLOR_NV : GL_TEXTURE1, GL_EXPAND_NORMAL_NV);
                       InBoth(s, GL_VARIABLE_C_NV, GL_TEXTURE1, GL_HALF_BIAS_NORMAL_NV);
                       One(s, GL_VARIABLE_D_NV);
                       OutBoth(s, GL_DISCARD_NV, GL_DISCARD_NV, GL_SPARE0_NV);
                     }
                     // With B equal to 1 this shows s + (1 - s) * (1 - s) for spare0's value s,
                     // for example 0.75 when s is 0.5.
                     glFinalCombinerInputNV(GL_VARIABLE_A_NV, GL_SPARE0_NV, GL_UNSIGNED_IDENTITY_NV, GL_RGB);
                     glFinalCombinerInputNV(GL_VARIABLE_B_NV, GL_ZERO, GL_UNSIGNED_INVERT_NV, GL_RGB);
                     glFinalCombinerInputNV(GL_VARIABLE_C_NV, GL_SPARE0_NV, GL_UNSIGNED_INVERT_NV, GL_RGB);
                     glFinalCombinerInputNV(GL_VARIABLE_D_NV, GL_ZERO, GL_UNSIGNED_IDENTITY_NV, GL_RGB);
                     glFinalCombinerInputNV(GL_VARIABLE_G_NV, GL_SPARE0_NV, GL_UNSIGNED_INVERT_NV, GL_ALPHA);
                   }});
  // The premultiply the layer blend modes use: colour and alpha written by different outputs
  // of one stage, and E·F into D.
  cases.push_back({"LayerPremultiply", [] {
                     // RGB is texture times primary, plus the secondary colour, which is black in
                     // this case. It goes out through the sum, whereas alpha below goes out
                     // through AB; both land in spare0 without disturbing each other.
                     In(0, GL_RGB, GL_VARIABLE_A_NV, GL_TEXTURE0, GL_UNSIGNED_IDENTITY_NV, GL_RGB);
                     In(0, GL_RGB, GL_VARIABLE_B_NV, GL_PRIMARY_COLOR_NV, GL_UNSIGNED_IDENTITY_NV, GL_RGB);
                     In(0, GL_RGB, GL_VARIABLE_C_NV, GL_ZERO, GL_UNSIGNED_INVERT_NV, GL_RGB);
                     In(0, GL_RGB, GL_VARIABLE_D_NV, GL_SECONDARY_COLOR_NV, GL_UNSIGNED_IDENTITY_NV, GL_RGB);
                     glCombinerOutputNV(GL_COMBINER0_NV, GL_RGB, GL_DISCARD_NV, GL_DISCARD_NV, GL_SPARE0_NV,
                                        GL_NONE, GL_NONE, GL_FALSE, GL_FALSE, GL_FALSE);
                     In(0, GL_ALPHA, GL_VARIABLE_A_NV, GL_PRIMARY_COLOR_NV, GL_UNSIGNED_IDENTITY_NV, GL_ALPHA);
                     In(0, GL_ALPHA, GL_VARIABLE_B_NV, GL_TEXTURE0, GL_UNSIGNED_IDENTITY_NV, GL_ALPHA);
                     In(0, GL_ALPHA, GL_VARIABLE_C_NV, GL_ZERO, GL_UNSIGNED_IDENTITY_NV, GL_ALPHA);
                     In(0, GL_ALPHA, GL_VARIABLE_D_NV, GL_ZERO, GL_UNSIGNED_IDENTITY_NV, GL_ALPHA);
                     glCombinerOutputNV(GL_COMBINER0_NV, GL_ALPHA, GL_SPARE0_NV, GL_DISCARD_NV, GL_DISCARD_NV,
                                        GL_NONE, GL_NONE, GL_FALSE, GL_FALSE, GL_FALSE);
                     glFinalCombinerInputNV(GL_VARIABLE_A_NV, GL_ZERO, GL_UNSIGNED_IDENTITY_NV, GL_RGB);
                     glFinalCombinerInputNV(GL_VARIABLE_B_NV, GL_ZERO, GL_UNSIGNED_IDENTITY_NV, GL_RGB);
                     glFinalCombinerInputNV(GL_VARIABLE_C_NV, GL_ZERO, GL_UNSIGNED_IDENTITY_NV, GL_RGB);
                     // E is spare0's colour and F its alpha spread over the channels, so D
                     // receives the colour times coverage. Texel 3's red is 1 * 0.9 * 0.8 = 0.72,
                     // with alpha 0.8.
                     glFinalCombinerInputNV(GL_VARIABLE_E_NV, GL_SPARE0_NV, GL_UNSIGNED_IDENTITY_NV, GL_RGB);
                     glFinalCombinerInputNV(GL_VARIABLE_F_NV, GL_SPARE0_NV, GL_UNSIGNED_IDENTITY_NV, GL_ALPHA);
                     glFinalCombinerInputNV(GL_VARIABLE_D_NV, GL_E_TIMES_F_NV, GL_UNSIGNED_IDENTITY_NV, GL_RGB);
                     glFinalCombinerInputNV(GL_VARIABLE_G_NV, GL_SPARE0_NV, GL_UNSIGNED_IDENTITY_NV, GL_ALPHA);
                   },
                   {0.9f, 0.7f, 0.5f, 0.8f}, {0, 0, 0, 0}});
  return cases;
}

// GoogleTest finds this function by its name and argument type, and prints the case's name instead
// of the bytes of the struct.
void PrintTo(const CombinerCase& c, std::ostream* os) { *os << c.name; }

class CombinerDraw : public GlLayerTest, public testing::WithParamInterface<CombinerCase> {};

// The value a colour has after being stored in 8 bits. The reference must start from the same
// rounded inputs as the driver, or the rounding would use up part of the tolerance.
float Quantised(float v) { return float(ToByte(v)) / 255.0f; }

TEST_P(CombinerDraw, MatchesCpuReference) {
  const CombinerCase& c = GetParam();
  MakeTexture2D(0, kTexture0);
  MakeTexture2D(1, kTexture1);
  glEnable(GL_REGISTER_COMBINERS_NV);
  // Runs after the textures are made and the combiners enabled; its calls are recorded in the
  // layer state that the reference reads further down.
  c.setup();
  // Stops at a rejected call, since the picture would otherwise be compared for a set-up other
  // than the one meant.
  ASSERT_EQ(glGetError(), GLenum(GL_NO_ERROR));
  // A factor of 1 means no fog at all, and it stays so for cases with a negative coordinate.
  float fogFactor = 1;
  const float fogColor[4] = {0.2f, 0.8f, 0.4f, 1};
  if (c.fogCoordinate >= 0) {
    glEnable(GL_FOG);
    glFogi(GL_FOG_MODE, c.fogMode);
    glFogf(GL_FOG_START, 0);
    glFogf(GL_FOG_END, 1);
    glFogf(GL_FOG_DENSITY, 2);
    glFogfv(GL_FOG_COLOR, fogColor);
    // Takes the fog distance from the coordinate set below instead of the fragment's depth, so the
    // factor is known exactly and is the same for the whole quad.
    glFogi(GL_FOG_COORDINATE_SOURCE, GL_FOG_COORDINATE);
    glFogCoordf(c.fogCoordinate);
    float d = 2 * c.fogCoordinate;
    // Repeats GL's fog formulas for start 0, end 1 and density 2; these numbers must change
    // together with the glFogf calls above.
    fogFactor = c.fogMode == GL_LINEAR ? 1 - c.fogCoordinate
                : c.fogMode == GL_EXP  ? std::exp(-d)
                                       : std::exp(-d * d);
  }
  DrawQuad(c.primary, c.secondary);
  glDisable(GL_FOG);
  // Puts back GL's default source so that the coordinate does not carry over into later draws.
  glFogi(GL_FOG_COORDINATE_SOURCE, GL_FRAGMENT_DEPTH);
  std::vector<uint8_t> frame = Frame();
  glDisable(GL_REGISTER_COMBINERS_NV);

  // Evaluates the reference for one fragment per texel, with the same inputs the quad had at that
  // pixel.
  for (int texel = 0; texel < 4; ++texel) {
    CombinerFragment f{};
    for (int ch = 0; ch < 4; ++ch) {
      f.primary[ch] = Quantised(c.primary[ch]);
      f.secondary[ch] = Quantised(c.secondary[ch]);
      f.texture[0][ch] = Quantised(kTexture0[texel][ch]);
      f.texture[1][ch] = Quantised(kTexture1[texel][ch]);
    }
    // The current secondary colour's alpha is 1 (glSecondaryColor3 leaves it so).
    f.secondary[3] = 1;
    f.textureEnabled[0] = f.textureEnabled[1] = true;
    for (int ch = 0; ch < 3; ++ch) f.fogColor[ch] = fogColor[ch];
    f.fogFactor = fogFactor;
    float expected[4];
    // Reads the set-up back from the layer state instead of describing it again, so a case needs
    // no expected values of its own. Two levels of difference are allowed for the driver's
    // rounding.
    ReferenceCombiners(CurrentLayerState().combiners, f, expected);
    for (int ch = 0; ch < 4; ++ch)
      EXPECT_NEAR(frame[size_t(texel) * 4 + size_t(ch)], ToByte(expected[ch]), 2)
          << "texel " << texel << " channel " << ch;
  }
}

// Cases() is evaluated at registration, before a test body runs, and the lambda turns the case's
// name into the test's suffix.
INSTANTIATE_TEST_SUITE_P(SetUps, CombinerDraw, testing::ValuesIn(Cases()),
                         [](const testing::TestParamInfo<CombinerCase>& paramInfo) {
                           return paramInfo.param.name;
                         });

}  // namespace

namespace {

// A small deterministic generator, so a failing set-up can be found again by its number.
struct Random {
  uint32_t state;
  // A linear congruential step modulo 2^32, where unsigned overflow is intended. The lowest bits
  // of such a generator repeat after a few steps, so they are shifted out, which matters for the
  // small remainders taken below.
  uint32_t Next() {
    state = state * 1664525u + 1013904223u;
    return state >> 8;
  }
  template <typename T, size_t N>
  T Pick(const T (&values)[N]) {
    return values[Next() % N];
  }
  // Returns an exact 8-bit level, so a random colour is not changed by conversion to bytes.
  float Unit() { return float(Next() % 256) / 255.0f; }
};

// The registers a general combiner can read. The two computed inputs of the final combiner are
// left out and added where they are allowed.
const GLenum kReadable[] = {GL_ZERO,           GL_CONSTANT_COLOR0_NV, GL_CONSTANT_COLOR1_NV,
                            GL_FOG,            GL_PRIMARY_COLOR_NV,   GL_SECONDARY_COLOR_NV,
                            GL_SPARE0_NV,      GL_SPARE1_NV,          GL_TEXTURE0,
                            GL_TEXTURE1};
// Zero, the constants and fog are read-only, so they must not appear as outputs.
const GLenum kWritable[] = {GL_PRIMARY_COLOR_NV, GL_SECONDARY_COLOR_NV, GL_SPARE0_NV,
                            GL_SPARE1_NV,        GL_TEXTURE0,           GL_TEXTURE1};
const GLenum kMappings[] = {GL_UNSIGNED_IDENTITY_NV, GL_UNSIGNED_INVERT_NV, GL_EXPAND_NORMAL_NV,
                            GL_EXPAND_NEGATE_NV,     GL_HALF_BIAS_NORMAL_NV, GL_HALF_BIAS_NEGATE_NV,
                            GL_SIGNED_IDENTITY_NV,   GL_SIGNED_NEGATE_NV};

// Draws a random set-up within the rules of the API, so that a GL error in the test means a real
// disagreement. The set-ups share one generator: adding or removing a draw here changes all the
// set-ups that follow.
void RandomSetUp(Random& r) {
  int stages = 1 + int(r.Next() % 8);
  glCombinerParameteriNV(GL_NUM_GENERAL_COMBINERS_NV, stages);
  glCombinerParameteriNV(GL_COLOR_SUM_CLAMP_NV, r.Next() % 2);
  r.Next() % 2 ? glEnable(GL_PER_STAGE_CONSTANTS_NV) : glDisable(GL_PER_STAGE_CONSTANTS_NV);
  for (GLenum which : {GL_CONSTANT_COLOR0_NV, GL_CONSTANT_COLOR1_NV}) {
    const float c[4] = {r.Unit(), r.Unit(), r.Unit(), r.Unit()};
    glCombinerParameterfvNV(which, c);
    // Stage constants are filled even when per-stage constants are off; the shared ones must then
    // be used and these ignored.
    for (int s = 0; s < stages; ++s) {
      const float sc[4] = {r.Unit(), r.Unit(), r.Unit(), r.Unit()};
      glCombinerStageParameterfvNV(GL_COMBINER0_NV + s, which, sc);
    }
  }
  for (int s = 0; s < stages; ++s) {
    for (GLenum portion : {GL_RGB, GL_ALPHA}) {
      for (int v = 0; v < 4; ++v) {
        GLenum input = r.Pick(kReadable);
        // The RGB portion may read RGB or alpha, and the alpha portion alpha or blue; other pairs
        // are errors.
        GLenum usage = portion == GL_RGB ? (r.Next() % 3 ? GL_RGB : GL_ALPHA)
                                         : (r.Next() % 3 ? GL_ALPHA : GL_BLUE);
        // Fog's alpha can be read in the final combiner but not in a general one, so the usage is
        // switched to one the portion allows.
        if (input == GL_FOG && usage == GL_ALPHA) usage = portion == GL_RGB ? GL_RGB : GL_BLUE;
        In(s, portion, GL_VARIABLE_A_NV + v, input, r.Pick(kMappings), usage);
      }
      GLenum outputs[3] = {GL_DISCARD_NV, GL_DISCARD_NV, GL_DISCARD_NV};
      // Two outputs of a portion may not write the same register. A candidate already taken, or
      // one draw in four, leaves the output discarded.
      for (GLenum& out : outputs) {
        GLenum candidate = r.Pick(kWritable);
        bool taken = false;
        for (GLenum o : outputs) taken = taken || o == candidate;
        if (!taken && r.Next() % 4) out = candidate;
      }
      const GLenum scales[] = {GL_NONE, GL_SCALE_BY_TWO_NV, GL_SCALE_BY_ONE_HALF_NV, GL_SCALE_BY_FOUR_NV};
      GLenum scale = r.Pick(scales);
      // The bias is valid with no scale or a scale of two only.
      GLenum bias = (scale == GL_NONE || scale == GL_SCALE_BY_TWO_NV) && r.Next() % 2
                        ? GL_BIAS_BY_NEGATIVE_ONE_HALF_NV
                        : GL_NONE;
      bool rgb = portion == GL_RGB;
      // The dot product flags are held false for the alpha portion, which does not support them.
      glCombinerOutputNV(GL_COMBINER0_NV + s, portion, outputs[0], outputs[1], outputs[2], scale,
                         bias, rgb && r.Next() % 3 == 0, rgb && r.Next() % 3 == 0, r.Next() % 4 == 0);
    }
  }
  // The seven variables run from A to G. E * F can feed A to D but not E and F themselves, and the
  // sum of spare0 and secondary can feed B to D but not A.
  for (int v = 0; v < 7; ++v) {
    GLenum input = r.Pick(kReadable);
    if (v < 4 && r.Next() % 5 == 0) input = GL_E_TIMES_F_NV;
    if (v >= 1 && v < 4 && r.Next() % 5 == 0) input = GL_SPARE0_PLUS_SECONDARY_COLOR_NV;
    bool pseudo = input == GL_E_TIMES_F_NV || input == GL_SPARE0_PLUS_SECONDARY_COLOR_NV;
    // The computed inputs have no alpha, so they are read as RGB. G produces the fragment's alpha
    // and takes a single component, alpha or blue.
    GLenum usage = v == 6 ? (r.Next() % 3 ? GL_ALPHA : GL_BLUE)
                          : (pseudo || r.Next() % 3 ? GL_RGB : GL_ALPHA);
    // The final combiner accepts just these two mappings; the signed ones are errors there.
    GLenum mapping = r.Next() % 2 ? GL_UNSIGNED_IDENTITY_NV : GL_UNSIGNED_INVERT_NV;
    glFinalCombinerInputNV(GL_VARIABLE_A_NV + v, input, mapping, usage);
  }
}

using CombinerRandom = GlLayerTest;

// Random valid set-ups catch what the hand-made table does not think of; each must compile
// and match the reference.
TEST_F(CombinerRandom, RandomSetUpsMatchCpuReference) {
  MakeTexture2D(0, kTexture0);
  MakeTexture2D(1, kTexture1);
  const float noFog[4] = {0, 0, 0, 0};
  // The random inputs include the fog register, which can be read even with fog disabled. Black
  // with alpha 0 matches the zeroed fogColor of the reference fragment.
  glFogfv(GL_FOG_COLOR, noFog);
  Random r{20261218};
  for (int n = 0; n < 200; ++n) {
    SCOPED_TRACE(testing::Message() << "set-up " << n);
    // Starts from the initial state so that a set-up does not depend on the ones before it, for
    // instance on stages beyond its own count.
    ResetCombinerState(CurrentLayerState().combiners);
    glEnable(GL_REGISTER_COMBINERS_NV);
    RandomSetUp(r);
    ASSERT_EQ(glGetError(), GLenum(GL_NO_ERROR));
    // Braced lists are evaluated from left to right, so the four draws fall to the channels in a
    // fixed order.
    const Rgba primary = {r.Unit(), r.Unit(), r.Unit(), r.Unit()};
    const Rgba secondary = {r.Unit(), r.Unit(), r.Unit(), 1};
    DrawQuad(primary, secondary);
    std::vector<uint8_t> frame = Frame();
    for (int texel = 0; texel < 4; ++texel) {
      CombinerFragment f{};
      for (int ch = 0; ch < 4; ++ch) {
        // Needs no quantising, unlike the texels below: Unit already returns 8-bit levels.
        f.primary[ch] = primary[ch];
        f.secondary[ch] = secondary[ch];
        f.texture[0][ch] = Quantised(kTexture0[texel][ch]);
        f.texture[1][ch] = Quantised(kTexture1[texel][ch]);
      }
      f.textureEnabled[0] = f.textureEnabled[1] = true;
      f.fogFactor = 1;
      float expected[4];
      ReferenceCombiners(CurrentLayerState().combiners, f, expected);
      for (int ch = 0; ch < 4; ++ch)
        EXPECT_NEAR(frame[size_t(texel) * 4 + size_t(ch)], ToByte(expected[ch]), 2)
            << "texel " << texel << " channel " << ch;
    }
  }
  glDisable(GL_REGISTER_COMBINERS_NV);
  // The last random set-up may have left per-stage constants on, so both switches are turned off
  // before another test runs.
  glDisable(GL_PER_STAGE_CONSTANTS_NV);
}

}  // namespace
