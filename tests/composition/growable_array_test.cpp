/*
 * Appends past the first allocation and again after a shrink, checking capacity and contents at
 * each stage.
 */
#include "composition/growable_array.h"

#include <gtest/gtest.h>

TEST(GrowableArray, StartsAt1024DoublesAndShrinks) {
  GrowableArray<int> a;
  EXPECT_EQ(a.Capacity(), 0);
  // The 1025th append is one more than the first 1024 slots hold, so the stored values must
  // survive a move to 2048.
  for (int i = 0; i < 1025; ++i) ASSERT_TRUE(a.Append(i * 3));
  EXPECT_EQ(a.Capacity(), 2048);
  EXPECT_EQ(a.Count(), 1025);
  for (int i = 0; i < 1025; ++i) ASSERT_EQ(a[i], i * 3);
  a.ShrinkToCount();
  EXPECT_EQ(a.Capacity(), 1025);
  EXPECT_EQ(a[1024], 3072);
  ASSERT_TRUE(a.Append(7));  // growth after shrinking doubles from the shrunk size
  EXPECT_EQ(a.Capacity(), 2050);
}
