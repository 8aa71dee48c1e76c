// The state line of a game that replay digests are taken from, and the
// comparison of two lines field by field.
#include "game/replay_state.h"

#include <cinttypes>
#include <cstdio>
#include <cstring>

#include "actors/actor_state.h"
#include "map/map_info.h"
#include "map/map_query.h"
#include "map/solid_rects.h"
#include "screens/game_over.h"
#include "screens/speedometer.h"
#include "screens/status_display.h"
#include "shell/fnv.h"
#include "shell/replay.h"
#include "shell/shell_state.h"
#include "shell/task.h"

namespace {

// The fields every task has (class Character), of each task of the group in
// list order: all of them but the graph handle, which depends on the order in
// which pictures were loaded. The fields a task class adds of its own (the
// player's phase counters, the train's trail, a row's items) are not seen;
// they show only through what they do to these fields and to the globals.
uint64_t GroupHash(int g) {
  Fnv1a64 h;
  for (int i = 0; i < TaskCount[g]; ++i) {
    const Character* t = TaskList[g][i];
    if (t == nullptr) {
      h.AddValue(int32_t{-1});
      continue;
    }
    h.AddValue(t->kind);
    h.AddValue(t->state);
    h.AddValue(t->x);
    h.AddValue(t->y);
    h.AddValue(t->vx);
    h.AddValue(t->vy);
    h.AddValue(t->extraVx);
    h.AddValue(t->extraVy);
    h.AddValue(t->hp);
    h.AddValue(t->attack);
    h.AddValue(t->frameCounter);
    h.AddValue(t->dead);
    h.AddValue(t->drawn);
    h.AddValue(t->width);
    h.AddValue(t->height);
    h.AddValue(t->hitShape);
    h.AddValue(t->hitX);
    h.AddValue(t->hitY);
    h.AddValue(t->hitW);
    h.AddValue(t->hitH);
    h.AddValue(t->subHitX);
    h.AddValue(t->subHitY);
    h.AddValue(t->subHitW);
    h.AddValue(t->subHitH);
    for (const HitRecord& record : t->hits) h.AddValue(record.type);
    h.AddValue(t->drawLayer);
    h.AddValue(t->flip);
    h.AddValue(t->srcX);
    h.AddValue(t->srcY);
    h.AddValue(t->group);
    h.AddValue(t->groupIndex);
  }
  return h.Value();
}

// The solid rectangles handed out in this stage, 1 to SolidRectCount. The
// entries past it are what earlier stages left, and nothing reads them.
uint64_t SolidRectsHash() {
  Fnv1a64 h;
  for (int k = 1; k <= SolidRectCount; ++k) {
    const SolidRect& r = SolidRects[k];
    h.AddValue(r.left);
    h.AddValue(r.top);
    h.AddValue(r.right);
    h.AddValue(r.bottom);
    h.AddValue(r.vx);
    h.AddValue(r.vy);
    h.AddValue(r.state);
  }
  return h.Value();
}

// Every field of the records the line hashes, named in the order their types
// declare them: a field added to Character, HitRecord, MapInfo or SolidRect
// stops this file from compiling (the names no longer match the type's
// fields in number) until it is named here, and is either hashed above or
// said here to stay out of the line.
[[maybe_unused]] void NameEveryField(const Character& task, const HitRecord& hit,
                                     const MapInfo& map, const SolidRect& rect) {
  {
    // GroupHash hashes them all but graph, the picture handle, which follows
    // the order in which pictures were loaded.
    [[maybe_unused]] const auto& [group, groupIndex, state, drawLayer, hitShape, srcX, srcY, hitX,
                                  hitY, hitW, hitH, subHitX, subHitY, subHitW, subHitH, flip, graph,
                                  vx, vy, extraVx, extraVy, drawn, kind, dead, x, y, width, height,
                                  hp, attack, frameCounter, hits] = task;
  }
  {
    // Hashed with the task.
    [[maybe_unused]] const auto& [type] = hit;
  }
  {
    // In the line: the size, scroll lock, kind, scroll and chunks. Left out:
    // the start points and the layers, what the map's files hold for the
    // kind and chunks the line has.
    [[maybe_unused]] const auto& [widthTiles, heightTiles, scrollLock, startPointCount, startPoints,
                                  layerCount, layers, mapKind, scrollX, scrollY, segments] = map;
  }
  {
    // SolidRectsHash hashes them all.
    [[maybe_unused]] const auto& [left, top, right, bottom, vx, vy, state] = rect;
  }
}

class Line {
 public:
  void Int(const char* name, int64_t v) { Add(name, std::to_string(v)); }
  void Real(const char* name, double v) {
    char text[40];
    std::snprintf(text, sizeof text, "%.17g", v);
    Add(name, text);
  }
  void Hex(const char* name, uint64_t v) {
    char text[20];
    std::snprintf(text, sizeof text, "%016" PRIx64, v);
    Add(name, text);
  }
  std::string& Text() { return text_; }

