// Placeholder sprites of the player and the other actors.
#include "tools/canvas.h"
#include "tools/datagen.h"

namespace datagen {

void DrawCommonActors(Canvas& /*common*/) {}

}  // namespace datagen
