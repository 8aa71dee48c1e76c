// Tile layers: loading a layer's grid and tile animations, the tile query
// with its stretched edges, and drawing a layer plainly or outlined.
#include "map/layer.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "map/map_info.h"
#include "map/solid_rects.h"
#include "platform/platform.h"
#include "shell/report.h"
#include "shell/shell_state.h"

namespace {

// Tile-animation files larger than this are not read: 30 entries of three
// 63-character fields are under 6 KB, and the rest leaves room for comments.
constexpr int64_t kMaxTileAnimBytes = 64 << 10;

// How far beside the grid its edge rows and columns still repeat.
constexpr int64_t kStretch = 1200;
// The drawn window: 34 columns and 20 rows of tiles from screen (-16, -16).
constexpr int kWindowColumns = 34;
constexpr int kWindowRows = 20;

}  // namespace

int GlowParam(int clock) {
  const int c = (clock % 104 + 104) % 104;
  return 5 * (c < 52 ? c : 103 - c);
}

LayerData::LayerData() {
  layerName[0] = 0;
  chipName[0] = 0;
  std::memset(tiles, 0, sizeof tiles);
}

LayerData::~LayerData() {
  if (ownsSheet && sheet > 0) ReleaseHandle(sheet);
}

int LayerData::LoadTiles() {
  std::memset(tiles, 0, sizeof tiles);
  char16_t path[128];
  FormatWide(path, u"./map/%s.lyr", layerName);
  const int32_t file = OpenFileForRead(path);
  if (file == 0) return -2;
  // A file longer than the grid is read only up to the grid's end: the rest
  // has nowhere to go, and reading it all would overrun the grid.
  const int64_t size = FileSizeOf(path);
  const int64_t result =
      size < 0 ? -1 : ReadFileBytes(tiles, std::min<int64_t>(size, kLayerGridTiles), file);
  ReleaseHandle(file);
  return static_cast<int>(result);
}

int LayerData::LoadTileAnims() {
  char16_t path[128];
  FormatWide(path, u"./map/mapchips/%s.txt", chipName);
  char utf8Path[512];
  WideToUtf8(path, utf8Path, sizeof utf8Path);
  for (TileAnim& anim : anims) anim.baseTile = 0;
  std::vector<uint8_t> text;
  const int code = ReadMapText(utf8Path, kMaxTileAnimBytes, &text);
  if (code == -1) return 0;
  if (code == -2) return -2;
  // A failed read (or a file too large to be one) leaves no text: no animations.
  const int length = static_cast<int>(text.size());
  const uint8_t* bytes = text.data();
  int pos = 0;
  int stored = 0;
  int badLines = 0, firstBadLine = 0, lastBadLine = 0;
  char16_t field[64];
  while (stored < kTileAnims && pos < length) {
    // An entry is three numbers, each kept in 8 bits: the tile, its frames
    // and ticks per frame, none of them 0. Anything else (random bytes, a
    // cut-off line) is no animation: the entry is not stored, and reading
    // goes on at the next line, so that one bad line does not shift the
    // entries after it.
    const int start = pos;
    uint8_t value[3];
    bool good = true;
    for (uint8_t& v : value) {
      pos = ReadMapField(field, bytes, length, pos);
      const char16_t* p = (field[0] == u'+' || field[0] == u'-') ? field + 1 : field;
      v = static_cast<uint8_t>(ParseWideInt(field));
      if (*p < u'0' || *p > u'9' || v == 0) good = false;
    }
    if (good) {
      anims[stored++] = {value[0], value[1], value[2]};
      continue;
    }
    // Nothing but blank lines and comments left: that is the end, not damage.
    int first = start;
    while (first < length && (bytes[first] == '\n' || bytes[first] == '\r' || bytes[first] == '#' ||
                              bytes[first] < 33 || bytes[first] > 126)) {
      if (bytes[first] == '#')
        while (first < length && bytes[first] != '\n') ++first;
      else
        ++first;
    }
    if (first >= length) break;
    const int line = 1 + static_cast<int>(std::count(bytes, bytes + first, '\n'));
    if (badLines++ == 0) firstBadLine = line;
    lastBadLine = line;
    // On to the line after the one the bad entry started on.
    pos = first;
    while (pos < length && bytes[pos] != '\n') ++pos;
    if (pos < length) ++pos;
  }
  if (badLines > 0) {
    std::string message = "the tile animations " + ShownPath(utf8Path) + " are damaged: ";
    message += badLines == 1
                   ? "line " + std::to_string(firstBadLine) + " is"
                   : std::to_string(badLines) + " lines (" + std::to_string(firstBadLine) + " to " +
                         std::to_string(lastBadLine) + ") are";
    message += " no animation (tile, frames, ticks: three numbers, none 0) and ignored";
    ReportDamagedFile(utf8Path, message);
  }
  return pos;
}

