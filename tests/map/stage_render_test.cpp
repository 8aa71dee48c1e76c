// Whole composed stages of the normal mode, rendered into pictures.
#include "tests/support/stage_render.h"

#include <gtest/gtest.h>

#include "map/map_info.h"
#include "map/map_query.h"
#include "shell/shell_state.h"
#include "tests/support/harness.h"

namespace {

// One stage to compose: the width in tiles the map must have and the six segment values it must
// hold, compared index by index.
struct StageCase {
  int stage;
  int widthTiles;  // 32 + 72 per chunk
  int segments[6];
};

class StageRender : public ::testing::TestWithParam<StageCase> {};

TEST_P(StageRender, ComposesAndRendersTheWholeStage) {
  const StageCase& c = GetParam();
  harness::Game game;
  ASSERT_EQ(game.Start(), 0);
  game.Frame();
  // Stage 1 is reached through a new game; any other stage by setting Stage and then requesting
  // the next-stage scene.
  if (c.stage == 1) {
    RequestedScene = SceneNewGame;
  } else {
    Stage = c.stage;
    RequestedScene = SceneNextStage;
  }
  game.Frame();
  // The frame has consumed the request, so the map checked below is the composed one.
  ASSERT_EQ(RequestedScene, SceneStay);
  const MapInfo& map = LiveMap();
  EXPECT_EQ(map.widthTiles, c.widthTiles);
  EXPECT_EQ(MapPixelWidth, c.widthTiles * 16);
  for (int k = 0; k < 6; ++k) EXPECT_EQ(map.segments[k], c.segments[k]) << k;

  const std::string path =
      harness::OutputDir() + "/stage" + std::to_string(c.stage) + "_normal.png";
  plat::Surface picture;
  ASSERT_TRUE(harness::RenderStageToPng(path, &picture));
  const int w = picture.w;
  EXPECT_EQ(w, c.widthTiles * 16);
  EXPECT_EQ(picture.h, 288);
  // The floor is drawn all along the stage.
  int floorColumns = 0;
  // Samples one pixel per tile and counts a column as floor when row 250 differs from row 100 with
  // alpha masked off; for 176 tiles, more than 158 must differ.
  for (int x = 0; x < w; x += 16)
    if ((picture.Row(250)[x] & 0xFFFFFF) != (picture.Row(100)[x] & 0xFFFFFF)) ++floorColumns;
  EXPECT_GT(floorColumns, w / 16 * 9 / 10);
}

// Widths follow 32 + 72 per chunk: 176 is two chunks and 392 is five.
INSTANTIATE_TEST_SUITE_P(Normal, StageRender,
                         ::testing::Values(StageCase{1, 176, {1, 3, 30, 0, 0, 0}},
                                           StageCase{4, 392, {1, 3, 5, 4, 2, 30}}),
                         [](const auto& info) {
                           return "Stage" + std::to_string(info.param.stage);
                         });

}  // namespace
