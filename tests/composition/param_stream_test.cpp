/*
 * Checks how a ParamStream interpolates between its keys and how a Layer uses such streams. A
 * stream's data is a flat run of floats, each key being its time followed by its values.
 * AssignDefaultStream hands a stream to a layer, and Update then writes the sampled values into
 * the layer's parameters and works out its local time.
 */
#include "footage/param_stream.h"

#include <gtest/gtest.h>

#include <initializer_list>
#include <memory>

#include "composition/layer.h"

namespace {

// A stream of one value per key from (time, value) pairs.
std::unique_ptr<ParamStream> Stream1(std::initializer_list<std::pair<float, float>> keys) {
  auto s = std::make_unique<ParamStream>();
  s->Allocate(int32_t(keys.size()), 1);
  float* d = s->Data();
  // Allocate has to come first to make room for this; {0, 0}, {1, 10} is laid out as 0, 0, 1, 10.
  for (auto [t, v] : keys) *d++ = t, *d++ = v;
  return s;
}

}  // namespace

TEST(ParamStream, EvaluatesLinearlyAndHoldsTheEnds) {
  const std::unique_ptr<ParamStream> s = Stream1({{0, 0}, {1, 10}});
  struct Case {
    float t, expected;
  } cases[] = {{0.5f, 5}, {-1, 0}, {3, 10}, {0, 0}, {1, 10}, {0.25f, 2.5f}};
  for (const Case& c : cases) {
    // No case expects -99, so an Evaluate that wrote nothing would show.
    float out = -99;
    s->Evaluate(c.t, &out, 1);
    EXPECT_FLOAT_EQ(out, c.expected) << "t = " << c.t;
  }
}

TEST(ParamStream, RepeatedKeyTimeIsAJump) {
  const std::unique_ptr<ParamStream> s = Stream1({{0, 0}, {1, 10}, {1, 20}, {2, 20}});
  float out = 0;
  // Time 1 ends the segment from 0 to 1 and also begins the next ones; the earlier segment wins,
  // giving 10 rather than 20.
  s->Evaluate(1.0f, &out, 1);
  EXPECT_FLOAT_EQ(out, 10);
  s->Evaluate(1.5f, &out, 1);
  EXPECT_FLOAT_EQ(out, 20);
}

TEST(ParamStream, WritesNoMoreThanAskedOrHeld) {
  auto s = std::make_unique<ParamStream>();
  s->Allocate(2, 2);
  // Two keys of three floats: time 0 with 1 and 2, time 1 with 3 and 4. Halfway the values are 2
  // and 3.
  float data[] = {0, 1, 2, 1, 3, 4};
  std::copy(data, data + 6, s->Data());
  float out[3] = {-1, -1, -1};
  s->Evaluate(0.5f, out, 1);
  EXPECT_FLOAT_EQ(out[0], 2);
  EXPECT_FLOAT_EQ(out[1], -1);
  s->Evaluate(0.5f, out, 3);  // only two values per key
  EXPECT_FLOAT_EQ(out[1], 3);
  EXPECT_FLOAT_EQ(out[2], -1);
}

TEST(ParamStream, KeysOutOfOrderUseTheFirstSegmentThatHoldsTheTime) {
  const std::unique_ptr<ParamStream> s = Stream1({{0, 0}, {2, 10}, {1, 20}, {3, 30}});
  float out = -4;
  s->Evaluate(1.5f, &out, 1);  // (0 .. 2) holds 1.5 before (1 .. 3) does
  // Three quarters of the way from 0 to 10; the segment from 1 to 3 would have given 22.5.
  EXPECT_FLOAT_EQ(out, 7.5f);
}

TEST(ParamStream, RefusesNegativeSizes) {
  ParamStream s;
  EXPECT_FALSE(s.Allocate(-1, 2));
  EXPECT_FALSE(s.Allocate(2, -1));
  float out = 3;
  // With no keys held, Evaluate leaves the output as it was.
  s.Evaluate(0, &out, 1);
  EXPECT_FLOAT_EQ(out, 3);
}