int LayerData::GetTile(int sx, int sy, bool withRects) const {
  const int64_t px = static_cast<int64_t>(scrollX) + sx;
  const int64_t py = static_cast<int64_t>(scrollY) + sy;
  if (withRects) {
    const int k = FindSolidRect(static_cast<double>(px), static_cast<double>(py));
    if (k != -1) return -k;
  }
  // A grid without rows or columns has no tiles and no edges to stretch.
  if (widthTiles <= 0 || heightTiles <= 0) return 0;
  const int64_t w = int64_t{kTileSize} * widthTiles;
  const int64_t h = int64_t{kTileSize} * heightTiles;
  const bool insideX = px >= 0 && px < w;
  const bool insideY = py >= 0 && py < h;
  if (!insideX && !insideY) return 0;  // diagonally beside a corner: empty
  if (px < -kStretch || px > w + kStretch || py < -kStretch || py > h + kStretch) return 0;
  // Beside the grid on one side: the edge column or row of that side repeats.
  const int64_t column = px < 0 ? 0 : (px >= w ? widthTiles - 1 : px / kTileSize);
  const int64_t row = py < 0 ? 0 : (py >= h ? heightTiles - 1 : py / kTileSize);
  // A width times height beyond the grid's capacity reads only the grid.
  const int64_t index = row * widthTiles + column;
  return index < kLayerGridTiles ? tiles[index] : 0;
}

int LayerData::AnimatedTile(int t) const {
  if (t <= 0) return t;
  for (const TileAnim& anim : anims) {
    if (anim.baseTile != t) continue;
    // An entry without frames or ticks cannot step: the tile stays as it is
    // (the frame computation would divide by zero).
    if (anim.frameCount == 0 || anim.frameTicks == 0) return t;
    const uint32_t clock = static_cast<uint32_t>(TileAnimClock);
    return t + static_cast<int>(clock / anim.frameTicks % anim.frameCount);
  }
  return t;
}

void LayerData::DrawPass(int dx, int dy) const {
  const int x0 = -(scrollX % kTileSize) + drawOffsetX + dx;
  const int y0 = -(scrollY % kTileSize) + drawOffsetY + dy;
  for (int r = 0; r < kWindowRows; ++r) {
    const int sy = (r - 1) * kTileSize;
    for (int c = 0; c < kWindowColumns; ++c) {
      const int sx = (c - 1) * kTileSize;
      int t = GetTile(sx, sy, false);
      if (t <= 0) continue;
      t = AnimatedTile(t);
      DrawPart(sx + x0, sy + y0, kTileSize * (t % 16), kTileSize * (t / 16), kTileSize, kTileSize,
               sheet, true, false, false);
    }
  }
}

void LayerData::Draw() {
  if (outlined) {
    DrawOutlined();
    return;
  }
  SetBlend(BlendAlpha, alpha);
  SetColourMultiply(brightR, brightG, brightB);
  DrawPass(0, 0);
  SetBlend(BlendNone, 0);
  SetColourMultiply(255, 255, 255);
}

void LayerData::DrawOutlined() {
  // Four black half-transparent copies one pixel below, above, right and left.
  static constexpr int kEdge[4][2] = {{0, 1}, {0, -1}, {1, 0}, {-1, 0}};
  SetColourMultiply(0, 0, 0);
  for (const auto& offset : kEdge) {
    SetBlend(BlendAlpha, alpha / 2);
    DrawPass(offset[0], offset[1]);
  }
  SetBlend(BlendAlpha, alpha);
  SetColourMultiply(brightR, brightG, brightB);
  DrawPass(0, 0);
  if (glow) {
    SetBlend(BlendAdd, GlowParam(TileAnimClock));
    DrawPass(0, 0);
  }
  SetBlend(BlendNone, 0);
  SetColourMultiply(255, 255, 255);
}
