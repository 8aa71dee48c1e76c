// The desktop icons: the player's still picture from the common sprite sheet
// (its run cell 0, where the game cuts it from), on a transparent square, at
// the sizes of the desktop's hicolor theme. Drawn from the sheet as the sheet
// generator draws it, so a change of the art changes the icons with it.
//
//   <folder>/hicolor/<N>x<N>/apps/quenda-vox.png
//
// The Windows program's icon file is made from those PNGs (WriteWindowsIcon).
//
// The cell's own pixels are kept as they are, apart from its placeholder
// label: only the parts of the picture that reach into the box of its largest
// connected part are taken. Sizes from the picture's up are whole multiples of
// it (nearest neighbour, as the game scales its screen), centred; smaller ones
// average the picture's pixels over each icon pixel.
#include <algorithm>
#include <array>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <system_error>
#include <vector>

#include "tools/canvas.h"
#include "tools/datagen.h"

namespace datagen {

namespace {

constexpr int kSheetSize = 512;  // "./graphics/common.png"
constexpr int kCellX = 0, kCellY = 0, kCell = 48;

struct Box {
  int x1 = kCell, y1 = kCell, x2 = 0, y2 = 0;  // half-open; empty until grown
  void Grow(int x, int y) {
    x1 = std::min(x1, x);
    y1 = std::min(y1, y);
    x2 = std::max(x2, x + 1);
    y2 = std::max(y2, y + 1);
  }
  bool Meets(const Box& o) const { return x1 < o.x2 && o.x1 < x2 && y1 < o.y2 && o.y1 < y2; }
};

// The cell's drawn pixels split into 8-connected parts: part[] numbers each
// pixel (-1 where clear); boxes[] the box of each part, sizes[] its pixels.
void SplitParts(const Canvas& cell, std::vector<int>* part, std::vector<Box>* boxes,
                std::vector<int>* sizes) {
  part->assign(kCell * kCell, -1);
  for (int start = 0; start < kCell * kCell; ++start) {
    if ((*part)[start] >= 0 || (cell.At(start % kCell, start / kCell) >> 24) == 0) continue;
    const int id = static_cast<int>(boxes->size());
    boxes->emplace_back();
    sizes->push_back(0);
    std::vector<int> stack{start};
    (*part)[start] = id;
    while (!stack.empty()) {
      const int p = stack.back();
      stack.pop_back();
      const int x = p % kCell, y = p / kCell;
      (*boxes)[id].Grow(x, y);
      ++(*sizes)[id];
      for (int dy = -1; dy <= 1; ++dy) {
        for (int dx = -1; dx <= 1; ++dx) {
          const int nx = x + dx, ny = y + dy;
          if (nx < 0 || ny < 0 || nx >= kCell || ny >= kCell) continue;
          const int q = ny * kCell + nx;
          if ((*part)[q] >= 0 || (cell.At(nx, ny) >> 24) == 0) continue;
          (*part)[q] = id;
          stack.push_back(q);
        }
      }
    }
  }
}

// The player's picture, cut to the box of what is kept.
Canvas PlayerPicture() {
  Canvas sheet(kSheetSize, kSheetSize);
  DrawCommonActors(sheet);
  Canvas cell(kCell, kCell);
  cell.Blit(sheet, kCellX, kCellY, kCell, kCell, 0, 0);
  std::vector<int> part;
  std::vector<Box> boxes;
  std::vector<int> sizes;
  SplitParts(cell, &part, &boxes, &sizes);
  if (boxes.empty()) throw Error("the player's cell of the common sheet is empty");
  const Box& main = boxes[std::max_element(sizes.begin(), sizes.end()) - sizes.begin()];
  Box kept;
  for (int p = 0; p < kCell * kCell; ++p) {
    if (part[p] >= 0 && boxes[part[p]].Meets(main)) kept.Grow(p % kCell, p / kCell);
  }
  Canvas picture(kept.x2 - kept.x1, kept.y2 - kept.y1);
  for (int y = kept.y1; y < kept.y2; ++y) {
    for (int x = kept.x1; x < kept.x2; ++x) {
      const int id = part[y * kCell + x];
      if (id >= 0 && boxes[id].Meets(main)) picture.Set(x - kept.x1, y - kept.y1, cell.At(x, y));
    }
  }
  return picture;
}

// The icon of size x size pixels.
Canvas Icon(const Canvas& picture, int size) {
  Canvas icon(size, size);
  const int w = picture.Width(), h = picture.Height(), side = std::max(w, h);
  if (size >= side) {
    const int k = size / side;
    const int ox = (size - k * w) / 2, oy = (size - k * h) / 2;
    for (int y = 0; y < k * h; ++y) {
      for (int x = 0; x < k * w; ++x) icon.Set(ox + x, oy + y, picture.At(x / k, y / k));
    }
    return icon;
  }
  // The picture centred on a square of its longer side, each icon pixel the
  // coverage-weighted average of the square's pixels under it.
  const double step = static_cast<double>(side) / size;
  const double px0 = (side - w) / 2, py0 = (side - h) / 2;
  for (int iy = 0; iy < size; ++iy) {
    for (int ix = 0; ix < size; ++ix) {
      std::array<double, 4> sum{};  // alpha, and red, green, blue times alpha
      double area = 0;
      const double sx1 = ix * step, sx2 = sx1 + step, sy1 = iy * step, sy2 = sy1 + step;
      for (int y = static_cast<int>(sy1); y < std::ceil(sy2); ++y) {
        const double fy = std::min<double>(y + 1, sy2) - std::max<double>(y, sy1);
        for (int x = static_cast<int>(sx1); x < std::ceil(sx2); ++x) {
          const double f = fy * (std::min<double>(x + 1, sx2) - std::max<double>(x, sx1));
          const uint32_t p = picture.At(static_cast<int>(x - px0), static_cast<int>(y - py0));
          const double a = (p >> 24) / 255.0;
          sum[0] += f * a;
          for (int c = 0; c < 3; ++c) sum[1 + c] += f * a * ((p >> (16 - 8 * c)) & 255);
          area += f;
        }
      }
      if (sum[0] <= 0) continue;
      auto channel = [&](int c) { return static_cast<int>(std::lround(sum[1 + c] / sum[0])); };
      icon.Set(ix, iy,
               Argb(static_cast<int>(std::lround(255 * sum[0] / area)), channel(0), channel(1),
                    channel(2)));
    }
  }
  return icon;
}

// Little-endian fields of the icon file.
void Put16(std::vector<uint8_t>* out, uint32_t v) {
  out->push_back(static_cast<uint8_t>(v));
  out->push_back(static_cast<uint8_t>(v >> 8));
}
void Put32(std::vector<uint8_t>* out, uint32_t v) {
  Put16(out, v & 0xFFFF);
  Put16(out, v >> 16);
}

std::filesystem::path IconPng(const std::filesystem::path& folder, int size) {
  const std::string name = std::to_string(size) + "x" + std::to_string(size);
  return folder / "hicolor" / name / "apps" / "quenda-vox.png";
}

// One picture of the icon file as Windows reads it: a 32-bit bitmap without
// its file header, twice as high as the picture (the colour rows and then the
// 1-bit mask, both bottom row first, the mask set where the picture is
// transparent).
std::vector<uint8_t> IconBitmap(const plat::Surface& s) {
  std::vector<uint8_t> out;
  const int maskRow = (s.w + 31) / 32 * 4;
  Put32(&out, 40);  // the header's size
  Put32(&out, static_cast<uint32_t>(s.w));
  Put32(&out, static_cast<uint32_t>(2 * s.h));
  Put16(&out, 1);   // planes
  Put16(&out, 32);  // bits per pixel
  Put32(&out, 0);   // no compression
  Put32(&out, static_cast<uint32_t>(s.h * (4 * s.w + maskRow)));
  for (int i = 0; i < 4; ++i) Put32(&out, 0);  // resolution, palette
  for (int y = s.h - 1; y >= 0; --y) {
    for (int x = 0; x < s.w; ++x) Put32(&out, s.Row(y)[x]);  // B, G, R, A in memory
  }
  for (int y = s.h - 1; y >= 0; --y) {
    std::vector<uint8_t> row(maskRow, 0);
    for (int x = 0; x < s.w; ++x) {
      if ((s.Row(y)[x] >> 24) == 0) row[x / 8] |= static_cast<uint8_t>(0x80 >> (x % 8));
    }
    out.insert(out.end(), row.begin(), row.end());
  }
  return out;
}

}  // namespace

void WriteWindowsIcon(const std::filesystem::path& folder, const std::filesystem::path& file) {
  std::vector<std::vector<uint8_t>> images;
  for (const int size : kWindowsIconSizes) {
    const std::filesystem::path png = IconPng(folder, size);
    if (size == 256) {
      // Windows reads the largest picture as the PNG file itself.
      std::ifstream in(png, std::ios::binary);
      images.emplace_back(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
      if (!in.good() && !in.eof()) images.back().clear();
      if (images.back().empty()) throw Error(png.string() + ": cannot read file");
      continue;
    }
    plat::Surface s;
    std::string why;
    if (!plat::ReadPng(png.string(), &s, &why)) throw Error(png.string() + ": " + why);
    if (s.w != size || s.h != size)
      throw Error(png.string() + ": not " + std::to_string(size) + " pixels square");
    images.push_back(IconBitmap(s));
  }
  std::vector<uint8_t> out;
  const size_t count = images.size();
  Put16(&out, 0);  // reserved
  Put16(&out, 1);  // an icon (not a cursor)
  Put16(&out, static_cast<uint32_t>(count));
  uint32_t offset = static_cast<uint32_t>(6 + 16 * count);
  for (size_t i = 0; i < count; ++i) {
    const int size = kWindowsIconSizes[i];
    out.push_back(static_cast<uint8_t>(size & 255));  // 256 is written 0
    out.push_back(static_cast<uint8_t>(size & 255));
    out.push_back(0);  // colours: not a palette
    out.push_back(0);
    Put16(&out, 1);   // planes
    Put16(&out, 32);  // bits per pixel
    Put32(&out, static_cast<uint32_t>(images[i].size()));
    Put32(&out, offset);
    offset += static_cast<uint32_t>(images[i].size());
  }
  for (const auto& image : images) out.insert(out.end(), image.begin(), image.end());
  WriteBytes(file, out);
}

void GenerateIcons(const std::filesystem::path& folder) {
  const Canvas picture = PlayerPicture();
  for (const int size : kIconSizes) {
    const std::filesystem::path png = IconPng(folder, size);
    std::error_code ec;
    std::filesystem::create_directories(png.parent_path(), ec);
    if (ec) {
      throw Error(png.parent_path().string() + ": cannot create folder (" + ec.message() + ")");
    }
    Icon(picture, size).Save(png);
  }
}

}  // namespace datagen
