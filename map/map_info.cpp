// The map table, the map list reader and the map record's lifecycle.
#include "map/map_info.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <string>
#include <vector>

#include "map/solid_rects.h"
#include "platform/platform.h"
#include "shell/report.h"
#include "shell/task.h"

MapInfo MapTable[2];
int CurrentMap = 0;

namespace {

constexpr int kFieldChars = 63;  // kept characters of a field; the 64th is the terminator

// Map lists larger than this are refused as unreadable. The largest list the
// record can hold (255 start points and 255 layers, every field 63
// characters) is about 200 KB; the rest leaves room for comments.
constexpr int64_t kMaxMapListBytes = 1 << 20;

// The extent of the largest map the grids can hold, in map pixels either way:
// start points are kept within it so that positions built from them (the
// player's start, the camera, the map's pixel size) stay far from overflow.
constexpr int32_t kMaxMapPixels = kLayerGridTiles * kTileSize;

// The map that stands in for a list that cannot be read: the base area's size,
// empty, with its one start point at the map's origin.
constexpr int kEmptyMapWidth = 32;
constexpr int kEmptyMapHeight = 18;
constexpr int kEmptyMapDrawLayer = 12;

// Reads the fields of a map list one after another, and notes where the list
// first stops making sense: a field asked for after the end of the text, a
// number field holding no number, or a value the record cannot be built from.
class FieldReader {
 public:
  FieldReader(const uint8_t* text, int length) : text_(text), length_(length) {}
  // A field that must be there (the list goes on after it, or it is the last).
  void Name(char16_t* dest, const char* what) {
    const int next = ReadMapField(dest, text_, length_, pos_);
    // An empty field that the text ended on: the list stopped before it.
    if (dest[0] == 0 && next >= length_) Stop(next, "the list ends before " + std::string(what));
    Took(next);
  }
  int Number(const char* what) {
    char16_t field[kFieldChars + 1];
    const int next = ReadMapField(field, text_, length_, pos_);
    if (field[0] == 0 && next >= length_) {
      Stop(next, "the list ends before " + std::string(what));
    } else if (field[0] != 0 && !IsNumber(field)) {
      Stop(next, std::string(what) + " is not a number");
    }
    Took(next);
    return ParseWideInt(field);
  }
  // A number held to lo..hi: what the map record can hold. Every list the
  // game ships reads exactly as with Number().
  int Number(const char* what, int lo, int hi) { return std::clamp(Number(what), lo, hi); }
  // Notes a value the record cannot use, at the field just read.
  void Refuse(const std::string& why) { Stop(pos_, why); }

  // The fields read from here to EndEntry make one entry of the list (a start
  // point, a layer), named `what`. The format lets an entry run over several
  // lines, but a list that so far kept each entry on a line of its own shows
  // where it went wrong: the first entry that then takes fields from a later
  // line is noted, since a field missing from it (or one too many) shifts
  // every field after it, and the list is found damaged only lines later.
  void BeginEntry(const char* what) {
    entry_ = what;
    entryLine_ = 0;
  }
  void EndEntry() {
    if (Damaged() || entryLine_ <= 0) return;
    if (fieldLine_ == entryLine_) {
      oneLineEntries_ = true;
    } else {
      if (oneLineEntries_ && !spanSeen_)
        spanNote_ = std::string(entry_) + " that begins at line " + std::to_string(entryLine_) +
                    " takes fields from line " + std::to_string(fieldLine_) +
                    " too: a field may be missing there";
      spanSeen_ = true;
    }
    entryLine_ = -1;
  }

  bool Damaged() const { return !damage_.empty(); }
  int DamageLine() const { return damageLine_; }
  // What went wrong, with the entry that ran over its line, if one did.
  std::string Damage() const { return spanNote_.empty() ? damage_ : damage_ + "; " + spanNote_; }

