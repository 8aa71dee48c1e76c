// A stage part (the base area or one chunk) described by what stands in it:
// ground, ledges, crates, stone blocks, hazard strips, fruit-row triggers and
// scenery. Finish turns the description into the three layer grids, choosing
// each tile from its neighbours (grass on exposed ground, ledge ends, crate
// lids) so the parts need not spell out tile numbers.
//
// Columns and rows are tiles of the part; pixel positions are relative to
// the part's left edge, as the stage population gives them.
#pragma once

#include <cstdint>
#include <vector>

#include "tools/map_grid.h"

namespace datagen {

class StagePlan {
 public:
  // A part of `columns` tiles with the floor (rows 15 .. 17) all along it.
  explicit StagePlan(int columns);

  // Ground filling columns c0 .. c1 from topRow down to the bottom.
  void Ground(int c0, int c1, int topRow);
  // A floating brick ledge, one tile thick.
  void Ledge(int c0, int c1, int row);
  // A stack of crates from topRow down to the floor.
  void Crates(int c0, int c1, int topRow);
  // A stone block of w x h cells at (c0, r0): its four corner tiles of the
  // type's value; type 4 and above also get their interior and bottom edge,
  // which the map loader leaves to the layer file.
  void Stone(int c0, int r0, int w, int h, int type);
  // The spikes of a hazard strip covering pixels x .. x + width just above
  // the floor, a scorched floor under them and a danger sign before them.
  void Hazard(int x, int width);
  // The decoration-layer trigger tile of a fruit-row spawner standing at
  // (x, y): in its column, in every row where the top-left corner of the
  // player's sprite can be while the game tests it (below y, above the floor).
  void Trigger(int x, int y, uint8_t tile);

  // Scenery, standing on the ground stack of column c (skipped where it would
  // not stand free on one level).
  void Tree(int c);  // 2 x 4
  void Bush(int c);  // 2 x 1
  void Fence(int c0, int c1);
  void Rock(int c);
  void Cactus(int c);  // 1 x 2, marks a fruit-row trigger
  void Flag(int c);    // 1 x 2
  void Banner(int c);  // 3 x 2 "GOAL" board
  void Sign(int c);    // 1 x 2 arrow sign

  // The layers; `seed` varies the grass and pebbles between parts.
  StageLayers Finish(uint32_t seed) const;

 private:
  enum class Solid : uint8_t { kNone, kGround, kLedge, kCrate, kStone };
  struct Prop {
    int column;
    int width;
    std::vector<uint8_t> tiles;  // width x rows, row after row, 0 = nothing
  };

  Solid At(int c, int r) const;
  void Put(int c, int r, Solid s);
  bool InHazard(int c) const;
  // The top row of the solid stack that rises from the bottom of column c.
  int SurfaceRow(int c) const;
  uint8_t CollisionTile(int c, int r) const;
  void PlaceProp(const Prop& prop, TileGrid& scenery) const;
  void Decorate(TileGrid& decoration, const TileGrid& collision, uint32_t seed) const;

  int columns_;
  std::vector<Solid> solids_;
  TileGrid stoneTiles_;
  std::vector<bool> hazard_;  // per column
  struct Mark {
    int c, r;
    uint8_t tile;
  };
  std::vector<Mark> triggers_;
  std::vector<int> hazardStarts_;
  std::vector<Prop> props_;
};

}  // namespace datagen
