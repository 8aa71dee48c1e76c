// The task framework inside the real frame loop: registration, the sweep,
// the freeze, draw layers and the full-group report.
#include "shell/task.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "shell/shell_state.h"
#include "tests/support/harness.h"

namespace {

using harness::Game;

std::vector<std::string>& Log() {
  static std::vector<std::string> log;
  return log;
}

// Logs each update as "<name>" or "<name>:frozen"; can run a hook once.
class Probe : public Character {
 public:
  Probe(std::string name, int group, int layer = 0) : Character(-1, 0, 0), name(std::move(name)) {
    drawLayer = layer;
    CharRegist(group);
  }
  void Update() override {
    Log().push_back(name);
    if (hook) {
      auto h = hook;
      hook = nullptr;
      h(*this);
    }
    EnterDrawList();
  }
  void FrozenUpdate() override {
    Log().push_back(name + ":frozen");
    Character::FrozenUpdate();
  }
  void Draw() override {}
  std::string name;
  void (*hook)(Probe&) = nullptr;
};

// A probe that logs its end as "~<name>".
class Ending : public Probe {
 public:
  using Probe::Probe;
  ~Ending() override { Log().push_back("~" + name); }
};

class TaskScenario : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(game.Start(), 0);
    game.Frame();
    Log().clear();
  }
  std::vector<std::string> Names(int group) const {
    std::vector<std::string> out;
    for (int i = 0; i < TaskCount[group]; ++i)
      out.push_back(static_cast<Probe*>(TaskList[group][i])->name);
    return out;
  }
  Game game;
};

TEST_F(TaskScenario, RegisteredDuringUpdatesRunsNowOnlyInTheCurrentOrALaterGroup) {
  auto* spawner = new Probe("spawner", 4);
  spawner->hook = [](Probe&) {
    new Probe("same", 4);
    new Probe("later", 6);
    new Probe("earlier", 3);
  };
  game.Frame();
  EXPECT_EQ(Log(), (std::vector<std::string>{"spawner", "same", "later"}));
  Log().clear();
  game.Frame();
  EXPECT_EQ(Log(), (std::vector<std::string>{"earlier", "spawner", "same", "later"}));
}

TEST_F(TaskScenario, SweepMovesTheLastTaskIntoTheFreedSlot) {
  auto* first = new Probe("first", 6);
  new Probe("second", 6);
  new Probe("third", 6);
  first->dead = true;
  game.Frame();
  EXPECT_EQ(Names(6), (std::vector<std::string>{"third", "second"}));
  EXPECT_EQ(TaskList[6][0]->groupIndex, 0);
  EXPECT_EQ(Log(), (std::vector<std::string>{"third", "second"}));
}

TEST_F(TaskScenario, MovedTaskThatIsDeadIsSweptToo) {
  auto* a = new Probe("a", 6);
  new Probe("b", 6);
  auto* c = new Probe("c", 6);
  a->dead = true;
  c->dead = true;
  game.Frame();
  EXPECT_EQ(Names(6), (std::vector<std::string>{"b"}));
}

TEST_F(TaskScenario, LastTaskDeadMovesNothing) {
  new Probe("a", 6);
  auto* b = new Probe("b", 6);
  b->dead = true;
  game.Frame();
  EXPECT_EQ(Names(6), (std::vector<std::string>{"a"}));
}

TEST_F(TaskScenario, FreezeIsReadBeforeEveryTask) {
  auto* freezer = new Probe("freezer", 4);
  new Probe("after", 4);
  new Probe("late", 9);
  freezer->hook = [](Probe&) { FreezeFlag = true; };
  game.Frame();
  EXPECT_EQ(Log(), (std::vector<std::string>{"freezer", "after:frozen", "late:frozen"}));
  FreezeFlag = false;
}

