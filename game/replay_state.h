// The state line of a game, that replay digests are taken from.
#pragma once

#include <string>
#include <vector>

// One line of "Name=value" fields separated by blanks, doubles written so
// that they read back exactly:
// - every global the game's rules keep (shell/shell_state.h,
//   actors/actor_state.h, the map's scroll, chunks, size and solid
//   rectangles, the screens' single-task flags), but those a replay does not
//   carry or that play no part in the rules: the screen mode, the player's
//   achievements and option unlock, the other mode's hi-score and the version
//   texts, sound, input, picture handles, the real clock, TrainCarsCut (a
//   count since the program started) and the random generator's position
//   (the platform's own; the seeds are in the replay);
// - for each of the eleven task groups, its count and a hash of the fields
//   every task has (Character), of every task in list order, but the graph
//   handle. What a task class adds of its own is not hashed.
// tests/game/replay_state_test.cpp holds the list of what is in and why the
// rest is out, and fails for any variable of the game's code that is in
// neither (it reads the game library's symbol table): a new one goes into the
// line or into that list. replay_state.cpp names every field of Character,
// HitRecord, MapInfo and SolidRect, and stops compiling when one is added.
std::string ReplayStateLine();
// The names of the fields of two state lines whose values differ, with both
// values: "Score 1200 (expected 1100)", in the order of the line.
std::vector<std::string> DifferingStateFields(const std::string& actual,
                                              const std::string& expected);
