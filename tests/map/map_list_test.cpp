// The map list: its field reader, the record it loads (start points, listed
// layers, the two stone layers, shared map-chip sheets), its result codes, the
// empty map that stands in for an unreadable list, and releasing the record.
// Every load runs in its own temporary working folder holding the fixtures.
#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "map/map_info.h"
#include "map/map_query.h"
#include "map/solid_rects.h"
#include "platform/internal.h"
#include "platform/platform.h"
#include "platform/probe.h"
#include "shell/report.h"
#include "shell/shell_state.h"
#include "shell/task.h"
#include "tests/support/harness.h"
#include "tests/support/shown_path.h"

namespace {

namespace fs = std::filesystem;
using test_paths::Shown;

std::string Narrow(const char16_t* s) {
  std::string out;
  for (; *s; ++s) out += static_cast<char>(*s);
  return out;
}

// All fields of a text, read one after another as ReadMapField does.
std::vector<std::string> Fields(const std::string& text, int count) {
  std::vector<std::string> out;
  int pos = 0;
  for (int i = 0; i < count; ++i) {
    char16_t field[64];
    pos = ReadMapField(field, reinterpret_cast<const uint8_t*>(text.data()),
                       static_cast<int>(text.size()), pos);
    out.push_back(Narrow(field));
  }
  return out;
}

TEST(MapListField, ReadsTheFieldsOfEachText) {
  struct Case {
    std::string text;
    std::vector<std::string> fields;
  };
  const Case cases[] = {
      {"1\r\n\r\n# comment line\r\n2\r\n\r\n", {"1", "2", ""}},
      {"#note,7", {"", "7", ""}},
      {"12 # width\n9", {"12#width", "9"}},
      {"+5, -3 ,,4", {"+5", "-3", "", "4"}},
      {"5\n6", {"5", "6", "", ""}},  // no final line feed
      {"a#b,#c\nd", {"a#b", "d"}},   // a later '#' is ordinary
      {"# only a comment", {"", ""}},
      {"a\tb\x7f\xff"
       "c\n",
       {"abc", ""}},  // blanks and bytes outside 33..126 are dropped
      {",\n,", {"", "", ""}},
      // A comment of '#' alone: ended by ',' it is an empty field, ended by a
      // line feed it is passed over like a blank line.
      {"#,5", {"", "5"}},
      {"#\n5", {"5", ""}},
      {"!a~,b", {"!a~", "b"}},  // '!' and '~', the ends of 33..126, are kept
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Fields(c.text, static_cast<int>(c.fields.size())), c.fields) << c.text;
  }
}

TEST(MapListField, NumbersAndPositions) {
  const std::string text = "12 # width\n+5, -3 ,,";
  const auto* bytes = reinterpret_cast<const uint8_t*>(text.data());
  const int n = static_cast<int>(text.size());
  char16_t field[64];
  int pos = ReadMapField(field, bytes, n, 0);
  EXPECT_EQ(ParseWideInt(field), 12);
  EXPECT_EQ(pos, 11);
  pos = ReadMapField(field, bytes, n, pos);
  EXPECT_EQ(ParseWideInt(field), 5);
  pos = ReadMapField(field, bytes, n, pos);
  EXPECT_EQ(ParseWideInt(field), -3);
  pos = ReadMapField(field, bytes, n, pos);
  EXPECT_EQ(ParseWideInt(field), 0);
  EXPECT_EQ(pos, n);
  // Fields asked for at or after the end are empty and do not move on.
  field[0] = u'x';
  EXPECT_EQ(ReadMapField(field, bytes, n, n), n);
  EXPECT_EQ(field[0], 0);
  EXPECT_EQ(ReadMapField(field, bytes, 0, 0), 0);
  EXPECT_EQ(field[0], 0);
}