 private:
  // A number field: an optional sign, then a digit (anything after the digits
  // is a comment, as in "12 # width").
  static bool IsNumber(const char16_t* field) {
    const char16_t* p = field;
    if (*p == u'+' || *p == u'-') ++p;
    return *p >= u'0' && *p <= u'9';
  }
  // The line of the field that ends just before `next` (1 for the first line).
  int LineBefore(int next) const {
    const int end = std::clamp(next - 1, 0, length_);
    return 1 + static_cast<int>(std::count(text_, text_ + end, '\n'));
  }
  void Took(int next) {
    pos_ = next;
    fieldLine_ = LineBefore(next);
    if (entryLine_ == 0) entryLine_ = fieldLine_;
  }
  // The first damage found counts; its line is that of the field that ends
  // just before `next`.
  void Stop(int next, const std::string& why) {
    if (Damaged()) return;
    damage_ = why;
    damageLine_ = LineBefore(next);
  }

  const uint8_t* text_;
  int length_;
  int pos_ = 0;
  std::string damage_;
  int damageLine_ = 0;
  const char* entry_ = "";
  int entryLine_ = -1;  // -1 outside an entry, 0 before its first field
  int fieldLine_ = 0;
  bool oneLineEntries_ = false;  // an entry kept to one line
  bool spanSeen_ = false;        // an entry ran over its line
  std::string spanNote_;
};

// Frees the record's arrays (and with the layers their own sheets).
void FreeArrays(MapInfo& map) {
  delete[] map.startPoints;
  map.startPoints = nullptr;
  map.startPointCount = 0;
  delete[] map.layers;
  map.layers = nullptr;
  map.layerCount = 0;
}

// A list that cannot be read would leave the record without layers and start
// points, yet the frame loop, the camera, the map queries, the composition and
// the player all read layer 0, the two stone layers and start point 0. They get
// an empty map of the base size instead, so the stage runs (on nothing) rather
// than reading past the record's arrays.
void UseEmptyMap(MapInfo& map) {
  FreeArrays(map);
  map.widthTiles = kEmptyMapWidth;
  map.heightTiles = kEmptyMapHeight;
  map.scrollLock = 0;
  map.mapKind = 0;
  map.scrollX = 0;
  map.scrollY = 0;
  map.startPoints = new MapStartPoint[1];
  map.startPointCount = 1;
  map.layers = new LayerData[3];
  map.layerCount = 1;
  LayerData& collision = map.layers[0];
  collision.widthTiles = kEmptyMapWidth;
  collision.heightTiles = kEmptyMapHeight;
  collision.parallax = 12;
  collision.drawLayer = kEmptyMapDrawLayer;
  for (int k = 1; k <= 2; ++k) {
    FormatWide(map.layers[k].chipName, u"stones");
    map.layers[k].drawLayer = kEmptyMapDrawLayer + 1 - k;
  }
  FinishStoneLayers(map);
}

// Sheet and tile animations of layer k: shared with the first of the layers
// 1 .. k-1 that names the same chip (from layer 2 on), else loaded. Returns
// false when the layer's own sheet failed to load.
bool LoadSheet(MapInfo& map, int k) {
  LayerData& layer = map.layers[k];
  for (int j = 1; k >= 2 && j < k; ++j) {
    const LayerData& other = map.layers[j];
    if (CompareWide(other.chipName, layer.chipName) != 0) continue;
    layer.sheet = other.sheet;
    layer.ownsSheet = false;
    std::copy(std::begin(other.anims), std::end(other.anims), std::begin(layer.anims));
    return true;
  }
  char16_t path[128];
  FormatWide(path, u"./map/mapchips/%s.png", layer.chipName);
  layer.sheet = LoadImageFile(path);
  if (layer.sheet <= 0) ReportLoadFailure(path, LoadFailureReason());
  layer.ownsSheet = true;
  layer.LoadTileAnims();
  return layer.sheet > 0;
}

}  // namespace

int ReadMapField(char16_t* dest, const uint8_t* text, int length, int start) {
  dest[0] = 0;
  int s = start;
  if (length <= 0 || s >= length) return s;
  // Before the field: blank lines, the CR of a CR LF pair, and whole comments
  // ('#' up to the next ',' or line feed) are passed over. (Done in a loop, so
  // any number of blank lines costs no stack.)
  while (true) {
    if (s >= length) return s;
    const uint8_t c = text[s];
    if (c == '\n' || c == '\r') {
      ++s;
    } else if (c == '#') {
      int p = s + 1;
      while (p < length && text[p] != ',' && text[p] != '\n') ++p;
      if (p >= length) return length;
      s = p;  // a ',' there gives an empty field, a line feed is passed over
    } else {
      break;
    }
  }
  // The field: printable bytes up to a ',' or a line feed. Characters beyond
  // the destination's 63 are dropped so that a long field never overruns it.
  int kept = 0;
  for (int p = s; p < length; ++p) {
    const uint8_t c = text[p];
    if (c == ',' || c == '\n') {
      dest[kept] = 0;
      return p + 1;
    }
    if (c >= 33 && c <= 126 && kept < kFieldChars) dest[kept++] = c;
  }
  dest[kept] = 0;
  return length;
}

