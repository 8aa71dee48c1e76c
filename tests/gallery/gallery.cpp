// The contact sheet: plays the tour of the whole game and puts every moment
// into one picture, three across, each with its name under it, so that a
// maintainer can look at the whole game at a glance.
//
// Usage: quenda-gallery OUTPUT.png
#include <cstdio>
#include <string>
#include <vector>

#include "tests/support/tour.h"
#include "tools/canvas.h"

namespace {

constexpr int kColumns = 3;
constexpr int kGap = 8;
constexpr int kCaption = 14;
constexpr int kShotW = 512, kShotH = 288;

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: %s OUTPUT.png\n", argv[0]);
    return 2;
  }
  struct Shot {
    std::string name;
    plat::Surface screen;
  };
  std::vector<Shot> shots;
  const std::vector<std::string> missed =
      tour::Play([&](const std::string& moment, const plat::Surface& screen) {
        shots.push_back({moment, screen});
      });
  for (const std::string& m : missed)
    std::fprintf(stderr, "gallery: the tour never reached %s\n", m.c_str());

  const int rows = (static_cast<int>(shots.size()) + kColumns - 1) / kColumns;
  datagen::Canvas sheet(kGap + kColumns * (kShotW + kGap),
                        kGap + rows * (kShotH + kCaption + kGap));
  sheet.FillRect(0, 0, sheet.Width(), sheet.Height(), datagen::Rgb(40, 40, 48));
  for (size_t i = 0; i < shots.size(); ++i) {
    const int x = kGap + static_cast<int>(i % kColumns) * (kShotW + kGap);
    const int y = kGap + static_cast<int>(i / kColumns) * (kShotH + kCaption + kGap);
    const plat::Surface& s = shots[i].screen;
    for (int py = 0; py < s.h && py < kShotH; ++py)
      for (int px = 0; px < s.w && px < kShotW; ++px)
        sheet.Set(x + px, y + py, s.Row(py)[px] | 0xFF000000u);
    sheet.Text(x, y + kShotH + 4, shots[i].name, datagen::Rgb(230, 230, 240));
  }
  try {
    sheet.Save(argv[1]);
  } catch (const std::exception& e) {
    std::fprintf(stderr, "gallery: %s\n", e.what());
    return 1;
  }
  std::printf("%s: %zu moments\n", argv[1], shots.size());
  return missed.empty() ? 0 : 1;
}
