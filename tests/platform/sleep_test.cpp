// Sleeping to a deadline: on the real clock the sleep never ends before the
// deadline, whatever the deadline's microseconds; on the headless backend's
// virtual clock it moves the clock to the deadline exactly.
#include <gtest/gtest.h>

#include "platform/platform.h"
#include "platform/probe.h"

namespace {

TEST(SleepUntil, TheRealClockNeverWakesBeforeTheDeadline) {
  ASSERT_FALSE(inspect::IsHeadless());
  // Deadlines at many offsets within a second, so that adding the
  // microseconds to the clock's own start carries into the seconds somewhere.
  for (int64_t ahead : {-5000, 0, 1, 999, 1000, 2345, 4999}) {
    for (int k = 0; k < 8; ++k) {
      const int64_t deadline = NowMicroseconds() + ahead + 131 * k;
      const int64_t late = SleepUntilMicroseconds(deadline);
      const int64_t woke = NowMicroseconds();
      EXPECT_GE(woke, deadline) << ahead << " us ahead";
      // How late it woke, as the clock tells (a deadline already passed: 0).
      EXPECT_GE(late, 0);
      EXPECT_LE(late, woke - deadline) << ahead << " us ahead";
      if (ahead < 0) {
        EXPECT_EQ(late, 0);
      }
    }
  }
}

TEST(SleepUntil, TheVirtualClockMovesToTheDeadline) {
  inspect::UseHeadless(true);
  ASSERT_EQ(PlatformInit(), 0);
  inspect::SetClockStep(0);
  const int64_t start = inspect::PeekClock();
  const int64_t slept = inspect::SleptMicroseconds();
  EXPECT_EQ(SleepUntilMicroseconds(start + 16566), 0);  // never late
  EXPECT_EQ(inspect::PeekClock(), start + 16566);
  EXPECT_EQ(inspect::SleptMicroseconds() - slept, 16566);
  SleepUntilMicroseconds(start + 100);  // passed: nothing
  EXPECT_EQ(inspect::PeekClock(), start + 16566);
  EXPECT_EQ(inspect::SleptMicroseconds() - slept, 16566);
  inspect::SetClockStep(1);
  PlatformEnd();
  inspect::UseHeadless(false);
}

}  // namespace
