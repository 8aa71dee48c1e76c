// The state line of a game that replay digests are taken from, and the
// comparison of two lines field by field.
#include <cinttypes>
#include <cstdio>
#include <cstring>

#include "actors/actor_state.h"
#include "map/map_info.h"
#include "map/solid_rects.h"
#include "shell/replay.h"
#include "shell/shell_state.h"
#include "shell/task.h"

namespace {

constexpr uint64_t kFnvBasis = 0xcbf29ce484222325ull;
constexpr uint64_t kFnvPrime = 0x100000001b3ull;

// This is 64-bit FNV-1a: each byte is xored in, then the value is multiplied by the prime.
void Mix(uint64_t& h, const void* data, size_t size) {
  const auto* p = static_cast<const uint8_t*>(data);
  for (size_t i = 0; i < size; ++i) h = (h ^ p[i]) * kFnvPrime;
}

// It mixes v's bytes as stored, so the hash depends on the type's size and byte order. Widening or
// narrowing a field changes every hash.
template <class T>
void MixValue(uint64_t& h, T v) {
  Mix(h, &v, sizeof v);
}

// What the simulation keeps in a task's common fields. (The graph handle is
// left out: it depends on the order in which pictures were loaded.)
uint64_t GroupHash(int g) {
  uint64_t h = kFnvBasis;
  for (int i = 0; i < TaskCount[g]; ++i) {
    const Character* t = TaskList[g][i];
    if (t == nullptr) {
      // A null slot mixes -1, so the position of an empty slot counts as well as the tasks around
      // it.
      MixValue(h, int32_t{-1});
      continue;
    }
    MixValue(h, t->kind);
    MixValue(h, t->state);
    MixValue(h, t->x);
    MixValue(h, t->y);
    MixValue(h, t->vx);
    MixValue(h, t->vy);
    MixValue(h, t->extraVx);
    MixValue(h, t->extraVy);
    MixValue(h, t->hp);
    MixValue(h, t->frameCounter);
    MixValue(h, t->dead);
    MixValue(h, t->width);
    MixValue(h, t->height);
    MixValue(h, t->hitShape);
    MixValue(h, t->drawLayer);
    MixValue(h, t->flip);
    MixValue(h, t->srcX);
    MixValue(h, t->srcY);
  }
  return h;
}

class Line {
 public:
  void Int(const char* name, int64_t v) { Add(name, std::to_string(v)); }
  void Real(const char* name, double v) {
    char text[40];
    // %.17g prints enough significant digits to tell any two different doubles apart, so a one-bit
    // difference shows up in the text.
    std::snprintf(text, sizeof text, "%.17g", v);
    Add(name, text);
  }
  void Hex(const char* name, uint64_t v) {
    char text[20];
    // The value is always written as 16 hex digits, zero-padded.
    std::snprintf(text, sizeof text, "%016" PRIx64, v);
    Add(name, text);
  }
  std::string& Text() { return text_; }

 private:
  // Fields are joined as name=value with single spaces. Names are constants and values are number
  // text, so no value holds a space, which Fields relies on.
  void Add(const char* name, const std::string& value) {
    if (!text_.empty()) text_ += ' ';
    text_ += name;
    text_ += '=';
    text_ += value;
  }
  std::string text_;
};

struct Field {
  std::string name, value;
};

// The line is split on single spaces. An item with no '=' becomes a name with an empty value, and
// two spaces in a row yield an empty field.
std::vector<Field> Fields(const std::string& line) {
  std::vector<Field> out;
  size_t pos = 0;
  while (pos < line.size()) {
    size_t end = line.find(' ', pos);
    if (end == std::string::npos) end = line.size();
    const std::string item = line.substr(pos, end - pos);
    const size_t eq = item.find('=');
    if (eq == std::string::npos)
      out.push_back({item, ""});
    else
      out.push_back({item.substr(0, eq), item.substr(eq + 1)});
    pos = end + 1;
  }
  return out;
}

}  // namespace

