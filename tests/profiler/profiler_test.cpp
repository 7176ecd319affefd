/*
 * Exercises the process-wide profiler through its static calls, with the fixture clearing all
 * slots before each test. A name's first two characters pick one of 256 slots, and Begin, End and
 * Count all meet there. The tests keep a const reference to a slot and read it again after later
 * calls, so they rely on Slot returning live storage and not a snapshot. Besides normal sums they
 * pin down the slot's flags: misused, counter, shared and running.
 */
#include "platform/os/profiler.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <string>

namespace {

class ProfilerTest : public ::testing::Test {
 protected:
  void SetUp() override { Profiler::Reset(); }
  // Burns at least 1000 cycles so that a section has a known lower bound. The unsigned difference
  // stays right even if the counter wraps between the two reads.
  static void Spin() {
    uint64_t start = Profiler::Cycles();
    while (Profiler::Cycles() - start < 1000) {
    }
  }
};

// The slot is first + 16 * second - 48, modulo 256. For "87" that is 56 + 16 * 55 - 48 = 888,
// which leaves 120. A one-character name uses its terminator as the second value, so "9" gives 57
// - 48 = 9.
TEST_F(ProfilerTest, SlotsFollowTheFirstTwoCharacters) {
  struct Case {
    const char* name;
    int32_t slot;
  };
  const Case cases[] = {{"87Scene Render", 120}, {"00", 0}, {"99nmap mipmap generation", 153}, {"07Polys", 112},
                        {"", 208},               {"9", 9}, {"ab", (97 + 16 * 98 - 48) % 256}};
  for (const Case& c : cases) EXPECT_EQ(Profiler::SlotIndex(c.name), c.slot) << c.name;
}

TEST_F(ProfilerTest, SectionsCountAndSumCycles) {
  for (int i = 0; i < 3; i++) {
    Profiler::Begin("87Scene Render");
    Spin();
    Profiler::End("87Scene Render");
  }
  const ProfilerSlot& s = Profiler::Slot(120);
  EXPECT_EQ(s.count, 3);
  // Three rounds of at least 1000 cycles each, as every Spin lies between its Begin and End.
  EXPECT_GE(s.total, 3000u);
  EXPECT_FALSE(s.running);
  EXPECT_FALSE(s.misused);
  EXPECT_FALSE(s.counter);
  EXPECT_STREQ(s.name, "87Scene Render");
  // Names sharing the two digits share the slot, which keeps its first name.
  Profiler::Begin("87Other");
  Profiler::End("87Other");
  EXPECT_EQ(s.count, 4);
  EXPECT_STREQ(s.name, "87Scene Render");
}

TEST_F(ProfilerTest, UnbalancedBracketsMarkTheSlotMisusedForGood) {
  Profiler::Begin("87Scene Render");
  // A second Begin with no End between them is what marks the slot.
  Profiler::Begin("87Scene Render");
  const ProfilerSlot& s = Profiler::Slot(120);
  EXPECT_TRUE(s.misused);
  // Taken after the slot is marked, so the balanced rounds below must add neither cycles nor
  // counts.
  uint64_t total = s.total;
  for (int i = 0; i < 3; i++) {
    Profiler::End("87Scene Render");
    Profiler::Begin("87Scene Render");
    Spin();
    Profiler::End("87Scene Render");
  }
  EXPECT_EQ(s.total, total);
  EXPECT_EQ(s.count, 1);

  // The opposite imbalance: an End with no Begin also marks the slot, and still records the name
  // so that a report can show it.
  Profiler::End("04Object update");
  EXPECT_TRUE(Profiler::Slot(Profiler::SlotIndex("04Object update")).misused);
  EXPECT_STREQ(Profiler::Slot(Profiler::SlotIndex("04Object update")).name, "04Object update");
}

TEST_F(ProfilerTest, CountersSumAndIgnoreTiming) {
  Profiler::Count("07Polys", 100);
  Profiler::Count("07Polys", 100);
  const ProfilerSlot& s = Profiler::Slot(112);
  EXPECT_EQ(s.count, 200);
  EXPECT_TRUE(s.counter);
  // Once Count has claimed a slot, Begin and End leave it alone: no run starts, and the count
  // stays 200.
  Profiler::Begin("07Polys");
  Profiler::End("07Polys");
  EXPECT_EQ(s.count, 200);
  EXPECT_FALSE(s.running);
  EXPECT_FALSE(s.misused);
  // A section slot counted into just has its count raised.
  Profiler::Begin("01Index list");
  Profiler::End("01Index list");
  // One section run plus 5 makes 6, and the slot remains a section because Begin came first.
  Profiler::Count("01Index list", 5);
  EXPECT_EQ(Profiler::Slot(Profiler::SlotIndex("01")).count, 6);
  EXPECT_FALSE(Profiler::Slot(Profiler::SlotIndex("01")).counter);
  // Passes simply by returning: a null name must be accepted by both calls.
  Profiler::Begin(nullptr);
  Profiler::Count(nullptr, 1);
}

TEST_F(ProfilerTest, ASecondNameInAUsedSlotIsSaidOnce) {
  // "0AGLStuff" and "01..." both land in slot 16.
  ASSERT_EQ(Profiler::SlotIndex("0AGLStuff"), Profiler::SlotIndex("01Other"));
  testing::internal::CaptureStdout();
  // The names clash in every round, yet the exact comparison below allows one warning line in
  // total.
  for (int i = 0; i < 3; ++i) {
    Profiler::Begin("0AGLStuff");
    Profiler::End("0AGLStuff");
    Profiler::Count("01Other", 1);
  }
  std::string said = testing::internal::GetCapturedStdout();
  EXPECT_EQ(said, "Warning: profiler names \"0AGLStuff\" and \"01Other\" share one slot; their figures are added in one row.\n");
  EXPECT_TRUE(Profiler::Slot(16).shared);
  // One name, however often, says nothing.
  testing::internal::CaptureStdout();
  for (int i = 0; i < 3; ++i) Profiler::Count("07Polys", 1);
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
}

TEST_F(ProfilerTest, LongNamesAreCutTo127Characters) {
  // 202 characters, well past the limit.
  std::string name = "12" + std::string(200, 'x');
  Profiler::Begin(name.c_str());
  EXPECT_EQ(std::string(Profiler::Slot(Profiler::SlotIndex("12")).name), name.substr(0, 127));
}

TEST_F(ProfilerTest, PrintShowsUsedSlots) {
  Profiler::Begin("96Texture upload");
  Profiler::End("96Texture upload");
  Profiler::Begin("96Texture upload");
  Profiler::End("96Texture upload");
  Profiler::Count("09Vertices", 42);
  Profiler::End("50Shader setup");
  char* text = nullptr;
  size_t size = 0;
  FILE* out = open_memstream(&text, &size);
  Profiler::Print(out);
  // open_memstream sets text and size reliably only after a flush or close, so the stream is
  // closed before they are read. The buffer then belongs to the caller and needs free.
  fclose(out);
  std::string printed(text, size);
  free(text);
  const ProfilerSlot& s = Profiler::Slot(Profiler::SlotIndex("96"));
  char line[160];
  // Columns are name, count, total cycles and cycles per run, here the total over two runs.
  snprintf(line, sizeof line, "%-32s %12i %16llu %14llu\n", "96Texture upload", 2, static_cast<unsigned long long>(s.total),
           static_cast<unsigned long long>(s.total / 2));
  EXPECT_NE(printed.find(line), std::string::npos) << printed;
  // A counter row ends right after its count, with no cycle columns.
  EXPECT_NE(printed.find("09Vertices                                 42\n"), std::string::npos) << printed;
  EXPECT_NE(printed.find("50Shader setup"), std::string::npos);
  EXPECT_NE(printed.find("misused"), std::string::npos);
  // Three used slots give three rows, plus one further line; unused slots print nothing.
  EXPECT_EQ(std::count(printed.begin(), printed.end(), '\n'), 4);
}

}  // namespace