int ReadMapText(const char* path, int64_t maxBytes, std::vector<uint8_t>* text) {
  text->clear();
  const int32_t file = OpenFileForRead(path);
  if (file == 0) return -1;
  int code = 0;
  const int64_t size = FileSizeOf(path);
  if (size < 0) {
    code = -2;
  } else if (size > maxBytes) {
    code = -3;  // more than the game can use: refused as unreadable
  } else {
    text->resize(static_cast<size_t>(size));
    const int64_t got = ReadFileBytes(text->data(), size, file);
    if (got < 0)
      code = -3;
    else
      text->resize(static_cast<size_t>(got));
  }
  ReleaseHandle(file);
  if (code != 0) text->clear();
  return code;
}

int MapInfo::ReadMapList(const char* path, std::string* problem) {
  // The record may still hold a map if the caller did not release it; its
  // arrays are freed here so they cannot leak.
  FreeArrays(*this);
  std::vector<uint8_t> text;
  const int code = ReadMapText(path, kMaxMapListBytes, &text);
  if (code != 0) {
    *problem = "cannot load " + ShownPath(path) + " (" +
               (code == -1 ? "cannot be opened" : "cannot be read") + ")";
    return code;
  }

  FieldReader in(text.data(), static_cast<int>(std::min<size_t>(text.size(), INT32_MAX)));
  in.BeginEntry("the map's first five numbers");
  mapKind = in.Number("the map kind");
  widthTiles = in.Number("the width", 0, kLayerGridTiles);
  heightTiles = in.Number("the height", 0, kLayerGridTiles);
  scrollLock = static_cast<uint8_t>(in.Number("the scroll lock"));
  in.Number("the fifth number");  // not used
  in.EndEntry();
  const uint8_t points = static_cast<uint8_t>(in.Number("the start point count"));
  // The player, the camera and the ready prompt all start from start point 0.
  if (points == 0) in.Refuse("the list names no start point");
  startPoints = new MapStartPoint[std::max<int>(points, 1)];
  startPointCount = std::max<uint8_t>(points, 1);
  char16_t unused[kFieldChars + 1];
  for (int i = 0; i < points && !in.Damaged(); ++i) {
    MapStartPoint& point = startPoints[i];
    in.BeginEntry("the start point");
    in.Name(unused, "a start point");
    point.scrollX = in.Number("a start point's scroll x", -kMaxMapPixels, kMaxMapPixels);
    point.scrollY = in.Number("a start point's scroll y", -kMaxMapPixels, kMaxMapPixels);
    point.offsetX = in.Number("a start point's offset x", -kMaxMapPixels, kMaxMapPixels);
    point.offsetY = in.Number("a start point's offset y", -kMaxMapPixels, kMaxMapPixels);
    in.EndEntry();
  }
  scrollX = startPoints[0].scrollX;
  scrollY = startPoints[0].scrollY;

  in.BeginEntry("the layer count");
  layerCount = static_cast<uint8_t>(in.Number("the layer count"));
  // Layer 0 is the ground: a list without it makes no stage.
  if (layerCount == 0) in.Refuse("the list names no layer");
  const int listed = layerCount;
  layers = new LayerData[listed + 2];
  const int stoneDrawLayer = in.Number("the stone draw layer");
  in.EndEntry();
  layers[listed].drawLayer = stoneDrawLayer;
  layers[listed + 1].drawLayer = static_cast<int32_t>(static_cast<uint32_t>(stoneDrawLayer) - 1u);
  for (int k = 0; k < listed && !in.Damaged(); ++k) {
    LayerData& layer = layers[k];
    in.BeginEntry("the layer");
    in.Name(layer.chipName, "a layer");
    in.Name(layer.layerName, "a layer's file name");
    // Without names there is nothing to load, only "./map/.lyr" to look for.
    if (!in.Damaged() && (layer.chipName[0] == 0 || layer.layerName[0] == 0))
      in.Refuse("a layer without a name");
    layer.drawLayer = in.Number("a layer's draw layer");
    layer.widthTiles = in.Number("a layer's width", 0, kLayerGridTiles);
    layer.heightTiles = in.Number("a layer's height", 0, kLayerGridTiles);
    layer.parallax = in.Number("a layer's parallax");
    layer.outlined = in.Number("a layer's outline flag") == 1;
    in.EndEntry();
  }
  if (in.Damaged()) {
    *problem = "the map list " + ShownPath(path) + " is damaged: reading stopped at line " +
               std::to_string(in.DamageLine()) + " (" + in.Damage() + ")";
    return -4;
  }
  FormatWide(layers[listed].chipName, u"stones");
  FormatWide(layers[listed + 1].chipName, u"stones");
  return 0;
}