TEST(MapListField, LongFieldsAreCutTo63Characters) {
  const std::string text = std::string(100, 'a') + ",b";
  char16_t field[64];
  field[63] = u'x';
  const int pos = ReadMapField(field, reinterpret_cast<const uint8_t*>(text.data()),
                               static_cast<int>(text.size()), 0);
  EXPECT_EQ(pos, 101);
  EXPECT_EQ(Narrow(field), std::string(63, 'a'));
}

// ---- loading ----

constexpr int kW = 40;
constexpr int kH = 18;

class MapListTest : public ::testing::Test {
 protected:
  void SetUp() override {
    home_ = fs::current_path();
    dir_ = harness::MakeTempFolder("quenda-maplist");
    fs::create_directories(dir_ / "map" / "mapchips");
    fs::current_path(dir_);
    inspect::UseHeadless(true);
    SetScreenMode(1024, 576, 32, 60);
    ASSERT_EQ(PlatformInit(), 0);
    ForgetReportedFiles();
  }
  void TearDown() override {
    map_.Release();
    MapTable[0].Release();
    PlatformEnd();
    fs::current_path(home_);
    fs::remove_all(dir_);
  }

  static void Put(const std::string& path, const std::string& bytes) {
    std::ofstream(path, std::ios::binary) << bytes;
  }
  static void PutSheet(const std::string& chip) {
    plat::Surface s;
    s.w = s.h = 16;
    s.px.assign(256, 0xFF808080u);
    ASSERT_TRUE(inspect::SavePng("map/mapchips/" + chip + ".png", s));
  }
  // A layer file of kW x kH tiles: value (r * 7 + c) % 14 + 1 (no stone corner
  // values), with the given overrides.
  static void PutLayer(const std::string& name,
                       const std::vector<std::pair<int, uint8_t>>& cells = {}) {
    std::string b(kW * kH, '\0');
    for (int i = 0; i < kW * kH; ++i) b[i] = static_cast<char>((i / kW * 7 + i % kW) % 14 + 1);
    for (const auto& [index, value] : cells) b[index] = static_cast<char>(value);
    Put("map/" + name + ".lyr", b);
  }
  // The list of the main tests: three start points, three layers.
  static std::string List(const std::string& eol = "\n") {
    std::string s;
    for (const char* line :
         {"3", "40", "18", "5", "99", "3", "s1,100,20,30,40", "s2,1,2,3,4", "s3,5,6,7,8", "3,10",
          "a,m0,20,40,18,12,0", "b,m1,15,40,18,6,2", "c,m2,14,40,18,3,1"})
      s += std::string(line) + eol;
    return s;
  }
  void PutFullMap() {
    for (const char* chip : {"a", "b", "c", "stones"}) PutSheet(chip);
    // A 3 x 3 stone block of type 0 at column 2, row 2 of the collision layer.
    PutLayer("m0", {{2 * kW + 2, 15},
                    {2 * kW + 3, 0},
                    {2 * kW + 4, 15},
                    {3 * kW + 2, 0},
                    {3 * kW + 3, 0},
                    {3 * kW + 4, 0},
                    {4 * kW + 2, 15},
                    {4 * kW + 3, 0},
                    {4 * kW + 4, 15}});
    PutLayer("m1");
    PutLayer("m2");
  }
  int Load(const std::string& text) {
    Put("map/list.txt", text);
    return map_.LoadMapList("./map/list.txt");
  }

  // Everything the load stores, for comparing two records.
  static std::string Describe(const MapInfo& m) {
    std::ostringstream o;
    o << m.mapKind << ' ' << m.widthTiles << ' ' << m.heightTiles << ' ' << int(m.scrollLock) << ' '
      << m.scrollX << ' ' << m.scrollY << " points";
    for (int i = 0; i < m.startPointCount; ++i) {
      const MapStartPoint& p = m.startPoints[i];
      o << ' ' << p.scrollX << ',' << p.scrollY << ',' << p.offsetX << ',' << p.offsetY;
    }
    for (int k = 0; k < m.layerCount + 2; ++k) {
      const LayerData& l = m.layers[k];
      uint32_t sum = 0;
      for (uint8_t t : l.tiles) sum = sum * 31 + t;
      o << " | " << Narrow(l.chipName) << ' ' << Narrow(l.layerName) << ' ' << l.drawLayer << ' '
        << l.widthTiles << 'x' << l.heightTiles << " p" << l.parallax << " o" << l.outlined << " g"
        << l.glow << " s" << (l.sheet > 0) << " #" << sum;
    }
    return o.str();
  }

