// Golden pictures of the whole game: each moment of the tour (the title, the
// records page, the options, READY, stage 1 with the train, the pounce beam,
// a flying ghost, the power mode, the door falling and wide open, the
// walk-in, the pause menu, a miss, GAME OVER, every results phase, a random
// stage) must draw exactly the committed picture in tests/game/golden/.
//
// The renderer is integer-exact and the data is generated the same way every
// time, so the comparison is exact. A picture that differs is written beside
// its golden as <moment>.actual.png, with <moment>.diff.png marking every
// differing pixel in red over a dimmed copy of the golden.
//
// scripts/rewrite-golden-pictures.sh rewrites every golden from the current
// game (QUENDA_REWRITE_GOLDENS=1); its commit says why.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "platform/internal.h"
#include "platform/probe.h"
#include "tests/support/tour.h"

namespace {

const std::string kGoldenDir = std::string(QUENDA_SOURCE_DIR) + "/tests/game/golden/";

uint32_t Opaque(uint32_t argb) { return argb | 0xFF000000u; }

// The golden dimmed to a third, with every differing pixel pure red.
plat::Surface Difference(const plat::Surface& golden, const plat::Surface& actual) {
  plat::Surface diff = actual;
  diff.hasAlpha = false;
  for (int y = 0; y < diff.h; ++y) {
    for (int x = 0; x < diff.w; ++x) {
      const uint32_t g = Opaque(golden.Row(y)[x]);
      const uint32_t a = Opaque(actual.Row(y)[x]);
      if (g != a) {
        diff.Row(y)[x] = 0xFFFF0000u;
      } else {
        const uint32_t r = (g >> 16 & 255) / 3, gg = (g >> 8 & 255) / 3, b = (g & 255) / 3;
        diff.Row(y)[x] = 0xFF000000u | r << 16 | gg << 8 | b;
      }
    }
  }
  return diff;
}

// Differing pixels, and the first of them.
int CountDifferences(const plat::Surface& golden, const plat::Surface& actual, int* firstX,
                     int* firstY) {
  int n = 0;
  for (int y = 0; y < actual.h; ++y) {
    for (int x = 0; x < actual.w; ++x) {
      if (Opaque(golden.Row(y)[x]) == Opaque(actual.Row(y)[x])) continue;
      if (n++ == 0) *firstX = x, *firstY = y;
    }
  }
  return n;
}

void CheckMoment(const std::string& moment, const plat::Surface& screen, bool rewrite) {
  const std::string path = kGoldenDir + moment + ".png";
  const std::string actualPath = kGoldenDir + moment + ".actual.png";
  const std::string diffPath = kGoldenDir + moment + ".diff.png";
  std::remove(actualPath.c_str());
  std::remove(diffPath.c_str());
  ASSERT_EQ(screen.w, 512) << moment;
  ASSERT_EQ(screen.h, 288) << moment;
  if (rewrite) {
    plat::Surface opaque = screen;
    opaque.hasAlpha = false;
    ASSERT_TRUE(inspect::SavePng(path, opaque)) << path;
    return;
  }
  plat::Surface golden;
  if (!plat::ReadPng(path, &golden)) {
    inspect::SavePng(actualPath, screen);
    ADD_FAILURE() << moment << ": no golden picture " << path << " (the actual one is at "
                  << actualPath << ")";
    return;
  }
  if (golden.w != screen.w || golden.h != screen.h) {
    inspect::SavePng(actualPath, screen);
    ADD_FAILURE() << moment << ": the golden is " << golden.w << " x " << golden.h;
    return;
  }
  int x = 0, y = 0;
  const int n = CountDifferences(golden, screen, &x, &y);
  if (n == 0) return;
  inspect::SavePng(actualPath, screen);
  inspect::SavePng(diffPath, Difference(golden, screen));
  ADD_FAILURE() << moment << ": " << n << " pixels differ from the golden, the first at (" << x
                << ", " << y << "); see " << actualPath << " and " << diffPath;
}

TEST(GoldenPictures, EveryMomentOfTheTourDrawsItsGolden) {
  const char* env = std::getenv("QUENDA_REWRITE_GOLDENS");
  const bool rewrite = env != nullptr && std::string(env) == "1";
  int checked = 0;
  const std::vector<std::string> missed =
      tour::Play([&](const std::string& moment, const plat::Surface& screen) {
        CheckMoment(moment, screen, rewrite);
        ++checked;
      });
  for (const std::string& m : missed) ADD_FAILURE() << "the tour never reached " << m;
  EXPECT_EQ(checked, static_cast<int>(tour::Moments().size()));
}

}  // namespace
