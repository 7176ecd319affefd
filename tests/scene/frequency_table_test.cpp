// The arithmetic coder's adaptive model against the rule it implements, kept here as plainly
// as it can be written: counts in an array, sums by walking it, every count halved (never
// below 1) once one reaches 65535 or their total passes 65535. Long runs of updates on small
// and large alphabets, skewed so that halvings come often, must leave the same counts, totals,
// sums below each symbol and symbol searches.
#include <gtest/gtest.h>

#include <random>
#include <vector>

#include "scene/frequency_table.h"

namespace {

struct PlainModel {
  std::vector<uint32_t> counts;
  explicit PlainModel(int n) : counts(size_t(n), 1) {}
  uint64_t Total() const {
    uint64_t t = 0;
    for (uint32_t c : counts) t += c;
    return t;
  }
  uint64_t Below(int s) const {
    uint64_t t = 0;
    for (int i = 0; i < s; ++i) t += counts[size_t(i)];
    return t;
  }
  void Update(int s) {
    counts[size_t(s)] = counts[size_t(s)] + 256 < 65535 ? counts[size_t(s)] + 256 : 65535;
    if (counts[size_t(s)] == 65535 || Total() > 65535)
      for (uint32_t& c : counts) c = c >> 1 ? c >> 1 : 1;
  }
};

TEST(FrequencyTable, FollowsThePlainModelThroughUpdatesAndHalvings) {
  FrequencyTable table;
  std::mt19937 random(9);
  for (int bits : {1, 2, 4, 8, 12, 14}) {
    const int n = 1 << bits;
    SCOPED_TRACE(testing::Message() << n << " symbols");
    table.Reset(n);
    PlainModel plain(n);
    // Mostly a few favourites (a long run of one symbol drives its count to the cap), some
    // symbols from anywhere.
    std::geometric_distribution<int> favourite(0.3);
    for (int step = 0; step < 3000; ++step) {
      const int s = random() % 4 == 0 ? int(random() % uint32_t(n)) : favourite(random) % n;
      table.Update(s);
      plain.Update(s);
      if (step % 97 != 0) continue;
      ASSERT_EQ(table.Total(), plain.Total()) << "after step " << step;
      for (int probe = 0; probe < 16; ++probe) {
        const int s2 = int(random() % uint32_t(n));
        ASSERT_EQ(table.Count(s2), plain.counts[size_t(s2)]);
        ASSERT_EQ(table.Below(s2), plain.Below(s2));
        const uint64_t value = random() % plain.Total();
        uint64_t below = 0;
        const int found = table.Find(value, &below);
        ASSERT_LE(plain.Below(found), value);
        ASSERT_LT(value, plain.Below(found) + plain.counts[size_t(found)]);
        ASSERT_EQ(below, plain.Below(found));
      }
    }
    uint64_t below = 0;
    EXPECT_EQ(table.Find(plain.Total(), &below), n) << "past the total";
  }
}

}  // namespace