  fs::path home_, dir_;
  MapInfo map_;
};

TEST_F(MapListTest, LoadsTheRecord) {
  PutFullMap();
  ASSERT_EQ(Load(List()), 0);
  EXPECT_EQ(map_.mapKind, 3);
  EXPECT_EQ(map_.widthTiles, 40);
  EXPECT_EQ(map_.heightTiles, 18);
  EXPECT_EQ(map_.scrollLock, 5);
  // Three start points stored; the first one sets the scroll.
  ASSERT_EQ(map_.startPointCount, 3);
  EXPECT_EQ(map_.startPoints[0].offsetY, 40);
  EXPECT_EQ(map_.startPoints[2].scrollX, 5);
  EXPECT_EQ(map_.startPoints[2].offsetY, 8);
  EXPECT_EQ(map_.scrollX, 100);
  EXPECT_EQ(map_.scrollY, 20);
  // Three listed layers and the two stone layers.
  ASSERT_EQ(map_.layerCount, 3);
  const LayerData* l = map_.layers;
  EXPECT_EQ(Narrow(l[1].chipName), "b");
  EXPECT_EQ(Narrow(l[1].layerName), "m1");
  EXPECT_EQ(l[1].drawLayer, 15);
  EXPECT_EQ(l[1].parallax, 6);
  EXPECT_FALSE(l[0].outlined);
  EXPECT_FALSE(l[1].outlined);  // an outlined field of 2 draws plainly
  EXPECT_TRUE(l[2].outlined);
  EXPECT_EQ(l[1].tiles[kW + 1], 9);
  for (int k : {3, 4}) {
    EXPECT_EQ(Narrow(l[k].chipName), "stones");
    EXPECT_EQ(l[k].widthTiles, 40);
    EXPECT_EQ(l[k].heightTiles, 18);
    EXPECT_EQ(l[k].parallax, 12);
  }
  EXPECT_EQ(l[3].drawLayer, 10);
  EXPECT_EQ(l[4].drawLayer, 9);
  EXPECT_FALSE(l[3].outlined || l[3].glow);
  EXPECT_TRUE(l[4].outlined && l[4].glow);
  EXPECT_GT(l[3].sheet, 0);
  EXPECT_EQ(l[4].sheet, l[3].sheet);
  // The stone block was converted.
  EXPECT_EQ(l[0].tiles[2 * kW + 2], 16);
  EXPECT_EQ(l[0].tiles[3 * kW + 3], 16);
  EXPECT_EQ(l[3].tiles[2 * kW + 2], 1);
  EXPECT_EQ(l[3].tiles[4 * kW + 4], 35);
  EXPECT_EQ(l[4].tiles[3 * kW + 3], 48);
}

// A list of the collision layer alone: its stone blocks are converted onto the
// two stone layers that follow it.
TEST_F(MapListTest, AOneLayerListConvertsItsStoneBlocks) {
  PutFullMap();
  ASSERT_EQ(Load("0,40,18,0,0,1,s,0,0,0,0,1,10\na,m0,20,40,18,12,0\n"), 0);
  ASSERT_EQ(map_.layerCount, 1);
  const LayerData* l = map_.layers;
  EXPECT_EQ(l[0].tiles[2 * kW + 2], 16);
  EXPECT_EQ(l[0].tiles[3 * kW + 3], 16);
  EXPECT_EQ(l[1].tiles[2 * kW + 2], 1);
  EXPECT_EQ(l[1].tiles[4 * kW + 4], 35);
  EXPECT_EQ(l[2].tiles[3 * kW + 3], 48);
}

