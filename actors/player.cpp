// Placeholder until the player is built: creates nothing.
#include "actors/player.h"

Character* CreatePlayerTask() { return nullptr; }
