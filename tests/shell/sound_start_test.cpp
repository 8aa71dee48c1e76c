// The sound settings the game runs with from the program's start. Without a
// save file nothing sets them before the title plays (only tests reset them),
// so a first run hears the music at 80 % and the effects at full volume. They
// are taken here before any test has run.
#include <gtest/gtest.h>

#include "shell/sound.h"

namespace {

struct StartVolumes {
  double music;
  float effects;
};

// Taken while the test program starts, before main: the globals have their
// initial values by then, and nothing has changed them.
const StartVolumes kAtStart = {BgmVolume, SeVolume};

TEST(SoundProgramStart, MusicAtEightyPercentAndEffectsAtFullVolume) {
  EXPECT_EQ(kAtStart.music, 0.8);
  EXPECT_EQ(kAtStart.effects, 1.0f);
}

}  // namespace