TEST_F(MapListTest, CrLfBlankLinesAndCommentsGiveTheSameRecord) {
  PutFullMap();
  ASSERT_EQ(Load(List()), 0);
  const std::string plain = Describe(map_);
  map_.Release();
  ASSERT_EQ(Load("# stage one\r\n\r\n" + List("\r\n\r\n# next\r\n")), 0);
  EXPECT_EQ(Describe(map_), plain);
}

TEST_F(MapListTest, ResultCodes) {
  struct Case {
    const char* name;
    bool sheetB;
    bool layerM1;
    int code;
  };
  const Case cases[] = {
      {"all there", true, true, 0},
      {"missing sheet", false, true, -5},
      {"missing layer file", true, false, -7},
      {"both missing: the sheet is reported", false, false, -5},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ForgetReportedFiles();  // each case is a run of its own
    PutFullMap();
    if (!c.sheetB) fs::remove("map/mapchips/b.png");
    if (!c.layerM1) fs::remove("map/m1.lyr");
    testing::internal::CaptureStderr();
    EXPECT_EQ(Load(List()), c.code);
    // One line for each file that did not load, naming it and why.
    std::string want;
    if (!c.sheetB)
      want += "quenda-vox: cannot load " + Shown("./map/mapchips/b.png") +
              ": No such file or directory\n";
    if (!c.layerM1)
      want += "quenda-vox: cannot load " + Shown("./map/m1.lyr") + ": cannot be opened\n";
    EXPECT_EQ(testing::internal::GetCapturedStderr(), want);
    // The record is filled whatever the result.
    ASSERT_EQ(map_.layerCount, 3);
    EXPECT_EQ(map_.layers[1].sheet > 0, c.sheetB);
    EXPECT_EQ(map_.layers[1].tiles[kW + 1], c.layerM1 ? 9 : 0);
    EXPECT_EQ(map_.layers[3].tiles[2 * kW + 2], 1);
    map_.Release();
  }
}

TEST_F(MapListTest, UnreadableListGivesAnEmptyMap) {
  PutFullMap();
  ASSERT_EQ(Load(List()), 0);  // a previous map in the record is replaced
  testing::internal::CaptureStderr();
  EXPECT_EQ(map_.LoadMapList("./map/missing.txt"), -1);
  const std::string err = testing::internal::GetCapturedStderr();
  EXPECT_NE(err.find("cannot load " + Shown("./map/missing.txt") + " (cannot be opened)"),
            std::string::npos)
      << err;
  EXPECT_EQ(std::count(err.begin(), err.end(), '\n'), 1);
  EXPECT_EQ(map_.widthTiles, 32);
  EXPECT_EQ(map_.heightTiles, 18);
  EXPECT_EQ(map_.scrollX, 0);
  ASSERT_EQ(map_.startPointCount, 1);
  EXPECT_EQ(map_.startPoints[0].offsetX, 0);
  ASSERT_EQ(map_.layerCount, 1);
  ASSERT_NE(map_.layers, nullptr);
  for (int k = 0; k < 3; ++k) {
    const LayerData& l = map_.layers[k];
    EXPECT_EQ(l.widthTiles, 32);
    EXPECT_EQ(l.heightTiles, 18);
    EXPECT_EQ(l.parallax, 12);
    EXPECT_GE(l.drawLayer, 1);
    EXPECT_LE(l.drawLayer, 28);
    EXPECT_EQ(l.GetTile(100, 100, false), 0);
  }
  EXPECT_TRUE(map_.layers[2].outlined);
}

