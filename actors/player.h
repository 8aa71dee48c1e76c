// The player character.
#pragma once

#include "shell/task.h"

// Creates the player at the live map's first start point (the stage
// population calls it on its first update) and returns it.
Character* CreatePlayerTask();
