// quenda-golden-recorder: plays the golden games headless with scripted
// input, as a player would play them (keys only; nothing of the game is
// touched), and writes each recorded game and its .state file:
//
//   quenda-golden-recorder <output folder>
//
//   stage1_goal  stage 1 played to the goal door and on into stage 2, then
//                EXIT TO TITLE from the pause menu
//   game_over    a player who never moves, to GAME OVER and back to the title
//   time_out     stages played until the three minutes run out, through the
//                results to the title
//   random_mode  a game of the random mode to its goal, then EXIT TO TITLE
//
// Each recorded game is played back before it is written, and must verify.
// scripts/rewrite-golden-replays.sh runs this and commits what it wrote.
#include <cmath>
#include <cstdio>
#include <functional>
#include <string>

#include "actors/actor_state.h"
#include "actors/goal_door.h"
#include "actors/player.h"
#include "game/replay_run.h"
#include "game/replay_state.h"
#include "map/map_info.h"
#include "screens/game_over.h"
#include "screens/pause_menu.h"
#include "screens/status_display.h"
#include "screens/title.h"
#include "shell/replay.h"
#include "shell/shell_state.h"
#include "tests/golden/golden_files.h"
#include "tests/golden/runner.h"
#include "tests/support/harness.h"

namespace {

using golden::Runner;
using harness::FindTask;
using harness::Game;

constexpr int kMaxGameFrames = 20000;

// From the title through START GAME into the new game's first frame.
bool StartGame(Game& game, bool randomMode) {
  if (game.Start() != 0) return false;
  KeepRecordedStateLines(true);
  inspect::SetClockStep(20000);  // the frame pacing never waits
  game.Frames(40);
  RandomMode = randomMode ? 1 : 0;
  game.Tap(harness::KeyZ);
  return game.RunUntil([] { return LiveMap().layerCount > 0; }, 200);
}

// Pause, move to EXIT TO TITLE and choose it.
void ExitToTitle(Game& game) {
  game.ReleaseAll();
  game.Frames(2);
  game.Tap(harness::KeyEscape);
  game.RunUntil([] { return FindTask<GrompPauseMenuTask>() != nullptr; }, 10);
  game.Frames(3);
  game.Tap(harness::KeyDown);
  game.Tap(harness::KeyZ);
}

// Runs frames, one scripted step before each, until the recorded game ends.
// A step that returns false gives the try up.
bool PlayUntilRecorded(Game& game, const std::function<bool()>& step) {
  const std::string before = LastReplayWritten();
  for (int i = 0; i < kMaxGameFrames; ++i) {
    if (!step()) return false;
    if (!game.Frame()) return false;
    if (LastReplayWritten() != before && !LastReplayWritten().empty()) return true;
  }
  return false;
}

bool Stage1Goal(Game& game, int cadence) {
  if (!StartGame(game, false)) return false;
  Runner runner(cadence);
  int afterGoal = 0;
  return PlayUntilRecorded(game,
                           [&] {
                             if (Stage >= 2 && ++afterGoal == 180) {
                               ExitToTitle(game);
                               return true;
                             }
                             if (Stage == 1 && Lives < 2) return false;  // a miss before the goal
                             runner.Frame(game);
                             return true;
                           }) &&
         LastRecordedReplay().finalStage == 2;
}

bool GameOver(Game& game, int) {
  if (!StartGame(game, false)) return false;
  int shown = 0;
  return PlayUntilRecorded(game,
                           [&] {
                             game.ReleaseAll();
                             if (FindTask<VexoGameOverScreenTask>() != nullptr && ++shown % 90 == 0)
                               game.Hold(harness::KeyZ);
                             return true;
                           }) &&
         LastRecordedReplay().finalLives < 0;
}

bool TimeOut(Game& game, int cadence) {
  if (!StartGame(game, false)) return false;
  Runner runner(cadence);
  int results = 0;
  return PlayUntilRecorded(game,
                           [&] {
                             const KorbStatusDispTask* bar = FindTask<KorbStatusDispTask>();
                             if (bar != nullptr && bar->state >= ResultsLifeBonus) {
                               game.ReleaseAll();
                               if (++results % 30 == 0) game.Hold(harness::KeyZ);
                               return true;
                             }
                             if (Lives < 0) return false;  // game over before the time ran out
                             // Once the power ball has turned the tables, run on to the right: the
                             // door comes after the player.
                             if (PowerMode) {
                               game.ReleaseAll();
                               game.Hold(harness::KeyRight);
                               return true;
                             }
                             runner.Frame(game);
                             return true;
                           }) &&
         LastRecordedReplay().finalLives >= 0;
}

bool RandomModeGame(Game& game, int cadence) {
  if (!StartGame(game, true)) return false;
  Runner runner(cadence);
  int afterGoal = 0;
  return PlayUntilRecorded(game,
                           [&] {
                             if (Stage >= 2 && ++afterGoal == 120) {
                               ExitToTitle(game);
                               return true;
                             }
                             if (Stage == 1 && Lives < 2) return false;  // a miss before the goal
                             runner.Frame(game);
                             return true;
                           }) &&
         LastRecordedReplay().randomMode && LastRecordedReplay().finalStage == 2;
}

// Plays the recording back in a fresh game: it must verify, and its state
// lines become the .state file.
bool WriteGolden(const std::string& folder, const std::string& name, const Replay& replay,
                 const golden::Samples& recorded) {
  Game game;
  if (game.Start() != 0) return false;
  PlaybackOptions options;
  options.keepStateLines = true;
  const PlaybackReport report = PlayBackFast(replay, options);
  if (!report.Verified()) {
    std::fprintf(stderr, "%s: the recorded game does not verify: %s\n", name.c_str(),
                 report.why.c_str());
    for (const auto& [frame, line] : report.samples)
      if (frame == report.firstDifferentFrame)
        for (const auto& [f, l] : recorded)
          if (f == frame)
            for (const std::string& d : DifferingStateFields(line, l))
              std::fprintf(stderr, "  %s\n", d.c_str());
    return false;
  }
  std::string error;
  if (!WriteReplayFile(folder + "/" + name + ".qvr", replay, &error) ||
      !golden::WriteText(folder + "/" + name + ".state", golden::StateFileText(recorded))) {
    std::fprintf(stderr, "%s: cannot write into %s: %s\n", name.c_str(), folder.c_str(),
                 error.c_str());
    return false;
  }
  std::printf("%-12s %6u frames, %5zu bytes, score %d, stage %d, lives %d\n", name.c_str(),
              replay.frameCount, EncodeReplay(replay).size(), replay.finalScore, replay.finalStage,
              replay.finalLives);
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: %s <output folder>\n", argv[0]);
    return 2;
  }
  const std::string folder = argv[1];
  using Scenario = bool (*)(Game&, int);
  const Scenario scenarios[] = {Stage1Goal, GameOver, TimeOut, RandomModeGame};
  int index = 0;
  for (const char* name : golden::kNames) {
    bool done = false;
    // Another rhythm of jumps when a game goes wrong.
    for (int cadence = 45; cadence < 85 && !done; ++cadence) {
      Replay replay;
      golden::Samples recorded;
      {
        Game game;
        if (!scenarios[index](game, cadence)) continue;
        replay = LastRecordedReplay();
        recorded = RecordedStateLines();
        // No start time: a rewrite of a game that plays as before changes
        // no byte.
        replay.startTime = 0;
      }
      done = WriteGolden(folder, name, replay, recorded);
    }
    if (!done) {
      std::fprintf(stderr, "%s: no try played the game through\n", name);
      return 1;
    }
    ++index;
  }
  return 0;
}