// A list that stops making sense is named with the line where reading
// stopped, and nothing it names is loaded: no "./map/mapchips/.png" or
// "./map/.lyr" lines, no half-built map. The empty map stands in.
TEST_F(MapListTest, DamagedListIsNamedWithTheLineWhereReadingStopped) {
  const std::string whole = List();
  // The first n lines of the main list (each ending in a line feed).
  auto firstLines = [&whole](int n) {
    size_t at = 0;
    for (int i = 0; i < n; ++i) at = whole.find('\n', at) + 1;
    return whole.substr(0, at);
  };
  auto replaceLine = [&whole](int line, const std::string& text, const std::string& eol = "\n") {
    std::istringstream in(whole);
    std::string out;
    int n = 0;
    for (std::string l; std::getline(in, l);) out += (++n == line ? text : l) + eol;
    return out;
  };
  const struct {
    const char* name;
    std::string list;
    const char* line;  // what stderr says after "reading stopped at "
  } cases[] = {
      {"no start point", "3,40,18,0,0, 0, 1,10, a,m0,20,40,18,12,0\n",
       "line 1 (the list names no start point)"},
      {"cut after the first layer", firstLines(11), "line 11 (the list ends before a layer)"},
      {"cut inside a start point", firstLines(7) + "s2,1",
       "line 8 (the list ends before a start point's scroll y)"},
      {"letters for the width", replaceLine(2, "x40"), "line 2 (the width is not a number)"},
      {"letters for the width, CR LF", replaceLine(2, "x40", "\r\n"),
       "line 2 (the width is not a number)"},
      {"a layer without its chip name", replaceLine(12, ",m1,15,40,18,6,2"),
       "line 12 (a layer without a name)"},
      {"a layer without its file name", replaceLine(12, "b,,15,40,18,6,2"),
       "line 12 (a layer without a name)"},
      {"no layer", firstLines(9) + "0,10\n", "line 10 (the list names no layer)"},
      {"random bytes", std::string("\x8f\x01,\xff\n#\x02\n", 8),
       "line 2 (the list ends before the height)"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ForgetReportedFiles();
    PutFullMap();
    testing::internal::CaptureStderr();
    EXPECT_EQ(Load(c.list), -4);
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              "quenda-vox: the map list " + Shown("./map/list.txt") +
                  " is damaged: reading stopped at " + c.line + "\n");
    // The empty stand-in map, with its start point at the origin.
    EXPECT_EQ(map_.widthTiles, 32);
    ASSERT_EQ(map_.startPointCount, 1);
    EXPECT_EQ(map_.startPoints[0].scrollX, 0);
    EXPECT_EQ(map_.startPoints[0].offsetY, 0);
    EXPECT_EQ(map_.scrollX, 0);
    ASSERT_EQ(map_.layerCount, 1);
    for (int k = 0; k < 3; ++k) EXPECT_EQ(map_.layers[k].sheet, 0) << k;  // nothing loaded
    map_.Release();
  }
  // The whole list is no damage.
  testing::internal::CaptureStderr();
  EXPECT_EQ(Load(whole), 0);
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
  // Nor is a file name of one character.
  PutLayer("n");
  testing::internal::CaptureStderr();
  EXPECT_EQ(Load(replaceLine(12, "b,n,15,40,18,6,2")), 0);
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
  EXPECT_EQ(Narrow(map_.layers[1].layerName), "n");
}

