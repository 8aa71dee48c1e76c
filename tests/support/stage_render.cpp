/*
 * Draws every layer of the live map, back to front by draw layer, into an offscreen picture as
 * wide as the map, then saves it as PNG and optionally copies its pixels. Each layer's scroll and
 * offset are changed only while it draws, and the caller's draw target is put back.
 */
#include "tests/support/stage_render.h"

#include <algorithm>

#include "map/map_info.h"
#include "platform/platform.h"
#include "platform/probe.h"
#include "shell/shell_state.h"

namespace harness {

bool RenderStageToPng(const std::string& path, plat::Surface* pixels) {
  MapInfo& map = LiveMap();
  if (map.layerCount == 0 || !map.layers) return false;
  const int width = map.widthTiles * kTileSize;
  const int32_t picture = MakeOffscreen(width, kLogicalHeight, false);
  if (picture <= 0) return false;
  // Kept so that the caller's draw target is restored once the picture is done.
  const int32_t previousTarget = inspect::CurrentDrawTarget();
  SetDrawTarget(picture);
  ClearDrawTarget();
  const int layers = map.layerCount + 2;
  // Back to front, as the draw pass does: layer 28 first, entries in order.
  for (int drawLayer = 28; drawLayer >= 1; --drawLayer) {
    for (int i = 0; i < layers; ++i) {
      LayerData& layer = map.layers[i];
      if (layer.drawLayer != drawLayer) continue;
      const int32_t scrollX = layer.scrollX, scrollY = layer.scrollY;
      const int32_t offsetX = layer.drawOffsetX;
      // One screen-wide window after another, each shifted into place.
      for (int x0 = 0; x0 < width; x0 += kLogicalWidth) {
        SetClipRect(x0, 0, std::min(width, x0 + kLogicalWidth), kLogicalHeight);
        // With a 512-wide screen, a 1200-pixel map draws windows at x0 = 0, 512 and 1024, the last
        // one clipped at 1200.
        layer.scrollX = x0;
        layer.scrollY = 0;
        layer.drawOffsetX = offsetX + x0;
        layer.Draw();
      }
      // Restores the live scroll values, so that the running game is left as it was.
      layer.scrollX = scrollX;
      layer.scrollY = scrollY;
      layer.drawOffsetX = offsetX;
    }
  }
  const bool ok = inspect::SaveGraphPng(path, picture);
  // Copied before ReleaseHandle frees the picture.
  if (pixels != nullptr) *pixels = *inspect::GraphPixels(picture);
  SetDrawTarget(previousTarget);
  ReleaseHandle(picture);
  return ok;
}

}  // namespace harness
