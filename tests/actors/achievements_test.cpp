// The achievement watcher: each of the six conditions, nothing in the random
// mode, entries that never go down; then the watcher in real stage scenes,
// where it checks while frozen and paused too.
#include "actors/achievements.h"

#include <gtest/gtest.h>

#include <array>

#include "actors/actor_state.h"
#include "shell/shell_state.h"
#include "shell/task.h"
#include "tests/support/harness.h"

namespace {

using Entries = std::array<int32_t, 8>;

Entries Current() {
  Entries e;
  for (int i = 0; i < 8; ++i) e[i] = Achievements[i];
  return e;
}
void SetEntries(const Entries& e) {
  for (int i = 0; i < 8; ++i) Achievements[i] = e[i];
}

// The game's counters as a stage leaves them.
struct Situation {
  int32_t stage = 1;
  int32_t misses = 0;
  int32_t ghostsEaten = 0;
  int32_t score = 0;
};
void Apply(const Situation& s) {
  Stage = s.stage;
  Misses = s.misses;
  StageGhostsEaten = s.ghostsEaten;
  Score = s.score;
}

// One watcher, updated by hand.
class AchievementsWatcher : public ::testing::Test {
 protected:
  void SetUp() override {
    ResetShellState();
    ResetActorStateForScene();
    watcher_ = new VexoAchievementsUnlockTask();
  }
  void TearDown() override {
    DeleteAllTasks();
    ResetShellState();
    ResetActorStateForScene();
  }
  VexoAchievementsUnlockTask* watcher_ = nullptr;
};

TEST_F(AchievementsWatcher, BuiltInTheLastGroupAndNeverDrawn) {
  EXPECT_EQ(TaskCount[GroupLast], 1);
  EXPECT_EQ(TaskList[GroupLast][0], watcher_);
  EXPECT_EQ(watcher_->kind, -1);
  EXPECT_EQ(watcher_->drawLayer, 0);
  ClearDrawLayers();
  watcher_->Update();
  watcher_->FrozenUpdate();
  EXPECT_EQ(DrawCount[0], 0);
  EXPECT_FALSE(watcher_->drawn);
}

TEST_F(AchievementsWatcher, EachConditionEarnsItsEntry) {
  struct Case {
    const char* name;
    Situation s;
    Entries earned;
  } cases[] = {
      {"a new game", {}, {}},
      {"stage 6", {.stage = 6}, {}},
      {"stage 7", {.stage = 7}, {1, 0, 0, 0, 0, 0, 0, 0}},
      {"stage 12", {.stage = 12}, {1, 0, 0, 0, 0, 0, 0, 0}},
      {"stage 4 without a miss", {.stage = 4}, {0, 1, 0, 0, 0, 0, 0, 0}},
      {"stage 4 after a miss", {.stage = 4, .misses = 1}, {}},
      {"stage 3 without a miss", {.stage = 3}, {}},
      {"stage 5 without a miss", {.stage = 5}, {}},
      {"seven ghosts", {.ghostsEaten = 7}, {}},
      {"eight ghosts", {.ghostsEaten = 8}, {0, 0, 1, 0, 0, 0, 0, 0}},
      {"score 2999999", {.score = 2999999}, {}},
      {"score 3000000", {.score = 3000000}, {0, 0, 0, 1, 0, 0, 0, 0}},
      {"score 4999999", {.score = 4999999}, {0, 0, 0, 1, 0, 0, 0, 0}},
      {"score 5000000", {.score = 5000000}, {0, 0, 0, 1, 1, 0, 0, 0}},
      {"score 9999999", {.score = 9999999}, {0, 0, 0, 1, 1, 0, 0, 0}},
      // From below 3000000 to 10000000 in one frame: three entries at once.
      {"score 10000000", {.score = 10000000}, {0, 0, 0, 1, 1, 1, 0, 0}},
      {"everything", {.stage = 7, .ghostsEaten = 9, .score = 20000000}, {1, 0, 1, 1, 1, 1, 0, 0}},
  };
  for (const Case& c : cases) {
    SetEntries({});
    Apply(c.s);
    watcher_->Update();
    EXPECT_EQ(Current(), c.earned) << c.name;
  }
}

TEST_F(AchievementsWatcher, RandomModeEarnsNothing) {
  Apply({.stage = 7, .ghostsEaten = 8, .score = 10000000});
  RandomMode = 1;
  for (int i = 0; i < 3; ++i) {
    watcher_->Update();
    watcher_->FrozenUpdate();
  }
  EXPECT_EQ(Current(), Entries{});
  Apply({.stage = 4, .score = 10000000});
  watcher_->Update();
  EXPECT_EQ(Current(), Entries{});
  RandomMode = 0;
  watcher_->Update();
  EXPECT_EQ(Current(), (Entries{0, 1, 0, 1, 1, 1, 0, 0}));
}

TEST_F(AchievementsWatcher, EntriesNeverGoDown) {
  const Situation everything{.stage = 4, .ghostsEaten = 8, .score = 10000000};
  const Situation nothing{.stage = 2, .misses = 3};
  struct Case {
    Entries before;
    Situation s;
    Entries after;
  } cases[] = {
      // Seen entries stay seen, new ones stay new, when their condition holds
      // again...
      {{2, 2, 2, 2, 2, 2, 0, 0}, everything, {2, 2, 2, 2, 2, 2, 0, 0}},
      {{1, 1, 1, 1, 1, 1, 0, 0}, everything, {1, 1, 1, 1, 1, 1, 0, 0}},
      // ... and when it no longer holds (a first miss after stage 4 was
      // earned, a new stage's ghost count, a lower score).
      {{2, 1, 2, 1, 2, 1, 0, 0}, nothing, {2, 1, 2, 1, 2, 1, 0, 0}},
      // Only locked entries are earned; the last two are never touched.
      {{0, 2, 0, 1, 0, 2, 1, 2}, everything, {0, 2, 1, 1, 1, 2, 1, 2}},
      {{0, 0, 0, 0, 0, 0, 0, 0}, {.stage = 7, .score = 10000000}, {1, 0, 0, 1, 1, 1, 0, 0}},
  };
  for (const Case& c : cases) {
    SetEntries(c.before);
    Apply(c.s);
    watcher_->Update();
    watcher_->Update();
    EXPECT_EQ(Current(), c.after);
  }
}

// ---- the watcher in real stage scenes ----

// A next stage at `stage`, populated: its watcher exists.
void EnterPopulatedStage(harness::Game& game, int stage) {
  Stage = stage;
  RequestedScene = SceneNextStage;
  game.Frame();
  ASSERT_EQ(RequestedScene, SceneStay);
  game.Frame();
  ASSERT_EQ(TaskCount[GroupLast], 2);
}

// Points added while the world is frozen (the results' bonuses) or while
// the game is paused count in the frame they are added.
TEST(AchievementsInGame, ChecksWhileFrozenAndPaused) {
  harness::Game game;
  ASSERT_EQ(game.Start(), 0);
  EnterPopulatedStage(game, 2);
  FreezeFlag = true;
  Score = 3000000;
  game.Frame();
  EXPECT_EQ(Achievements[3], AchievementNew);
  Paused = true;
  Score = 5000000;
  game.Frame();
  EXPECT_EQ(Achievements[4], AchievementNew);
  EXPECT_EQ(Achievements[5], AchievementLocked);
}

// The stage number is raised by the goal's fade-out in the last frame of a
// stage (group 8), before the watcher's update (group 10): entries 0 and 1
// are earned there, not in the next stage.
TEST(AchievementsInGame, StageRaisedAtTheGoalEarnsInThatFrame) {
  struct Case {
    int from;
    int32_t misses;
    Entries earned;
  } cases[] = {
      {6, 0, {1, 0, 0, 0, 0, 0, 0, 0}},
      {6, 3, {1, 0, 0, 0, 0, 0, 0, 0}},
      {3, 0, {0, 1, 0, 0, 0, 0, 0, 0}},
      {3, 1, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "stage " << c.from << " misses " << c.misses);
    harness::Game game;
    ASSERT_EQ(game.Start(), 0);
    Misses = c.misses;
    EnterPopulatedStage(game, c.from);
    game.Frames(3);
    EXPECT_EQ(Current(), Entries{});
    Stage = c.from + 1;
    game.Frame();
    EXPECT_EQ(Current(), c.earned);
  }
}

// Eight ghosts must be eaten within one stage: the scene build sets the
// count back to 0.
TEST(AchievementsInGame, GhostsCountPerStage) {
  harness::Game game;
  ASSERT_EQ(game.Start(), 0);
  for (int stage = 2; stage <= 3; ++stage) {
    EnterPopulatedStage(game, stage);
    EXPECT_EQ(StageGhostsEaten, 0);
    StageGhostsEaten = 7;
    game.Frames(2);
    EXPECT_EQ(Achievements[2], AchievementLocked);
  }
  StageGhostsEaten = 8;
  game.Frame();
  EXPECT_EQ(Achievements[2], AchievementNew);
}

TEST(AchievementsInGame, RandomModeStageHasAWatcherThatEarnsNothing) {
  harness::Game game;
  ASSERT_EQ(game.Start(), 0);
  RandomMode = 1;
  EnterPopulatedStage(game, 7);
  Score = 10000000;
  game.Frames(3);
  EXPECT_EQ(Current(), Entries{});
}

}  // namespace