// A list that kept its entries to a line each, then has one run over its
// line, is found damaged only lines later: the first such entry is named with
// the damage. A list whose first entry (the five numbers) runs over its line,
// or one damaged inside the entry that runs over, says only where reading
// stopped.
TEST_F(MapListTest, TheFirstEntryThatRunsOverItsLineIsNamedWithTheDamage) {
  // The main list's layers with the last one's outline flag not a number.
  const std::string layers = "a,m0,20,40,18,12,0\nb,m1,15,40,18,6,2\nc,m2,14,40,18,3,x\n";
  const std::string head = "3,40,18,5,99\n3\n";
  const std::string points = "s1,100,20,30,40\ns2,1,2,3,4\ns3,5,6,7,8\n";
  auto ranOver = [](const char* what, int line) {
    return std::string("; ") + what + " that begins at line " + std::to_string(line) +
           " takes fields from line " + std::to_string(line + 1) +
           " too: a field may be missing there";
  };
  const std::string outline = "a layer's outline flag is not a number";
  const struct {
    const char* name;
    std::string list;
    std::string said;  // after "reading stopped at "
  } cases[] = {
      {"a start point over two lines",
       head + "s1,100,20,30,40\ns2,1,2\n3,4\ns3,5,6,7,8\n3,10\n" + layers,
       "line 10 (" + outline + ranOver("the start point", 4) + ")"},
      {"two start points over two lines each: the first is named",
       head + "s1,100,20,30,40\ns2,1,2\n3,4\ns3,5\n6,7,8\n3,10\n" + layers,
       "line 11 (" + outline + ranOver("the start point", 4) + ")"},
      {"the layer count over two lines", head + points + "3\n10\n" + layers,
       "line 10 (" + outline + ranOver("the layer count", 6) + ")"},
      {"a layer over two lines",
       head + points + "3,10\na,m0,20\n40,18,12,0\n" + layers.substr(layers.find('b')),
       "line 10 (" + outline + ranOver("the layer", 7) + ")"},
      // The first line holds the first start point too: it counts as an
      // entry kept to its line.
      {"the first start point on the first line",
       "3,40,18,5,99,3,s1,100,20,30,40\ns2,1,2\n3,4\ns3,5,6,7,8\n3,10\n" + layers,
       "line 8 (" + outline + ranOver("the start point", 2) + ")"},
      {"the five numbers over five lines",
       "3\n40\n18\n5\n99\n3\ns1,100,20,30,40\ns2,1,2\n3,4\ns3,5,6,7,8\n3,10\n" + layers,
       "line 14 (" + outline + ")"},
      {"damaged inside the entry that runs over", head + points + "3,10\na,m0,20,40\n18,12,x\n",
       "line 8 (" + outline + ")"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ForgetReportedFiles();
    testing::internal::CaptureStderr();
    EXPECT_EQ(Load(c.list), -4);
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              "quenda-vox: the map list " + Shown("./map/list.txt") +
                  " is damaged: reading stopped at " + c.said + "\n");
    map_.Release();
  }
}

TEST_F(MapListTest, SheetsAreSharedFromLayer2OnWithLayers1AndUp) {
  for (const char* chip : {"a", "b", "x", "stones"}) PutSheet(chip);
  Put("map/mapchips/b.txt", "3,2,4\n");
  for (const char* name : {"m0", "m1", "m2", "m3", "m4"}) PutLayer(name);
  // Layer 1 names layer 0's chip; layer 3 layer 1's; layer 4 layer 2's.
  ASSERT_EQ(Load("0,40,18,0,0,1,s,0,0,0,0,5,10\n"
                 "a,m0,20,40,18,12,0\na,m1,20,40,18,12,0\nb,m2,20,40,18,12,0\n"
                 "a,m3,20,40,18,12,0\nb,m4,20,40,18,12,0\n"),
            0);
  const LayerData* l = map_.layers;
  EXPECT_NE(l[1].sheet, l[0].sheet);  // layers 0 and 1 never share
  EXPECT_EQ(l[3].sheet, l[1].sheet);
  EXPECT_EQ(l[4].sheet, l[2].sheet);
  EXPECT_FALSE(l[3].ownsSheet || l[4].ownsSheet);
  EXPECT_EQ(l[4].anims[0].baseTile, 3);
  EXPECT_EQ(l[4].anims[0].frameCount, 2);
  EXPECT_EQ(l[4].anims[0].frameTicks, 4);
  EXPECT_EQ(l[6].sheet, l[5].sheet);  // the decoration layer shares the stone sheet
  std::vector<int32_t> sheets;
  for (int k = 0; k < 7; ++k) sheets.push_back(l[k].sheet);
  map_.Release();
  for (int32_t sheet : sheets) EXPECT_EQ(GetGraphSize(sheet, nullptr, nullptr), -1);

  // A layer 2 whose chip equals only layer 0's loads its own sheet.
  ASSERT_EQ(Load("0,40,18,0,0,1,s,0,0,0,0,3,10\n"
                 "a,m0,20,40,18,12,0\nx,m1,20,40,18,12,0\na,m2,20,40,18,12,0\n"),
            0);
  EXPECT_GT(map_.layers[2].sheet, 0);
  EXPECT_NE(map_.layers[2].sheet, map_.layers[0].sheet);
  EXPECT_TRUE(map_.layers[2].ownsSheet);
}

