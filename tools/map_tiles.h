// Tile numbers of the placeholder map-chip sheets. Tile t of a sheet is the
// 16 x 16 square at (16 (t % 16), 16 (t / 16)). The stage builder places these
// numbers in the layer files and the chip painters draw them, so both read
// them from here.
#pragma once

#include <cstdint>

namespace datagen {

// "vexo_col", the collision layer. Every non-zero tile is solid. Values with
// the low four bits set (15, 31, ...) are stone corners: the map loader turns
// the blocks they frame into tile 16 plus stone art, so tile 16 is clear
// (the stone layers draw those cells) and the corner tiles are only markers.
namespace ground {
constexpr uint8_t kGrassTop = 1;
constexpr uint8_t kGrassTopLeftEnd = 2;
constexpr uint8_t kGrassTopRightEnd = 3;
constexpr uint8_t kScorchedTop = 4;  // the floor under a hazard strip
constexpr uint8_t kLedgeLeft = 5;    // one-tile brick ledges
constexpr uint8_t kLedgeMiddle = 6;
constexpr uint8_t kLedgeRight = 7;
constexpr uint8_t kLedgeSingle = 8;
constexpr uint8_t kCrate = 9;
constexpr uint8_t kCrateTop = 10;
constexpr uint8_t kStoneFill = 12;    // inside a type-4 stone block, left as the layer file has it
constexpr uint8_t kStoneBottom = 13;  // bottom edge of a type-4 stone block, likewise
constexpr uint8_t kGrassTopBothEnds = 14;
constexpr uint8_t kConvertedStone = 16;
constexpr uint8_t kDirt = 17;
constexpr uint8_t kDirtLeftSide = 18;
constexpr uint8_t kDirtRightSide = 19;
constexpr uint8_t kDirtBothSides = 20;
constexpr uint8_t kDirtPebbles = 33;
// The top-left corner tile of a stone block of type s (0 .. 15).
constexpr uint8_t StoneCorner(int s) { return static_cast<uint8_t>(16 * s + 15); }
}  // namespace ground

// "vexo_deco", the decoration layer (layer 1), drawn in front of the
// collision layer. 1, 31 and 47 are the fruit-row trigger values that the
// game reads from this layer; they are clear on the sheet.
namespace deco {
constexpr uint8_t kTriggerA = 1;
constexpr uint8_t kTriggerB = 31;
constexpr uint8_t kTriggerC = 47;
constexpr uint8_t kTuftShort = 64;
constexpr uint8_t kTuftTall = 65;
constexpr uint8_t kTuftFlowers = 66;
constexpr uint8_t kDangerSign = 68;
constexpr uint8_t kSpikes = 80;  // animated: 80 .. 83
constexpr int kSpikeFrames = 4;
constexpr int kSpikeTicks = 8;
constexpr uint8_t kFlower = 96;  // animated: 96 .. 97
constexpr int kFlowerFrames = 2;
constexpr int kFlowerTicks = 24;
}  // namespace deco

// "vexo_back", shared by the scenery, hills, far and sky layers.
namespace back {
// Scenery (parallax 12, behind the collision layer).
constexpr uint8_t kTreeTopLeft = 16;  // canopy 16 17 / 32 33, trunk 48 49 (two rows)
constexpr uint8_t kBushLeft = 18;     // 18 19
constexpr uint8_t kFence = 20;
constexpr uint8_t kFenceEnd = 21;
constexpr uint8_t kCactusTop = 22;  // above 38
constexpr uint8_t kCactusBottom = 38;
constexpr uint8_t kFlagTop = 23;  // above 39
constexpr uint8_t kFlagPole = 39;
constexpr uint8_t kBannerTopLeft = 24;  // 24 25 26 / 40 41 42
constexpr uint8_t kRock = 27;
constexpr uint8_t kSignTop = 28;  // above 44
constexpr uint8_t kSignPost = 44;
// Hills (parallax 8, outlined).
constexpr uint8_t kHillFill = 64;
constexpr uint8_t kHillTop = 65;
constexpr uint8_t kHillRise = 66;  // the hill rises to the right
constexpr uint8_t kHillFall = 67;  // the hill falls to the right
constexpr uint8_t kHillPeak = 68;
// Far mountains and clouds (parallax 6).
constexpr uint8_t kMountainFill = 80;
constexpr uint8_t kMountainRise = 81;
constexpr uint8_t kMountainFall = 82;
constexpr uint8_t kMountainPeak = 83;
constexpr uint8_t kMountainTop = 84;
constexpr uint8_t kCloudTopLeft = 96;  // 96 97 98 / 112 113 114
// Sky (parallax 0): row r of the screen shows kSkyRow0 + min(r, 15); the sun
// covers two by two cells at kSunRow, kSunColumn.
constexpr uint8_t kSkyRow0 = 224;
constexpr uint8_t kSunTopLeft = 192;  // 192 193 / 208 209
constexpr int kSunRow = 2;
constexpr int kSunColumn = 25;
}  // namespace back

}  // namespace datagen
