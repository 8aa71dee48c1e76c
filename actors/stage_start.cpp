// Placeholder until this task is built: creates nothing.
#include "actors/stage_start.h"

void CreateStageStartTask() {}
