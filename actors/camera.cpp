// Placeholder until this task is built: creates nothing.
#include "actors/camera.h"

void CreateCameraTask() {}
