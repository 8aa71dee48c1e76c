// The first live task of a class, for the test harness and the programs that
// drive the real game from outside (the soak, the pad driver, the whole-game
// fuzz target). Header only: it needs nothing but the task lists.
#pragma once

#include "shell/task.h"

namespace harness {

// The first live task of class T in any task group, or null.
template <class T>
T* FindTask() {
  for (int g = 0; g < kTaskGroups; ++g)
    for (int i = 0; i < TaskCount[g]; ++i)
      if (T* task = dynamic_cast<T*>(TaskList[g][i])) return task;
  return nullptr;
}

}  // namespace harness