TEST(AssignStream, OneKeyIsFoldedIntoTheParameter) {
  Layer layer;
  // The key's time, 5, plays no part: the value is set at once, no stream is kept, and a later
  // Update does not change it.
  layer.AssignDefaultStream(kStreamOpacity, Stream1({{5, 0.75f}}));
  EXPECT_EQ(layer.opacityStream, nullptr);
  EXPECT_FLOAT_EQ(layer.opacity, 0.75f);
  layer.Update(100);
  EXPECT_FLOAT_EQ(layer.opacity, 0.75f);

  layer.AssignDefaultStream(kStreamRotation, Stream1({{0, 0}, {1, 2}}));
  ASSERT_NE(layer.rotationStream, nullptr);
  // Local time is divided by the stretch, so it is set before Update.
  layer.timeStretch = 1;
  layer.Update(0.5f);
  EXPECT_FLOAT_EQ(layer.rotation, 1);
}

TEST(Layer, DefaultStreamsWriteTheirParameters) {
  Layer layer;
  layer.timeStretch = 1;
  // Builds a stream of two values per key, (a0, a1) at time 0 and (b0, b1) at time 1, so an Update
  // at 0.5 gives their midpoints.
  auto two = [](float a0, float a1, float b0, float b1) {
    auto s = std::make_unique<ParamStream>();
    s->Allocate(2, 2);
    float d[] = {0, a0, a1, 1, b0, b1};
    std::copy(d, d + 6, s->Data());
    return s;
  };
  layer.AssignDefaultStream(kStreamPosition, two(0, 0, 1, 2));
  layer.AssignDefaultStream(kStreamScale, two(1, 1, 3, 5));
  layer.AssignDefaultStream(kStreamAnchor, two(0, 0, -1, -2));
  layer.AssignDefaultStream(kStreamSourceTime, Stream1({{0, 10}, {1, 20}}));
  layer.AssignDefaultStream(6, Stream1({{0, 1}}));  // a seventh stream belongs to nothing
  layer.Update(0.5f);
  EXPECT_FLOAT_EQ(layer.positionX, 0.5f);
  EXPECT_FLOAT_EQ(layer.positionY, 1);
  EXPECT_FLOAT_EQ(layer.scaleX, 2);
  EXPECT_FLOAT_EQ(layer.scaleY, 3);
  EXPECT_FLOAT_EQ(layer.anchorX, -0.5f);
  EXPECT_FLOAT_EQ(layer.anchorY, -1);
  // The source time stream's own value, midway between 10 and 20, becomes the local time.
  EXPECT_FLOAT_EQ(layer.localTime, 15);
}

// The layer's start cancels out of the sum, leaving (t + sourceOffset - timeOffset) / stretch; the
// last row is (5 + 1 - 2) / 0.5 = 8.
TEST(Layer, LocalTimeFollowsOffsetsAndStretch) {
  struct Case {
    float start, sourceOffset, timeOffset, stretch, t, expected;
  } cases[] = {
      {0, 0, 0, 1, 3, 3},        // plain
      {2, 0, 2, 1, 3, 1},        // source starts with the layer
      {2, 0, 0, 1, 3, 3},        // source time 0 at composition time 0
      {0, 1.5f, 0, 1, 3, 4.5f},  // source offset
      {0, 0, 0, 2, 3, 1.5f},     // stretched to half speed
      {4, 1, 2, 0.5f, 5, 8},     // ((5-4) + 1 - (2-4)) / 0.5
  };
  for (const Case& c : cases) {
    Layer layer;
    layer.start = c.start;
    layer.sourceOffset = c.sourceOffset;
    layer.timeOffset = c.timeOffset;
    layer.timeStretch = c.stretch;
    layer.Update(c.t);
    EXPECT_FLOAT_EQ(layer.localTime, c.expected) << "start " << c.start << " t " << c.t;
  }
}
