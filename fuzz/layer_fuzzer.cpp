// The layer loaders and the field reader on any bytes. The input is up to
// three parts (see fuzz::kPartSeparator):
//   1. a tile-animation file, map/mapchips/<chip>.txt (LayerData::LoadTileAnims)
//   2. a layer file, map/<layer>.lyr (LayerData::LoadTiles)
//   3. the grid's width, height, scroll and parallax as text fields
// Without a separator the whole input serves as both files. Every part also
// goes through ReadMapField field by field from every start. The loaded layer
// is then queried and drawn, plainly, outlined and glowing, as the stage does.
#include <algorithm>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>

#include "fuzz/fuzz_support.h"
#include "game/game_main.h"
#include "map/layer.h"
#include "map/map_info.h"
#include "platform/platform.h"
#include "platform/probe.h"
#include "shell/shell_state.h"

namespace {

int32_t g_screen = 0;
int32_t g_sheet = 0;

bool Terminated(const char16_t* s, int capacity) {
  for (int i = 0; i < capacity; ++i)
    if (s[i] == 0) return true;
  return false;
}

// ReadMapField over a copy of exactly the text's bytes (so that a read past
// them is caught), field by field from `start` to the end.
void ReadFields(std::string_view text, int start) {
  const int n = static_cast<int>(text.size());
  std::unique_ptr<uint8_t[]> bytes(new uint8_t[text.size() + (text.empty() ? 1 : 0)]);
  std::memcpy(bytes.get(), text.data(), text.size());
  int pos = start;
  int fields = 0;
  while (pos < n) {
    char16_t field[64];
    for (char16_t& c : field) c = u'?';
    const int next = ReadMapField(field, bytes.get(), n, pos);
    FUZZ_CHECK(next > pos && next <= n);  // always moves on, never past the end
    FUZZ_CHECK(Terminated(field, 64));
    for (int i = 0; field[i] != 0; ++i) FUZZ_CHECK(field[i] >= 33 && field[i] <= 126);
    pos = next;
    ++fields;
  }
  // At or past the end: an empty field, the position given back.
  char16_t field[64];
  field[0] = u'?';
  FUZZ_CHECK(ReadMapField(field, bytes.get(), n, pos) == pos && field[0] == 0);
  FUZZ_CHECK(fields <= n);
}

int Field(std::string_view text, int* pos, int lo, int hi) {
  char16_t field[64];
  *pos = ReadMapField(field, reinterpret_cast<const uint8_t*>(text.data()),
                      static_cast<int>(text.size()), *pos);
  const int v = ParseWideInt(field);
  return v < lo ? lo : (v > hi ? hi : v);
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  fuzz::PrivateFolder();
  std::filesystem::create_directories("map/mapchips");
  ResetProgramState();
  inspect::UseHeadless(true);
  if (PlatformInit() != 0) std::abort();
  g_screen = MakeOffscreen(kLogicalWidth, kLogicalHeight, false);
  g_sheet = LoadImageFile((fuzz::DataDir() + "/map/mapchips/vexo_col.png").c_str());
  if (g_sheet <= 0) std::abort();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz::EnterPrivateFolder();
  const auto parts = fuzz::SplitInput(data, size, 3);
  const std::string_view anims = *parts[0];
  const std::string_view tiles = parts[1] ? *parts[1] : anims;
  const std::string_view shape = parts[2] ? *parts[2] : std::string_view();

  for (const auto& part : parts) {
    if (!part) continue;
    ReadFields(*part, 0);
    if (!part->empty())
      ReadFields(*part, static_cast<int>(fuzz::HashBytes(data, size) % part->size()));
  }

  fuzz::WriteFile("map/mapchips/fuzz.txt", anims);
  fuzz::WriteFile("map/fuzz.lyr", tiles);
  auto layer = std::make_unique<LayerData>();
  FormatWide(layer->chipName, u"fuzz");
  FormatWide(layer->layerName, u"fuzz");
  const int animPos = layer->LoadTileAnims();
  FUZZ_CHECK(animPos >= 0 && static_cast<size_t>(animPos) <= anims.size());
  const int got = layer->LoadTiles();
  FUZZ_CHECK(got == static_cast<int>(std::min<size_t>(tiles.size(), kLayerGridTiles)));
  FUZZ_CHECK(std::memcmp(layer->tiles, tiles.data(), static_cast<size_t>(got)) == 0);
  for (int i = got; i < kLayerGridTiles; ++i) FUZZ_CHECK(layer->tiles[i] == 0);

  int pos = 0;
  layer->widthTiles = Field(shape, &pos, 0, kLayerGridTiles);
  layer->heightTiles = Field(shape, &pos, 0, kLayerGridTiles);
  if (layer->widthTiles == 0 && layer->heightTiles == 0) {
    layer->widthTiles = 72;
    layer->heightTiles = 18;
  }
  const int kMaxPixels = kLayerGridTiles * kTileSize;
  layer->scrollX = Field(shape, &pos, -kMaxPixels, kMaxPixels);
  layer->scrollY = Field(shape, &pos, -kMaxPixels, kMaxPixels);
  layer->alpha = static_cast<uint8_t>(Field(shape, &pos, 0, 255));
  layer->glow = Field(shape, &pos, 0, 1) == 1;
  layer->drawOffsetX = Field(shape, &pos, -1024, 1024);
  layer->drawOffsetY = Field(shape, &pos, -1024, 1024);
  layer->sheet = g_sheet;
  layer->ownsSheet = false;

  // Queries across the grid and up to well beside it.
  const int64_t w = int64_t{kTileSize} * layer->widthTiles;
  const int64_t h = int64_t{kTileSize} * layer->heightTiles;
  for (int64_t y = -1300; y <= h + 1300; y += std::max<int64_t>(h / 7, 97)) {
    for (int64_t x = -1300; x <= w + 1300; x += std::max<int64_t>(w / 9, 89)) {
      const int t = layer->GetTile(static_cast<int>(x - layer->scrollX),
                                   static_cast<int>(y - layer->scrollY), false);
      FUZZ_CHECK(t >= 0 && t <= 255);
    }
  }
  for (int t = 0; t < 256; ++t) {
    for (int clock : {0, 1, 7, 255, 1000, 123456}) {
      TileAnimClock = clock;
      const int a = layer->AnimatedTile(t);
      FUZZ_CHECK(t == 0 ? a == 0 : (a >= t && a < t + 256));
    }
  }

  SetDrawTarget(g_screen);
  TileAnimClock = static_cast<int>(fuzz::HashBytes(data, size) & 0xFFFF);
  layer->outlined = false;
  layer->Draw();
  layer->outlined = true;
  layer->Draw();
  return 0;
}
