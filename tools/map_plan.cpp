/*
 * Turns the recorded description of a stage part into its three layer grids. The builder calls
 * record what occupies each cell as a Solid kind, plus stone tile values, hazard columns, trigger
 * marks and scenery props. Finish then picks each collision tile from its cell's neighbours and
 * sprinkles pebbles, Decorate adds spikes, signs, triggers and grass, and the props go into
 * scenery last. Decorate reads the finished collision grid, so Finish must build that grid first.
 */
#include "tools/map_plan.h"

#include <algorithm>

#include "tools/map_tiles.h"

namespace datagen {

namespace {

// A small integer hash for the scattered details (grass, pebbles): the same
// part always gets the same picture.
uint32_t Mix(uint32_t a, uint32_t b) {
  // Wraps around in 32 bits, so the same (a, b) pair always gives the same value; callers take it
  // modulo a small count to pick a detail.
  uint32_t h = a * 0x9E3779B1u ^ (b + 0x7F4A7C15u + (a << 6) + (a >> 2));
  h ^= h >> 15;
  h *= 0x2C1B3C6Du;
  h ^= h >> 12;
  return h;
}

}  // namespace

StagePlan::StagePlan(int columns)
    : columns_(columns),
      solids_(static_cast<size_t>(columns) * kMapRows, Solid::kNone),
      stoneTiles_(columns, kMapRows),
      hazard_(static_cast<size_t>(columns), false) {
  // Every part starts with solid ground from kFloorRow to the bottom, so each column keeps a floor
  // whatever is added later.
  Ground(0, columns - 1, kFloorRow);
}

StagePlan::Solid StagePlan::At(int c, int r) const {
  // Cells outside the part read as empty and writes to them are dropped, so builders may pass
  // ranges that overhang the edges.
  if (c < 0 || r < 0 || c >= columns_ || r >= kMapRows) return Solid::kNone;
  return solids_[static_cast<size_t>(r) * columns_ + c];
}

void StagePlan::Put(int c, int r, Solid s) {
  if (c < 0 || r < 0 || c >= columns_ || r >= kMapRows) return;
  solids_[static_cast<size_t>(r) * columns_ + c] = s;
}

bool StagePlan::InHazard(int c) const {
  return c >= 0 && c < columns_ && hazard_[static_cast<size_t>(c)];
}

// Climbs from the bottom while cells are solid, so floating ledges and stones above a gap don't
// count. Floor only gives 15, Ground(…, 13) gives 13, and crates from row 12 sitting on the floor
// give 12.
int StagePlan::SurfaceRow(int c) const {
  int r = kMapRows;
  while (r > 0 && At(c, r - 1) != Solid::kNone) --r;
  return r;
}

void StagePlan::Ground(int c0, int c1, int topRow) {
  for (int c = c0; c <= c1; ++c)
    for (int r = topRow; r < kMapRows; ++r) Put(c, r, Solid::kGround);
}

void StagePlan::Ledge(int c0, int c1, int row) {
  for (int c = c0; c <= c1; ++c) Put(c, row, Solid::kLedge);
}

void StagePlan::Crates(int c0, int c1, int topRow) {
  // Crates fill only down to row 14, the row above the floor, since the floor is already ground.
  for (int c = c0; c <= c1; ++c)
    for (int r = topRow; r < kFloorRow; ++r) Put(c, r, Solid::kCrate);
}

void StagePlan::Stone(int c0, int r0, int w, int h, int type) {
  const int c1 = c0 + w - 1, r1 = r0 + h - 1;
  for (int r = r0; r <= r1; ++r) {
    for (int c = c0; c <= c1; ++c) {
      Put(c, r, Solid::kStone);
      // Only the four corners get a value. The other frame cells (left, right and top edges) stay
      // 0 though solid. For type 4 and above, the interior and the non-corner bottom edge get fill
      // and bottom tiles. A 3 x 3 type-0 block at (21, 12) marks (21, 12), (23, 12), (21, 14) and
      // (23, 14) with tile 15.
      const bool corner = (c == c0 || c == c1) && (r == r0 || r == r1);
      const bool frame = c == c0 || c == c1 || r == r0;  // what the loader converts
      uint8_t t = 0;
      if (corner)
        t = ground::StoneCorner(type);
      else if (!frame && type >= 4)
        t = r == r1 ? ground::kStoneBottom : ground::kStoneFill;
      stoneTiles_.Set(c, r, t);
    }
  }
}

void StagePlan::Hazard(int x, int width) {
  // Pixel span to columns: x 976, width 128 gives columns 61 .. 68. The start column is recorded
  // even if it lies outside the part.
  const int c0 = x / kTile, c1 = (x + width - 1) / kTile;
  for (int c = c0; c <= c1; ++c)
    if (c >= 0 && c < columns_) hazard_[static_cast<size_t>(c)] = true;
  hazardStarts_.push_back(c0);
}

void StagePlan::Trigger(int x, int y, uint8_t tile) {
  // The spawner looks at the sprite's top-left corner while it lies below y
  // and 1 to 9 pixels right of x; the sprite is 48 high and stands on the
  // floor at the lowest.
  const int c = x / kTile;
  // With y 160 the rows run from 161 / 16 = 10 to (240 − 48) / 16 = 12, so the mark goes in rows
  // 10, 11 and 12.
  for (int r = (y + 1) / kTile; r <= (kFloorRow * kTile - 48) / kTile; ++r)
    triggers_.push_back({c, r, tile});
}

void StagePlan::Tree(int c) {
  using namespace back;
  // Two columns by four rows. The last two rows both repeat the trunk tiles.
  props_.push_back({c,
                    2,
                    {kTreeTopLeft, kTreeTopLeft + 1, kTreeTopLeft + 16, kTreeTopLeft + 17,
                     kTreeTopLeft + 32, kTreeTopLeft + 33, kTreeTopLeft + 32, kTreeTopLeft + 33}});
}

void StagePlan::Bush(int c) { props_.push_back({c, 2, {back::kBushLeft, back::kBushLeft + 1}}); }

void StagePlan::Fence(int c0, int c1) {
  // Each fence column is its own one-wide prop, so an uneven stretch loses only the posts that
  // don't fit. The last column gets the end tile.
  for (int c = c0; c <= c1; ++c)
    props_.push_back({c, 1, {c == c1 ? back::kFenceEnd : back::kFence}});
}

void StagePlan::Rock(int c) { props_.push_back({c, 1, {back::kRock}}); }

void StagePlan::Cactus(int c) { props_.push_back({c, 1, {back::kCactusTop, back::kCactusBottom}}); }

void StagePlan::Flag(int c) { props_.push_back({c, 1, {back::kFlagTop, back::kFlagPole}}); }

void StagePlan::Banner(int c) {
  using namespace back;
  props_.push_back({c,
                    3,
                    {kBannerTopLeft, kBannerTopLeft + 1, kBannerTopLeft + 2, kBannerTopLeft + 16,
                     kBannerTopLeft + 17, kBannerTopLeft + 18}});
}

void StagePlan::Sign(int c) { props_.push_back({c, 1, {back::kSignTop, back::kSignPost}}); }

uint8_t StagePlan::CollisionTile(int c, int r) const {
  using namespace ground;
  // Beyond the part's ends the neighbouring part's floor continues.
  auto solidAt = [&](int cc, int rr) {
    // Past either end, floor rows count as ground, so a part's end columns show no dirt side where
    // they meet the next part.
    if (cc < 0 || cc >= columns_) return rr >= kFloorRow ? Solid::kGround : Solid::kNone;
    return At(cc, rr);
  };
  const Solid s = At(c, r);
  const bool leftOpen = solidAt(c - 1, r) == Solid::kNone;
  const bool rightOpen = solidAt(c + 1, r) == Solid::kNone;
  switch (s) {
    case Solid::kNone:
      return 0;
    case Solid::kStone:
      return stoneTiles_.At(c, r);
    case Solid::kCrate:
      // A crate with no crate above it shows a lid.
      return At(c, r - 1) == Solid::kCrate ? kCrate : kCrateTop;
    case Solid::kLedge: {
      const bool left = solidAt(c - 1, r) == Solid::kLedge,
                 right = solidAt(c + 1, r) == Solid::kLedge;
      if (left && right) return kLedgeMiddle;
      if (right) return kLedgeLeft;
      if (left) return kLedgeRight;
      return kLedgeSingle;
    }
    case Solid::kGround:
      break;
  }
  // Row 0 counts as exposed, since At returns empty above it. The floor under a hazard column is
  // scorched rather than grassed.
  if (At(c, r - 1) == Solid::kNone) {
    if (r == kFloorRow && InHazard(c)) return kScorchedTop;
    if (leftOpen && rightOpen) return kGrassTopBothEnds;
    if (leftOpen) return kGrassTopLeftEnd;
    if (rightOpen) return kGrassTopRightEnd;
    return kGrassTop;
  }
  if (leftOpen && rightOpen) return kDirtBothSides;
  if (leftOpen) return kDirtLeftSide;
  if (rightOpen) return kDirtRightSide;
  return kDirt;
}

void StagePlan::PlaceProp(const Prop& prop, TileGrid& scenery) const {
  // Each prop needs every column at one surface height and room above it. Any overlap with earlier
  // scenery or a solid cell skips the whole prop, so props added earlier win.
  const int rows = static_cast<int>(prop.tiles.size()) / prop.width;
  const int surface = SurfaceRow(prop.column);
  for (int k = 0; k < prop.width; ++k) {
    const int c = prop.column + k;
    if (c < 0 || c >= columns_ || SurfaceRow(c) != surface || surface - rows < 0) return;
  }
  for (int k = 0; k < prop.width; ++k)
    for (int j = 0; j < rows; ++j)
      if (scenery.At(prop.column + k, surface - rows + j) != 0 ||
          At(prop.column + k, surface - rows + j) != Solid::kNone)
        return;
  for (int k = 0; k < prop.width; ++k)
    for (int j = 0; j < rows; ++j)
      scenery.Set(prop.column + k, surface - rows + j,
                  prop.tiles[static_cast<size_t>(j * prop.width + k)]);
}

void StagePlan::Decorate(TileGrid& decoration, const TileGrid& collision, uint32_t seed) const {
  for (int c = 0; c < columns_; ++c)
    if (InHazard(c) && collision.At(c, kStripRow) == 0) decoration.Set(c, kStripRow, deco::kSpikes);
  for (const int c0 : hazardStarts_) {
    const int r = SurfaceRow(c0 - 1) - 1;
    // The sign stands on top of the column before the strip. It is skipped when the strip starts
    // at column 0 or continues an earlier strip.
    if (c0 > 0 && !InHazard(c0 - 1) && r >= 0) decoration.Set(c0 - 1, r, deco::kDangerSign);
  }
  for (const Mark& m : triggers_) decoration.Set(m.c, m.r, m.tile);
  // Grass on exposed ground, now and then a flower.
  for (int r = 0; r + 1 < kMapRows; ++r) {
    for (int c = 0; c < columns_; ++c) {
      if (At(c, r) != Solid::kNone || At(c, r + 1) != Solid::kGround || InHazard(c) ||
          InHazard(c - 1) || InHazard(c + 1) || decoration.At(c, r) != 0)
        continue;
      // Of the 16 hash values, 0–2 give short tufts, 3–4 tall tufts, 5 tufts with flowers and 6 a
      // flower. The other nine leave the cell bare.
      const uint32_t h = Mix(seed, static_cast<uint32_t>(r * columns_ + c)) % 16;
      if (h < 3)
        decoration.Set(c, r, deco::kTuftShort);
      else if (h < 5)
        decoration.Set(c, r, deco::kTuftTall);
      else if (h == 5)
        decoration.Set(c, r, deco::kTuftFlowers);
      else if (h == 6)
        decoration.Set(c, r, deco::kFlower);
    }
  }
}

StageLayers StagePlan::Finish(uint32_t seed) const {
  StageLayers layers{TileGrid(columns_, kMapRows), TileGrid(columns_, kMapRows),
                     TileGrid(columns_, kMapRows)};
  for (int r = 0; r < kMapRows; ++r) {
    for (int c = 0; c < columns_; ++c) {
      uint8_t t = CollisionTile(c, r);
      // Seeding with seed + 1 keeps the pebble choice apart from the grass choice for the same
      // cell. Only plain dirt, about one cell in six, gets pebbles.
      if (t == ground::kDirt && Mix(seed + 1, static_cast<uint32_t>(r * columns_ + c)) % 6 == 0)
        t = ground::kDirtPebbles;
      layers.collision.Set(c, r, t);
    }
  }
  Decorate(layers.decoration, layers.collision, seed);
  for (const Prop& p : props_) PlaceProp(p, layers.scenery);
  return layers;
}

}  // namespace datagen