 private:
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
  l.Int("RandomMode", RandomMode);
  l.Int("UpJumps", UpJumps);
  // The record of the game's mode, which the replay carries; the other
  // mode's and the version texts are the player's, not the game's.
  l.Int("HiScore", HiScores[RandomMode].score);
  // The achievements the game has earned, with those it started from (the
  // replay carries them), packed as the replay file holds them.
  l.Int("Achievements", PackAchievements(Achievements));
  l.Int("FreezeFlag", FreezeFlag);
  l.Int("Paused", Paused);
  l.Int("Pausable", Pausable);
  l.Int("PauseResumeRequest", PauseResumeRequest);
  l.Int("MissPending", MissPending);
  l.Int("SaveRequest", SaveRequest);
  l.Int("TimerRunning", TimerRunning);
  l.Int("NewRecordFlag", NewRecordFlag);
  l.Int("ExtraLifeCount", ExtraLifeCount);
  Fnv1a64 thresholds;
  for (int32_t score : ExtraLifeScores) thresholds.AddValue(score);
  l.Hex("ExtraLifeScores", thresholds.Value());
  l.Int("TileAnimClock", TileAnimClock);
  l.Int("CameraX", CameraX);
  l.Int("CameraY", CameraY);
  l.Int("MapScrollX", LiveMap().scrollX);
  l.Int("MapScrollY", LiveMap().scrollY);
  Fnv1a64 chunks;
  for (int32_t segment : LiveMap().segments) chunks.AddValue(segment);
  chunks.AddValue(LiveMap().widthTiles);
  chunks.AddValue(LiveMap().heightTiles);
  l.Hex("MapChunks", chunks.Value());
  l.Int("MapKind", LiveMap().mapKind);
  l.Int("MapScrollLock", LiveMap().scrollLock);
  l.Int("MapPixelWidth", MapPixelWidth);
  l.Int("MapPixelHeight", MapPixelHeight);
  l.Real("PlayerX", PlayerX);
  l.Real("PlayerY", PlayerY);
  l.Real("PlayerVx", PlayerVx);
  l.Real("PlayerVy", PlayerVy);
  l.Real("PlayerSpeed", PlayerSpeed);
  l.Real("PlayerTopSpeed", PlayerTopSpeed);
  l.Int("PlayerWidth", PlayerWidth);
  l.Int("PlayerHeight", PlayerHeight);
  l.Int("PlayerSubHitX", PlayerSubHitX);
  l.Int("PlayerSubHitY", PlayerSubHitY);
  l.Int("PlayerSubHitW", PlayerSubHitW);
  l.Int("PlayerSubHitH", PlayerSubHitH);
  l.Int("PlayerState", PlayerState);
  l.Int("PlayerHp", PlayerHp);
  l.Int("PlayerGear", PlayerGear);
  l.Int("PlayerFlip", PlayerFlip);
  l.Int("PlayerTargetKind", PlayerTargetKind);
  l.Int("TargetRange", TargetRange);
  l.Int("ChaserTargetX", ChaserTargetPoint[0]);
  l.Int("ChaserTargetY", ChaserTargetPoint[1]);
  l.Int("ChaserTargetIndex", ChaserTargetIndex);
  l.Int("FruitTargetX", FruitTargetPoint[0]);
  l.Int("FruitTargetY", FruitTargetPoint[1]);
  l.Int("PowerBallTargetX", PowerBallTargetPoint[0]);
  l.Int("PowerBallTargetY", PowerBallTargetPoint[1]);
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
  l.Hex("SolidRects", SolidRectsHash());
  Fnv1a64 trainHash;
  for (int k = 0; k < kTrainCarPoints; ++k) {
    trainHash.AddValue(TrainCarX[k]);
    trainHash.AddValue(TrainCarY[k]);
    trainHash.AddValue(TrainCarTrailIndex[k]);
  }
  l.Hex("TrainCars", trainHash.Value());
  l.Int("StatusDispAlive", StatusDispAlive);
  l.Int("SpeedometerAlive", SpeedometerAlive);
  l.Int("GameOverShown", GameOverShown);
  static const char* const kGroupNames[kTaskGroups] = {"Idle",    "Group1", "Player",  "Items",
                                                       "Enemies", "Group5", "Hazards", "Group7",
                                                       "General", "Late",   "Last"};
  for (int g = 0; g < kTaskGroups; ++g) {
    const std::string name = std::string("Tasks") + kGroupNames[g];
    l.Int(name.c_str(), TaskCount[g]);
    l.Hex((name + "Hash").c_str(), GroupHash(g));
  }
  return std::move(l.Text());
}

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
  for (const Field& fe : e) {
    bool found = false;
    for (const Field& fa : a) found = found || fa.name == fe.name;
    if (!found) out.push_back(fe.name + " missing (expected " + fe.value + ")");
  }
  return out;
}
