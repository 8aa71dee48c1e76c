// Leaving a scene and building the next one.
#pragma once

// Writes the save file, deletes every task and resets the frame loop's flags.
void LeaveScene();
// Builds the scene that RequestedScene names (title, new game or next stage)
// and sets RequestedScene back to SceneStay.
void BuildScene();

// The chunk numbers of the stage to build (request 2 or 3, the stage number
// already raised, the mode), drawn after reseeding the random generator.
// out receives the five numbers passed to BuildStage.
void ChooseChunks(int request, int stage, int randomMode, int out[5]);
