// Shared by the tests of the title, the option settings, the status display,
// the results and the game-over screen: a new game run to GO through the real
// frame loop, the sounds played, and checks of what is drawn onto a black
// screen (sheet parts, texts in the bitmap fonts, black regions).
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "actors/player.h"
#include "platform/platform.h"
#include "platform/probe.h"
#include "screens/status_display.h"
#include "shell/sheets.h"
#include "shell/shell_state.h"
#include "shell/sound.h"
#include "shell/task.h"
#include "tests/support/harness.h"

namespace hud_test {

using harness::FindTask;
using harness::Game;

constexpr uint32_t kBlack = 0xFF000000u;
constexpr uint32_t kWhiteRgb = 0xFFFFFF;
constexpr uint32_t kGreyRgb = 0x787878;    // multiply 120, 120, 120
constexpr uint32_t kOrangeRgb = 0xFF5A00;  // multiply 255, 90, 0

inline KorbStatusDispTask* StatusDisplay() { return FindTask<KorbStatusDispTask>(); }

// Keeps the idle player out of harm for the rest of the scene: with no hit
// points it stands where it is, ghosts and items leave it alone, and it
// misses no life (these tests make their misses themselves).
// The stage population makes the player when the world starts.
inline void KeepPlayerSafe(Game& game) {
  game.RunUntil([] { return FindTask<GrompPlayerKorbTask>() != nullptr; }, 5);
  if (auto* player = FindTask<GrompPlayerKorbTask>()) player->hp = 0;
}

// Starts the game, builds a new game and runs it until the ready prompt has
// let the world go (the timer runs from the next frame on).
inline void StartAtGo(Game& game) {
  ASSERT_EQ(game.Start(), 0);
  RequestedScene = SceneNewGame;
  game.Frame();
  ASSERT_NE(StatusDisplay(), nullptr);
  ASSERT_TRUE(game.RunUntil([] { return !FreezeFlag; }, 400));
  ASSERT_TRUE(TimerRunning);
  KeepPlayerSafe(game);
}

// A text of the game (digits, letters and punctuation) as a narrow string.
inline std::string Narrow(const char16_t* text) {
  std::string out;
  for (; *text != 0; ++text) out += static_cast<char>(*text);
  return out;
}

inline std::string PlayLine(int slot) {
  return "play " + std::to_string(SeHandle[slot]) + " once start";
}

inline int CountLog(const std::string& line) {
  const auto& log = inspect::SoundLog();
  return static_cast<int>(std::count(log.begin(), log.end(), line));
}

// The sound handle of the music piece in the cache, or -1.
inline int BgmHandle(int id) {
  for (const BgmCacheSlot& slot : BgmCache)
    if (slot.id == id) return slot.handle;
  return -1;
}

// Draws one task alone onto the cleared screen (the off-screen target that
// Game::Screen shows).
inline void DrawAlone(IDraw& task) {
  SetDrawTarget(Offscreen);
  ClearDrawTarget();
  task.Draw();
}

// A sheet pixel drawn opaque under the colour multiply `tint`.
inline uint32_t Tinted(uint32_t argb, uint32_t tint) {
  uint32_t out = 0xFF000000u;
  for (int shift = 0; shift <= 16; shift += 8) {
    const uint32_t s = (argb >> shift) & 255, m = (tint >> shift) & 255;
    out |= ((2 * s * m + 255) / 510) << shift;
  }
  return out;
}

// The screen rectangle (x, y, w, h) shows the sheet rectangle at (sx, sy)
// drawn opaque over black: opaque sheet pixels tinted, clear ones black.
inline ::testing::AssertionResult ShowsPart(const Game& game, int x, int y, int32_t sheet, int sx,
                                            int sy, int w, int h, uint32_t tint = kWhiteRgb) {
  const plat::Surface* src = inspect::GraphPixels(sheet);
  if (src == nullptr) return ::testing::AssertionFailure() << "no sheet " << sheet;
  for (int dy = 0; dy < h; ++dy) {
    for (int dx = 0; dx < w; ++dx) {
      const uint32_t s = src->Row(sy + dy)[sx + dx];
      const uint32_t want = (s >> 24) != 0 ? Tinted(s, tint) : kBlack;
      const uint32_t got = game.ScreenPixel(x + dx, y + dy);
      if (got != want)
        return ::testing::AssertionFailure() << "pixel (" << x + dx << ", " << y + dy << ") is 0x"
                                             << std::hex << got << ", expected 0x" << want;
    }
  }
  return ::testing::AssertionSuccess();
}

inline bool RegionBlack(const Game& game, int x, int y, int w, int h) {
  for (int dy = 0; dy < h; ++dy)
    for (int dx = 0; dx < w; ++dx)
      if (game.ScreenPixel(x + dx, y + dy) != kBlack) return false;
  return true;
}

// The text drawn opaque with the font at (x, y): each character's cell (as
// far as the pen advances) shows its glyph under tints[k] (the last tint for
// the rest), a blank is black.
inline ::testing::AssertionResult ShowsText(const Game& game, const std::string& text, int x, int y,
                                            int font, int spacing,
                                            std::vector<uint32_t> tints = {kWhiteRgb}) {
  const int cell = FontCellSize(font), advance = cell + spacing;
  for (size_t k = 0; k < text.size(); ++k) {
    const int code = static_cast<unsigned char>(text[k]);
    const int px = x + static_cast<int>(k) * advance;
    if (code < 33 || code > 96) {
      if (!RegionBlack(game, px, y, advance, cell))
        return ::testing::AssertionFailure() << "blank " << k << " of \"" << text << "\" drawn";
      continue;
    }
    const int index = code - 33;
    auto r = ShowsPart(game, px, y, FontSheet[font], index % 8 * cell, index / 8 * cell, advance,
                       cell, tints[std::min(k, tints.size() - 1)]);
    if (!r) return r << " in character " << k << " of \"" << text << "\"";
  }
  return ::testing::AssertionSuccess();
}

// A sheet rectangle drawn over black with the blend alpha `alpha` under the
// colour multiply `tint`: each colour channel is rounded twice, once for the
// tint and once for the alpha; clear sheet pixels leave black.
inline ::testing::AssertionResult ShowsFadedPart(const Game& game, int x, int y, int32_t sheet,
                                                 int sx, int sy, int w, int h, int alpha,
                                                 uint32_t tint) {
  const plat::Surface* src = inspect::GraphPixels(sheet);
  if (src == nullptr) return ::testing::AssertionFailure() << "no sheet " << sheet;
  const auto div255 = [](uint32_t v) { return (2 * v + 255) / 510; };
  for (int dy = 0; dy < h; ++dy) {
    for (int dx = 0; dx < w; ++dx) {
      const uint32_t s = src->Row(sy + dy)[sx + dx];
      const uint32_t k = div255((s >> 24) * static_cast<uint32_t>(alpha));
      const uint32_t tinted = Tinted(s, tint);
      uint32_t want = kBlack;
      for (int shift = 0; shift <= 16; shift += 8)
        want |= div255(((tinted >> shift) & 255) * k) << shift;
      const uint32_t got = game.ScreenPixel(x + dx, y + dy);
      if (got != want)
        return ::testing::AssertionFailure() << "pixel (" << x + dx << ", " << y + dy << ") is 0x"
                                             << std::hex << got << ", expected 0x" << want;
    }
  }
  return ::testing::AssertionSuccess();
}

// A text of capitals and digits drawn with the blend alpha: character k under tints[k].
inline ::testing::AssertionResult ShowsFadedText(const Game& game, const std::string& text, int x,
                                                 int y, int font, int spacing, int alpha,
                                                 std::vector<uint32_t> tints) {
  const int cell = FontCellSize(font), advance = cell + spacing;
  for (size_t k = 0; k < text.size(); ++k) {
    const int index = static_cast<unsigned char>(text[k]) - 33;
    if (index < 0) continue;  // a blank
    auto r = ShowsFadedPart(game, x + static_cast<int>(k) * advance, y, FontSheet[font],
                            index % 8 * cell, index / 8 * cell, advance, cell, alpha,
                            tints[std::min(k, tints.size() - 1)]);
    if (!r) return r << " in character " << k << " of \"" << text << "\"";
  }
  return ::testing::AssertionSuccess();
}

// An 8-digit score with grey leading zeros: the tints of its characters.
inline std::vector<uint32_t> ScoreTints(int32_t score) {
  const std::string digits = std::to_string(score);
  std::vector<uint32_t> tints(8, kWhiteRgb);
  for (size_t k = 0; k + digits.size() < 8; ++k) tints[k] = kGreyRgb;
  return tints;
}

inline std::string ScoreText(int32_t score) {
  std::string digits = std::to_string(score);
  return std::string(8 - digits.size(), '0') + digits;
}

// The source x of the menu cursor's frame in the picture after an update of
// the title or the option menu that ran with the counter at n (and left it
// at n + 1): seven frames of 4 updates each, 16 pixels apart.
inline int CursorFrameOf(const Character& menu) { return (menu.frameCounter - 1) / 4 % 7 * 16; }

// Whether the task stands in the draw layer in this frame.
inline bool InLayer(const IDraw* task, int layer) {
  for (int i = 0; i < DrawCount[layer]; ++i)
    if (DrawList[layer][i] == task) return true;
  return false;
}

}  // namespace hud_test
