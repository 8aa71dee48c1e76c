/*
 * Holds the task and draw tables. A Character enters a group slot with CharRegist and is updated
 * by RunUpdatePass. It joins a draw layer with EnterDrawList and is drawn by RunDrawPass.
 * SweepDeadTasks deletes it once its dead flag is set. Tasks refused by a full group are never
 * listed, but they are still deleted.
 */
#include "shell/task.h"

#include <cmath>
#include <vector>

#include "platform/platform.h"
#include "shell/shell_state.h"

Character* TaskList[kTaskGroups][kTasksPerGroup];
int32_t TaskCount[kTaskGroups];
IDraw* DrawList[kDrawLayers][kEntriesPerLayer];
int32_t DrawCount[kDrawLayers];

namespace {
// Tasks that arrived at a group already holding 420: never updated or drawn,
// deleted by the next sweep (or teardown) so that nothing is lost track of.
std::vector<Character*>& Refused() {
  static std::vector<Character*> refused;
  return refused;
}
}  // namespace

Character::Character(int32_t kind, int32_t x, int32_t y) : kind(kind), x(x), y(y) {}

void Character::Draw() {
  if (dead) return;
  // Positions are truncated toward zero, then shifted by the camera, so x = -0.5 lands on column 0
  // - CameraX.
  DrawPart(static_cast<int>(std::trunc(x)) - CameraX, static_cast<int>(std::trunc(y)) - CameraY,
           srcX, srcY, width, height, graph, true, flip, false);
}

void Character::Update() {}

void Character::FrozenUpdate() {
  // While the world is frozen, a task that was drawn before re-enters the draw list, so it stays
  // visible without moving.
  if (drawn) EnterDrawList();
}

void Character::CharRegist(int g) {
  if (g < 0 || g >= kTaskGroups) return;
  const int32_t slot = TaskCount[g];
  // A refused task is marked dead and kept in Refused, so it is never updated but is still deleted
  // by the next sweep or teardown.
  if (slot >= kTasksPerGroup) {
    dead = true;
    Refused().push_back(this);
    return;
  }
  TaskList[g][slot] = this;
  groupIndex = slot;
  TaskCount[g] = slot + 1;
  group = static_cast<uint8_t>(g);
  // The caption is set by the registration that fills the last slot, so the task that does it is
  // kept.
  if (TaskCount[g] >= kTasksPerGroup)
    SetWindowCaption("Error : Character::CharRegist() : Character over");
}

void Character::EnterDrawList() {
  if (dead || drawLayer < 0) return;
  // A full layer spills into the next higher one. drawn is set even when every layer from
  // drawLayer to 28 is full and the task was not entered.
  for (int layer = drawLayer; layer < kDrawLayers; ++layer) {
    if (DrawCount[layer] < kEntriesPerLayer) {
      DrawList[layer][DrawCount[layer]++] = this;
      break;
    }
  }
  drawn = true;
}

void SweepDeadTasks() {
  for (int g = 0; g < kTaskGroups; ++g) {
    int32_t slot = 0;
    while (slot < TaskCount[g]) {
      Character* task = TaskList[g][slot];
      if (!task->dead) {
        ++slot;
        continue;
      }
      delete task;
      TaskList[g][slot] = nullptr;
      // The group's last task is swapped into the freed slot, so order within a group is not kept.
      const int32_t last = --TaskCount[g];
      if (last != slot) {
        TaskList[g][slot] = TaskList[g][last];
        TaskList[g][last] = nullptr;
        TaskList[g][slot]->groupIndex = slot;
      }
      // The same slot again: the task moved into it may be dead too.
    }
  }
  for (Character* task : Refused()) delete task;
  Refused().clear();
}

void RunUpdatePass() {
  // Group 0 is never updated. TaskCount is read again on each step, so tasks added during the pass
  // run in it.
  for (int g = 1; g < kTaskGroups; ++g) {
    for (int32_t i = 0; i < TaskCount[g]; ++i) {
      Character* task = TaskList[g][i];
      if (FreezeFlag) {
        task->FrozenUpdate();
      } else {
        task->Update();
      }
    }
  }
}

const IDraw* DrawingNow = nullptr;

void RunDrawPass() {
  for (int layer = kDrawLayers - 1; layer >= 1; --layer) {
    for (int32_t i = 0; i < DrawCount[layer]; ++i) {
      DrawingNow = DrawList[layer][i];
      DrawList[layer][i]->Draw();
    }
  }
  DrawingNow = nullptr;
}

void ClearDrawLayers() {
  // Only the counts are reset; the old pointers stay in place but are no longer reached.
  for (int32_t& count : DrawCount) count = 0;
}

void DeleteAllTasks() {
  for (int g = 0; g < kTaskGroups; ++g) {
    for (int32_t i = 0; i < TaskCount[g]; ++i) delete TaskList[g][i];
    for (Character*& slot : TaskList[g]) slot = nullptr;
    TaskCount[g] = 0;
  }
  for (Character* task : Refused()) delete task;
  Refused().clear();
}