int MapInfo::LoadMapList(const char* path, std::string* groundFailure) {
  if (groundFailure != nullptr) groundFailure->clear();
  std::string problem;
  const int code = ReadMapList(path, &problem);
  if (code != 0) {
    // What was read is not a map (or nothing could be): nothing more of it is
    // loaded, and the empty map stands in.
    ReportDamagedFile(path, code == -4 ? problem : problem + "; the stage uses an empty map");
    UseEmptyMap(*this);
    if (groundFailure != nullptr) *groundFailure = path;
    return code;
  }
  const int listed = layerCount;

  int result = 0;
  for (int k = 0; k < listed + 2; ++k) {
    if (!LoadSheet(*this, k) && result == 0) result = -5;
  }
  for (int k = 0; k < listed; ++k) {
    char16_t layerPath[128];
    FormatWide(layerPath, u"./map/%s.lyr", layers[k].layerName);
    std::string why;
    if (LoadLayerFile(layers[k], &why)) continue;
    ReportLoadFailure(layerPath, why.c_str());
    if (result == 0) result = -7;
    if (k == 0 && groundFailure != nullptr) {
      char utf8[512];
      WideToUtf8(layerPath, utf8, sizeof utf8);
      *groundFailure = utf8;
    }
  }
  FinishStoneLayers(*this);
  return result;
}

bool LoadLayerFile(LayerData& layer, std::string* why) {
  const int got = layer.LoadTiles();
  if (got == -2 || got == -1) {
    *why = got == -2 ? "cannot be opened" : "cannot be read";
    // Why, unless it is simply not there.
    const std::string reason = LoadFailureReason();
    if (!reason.empty() && reason != std::strerror(ENOENT)) *why += " (" + reason + ")";
    return false;
  }
  *why = LayerFileShortfall(got, layer.widthTiles, layer.heightTiles);
  return why->empty();
}

int64_t WholeLayerBytes(int widthTiles, int heightTiles) {
  return std::min<int64_t>(int64_t{widthTiles} * std::max(heightTiles, 0), kLayerGridTiles);
}

std::string LayerFileShortfall(int64_t bytes, int widthTiles, int heightTiles) {
  const int64_t want = WholeLayerBytes(widthTiles, heightTiles);
  if (bytes >= want) return "";
  if (bytes == 0) return "the file is empty";
  return std::to_string(bytes) + " bytes, not the " + std::to_string(want) + " of a " +
         std::to_string(widthTiles) + " x " + std::to_string(heightTiles) + " layer";
}

void MapInfo::Release() {
  FreeArrays(*this);
  scrollX = 0;
  scrollY = 0;
  SolidRectCount = 0;
}

void EnterMapLayers() {
  const MapInfo& map = LiveMap();
  if (map.layerCount == 0 || map.layers == nullptr) return;
  for (int k = 0; k < map.layerCount + 2; ++k) {
    LayerData& layer = map.layers[k];
    // A draw layer outside 0..28 (from the list) has no draw list: such a layer
    // is not entered rather than written past the table.
    const int d = layer.drawLayer;
    if (d < 0 || d >= kDrawLayers || DrawCount[d] >= kEntriesPerLayer) continue;
    DrawList[d][DrawCount[d]++] = &layer;
  }
}