TEST_F(MapListTest, ReleaseKeepsTheSizeAndEmptiesTheSolidRects) {
  PutFullMap();
  ASSERT_EQ(Load(List()), 0);
  SolidRectCount = 7;
  map_.Release();
  EXPECT_EQ(SolidRectCount, 0);
  EXPECT_EQ(map_.widthTiles, 40);
  EXPECT_EQ(map_.heightTiles, 18);
  EXPECT_EQ(map_.mapKind, 3);
  EXPECT_EQ(map_.scrollLock, 5);
  EXPECT_EQ(map_.startPointCount, 0);
  EXPECT_EQ(map_.startPoints, nullptr);
  EXPECT_EQ(map_.layerCount, 0);
  EXPECT_EQ(map_.layers, nullptr);
  EXPECT_EQ(map_.scrollX, 0);
  EXPECT_EQ(map_.scrollY, 0);
}

TEST_F(MapListTest, LayersAreEnteredIntoTheirDrawLayers) {
  for (const char* chip : {"a", "stones"}) PutSheet(chip);
  PutLayer("m0");
  PutLayer("m1");
  // Layer 1 names draw layer 29, which does not exist: it is left out.
  Put("map/vexo_test.txt", "0,40,18,0,0,1,s,0,0,0,0,2,10\na,m0,5,40,18,12,0\na,m1,29,40,18,12,0\n");
  MapInfo& live = LiveMap();
  ASSERT_EQ(live.LoadMapList("./map/vexo_test.txt"), 0);
  ClearDrawLayers();
  const std::vector<int32_t> tasks(std::begin(TaskCount), std::end(TaskCount));
  EnterMapLayers();
  EXPECT_EQ(DrawCount[5], 1);
  EXPECT_EQ(DrawList[5][0], &live.layers[0]);
  EXPECT_EQ(DrawList[10][0], &live.layers[2]);
  EXPECT_EQ(DrawList[9][0], &live.layers[3]);
  int total = 0;
  for (int32_t count : DrawCount) total += count;
  EXPECT_EQ(total, 3);
  // Nor is it written past the table: the draw counts (above) and the task
  // counts, the table's neighbours in memory, hold no stray entry.
  EXPECT_EQ(std::vector<int32_t>(std::begin(TaskCount), std::end(TaskCount)), tasks);
  // A list of one layer enters it and the two stone layers.
  live.Release();
  Put("map/vexo_test.txt", "0,40,18,0,0,1,s,0,0,0,0,1,10\na,m0,5,40,18,12,0\n");
  ASSERT_EQ(live.LoadMapList("./map/vexo_test.txt"), 0);
  ClearDrawLayers();
  EnterMapLayers();
  EXPECT_EQ(DrawCount[5], 1);
  EXPECT_EQ(DrawList[5][0], &live.layers[0]);
  EXPECT_EQ(DrawCount[10], 1);
  EXPECT_EQ(DrawList[10][0], &live.layers[1]);
  EXPECT_EQ(DrawCount[9], 1);
  EXPECT_EQ(DrawList[9][0], &live.layers[2]);
  // A released map enters nothing.
  live.Release();
  ClearDrawLayers();
  EnterMapLayers();
  for (int32_t count : DrawCount) EXPECT_EQ(count, 0);
}