// The digests absorb this text, so field names, their order and their formatting are all part of
// what is digested. Renaming, reordering or adding a field changes every digest, and already
// recorded replays then stop verifying.
std::string ReplayStateLine() {
  Line l;
  l.Int("Scene", RequestedScene);
  l.Int("SceneFrame", SceneFrameCounter);
  l.Int("Score", Score);
  l.Int("Lives", Lives);
  l.Int("Stage", Stage);
  l.Int("TimeLeft", TimeLeft);
  l.Int("SpeedLevel", SpeedLevel);
  l.Int("Misses", Misses);
  l.Int("PowerMode", PowerMode);
  l.Int("GoalProgress", GoalProgress);
  l.Int("FreezeFlag", FreezeFlag);
  l.Int("Paused", Paused);
  l.Int("Pausable", Pausable);
  l.Int("MissPending", MissPending);
  l.Int("TimerRunning", TimerRunning);
  l.Int("NewRecordFlag", NewRecordFlag);
  l.Int("ExtraLifeCount", ExtraLifeCount);
  l.Int("TileAnimClock", TileAnimClock);
  l.Int("CameraX", CameraX);
  l.Int("CameraY", CameraY);
  l.Int("MapScrollX", LiveMap().scrollX);
  l.Int("MapScrollY", LiveMap().scrollY);
  // The map's segments and size go in as one hash instead of one field per segment.
  uint64_t chunks = kFnvBasis;
  for (int32_t segment : LiveMap().segments) MixValue(chunks, segment);
  MixValue(chunks, LiveMap().widthTiles);
  MixValue(chunks, LiveMap().heightTiles);
  l.Hex("MapChunks", chunks);
  l.Real("PlayerX", PlayerX);
  l.Real("PlayerY", PlayerY);
  l.Real("PlayerVx", PlayerVx);
  l.Real("PlayerVy", PlayerVy);
  l.Real("PlayerSpeed", PlayerSpeed);
  l.Real("PlayerTopSpeed", PlayerTopSpeed);
  l.Int("PlayerState", PlayerState);
  l.Int("PlayerHp", PlayerHp);
  l.Int("PlayerGear", PlayerGear);
  l.Int("PlayerFlip", PlayerFlip);
  l.Int("PlayerTargetKind", PlayerTargetKind);
  l.Int("TargetRange", TargetRange);
  l.Int("SpeedUpRequest", SpeedUpRequest);
  l.Int("StageGhostsEaten", StageGhostsEaten);
  l.Int("GhostJustEaten", GhostJustEaten);
  l.Int("PounceArrived", PounceArrived);
  l.Int("TrainLength", TrainLength);
  l.Int("MissCountdown", MissCountdown);
  l.Int("TrainSlowTimer", TrainSlowTimer);
  l.Int("ChaserCount", ChaserCount);
  l.Int("GhostChain", GhostChain);
  l.Int("GhostCount", GhostCount);
  l.Int("NextBonusItem", NextBonusItem);
  l.Int("GoalPointX", GoalPoint[0]);
  l.Int("GoalPointY", GoalPoint[1]);
  l.Int("SolidRectCount", SolidRectCount);
  uint64_t trainHash = kFnvBasis;
  for (int k = 0; k < kTrainCarPoints; ++k) {
    MixValue(trainHash, TrainCarX[k]);
    MixValue(trainHash, TrainCarY[k]);
    MixValue(trainHash, TrainCarTrailIndex[k]);
  }
  l.Hex("TrainCars", trainHash);
  static const char* const kGroupNames[kTaskGroups] = {"Idle",    "Group1", "Player",  "Items",
                                                       "Enemies", "Group5", "Hazards", "Group7",
                                                       "General", "Late",   "Last"};
  // Each task group adds its task count and a hash of its tasks' common fields.
  for (int g = 0; g < kTaskGroups; ++g) {
    const std::string name = std::string("Tasks") + kGroupNames[g];
    l.Int(name.c_str(), TaskCount[g]);
    l.Hex((name + "Hash").c_str(), GroupHash(g));
  }
  return std::move(l.Text());
}

// Fields are matched by name, not by position; if expected holds a name twice, the later one is
// used. For example, actual "Score=10" against expected "Score=12" gives "Score 10 (expected 12)".
// Each search scans the whole other list.
std::vector<std::string> DifferingStateFields(const std::string& actual,
                                              const std::string& expected) {
  const std::vector<Field> a = Fields(actual);
  const std::vector<Field> e = Fields(expected);
  std::vector<std::string> out;
  for (const Field& fa : a) {
    const Field* fe = nullptr;
    for (const Field& f : e)
      if (f.name == fa.name) fe = &f;
    if (fe == nullptr)
      out.push_back(fa.name + " " + fa.value + " (not recorded)");
    else if (fe->value != fa.value)
      out.push_back(fa.name + " " + fa.value + " (expected " + fe->value + ")");
  }
  // Fields that were recorded but are absent from the actual line are reported as missing.
  for (const Field& fe : e) {
    bool found = false;
    for (const Field& fa : a) found = found || fa.name == fe.name;
    if (!found) out.push_back(fe.name + " missing (expected " + fe.value + ")");
  }
  return out;
}
