// quenda-fuzz-seeds <data folder> <seed folder>: writes the seed inputs of
// every fuzz target, one folder each, from the generated data folder and from
// small synthesized files:
//   save/     save files as the game writes them, with every value out of its
//             range, and cut short or too long
//   maplist/  the data's map list, with CR LF line ends, and lists of other
//             shapes (two start points, none, missing sheets and layer files)
//   layer/    every layer file of the data with a tile-animation file and a
//             grid shape (three parts, see layer_fuzzer.cpp)
//   png/      the data's pictures, and a PNG of every colour type and bit
//             depth, interlaced or not, with and without tRNS, and pixels of
//             the colour key
//   ogg/      the data's short sounds, and Ogg Vorbis files at several rates
//             and channel counts, one long enough to be streamed, and chained
//             files
//   game/     the map list with every chunk's collision layer and a few key
//             patterns (four parts, see game_fuzzer.cpp)
//   dict/     libFuzzer dictionaries of the text targets (maplist, layer, game)
#include <ogg/ogg.h>
#include <png.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "fuzz/fuzz_support.h"
#include "shell/save.h"
#include "tools/ogg_encode.h"

namespace {

namespace fs = std::filesystem;
using fuzz::kPartSeparator;

// Data files larger than these stay out of the seeds: the fuzzers' inputs are
// kept small (see scripts/fuzz.sh for the length limits).
constexpr uintmax_t kMaxPngSeed = 16 << 10;
constexpr uintmax_t kMaxOggSeed = 12 << 10;

bool WriteBytes(const fs::path& path, const std::vector<uint8_t>& bytes) {
  std::FILE* f = std::fopen(path.c_str(), "wb");
  if (f == nullptr) return false;
  const bool ok = std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
  return std::fclose(f) == 0 && ok;
}

// ---- PNG ----

bool WritePng(const fs::path& path, int w, int h, int colourType, int depth, bool interlaced,
              bool trns) {
  std::FILE* f = std::fopen(path.c_str(), "wb");
  if (f == nullptr) return false;
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png ? png_create_info_struct(png) : nullptr;
  if (png == nullptr || info == nullptr || setjmp(png_jmpbuf(png))) {
    png_destroy_write_struct(&png, &info);
    std::fclose(f);
    return false;
  }
  png_init_io(png, f);
  png_set_IHDR(png, info, static_cast<png_uint_32>(w), static_cast<png_uint_32>(h), depth,
               colourType, interlaced ? PNG_INTERLACE_ADAM7 : PNG_INTERLACE_NONE,
               PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  const int entries = colourType == PNG_COLOR_TYPE_PALETTE ? 1 << depth : 0;
  std::vector<png_color> palette(static_cast<size_t>(entries));
  for (int i = 0; i < entries; ++i) {
    palette[static_cast<size_t>(i)] = {static_cast<png_byte>(i * 37),
                                       static_cast<png_byte>(255 - i),
                                       static_cast<png_byte>(i * 11)};
  }
  if (entries > 1) palette[1] = {0, 255, 0};  // the colour key
  if (entries > 0) png_set_PLTE(png, info, palette.data(), entries);
  if (trns) {
    if (colourType == PNG_COLOR_TYPE_PALETTE) {
      png_byte alpha[3] = {0, 128, 255};
      png_set_tRNS(png, info, alpha, std::min(entries, 3), nullptr);
    } else {
      png_color_16 key{};
      key.gray = 1;
      key.red = 0;
      key.green = depth == 16 ? 65535 : 255;
      png_set_tRNS(png, info, nullptr, 0, &key);
    }
  }
  png_set_gAMA(png, info, 0.45455);
  png_write_info(png, info);
  const int channels = colourType == PNG_COLOR_TYPE_RGB          ? 3
                       : colourType == PNG_COLOR_TYPE_RGB_ALPHA  ? 4
                       : colourType == PNG_COLOR_TYPE_GRAY_ALPHA ? 2
                                                                 : 1;
  const size_t rowBytes = (static_cast<size_t>(w) * channels * depth + 7) / 8;
  std::vector<std::vector<png_byte>> rows(static_cast<size_t>(h), std::vector<png_byte>(rowBytes));
  for (int y = 0; y < h; ++y)
    for (size_t x = 0; x < rowBytes; ++x)
      rows[static_cast<size_t>(y)][x] =
          static_cast<png_byte>((x * 29 + static_cast<size_t>(y) * 71) ^ (x >> 1));
  // A run of key-green pixels in the first row of 8-bit RGB pictures.
  if (colourType == PNG_COLOR_TYPE_RGB && depth == 8)
    for (int x = 0; x < w / 2; ++x) {
      rows[0][static_cast<size_t>(x) * 3] = 0;
      rows[0][static_cast<size_t>(x) * 3 + 1] = 255;
      rows[0][static_cast<size_t>(x) * 3 + 2] = 0;
    }
  std::vector<png_bytep> pointers;
  for (auto& row : rows) pointers.push_back(row.data());
  png_write_image(png, pointers.data());
  png_write_end(png, info);
  png_destroy_write_struct(&png, &info);
  return std::fclose(f) == 0;
}

bool WritePngs(const fs::path& dir) {
  struct Kind {
    int type;
    const char* name;
    std::vector<int> depths;
  };
  const Kind kinds[] = {
      {PNG_COLOR_TYPE_GRAY, "grey", {1, 2, 4, 8, 16}},
      {PNG_COLOR_TYPE_PALETTE, "palette", {1, 2, 4, 8}},
      {PNG_COLOR_TYPE_RGB, "rgb", {8, 16}},
      {PNG_COLOR_TYPE_GRAY_ALPHA, "greyalpha", {8, 16}},
      {PNG_COLOR_TYPE_RGB_ALPHA, "rgba", {8, 16}},
  };
  bool ok = true;
  int n = 0;
  for (const Kind& k : kinds) {
    for (int depth : k.depths) {
      const bool canKey = k.type != PNG_COLOR_TYPE_GRAY_ALPHA && k.type != PNG_COLOR_TYPE_RGB_ALPHA;
      const bool interlaced = n % 3 == 0;
      const bool trns = canKey && n % 2 == 0;
      const std::string name = std::string(k.name) + std::to_string(depth) +
                               (interlaced ? "_interlaced" : "") + (trns ? "_trns" : "") + ".png";
      ok = WritePng(dir / name, 13 + n % 5, 7 + n % 4, k.type, depth, interlaced, trns) && ok;
      ++n;
    }
  }
  ok = WritePng(dir / "one_pixel.png", 1, 1, PNG_COLOR_TYPE_RGB_ALPHA, 8, false, false) && ok;
  ok = WritePng(dir / "wide_strip.png", 300, 1, PNG_COLOR_TYPE_PALETTE, 2, true, true) && ok;
  return ok;
}

// ---- Ogg Vorbis ----

std::vector<float> Tone(int frames, int channels, int rate, double hz) {
  std::vector<float> out(static_cast<size_t>(frames) * channels);
  for (int i = 0; i < frames; ++i)
    for (int c = 0; c < channels; ++c)
      out[static_cast<size_t>(i) * channels + c] =
          static_cast<float>(0.4 * std::sin(2 * M_PI * hz * (c + 1) * i / rate));
  return out;
}

std::vector<uint8_t> Encode(double seconds, int channels, int rate, double hz) {
  const int frames = std::max(1, static_cast<int>(seconds * rate));
  return EncodeOggVorbis(Tone(frames, channels, rate, hz), channels, rate, -0.1f);
}

// Gives every page a new serial number (checksums set again), so that two
// files can follow each other as the links of one chained file.
void Reserial(std::vector<uint8_t>* bytes, uint32_t serial) {
  for (size_t pos = 0; bytes->size() - pos >= 27;) {
    uint8_t* p = bytes->data() + pos;
    const size_t segments = p[26];
    size_t body = 0;
    for (size_t k = 0; k < segments; ++k) body += p[27 + k];
    std::memcpy(p + 14, &serial, 4);
    ogg_page page;
    page.header = p;
    page.header_len = static_cast<long>(27 + segments);
    page.body = p + 27 + segments;
    page.body_len = static_cast<long>(body);
    ogg_page_checksum_set(&page);
    pos += 27 + segments + body;
  }
}

bool WriteOggs(const fs::path& dir) {
  struct Piece {
    const char* name;
    double seconds;
    int channels;
    int rate;
  };
  const Piece pieces[] = {
      {"mono8000_short.ogg", 0.05, 1, 8000}, {"stereo44100.ogg", 0.2, 2, 44100},
      {"mono22050.ogg", 0.5, 1, 22050},      {"stereo48000_tiny.ogg", 0.002, 2, 48000},
      {"mono96000.ogg", 0.05, 1, 96000},     {"mono8000_streamed.ogg", 10.6, 1, 8000},
  };
  bool ok = true;
  for (const Piece& p : pieces) {
    const std::vector<uint8_t> bytes = Encode(p.seconds, p.channels, p.rate, 440.0);
    ok = !bytes.empty() && WriteBytes(dir / p.name, bytes) && ok;
  }
  // Two links at one rate (plays), and two at different rates (refused).
  std::vector<uint8_t> a = Encode(0.1, 1, 8000, 300.0);
  std::vector<uint8_t> b = Encode(0.1, 1, 8000, 500.0);
  std::vector<uint8_t> c = Encode(0.1, 1, 11025, 500.0);
  Reserial(&b, 0x1234);
  Reserial(&c, 0x5678);
  std::vector<uint8_t> chained = a;
  chained.insert(chained.end(), b.begin(), b.end());
  ok = WriteBytes(dir / "chained_same_rate.ogg", chained) && ok;
  chained = a;
  chained.insert(chained.end(), c.begin(), c.end());
  ok = WriteBytes(dir / "chained_two_rates.ogg", chained) && ok;
  return ok;
}

// ---- inputs made from the generated data folder ----

std::string ReadAll(const fs::path& path) {
  std::FILE* f = std::fopen(path.c_str(), "rb");
  if (f == nullptr) return {};
  std::string out;
  char buffer[4096];
  for (size_t n; (n = std::fread(buffer, 1, sizeof buffer, f)) > 0;) out.append(buffer, n);
  std::fclose(f);
  return out;
}

bool WriteText(const fs::path& path, std::string_view text) {
  return WriteBytes(path, std::vector<uint8_t>(text.begin(), text.end()));
}

// The parts of a multi-part input joined by the separator of fuzz_support.h.
std::string Join(const std::vector<std::string>& parts) {
  std::string out;
  for (size_t i = 0; i < parts.size(); ++i) {
    if (i > 0) out += kPartSeparator;
    out += parts[i];
  }
  return out;
}

// Files of the data folder ending in `ext` and at most maxBytes long, by path.
std::vector<fs::path> DataFiles(const fs::path& data, const std::string& ext, uintmax_t maxBytes) {
  std::vector<fs::path> out;
  for (const auto& entry : fs::recursive_directory_iterator(data)) {
    if (!entry.is_regular_file() || entry.path().extension() != ext) continue;
    if (entry.file_size() <= maxBytes) out.push_back(entry.path());
  }
  std::sort(out.begin(), out.end());
  return out;
}

bool CopyData(const fs::path& data, const std::string& ext, uintmax_t maxBytes,
              const fs::path& dir) {
  bool ok = true;
  for (const fs::path& path : DataFiles(data, ext, maxBytes)) {
    const std::string name = "data_" + fs::relative(path, data).generic_string();
    std::string flat = name;
    std::replace(flat.begin(), flat.end(), '/', '_');
    std::error_code ec;
    fs::copy_file(path, dir / flat, fs::copy_options::overwrite_existing, ec);
    ok = !ec && ok;
  }
  return ok;
}

void PutInt(std::string& s, int offset, int32_t v) {
  for (int i = 0; i < 4; ++i)
    s[static_cast<size_t>(offset + i)] = static_cast<char>(static_cast<uint32_t>(v) >> (8 * i));
}

std::string DefaultSave() {
  std::string s(SaveData::kSize, '\0');
  PutInt(s, SaveData::bgmVolumePercent, 80);
  PutInt(s, SaveData::seVolumeTenths, 10);
  PutInt(s, SaveData::windowScale, 2);
  PutInt(s, SaveData::formatNumber, SaveData::kFormatNumber);
  std::memcpy(&s[SaveData::normalVersion], kVersionText, 6);
  std::memcpy(&s[SaveData::randomVersion], kVersionText, 6);
  return s;
}

bool WriteSaves(const fs::path& dir) {
  bool ok = WriteText(dir / "default.sav", DefaultSave());
  // Full screen, every record and achievement, the random mode open.
  std::string s = DefaultSave();
  PutInt(s, SaveData::bgmVolumePercent, 29);
  PutInt(s, SaveData::seVolumeTenths, 3);
  PutInt(s, SaveData::windowScale, 0);
  for (int i = 0; i < 8; ++i) PutInt(s, SaveData::achievements + 4 * i, i % 3);
  PutInt(s, SaveData::upJumps, 1);
  PutInt(s, SaveData::randomHiScore, 987654);
  PutInt(s, SaveData::randomModeUnlocked, 1);
  PutInt(s, SaveData::normalHiScore, 123450);
  ok = WriteText(dir / "records.sav", s) && ok;
  // Every field out of its range, versions without a terminator.
  s = DefaultSave();
  PutInt(s, SaveData::bgmVolumePercent, -40);
  PutInt(s, SaveData::seVolumeTenths, 11);
  PutInt(s, SaveData::windowScale, 7);
  for (int i = 0; i < 8; ++i) PutInt(s, SaveData::achievements + 4 * i, i == 0 ? -1 : 3 + i);
  PutInt(s, SaveData::upJumps, 2);
  PutInt(s, SaveData::randomHiScore, -5);
  PutInt(s, SaveData::randomModeUnlocked, -1);
  PutInt(s, SaveData::formatNumber, 1);
  PutInt(s, SaveData::normalHiScore, INT32_MIN);
  std::memset(&s[SaveData::normalVersion], 'V', 16);
  ok = WriteText(dir / "out_of_range.sav", s) && ok;
  // Cut short, one byte long, empty.
  ok = WriteText(dir / "short.sav", DefaultSave().substr(0, SaveData::kSize - 1)) && ok;
  ok = WriteText(dir / "long.sav", DefaultSave() + "x") && ok;
  ok = WriteText(dir / "empty.sav", "") && ok;
  return ok;
}

// The width of a generated layer file: its grids are 18 rows high.
int LayerWidth(uintmax_t bytes) { return bytes % 18 == 0 ? static_cast<int>(bytes / 18) : 32; }

bool WriteMapLists(const fs::path& data, const fs::path& dir) {
  const std::string list = ReadAll(data / "map" / "vexo1.txt");
  if (list.empty()) return false;
  bool ok = WriteText(dir / "data_vexo1.txt", list);
  // With CR LF line ends.
  std::string crlf;
  for (char c : list) crlf += c == '\n' ? std::string("\r\n") : std::string(1, c);
  ok = WriteText(dir / "vexo1_crlf.txt", crlf) && ok;
  // Two start points, the layers of another chunk, a sheet shared and one
  // outlined and glowing.
  ok = WriteText(dir / "chunk_layers.txt",
                 "1,72,18,5,0\n2\na,0,0,64,192\nb,512,-96,32,32\n3,20\n"
                 "vexo_col,vexo2_col,22,72,18,12,0\nvexo_deco,vexo2_1,21,72,18,12,0\n"
                 "vexo_back,vexo2_2,26,72,18,8,1\n") &&
       ok;
  // No start point and no layer; a missing sheet and a missing layer file.
  ok = WriteText(dir / "no_points.txt", "0,32,18,0,0\n0\n0,20\n") && ok;
  ok = WriteText(dir / "missing_files.txt",
                 "0,32,18,0,0\n1\ns,0,0,64,192\n2,20\nnothere,vexo1_col,22,32,18,12,0\n"
                 "vexo_col,nothere,21,32,18,12,0\n") &&
       ok;
  return ok;
}

bool WriteLayerInputs(const fs::path& data, const fs::path& dir) {
  std::vector<std::string> anims = {""};
  for (const fs::path& path : DataFiles(data / "map" / "mapchips", ".txt", 1 << 16))
    anims.push_back(ReadAll(path));
  bool ok = true;
  int n = 0;
  for (const fs::path& path : DataFiles(data / "map", ".lyr", 1 << 16)) {
    const std::string tiles = ReadAll(path);
    const int w = LayerWidth(tiles.size());
    // Width, height, scroll, alpha, glow, draw offset.
    const std::string shape = std::to_string(w) + ",18," + std::to_string(16 * (n % 5) - 8) + "," +
                              std::to_string(n % 3 - 1) + "," +
                              std::to_string(n % 2 == 0 ? 255 : 128) + "," + std::to_string(n % 2) +
                              ",0,0";
    const std::string& anim = anims[static_cast<size_t>(n) % anims.size()];
    const std::string name = "data_" + path.stem().string();
    ok = WriteText(dir / name, Join({anim, tiles, shape})) && ok;
    ++n;
  }
  // The tile-animation file alone (it is then also the layer).
  for (size_t i = 1; i < anims.size(); ++i)
    ok = WriteText(dir / ("anims_only_" + std::to_string(i)), anims[i]) && ok;
  return ok;
}

bool WriteGameInputs(const fs::path& data, const fs::path& dir) {
  const std::string list = ReadAll(data / "map" / "vexo1.txt");
  const std::string base = ReadAll(data / "map" / "vexo1_col.lyr");
  if (list.empty() || base.empty()) return false;
  // Keys a frame: right 1, left 2, jump 4, pounce 8, up 16, down 32, pause 64.
  const std::string keys[] = {
      std::string("\x01\x01\x05\x05\x01\x01", 6),
      std::string("\x01\x09\x01\x01\x05\x0d\x01\x21", 8),
      std::string("\x02\x02\x06\x10\x20\x01", 6),
      std::string("\x40\x00\x00\x40\x00\x20\x04", 7),
  };
  // Four seconds of running right, jumping now and then, pouncing at times.
  std::string run(240, '\x01');
  for (size_t f = 0; f < run.size(); ++f) {
    if (f % 30 < 8) run[f] |= 4;
    if (f % 50 == 20) run[f] |= 8;
  }
  const std::string first = ReadAll(data / "map" / "vexo3_col.lyr");
  bool ok = WriteText(dir / "long_run", Join({list, first, base, run}));
  int n = 0;
  for (const fs::path& path : DataFiles(data / "map", ".lyr", 1 << 16)) {
    const std::string name = path.stem().string();
    if (name.size() < 4 || name.substr(name.size() - 4) != "_col") continue;
    const std::string chunk = ReadAll(path);
    ok = WriteText(dir / ("data_" + name), Join({list, chunk, base, keys[n % 4]})) && ok;
    ++n;
  }
  ok = WriteText(dir / "list_only", list) && ok;
  return ok;
}

// A libFuzzer dictionary entry: the bytes in quotes, escaped.
std::string DictEntry(std::string_view bytes) {
  std::string out = "\"";
  for (unsigned char c : bytes) {
    if (c >= 32 && c < 127 && c != '"' && c != '\\') {
      out += static_cast<char>(c);
    } else {
      char hex[5];
      std::snprintf(hex, sizeof hex, "\\x%02X", c);
      out += hex;
    }
  }
  return out + "\"\n";
}

// Dictionaries of the text targets: the field syntax, numbers at the edges
// of what the readers hold, the names of the data's sheets and layer files
// (so that mutated lists still name real files), and the part separator.
bool WriteDictionaries(const fs::path& data, const fs::path& dir) {
  std::string common;
  for (const char* token :
       {",",     "\n",     "\r\n",    "#",          "-",           "0",         "1",
        "12",    "18",     "32",      "255",        "256",         "-1",        "34560",
        "34561", "552960", "-552960", "2147483647", "-2147483648", "4294967296"})
    common += DictEntry(token);
  std::string names;
  for (const fs::path& path : DataFiles(data / "map" / "mapchips", ".png", UINTMAX_MAX))
    names += DictEntry(path.stem().string());
  for (const fs::path& path : DataFiles(data / "map", ".lyr", UINTMAX_MAX))
    names += DictEntry(path.stem().string());
  const std::string separator = DictEntry(kPartSeparator);
  bool ok = WriteText(dir / "maplist.dict", common + names);
  ok = WriteText(dir / "layer.dict", common + separator) && ok;
  ok = WriteText(dir / "game.dict", common + names + separator) && ok;
  return ok;
}

bool Check(bool ok, const char* what) {
  if (!ok) std::fprintf(stderr, "quenda-fuzz-seeds: could not write every %s seed\n", what);
  return ok;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: quenda-fuzz-seeds <data folder> <seed folder>\n");
    return 2;
  }
  const fs::path data = argv[1];
  const fs::path root = argv[2];
  if (!fs::is_directory(data / "map")) {
    std::fprintf(stderr, "quenda-fuzz-seeds: no generated data in %s\n", data.c_str());
    return 1;
  }
  for (const char* target : {"save", "maplist", "layer", "png", "ogg", "game"})
    fs::create_directories(root / target);
  bool ok = Check(WriteSaves(root / "save"), "save");
  ok = Check(WriteMapLists(data, root / "maplist"), "map list") && ok;
  ok = Check(WriteLayerInputs(data, root / "layer"), "layer") && ok;
  ok = Check(WritePngs(root / "png") && CopyData(data, ".png", kMaxPngSeed, root / "png"), "png") &&
       ok;
  ok = Check(WriteOggs(root / "ogg") && CopyData(data, ".ogg", kMaxOggSeed, root / "ogg"), "ogg") &&
       ok;
  ok = Check(WriteGameInputs(data, root / "game"), "game") && ok;
  fs::create_directories(root / "dict");
  ok = Check(WriteDictionaries(data, root / "dict"), "dictionary") && ok;
  return ok ? 0 : 1;
}