TEST_F(MapListTest, NumbersAreHeldToWhatTheRecordCanHold) {
  PutFullMap();
  // Base width, height, start points and a layer's size far out of range.
  ASSERT_EQ(Load("3,2147483647,-18,5,99,2,"
                 "s1,2147483647,-2147483648,2147483647,-99999999,"
                 "s2,552960,-552960,12,-12,"
                 "1,10,a,m0,20,99999999,-1,12,0\n"),
            0);
  EXPECT_EQ(map_.widthTiles, kLayerGridTiles);
  EXPECT_EQ(map_.heightTiles, 0);
  const MapStartPoint& p = map_.startPoints[0];
  EXPECT_EQ(p.scrollX, 552960);
  EXPECT_EQ(p.scrollY, -552960);
  EXPECT_EQ(p.offsetX, 552960);
  EXPECT_EQ(p.offsetY, -552960);
  const MapStartPoint& q = map_.startPoints[1];  // at the bound: as written
  EXPECT_EQ(q.scrollX, 552960);
  EXPECT_EQ(q.scrollY, -552960);
  EXPECT_EQ(q.offsetX, 12);
  EXPECT_EQ(q.offsetY, -12);
  EXPECT_EQ(map_.layers[0].widthTiles, kLayerGridTiles);
  EXPECT_EQ(map_.layers[0].heightTiles, 0);
  // Widths below zero are held at zero, the base's and a layer's.
  ASSERT_EQ(Load("3,-40,18,5,99,1,s1,0,0,0,0,1,10,a,m0,20,-3,18,12,0\n"), 0);
  EXPECT_EQ(map_.widthTiles, 0);
  EXPECT_EQ(map_.layers[0].widthTiles, 0);
}

TEST_F(MapListTest, ListsOverTheSizeBoundAreUnreadable) {
  PutFullMap();
  std::string list = List();
  list += "#" + std::string((1 << 20) - list.size(), 'x');  // one byte over 1 MiB
  testing::internal::CaptureStderr();
  EXPECT_EQ(Load(list), -3);
  EXPECT_NE(testing::internal::GetCapturedStderr().find("cannot be read"), std::string::npos);
  EXPECT_EQ(map_.widthTiles, 32);  // the empty map stands in
  map_.Release();
  list.pop_back();  // exactly 1 MiB: read as before
  EXPECT_EQ(Load(list), 0);
  EXPECT_EQ(map_.widthTiles, 40);
}

// Reading a text closes its file, whether it was read or refused as too
// large: handles count up, so the read's was the one before the next file
// opened, and it is no longer open.
TEST_F(MapListTest, ReadingATextClosesItsFile) {
  Put("map/t.txt", "1,2\n");
  struct Case {
    int64_t maxBytes;
    int code;
    std::string text;
  };
  for (const Case& c : {Case{100, 0, "1,2\n"}, Case{3, -3, ""}}) {
    SCOPED_TRACE(c.maxBytes);
    std::vector<uint8_t> text;
    EXPECT_EQ(ReadMapText("./map/t.txt", c.maxBytes, &text), c.code);
    EXPECT_EQ(std::string(text.begin(), text.end()), c.text);
    const int32_t next = OpenFileForRead("./map/t.txt");
    ASSERT_GT(next, 1);
    EXPECT_EQ(ReleaseHandle(next - 1), -1);
    EXPECT_EQ(ReleaseHandle(next), 0);
  }
}

// A stage built from a list whose base width and start point are as large as
// an int holds: the scene build, the player and the camera work on the held
// numbers (the sanitizer build checks that no arithmetic overflows).
TEST(MapListScenario, StageFromAnOutOfRangeListRuns) {
  harness::Options options;
  options.omit = {"map/vexo1.txt"};
  harness::Game game(options);
  std::ofstream(game.DataDir() + "/map/vexo1.txt")
      << "0,2147483647,18,0,0\n1\nstart,2147483647,0,2147483647,192\n"
         "2,20\nvexo_col,vexo1_col,22,32,18,12,0\nvexo_back,vexo1_5,28,32,18,0,0\n";
  ASSERT_EQ(game.Start(), 0);
  RequestedScene = SceneNewGame;
  game.Hold(harness::KeyRight);
  EXPECT_EQ(game.Frames(400), 400);
  EXPECT_LE(MapPixelWidth, LiveMap().widthTiles * kTileSize);
  EXPECT_LE(LiveMap().widthTiles, kLayerGridTiles);
}

}  // namespace
