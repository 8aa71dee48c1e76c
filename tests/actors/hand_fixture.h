// Actors made and updated by hand, without the frame loop: the task lists and
// the game's state emptied around each test, a view away from the map's
// corner (so that view and map points differ), and the player's published
// values set by hand: a running 48 x 48 player whose centre is placed.
#pragma once

#include <gtest/gtest.h>

#include "actors/actor_state.h"
#include "actors/player.h"
#include "shell/shell_state.h"
#include "shell/task.h"

namespace hand_test {

constexpr int kViewX = 1000;
constexpr int kViewY = 40;

class HandActorTest : public ::testing::Test {
 protected:
  void SetUp() override {
    DeleteAllTasks();
    ResetShellState();
    ResetActorProgramState();
    CameraX = kViewX;
    CameraY = kViewY;
    PlayerWidth = PlayerHeight = 48;
    PlayerState = PhaseRun;
  }
  void TearDown() override {
    DeleteAllTasks();
    ResetShellState();
    ResetActorProgramState();
  }

  static void PlacePlayer(double cx, double cy) {
    PlayerX = cx - PlayerWidth / 2;
    PlayerY = cy - PlayerHeight / 2;
  }
};

}  // namespace hand_test
