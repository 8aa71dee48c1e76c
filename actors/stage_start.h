// The population of a stage.
#pragma once

// Creates the stage population task of a stage scene.
void CreateStageStartTask();