TEST_F(TaskScenario, FullLayerSpillsBackAndAFullStackRefuses) {
  // Fill layer 12 by hand before the tasks enter, from inside the first
  // update of the frame.
  auto* filler = new Probe("filler", 3, 0);
  auto* spill = new Probe("spill", 3, 12);
  filler->hook = [](Probe& self) {
    for (int i = DrawCount[12]; i < kEntriesPerLayer; ++i) DrawList[12][DrawCount[12]++] = &self;
  };
  game.Frame();
  EXPECT_EQ(DrawCount[12], kEntriesPerLayer);
  ASSERT_GE(DrawCount[13], 1);
  EXPECT_EQ(DrawList[13][DrawCount[13] - 1], spill);

  auto* blocked = new Probe("blocked", 6, 12);
  filler->hook = [](Probe& self) {
    for (int layer = 12; layer < kDrawLayers; ++layer)
      while (DrawCount[layer] < kEntriesPerLayer) DrawList[layer][DrawCount[layer]++] = &self;
  };
  game.Frame();
  EXPECT_TRUE(blocked->drawn);
  for (int layer = 12; layer < kDrawLayers; ++layer)
    for (int i = 0; i < DrawCount[layer]; ++i) EXPECT_NE(DrawList[layer][i], blocked);
  filler->dead = true;
  game.Frame();  // the refused entries are gone with the next frame
}

TEST_F(TaskScenario, DeadOrNegativeLayerTaskIsNotEntered) {
  auto* hidden = new Probe("hidden", 6, -1);
  game.Frame();
  EXPECT_FALSE(hidden->drawn);
}

TEST_F(TaskScenario, TaskCreatedWhileFrozenStaysInvisibleUntilTheWorldRuns) {
  FreezeFlag = true;
  auto* late = new Probe("late", 6, 10);
  game.Frame();
  EXPECT_FALSE(late->drawn);
  FreezeFlag = false;
  game.Frame();
  EXPECT_TRUE(late->drawn);
}

TEST_F(TaskScenario, The420thTaskPutsTheErrorIntoTheCaption) {
  for (int i = 0; i < 419; ++i) new Probe("t", 7);
  EXPECT_EQ(inspect::WindowCaption(), "QUENDA-VOX");
  auto* last = new Probe("last", 7);
  EXPECT_EQ(inspect::WindowCaption(), "Error : Character::CharRegist() : Character over");
  EXPECT_EQ(last->groupIndex, 419);
  // One more is refused and cleaned up by the next sweep; the others run on.
  auto* over = new Probe("over", 7);
  EXPECT_TRUE(over->dead);
  EXPECT_EQ(TaskCount[7], 420);
  game.Frame();
  EXPECT_EQ(TaskCount[7], 420);
}

// A scene change ends every task of every group, each exactly once, so what
// the old scene made (and what its tasks hold) does not outlive it.
TEST_F(TaskScenario, ASceneChangeEndsEveryTaskOnce) {
  new Ending("first", 0);
  new Ending("middle", 7);
  new Ending("also", 7);
  new Ending("last", kTaskGroups - 1);
  RequestedScene = SceneTitle;
  game.Frame();
  std::vector<std::string> ends;
  for (const std::string& line : Log())
    if (line[0] == '~') ends.push_back(line);
  std::sort(ends.begin(), ends.end());  // which goes first is no concern here
  EXPECT_EQ(ends, (std::vector<std::string>{"~also", "~first", "~last", "~middle"}));
}

TEST_F(TaskScenario, DrawnTasksAppearOnScreenInLayerOrder) {
  // Two boxes at one place: layer 3 is drawn after (in front of) layer 9.
  struct Box : Character {
    Box(int layer, uint32_t c, int left = 10, int group = 6) : Character(-1, left, 0), colour(c) {
      drawLayer = layer;
      CharRegist(group);
    }
    void Update() override { EnterDrawList(); }
    void Draw() override {
      const int left = static_cast<int>(x);
      DrawRectangle(left, 10, left + 10, 20, colour, true);
    }
    uint32_t colour;
  };
  new Box(3, MakeColour(255, 0, 0));
  new Box(9, MakeColour(0, 0, 255));
  new Box(0, MakeColour(0, 255, 255));  // layer 0 is never drawn
  // The first and the last drawn layer, each alone in its place.
  new Box(28, MakeColour(0, 255, 0), 40);
  new Box(1, MakeColour(255, 255, 255), 70,
          10);  // updated last: nothing else enters layer 1 after it
  game.Frame();
  EXPECT_EQ(game.ScreenPixel(15, 15), MakeColour(255, 0, 0));
  EXPECT_EQ(game.ScreenPixel(45, 15), MakeColour(0, 255, 0));
  EXPECT_EQ(game.ScreenPixel(75, 15), MakeColour(255, 255, 255));
}

}  // namespace
