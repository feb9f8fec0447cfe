/*
 * Tables of inputs and expected results pin down how a stepped value wraps within its range and
 * how the pen state flips between 0 and 1.
 */
#include <gtest/gtest.h>

#include "core/editor.h"

namespace ircpaint {
namespace {

TEST(StepWrap, FollowsItsTwoTestsForEveryValue) {
  struct Row {
    std::int16_t value, max, min, step, expected;
  };
  // The range tests apply to the stepped value: 11 - 1 = 10 stays, while 30 - 1 = 29 is still
  // above 10 and becomes the minimum 1.
  const Row rows[] = {
      {5, 10, 1, +1, 6},     {10, 10, 1, +1, 1},   {1, 10, 1, -1, 10},
      {1, 1, 1, +1, 1},      {1, 1, 1, -1, 1},     {15, 15, 0, +1, 0},
      {0, 15, 0, -1, 15},    {127, 127, 0, +1, 0}, {0, 127, 0, -1, 127},
      {200, 127, 0, +1, 0},  {200, 127, 0, -1, 0},  {3, 3, 1, +1, 1},
      // A cursor left outside a narrower art by a load.
      {30, 10, 1, +1, 1},    {30, 10, 1, -1, 1},   {11, 10, 1, -1, 10},
      {11, 10, 1, +1, 1},
  };
  for (const Row& r : rows) {
    EXPECT_EQ(StepWrap(r.value, r.max, r.min, r.step), r.expected)
        << r.value << " in " << r.min << ".." << r.max << " step " << r.step;
  }
}

TEST(TogglePen, Flips) {
  EXPECT_EQ(TogglePen(0), 1);
  EXPECT_EQ(TogglePen(1), 0);
}

}  // namespace
}  // namespace ircpaint
