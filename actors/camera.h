// The camera: which part of the stage is on screen.
#pragma once

// Creates the camera of a stage scene.
void CreateCameraTask();
