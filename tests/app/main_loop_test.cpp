#include "app/main_loop.h"

#include <gtest/gtest.h>

#include <cmath>
#include <set>
#include <vector>

#include "app/timeline.h"

namespace {

// A composition with span [0, end) that records the times it is asked to draw.
class RecordingTimeline : public Timeline {
 public:
  explicit RecordingTimeline(float end) : end_(end) {}
  float MapTime(float t) const override { return t < 0 ? t : std::fmod(t, end_); }
  bool IsOver(float t) const override {
    ++isOverCalls;
    return t > end_;
  }
  void Render(float t) override { rendered.push_back(t); }

  std::vector<float> rendered;
  mutable int isOverCalls = 0;

 private:
  float end_;
};

// One frame of the script: the clock during the frame and the keys pressed in it.
struct Frame {
  uint32_t now;
  std::set<int> keys = {};
};

// Plays a script: frame i sees clock frames[i].now and its keys; the first PumpMessages happens
// at frames[0].now. Quits after the last frame (as Escape would).
class ScriptedHost : public LoopHost {
 public:
  explicit ScriptedHost(std::vector<Frame> frames) : frames_(std::move(frames)) {}
  uint32_t Now() override { return frames_[frame_].now; }
  bool WasPressed(int key) override { return frames_[frame_].keys.erase(key) > 0; }
  void Swap() override { ++swaps; }
  bool PumpMessages() override {
    ++pumps;
    if (pumps == 1) return !quitAtStart;
    if (frame_ + 1 >= frames_.size()) return false;
    ++frame_;
    return true;
  }

  int swaps = 0;
  int pumps = 0;
  bool quitAtStart = false;

 private:
  std::vector<Frame> frames_;
  size_t frame_ = 0;
};

TEST(MainLoop, TimeIsMillisecondsSinceStart) {
  RecordingTimeline timeline(100);
  ScriptedHost host({{1000}, {1000}, {1016}, {2500}});
  RunMainLoop(timeline, host, false);
  ASSERT_EQ(timeline.rendered.size(), 4u);
  EXPECT_FLOAT_EQ(timeline.rendered[0], 0.0f);
  EXPECT_FLOAT_EQ(timeline.rendered[2], 0.016f);
  EXPECT_FLOAT_EQ(timeline.rendered[3], 1.5f);
  EXPECT_EQ(host.swaps, 4);
}

TEST(MainLoop, RightTwiceThenSpace) {
  RecordingTimeline timeline(100);
  ScriptedHost host({{0}, {300, {kKeyRight}}, {600, {kKeyRight}}, {900}, {1200, {kKeySpace}},
                     {1250}});
  RunMainLoop(timeline, host, false);
  ASSERT_EQ(timeline.rendered.size(), 6u);
  EXPECT_FLOAT_EQ(timeline.rendered[3], 12.9f);  // two skips of 6 s within the first second
  EXPECT_FLOAT_EQ(timeline.rendered[4], 13.2f);  // the frame the restart is asked in
  EXPECT_FLOAT_EQ(timeline.rendered[5], 0.05f);
}

TEST(MainLoop, PauseKeepsTimeAndResumingJumpsByThePause) {
  RecordingTimeline timeline(100);
  ScriptedHost host({{0}, {1000, {kKeyP}}, {3000}, {6000, {kKeyP}}, {6000}, {6500}});
  RunMainLoop(timeline, host, false);
  ASSERT_EQ(timeline.rendered.size(), 6u);
  EXPECT_FLOAT_EQ(timeline.rendered[1], 1.0f);
  EXPECT_FLOAT_EQ(timeline.rendered[2], 1.0f);
  EXPECT_FLOAT_EQ(timeline.rendered[3], 1.0f);
  EXPECT_FLOAT_EQ(timeline.rendered[4], 6.0f);
  EXPECT_FLOAT_EQ(timeline.rendered[5], 6.5f);
}

TEST(MainLoop, LeftGoesBackSixSecondsButNotBeforeTheStart) {
  RecordingTimeline timeline(100);
  ScriptedHost host({{10000}, {19000, {kKeyLeft}}, {19100}, {20000, {kKeyLeft}}, {20500}});
  RunMainLoop(timeline, host, false);
  ASSERT_EQ(timeline.rendered.size(), 5u);
  EXPECT_FLOAT_EQ(timeline.rendered[1], 9.0f);
  EXPECT_FLOAT_EQ(timeline.rendered[2], 3.1f);
  EXPECT_FLOAT_EQ(timeline.rendered[3], 4.0f);
  // Four seconds in, Left restarts at 0 instead of reading a start after now as 49 days.
  EXPECT_FLOAT_EQ(timeline.rendered[4], 0.5f);
}

TEST(MainLoop, TimerWrapIsHarmless) {
  RecordingTimeline timeline(100);
  ScriptedHost host({{0xFFFFFF00u}, {0xFFFFFF00u}, {0x00000064u}});
  RunMainLoop(timeline, host, false);
  ASSERT_EQ(timeline.rendered.size(), 3u);
  EXPECT_FLOAT_EQ(timeline.rendered[2], 0.356f);
}

TEST(MainLoop, EndsAfterDrawingTheFirstFrameThatIsOver) {
  RecordingTimeline timeline(2);
  ScriptedHost host({{0}, {1000}, {2000}, {2001}, {3000}, {4000}});
  RunMainLoop(timeline, host, false);
  ASSERT_EQ(timeline.rendered.size(), 4u);
  EXPECT_EQ(host.swaps, 4);  // the last frame is still shown
  // Shown as it is past the end, not wrapped round to the start.
  EXPECT_FLOAT_EQ(timeline.rendered[3], 2.001f);
}

TEST(MainLoop, LoopOnNeverAsksForTheEnd) {
  RecordingTimeline timeline(2);
  ScriptedHost host({{0}, {1000}, {2500}, {5000}, {7000}});
  RunMainLoop(timeline, host, true);
  EXPECT_EQ(timeline.rendered.size(), 5u);
  EXPECT_EQ(timeline.isOverCalls, 0);
  EXPECT_FLOAT_EQ(timeline.rendered[2], 0.5f);
}

TEST(MainLoop, QuitBeforeTheFirstFrameDrawsNothing) {
  RecordingTimeline timeline(2);
  ScriptedHost host({{0}, {100}});
  host.quitAtStart = true;
  RunMainLoop(timeline, host, false);
  EXPECT_TRUE(timeline.rendered.empty());
  EXPECT_EQ(host.swaps, 0);
}

}  // namespace
