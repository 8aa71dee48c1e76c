// The state line that replay digests hash: every global the game's rules keep
// is in it (each one changed alone changes its own field), every variable of
// the game's code (the globals the headers declare, and every other one the
// game library's symbol table lists) is either in it or left out for a reason
// written here, and what is left out does not keep a replay from verifying:
// the player's own records and settings, the screen mode, and what an earlier
// game of the same run left behind.
#include "game/replay_state.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "actors/actor_state.h"
#include "actors/train.h"
#include "game/game_main.h"
#include "game/replay_run.h"
#include "map/map_info.h"
#include "map/map_query.h"
#include "map/solid_rects.h"
#include "screens/game_over.h"
#include "screens/speedometer.h"
#include "screens/status_display.h"
#include "shell/input.h"
#include "shell/replay.h"
#include "shell/sheets.h"
#include "shell/shell_state.h"
#include "shell/sound.h"
#include "shell/task.h"
#include "tests/support/harness.h"

namespace {

// The names of the fields that differ between two lines.
std::set<std::string> Differing(const std::string& after, const std::string& before) {
  std::set<std::string> names;
  for (const std::string& d : DifferingStateFields(after, before))
    names.insert(d.substr(0, d.find(' ')));
  return names;
}

class StateLine : public ::testing::Test {
 protected:
  void SetUp() override { ResetProgramState(); }
  void TearDown() override { ResetProgramState(); }
};

// A global of the rules, changed alone: the fields of the line that must
// change with it, and nothing else.
struct Kept {
  const char* global;
  std::function<void()> change;
  std::set<std::string> fields;
  std::function<void()> prepare = [] {};
};

const std::vector<Kept>& KeptGlobals() {
  static const std::vector<Kept> kept = {
      {"RequestedScene", [] { RequestedScene = SceneNextStage; }, {"Scene"}},
      {"SceneFrameCounter", [] { SceneFrameCounter = 7; }, {"SceneFrame"}},
      {"Score", [] { Score = 100; }, {"Score"}},
      {"Lives", [] { Lives = 5; }, {"Lives"}},
      {"Stage", [] { Stage = 4; }, {"Stage"}},
      {"TimeLeft", [] { TimeLeft = 99; }, {"TimeLeft"}},
      {"SpeedLevel", [] { SpeedLevel = 4; }, {"SpeedLevel"}},
      {"Misses", [] { Misses = 1; }, {"Misses"}},
      {"PowerMode", [] { PowerMode = true; }, {"PowerMode"}},
      {"RandomMode",
       [] { RandomMode = 1; },
       {"RandomMode", "HiScore"},
       [] { HiScores[1].score = 5000; }},
      {"UpJumps", [] { UpJumps = true; }, {"UpJumps"}},
      {"Achievements", [] { Achievements[0] = AchievementNew; }, {"Achievements"}},
      {"Achievements", [] { Achievements[7] = AchievementSeen; }, {"Achievements"}},
      {"HiScores", [] { HiScores[0].score = 123456; }, {"HiScore"}},
      {"HiScores", [] { HiScores[1].score = 123456; }, {"HiScore"}, [] { RandomMode = 1; }},
      {"FreezeFlag", [] { FreezeFlag = true; }, {"FreezeFlag"}},
      {"Paused", [] { Paused = true; }, {"Paused"}},
      {"Pausable", [] { Pausable = true; }, {"Pausable"}},
      {"PauseResumeRequest", [] { PauseResumeRequest = true; }, {"PauseResumeRequest"}},
      {"MissPending", [] { MissPending = true; }, {"MissPending"}},
      {"SaveRequest", [] { SaveRequest = true; }, {"SaveRequest"}},
      {"TimerRunning", [] { TimerRunning = !TimerRunning; }, {"TimerRunning"}},
      {"NewRecordFlag", [] { NewRecordFlag = true; }, {"NewRecordFlag"}},
      {"ExtraLifeCount", [] { ExtraLifeCount = 2; }, {"ExtraLifeCount"}},
      {"ExtraLifeScores", [] { ExtraLifeScores[0] = 1; }, {"ExtraLifeScores"}},
      {"ExtraLifeScores", [] { ExtraLifeScores[19] = 1; }, {"ExtraLifeScores"}},
      {"TileAnimClock", [] { TileAnimClock = 33; }, {"TileAnimClock"}},
      {"CameraX", [] { CameraX = 64; }, {"CameraX"}},
      {"CameraY", [] { CameraY = 8; }, {"CameraY"}},
      {"MapTable", [] { LiveMap().scrollX = 16; }, {"MapScrollX"}},
      {"MapTable", [] { LiveMap().scrollY = 16; }, {"MapScrollY"}},
      {"MapTable", [] { LiveMap().segments[0] = 3; }, {"MapChunks"}},
      {"MapTable", [] { LiveMap().segments[11] = 3; }, {"MapChunks"}},
      {"MapTable", [] { LiveMap().widthTiles = 320; }, {"MapChunks"}},
      {"MapTable", [] { LiveMap().heightTiles = 36; }, {"MapChunks"}},
      {"MapTable", [] { LiveMap().mapKind = 2; }, {"MapKind"}},
      {"MapTable", [] { LiveMap().scrollLock = ScrollLockLeft; }, {"MapScrollLock"}},
      {"MapPixelWidth", [] { MapPixelWidth = 5120; }, {"MapPixelWidth"}},
      {"MapPixelHeight", [] { MapPixelHeight = 288; }, {"MapPixelHeight"}},
      {"SolidRectCount", [] { SolidRectCount = 1; }, {"SolidRectCount", "SolidRects"}},
      // Entries 1 to SolidRectCount, every field of each.
      {"SolidRects", [] { SolidRects[1].left = 5; }, {"SolidRects"}, [] { SolidRectCount = 2; }},
      {"SolidRects", [] { SolidRects[2].top = 5; }, {"SolidRects"}, [] { SolidRectCount = 2; }},
      {"SolidRects", [] { SolidRects[2].right = 5; }, {"SolidRects"}, [] { SolidRectCount = 2; }},
      {"SolidRects", [] { SolidRects[2].bottom = 5; }, {"SolidRects"}, [] { SolidRectCount = 2; }},
      {"SolidRects", [] { SolidRects[2].vx = 0.5; }, {"SolidRects"}, [] { SolidRectCount = 2; }},
      {"SolidRects", [] { SolidRects[2].vy = 0.5; }, {"SolidRects"}, [] { SolidRectCount = 2; }},
      {"SolidRects", [] { SolidRects[2].state = 16; }, {"SolidRects"}, [] { SolidRectCount = 2; }},
      {"PlayerX", [] { PlayerX = 1.5; }, {"PlayerX"}},
      {"PlayerY", [] { PlayerY = 1.5; }, {"PlayerY"}},
      {"PlayerVx", [] { PlayerVx = 1.5; }, {"PlayerVx"}},
      {"PlayerVy", [] { PlayerVy = 1.5; }, {"PlayerVy"}},
      {"PlayerSpeed", [] { PlayerSpeed = 1.5; }, {"PlayerSpeed"}},
      {"PlayerTopSpeed", [] { PlayerTopSpeed = 1.5; }, {"PlayerTopSpeed"}},
      {"PlayerWidth", [] { PlayerWidth = 24; }, {"PlayerWidth"}},
      {"PlayerHeight", [] { PlayerHeight = 32; }, {"PlayerHeight"}},
      {"PlayerSubHitX", [] { PlayerSubHitX = 3; }, {"PlayerSubHitX"}},
      {"PlayerSubHitY", [] { PlayerSubHitY = 3; }, {"PlayerSubHitY"}},
      {"PlayerSubHitW", [] { PlayerSubHitW = 3; }, {"PlayerSubHitW"}},
      {"PlayerSubHitH", [] { PlayerSubHitH = 3; }, {"PlayerSubHitH"}},
      {"PlayerFlip", [] { PlayerFlip = true; }, {"PlayerFlip"}},
      {"PlayerState", [] { PlayerState = 3; }, {"PlayerState"}},
      {"PlayerHp", [] { PlayerHp = 0; }, {"PlayerHp"}},
      {"PlayerGear", [] { PlayerGear = 2; }, {"PlayerGear"}},
      {"PlayerTargetKind", [] { PlayerTargetKind = 1; }, {"PlayerTargetKind"}},
      {"TargetRange", [] { TargetRange = 120; }, {"TargetRange"}},
      {"ChaserTargetPoint", [] { ChaserTargetPoint[0] = 10; }, {"ChaserTargetX"}},
      {"ChaserTargetPoint", [] { ChaserTargetPoint[1] = 10; }, {"ChaserTargetY"}},
      {"FruitTargetPoint", [] { FruitTargetPoint[0] = 10; }, {"FruitTargetX"}},
      {"FruitTargetPoint", [] { FruitTargetPoint[1] = 10; }, {"FruitTargetY"}},
      {"PowerBallTargetPoint", [] { PowerBallTargetPoint[0] = 10; }, {"PowerBallTargetX"}},
      {"PowerBallTargetPoint", [] { PowerBallTargetPoint[1] = 10; }, {"PowerBallTargetY"}},
      {"ChaserTargetIndex", [] { ChaserTargetIndex = 4; }, {"ChaserTargetIndex"}},
      {"SpeedUpRequest", [] { SpeedUpRequest = 1; }, {"SpeedUpRequest"}},
      {"StageGhostsEaten", [] { StageGhostsEaten = 1; }, {"StageGhostsEaten"}},
      {"GhostJustEaten", [] { GhostJustEaten = true; }, {"GhostJustEaten"}},
      {"PounceArrived", [] { PounceArrived = true; }, {"PounceArrived"}},
      {"TrainLength", [] { TrainLength = 3; }, {"TrainLength"}},
      {"TrainCarX", [] { TrainCarX[0] = 2.5; }, {"TrainCars"}},
      {"TrainCarX", [] { TrainCarX[kTrainCarPoints - 1] = 2.5; }, {"TrainCars"}},
      {"TrainCarY", [] { TrainCarY[kTrainCarPoints - 1] = 2.5; }, {"TrainCars"}},
      {"TrainCarTrailIndex", [] { TrainCarTrailIndex[kTrainCarPoints - 1] = 9; }, {"TrainCars"}},
      {"MissCountdown", [] { MissCountdown = 60; }, {"MissCountdown"}},
      {"TrainSlowTimer", [] { TrainSlowTimer = 60; }, {"TrainSlowTimer"}},
      {"ChaserCount", [] { ChaserCount = 2; }, {"ChaserCount"}},
      {"GhostChain", [] { GhostChain = 2; }, {"GhostChain"}},
      {"GhostCount", [] { GhostCount = 2; }, {"GhostCount"}},
      {"NextBonusItem", [] { NextBonusItem = 2; }, {"NextBonusItem"}},
      {"GoalProgress", [] { GoalProgress = GoalInside; }, {"GoalProgress"}},
      {"GoalPoint", [] { GoalPoint[0] = 40; }, {"GoalPointX"}},
      {"GoalPoint", [] { GoalPoint[1] = 40; }, {"GoalPointY"}},
      {"StatusDispAlive", [] { StatusDispAlive = true; }, {"StatusDispAlive"}},
      {"SpeedometerAlive", [] { SpeedometerAlive = true; }, {"SpeedometerAlive"}},
      {"GameOverShown", [] { GameOverShown = true; }, {"GameOverShown"}},
      {"TaskList",
       [] { (new Character(7, 0, 0))->CharRegist(GroupItem); },
       {"TasksItems", "TasksItemsHash"}},
      {"TaskCount",
       [] { (new Character(7, 0, 0))->CharRegist(GroupLast); },
       {"TasksLast", "TasksLastHash"}},
  };
  return kept;
}

// Globals the headers declare that the line leaves out, and why.
const std::map<std::string, std::string>& LeftOut() {
  static const std::map<std::string, std::string> out = {
      {"Offscreen", "a picture handle"},
      {"WindowScale", "the screen mode: the command line can set it for one run"},
      {"FullScreen", "the screen mode: the command line can set it for one run"},
      {"FrameTimeStamp", "the real clock, which only paces frames"},
      {"RandomModeUnlocked", "an option of the title menu, never changed in a game"},
      {"TrainCarsCut",
       "counted since the program started, never reset: its value depends on the games "
       "before; the cars read only how it changes, which their positions show"},
      {"CurrentMap", "always 0"},
      {"BgmTable", "sound"},
      {"BgmCache", "sound"},
      {"CurrentBgmSlot", "sound"},
      {"BgmVolume", "sound"},
      {"BgmFadeVolume", "sound"},
      {"BgmFadeStep", "sound"},
      {"SeHandle", "sound"},
      {"SeVolume", "sound"},
      {"SeSlotVolume", "sound"},
      {"Buttons", "input, which the replay holds"},
      {"PrevButtons", "input, which the replay holds"},
      {"KeyState", "input, which the replay holds"},
      {"XInputPad", "input, which the replay holds"},
      {"DirectInputPad", "input, which the replay holds"},
      {"DownKey", "key assignment, fixed"},
      {"LeftKey", "key assignment, fixed"},
      {"RightKey", "key assignment, fixed"},
      {"UpKey", "key assignment, fixed"},
      {"PauseKey", "key assignment, fixed"},
      {"JumpButtonMask", "button assignment, fixed"},
      {"ActionButtonMask", "button assignment, fixed"},
      {"ConfirmButtonMask", "button assignment, fixed"},
      {"StartButtonMask", "button assignment, fixed"},
      {"PauseButtonMask", "button assignment, fixed"},
      {"DrawList", "drawing, rebuilt every frame"},
      {"DrawCount", "drawing, rebuilt every frame"},
      {"DrawingNow", "drawing"},
      {"CommonSheet", "a picture handle"},
      {"TitleSheet", "a picture handle"},
      {"FontSheet", "picture handles"},
      {"SheetLoader", "how pictures are loaded"},
      {"kSeFiles", "a constant table"},
  };
  return out;
}

// The other variables of the game's code in writable memory, which no header
// declares extern: a file's own (static, in an unnamed namespace, or static
// inside a function) as "file.cpp: name", any other by its name. None is in
// the line; each is here with the reason. Constants that the compiler puts
// into read-only memory are no state and need no entry; one that begins "a
// constant" here is one that some compilers put there and some do not.
const std::map<std::string, std::string>& OwnVariables() {
  static const std::map<std::string, std::string> own = {
      {"ghost_generator.cpp: HeightsOf()::kLists", "a constant, made at its first use"},
      {"ghost_generator.cpp: HeightsOf()::kNone", "a constant, made at its first use"},
      {"game_main.cpp: g_present", "presentation: whether frames are drawn and shown"},
      {"game_main.cpp: g_pace", "the real clock: whether frames wait for their time"},
      {"game_main.cpp: g_spinMicroseconds", "the real clock: how long pacing spins"},
      {"sound.cpp: g_bgmPause", "sound"},
      {"input.cpp: g_heldOver",
       "input: the keys held when a screen began, which the menus wait to see released"},
      {"screen_override.cpp: g_active", "the screen mode: the command line's, for one run"},
      {"screen_override.cpp: g_savedFullScreen", "the screen mode: the saved one"},
      {"screen_override.cpp: g_savedWindowScale", "the screen mode: the saved one"},
      {"screen_override.cpp: g_askedScale", "the screen mode: the scale asked for"},
      {"game_files.cpp: g_dataFolder", "the folders of the game's files, found at start-up"},
      {"game_files.cpp: g_writeFolder", "the folders of the game's files, found at start-up"},
      {"game_files.cpp: g_source", "the folders of the game's files, found at start-up"},
      {"game_files.cpp: g_lockToken", "the single-copy lock of the run"},
      {"game_files.cpp: g_lockedFolder", "the single-copy lock of the run"},
      {"file_write.cpp: g_fault", "a fault the tests plant in file writing"},
      {"file_write.cpp: CreateTemporary()::counter", "the names of temporary files"},
      {"file_write.cpp: CreateTemporary()::device", "the names of temporary files"},
      {"save.cpp: g_writesHeld", "the save file's writing, held in this run or not"},
      {"save.cpp: g_writeFailing", "the save file's writing, failing or not"},
      {"save.cpp: g_keepUnreadSave", "the save file's writing, the unread save kept first"},
      {"replay.cpp: S()::s",
       "the replay being recorded or played back: the input, seeds and digests, not what the "
       "digests hash"},
      {"replay.cpp: g_stateSource", "the state line's writer, set once at start-up"},
      {"report.cpp: SaidMessages()::messages", "what stderr was told, said once per run"},
      {"report.cpp: Reported()::paths", "what stderr was told, said once per run"},
      {"task.cpp: Refused()::refused",
       "tasks a full group turned away: never run, deleted with the scene's tasks"},
  };
  return own;
}

#ifdef QUENDA_GAME_SYMBOLS
// A demangled name without what differs between compilers and builds: the
// unnamed namespaces, ABI tags, and a function's parameters ("F()::x").
std::string PlainName(std::string name) {
  for (const std::string cut : {"(anonymous namespace)::", "[abi:cxx11]"})
    for (size_t at; (at = name.find(cut)) != std::string::npos;) name.erase(at, cut.size());
  std::string plain;
  for (size_t i = 0; i < name.size(); ++i) {
    if (name[i] != '(') {
      plain += name[i];
      continue;
    }
    int depth = 0;
    for (; i < name.size(); ++i) {
      depth += name[i] == '(' ? 1 : name[i] == ')' ? -1 : 0;
      if (depth == 0) break;
    }
    plain += "()";
    if (name.compare(i + 1, 6, " const") == 0) i += 6;
  }
  return plain;
}

// Whether a section of an object file is writable memory: ".bss", ".data" and
// their kin (".bss.name", ".data$name", thread-local and small data), but not
// what is read-only once the program is loaded (".data.rel.ro").
bool Writable(const std::string& section) {
  if (section.rfind(".data.rel.ro", 0) == 0) return false;
  for (const char* kind : {".bss", ".data", ".tbss", ".tdata", ".sbss", ".sdata", "*COM*"})
    if (section.rfind(kind, 0) == 0) return true;
  return false;
}

std::string Trimmed(const std::string& text) {
  const size_t begin = text.find_first_not_of(' ');
  return begin == std::string::npos ? ""
                                    : text.substr(begin, text.find_last_not_of(' ') - begin + 1);
}

// Every variable of the game library in writable memory, from its symbol
// table (nm -C -f sysv, written by the build): those of other linkage by
// their name, a file's own ones (nm's classes b, d, g, s) as "file.cpp:
// name". What the compiler and the standard library make for themselves is
// not the game's: tables of classes, guard variables, names with a dot or a
// leading "__" (the sanitizers').
std::set<std::string> GameVariables() {
  std::set<std::string> names;
  std::ifstream in(QUENDA_GAME_SYMBOLS);
  std::string line, file;
  while (std::getline(in, line)) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (line.rfind("Symbols from ", 0) == 0) {
      // "Symbols from lib.a[file.cpp.o]:" (GNU), "Symbols from file.cpp.o:" (LLVM).
      file = line.substr(13, line.find_last_not_of(":]") - 12);
      file = file.substr(file.find_last_of("[/") + 1);
      file = file.substr(0, file.rfind(".o"));
      continue;
    }
    std::vector<std::string> fields;
    std::stringstream parts(line);
    for (std::string part; std::getline(parts, part, '|');) fields.push_back(Trimmed(part));
    if (fields.size() < 7 || !Writable(fields[6])) continue;
    const std::string& name = fields[0];
    bool compilers = name.find('.') != std::string::npos || name.rfind("__", 0) == 0;
    for (const char* prefix : {"vtable for ", "VTT for ", "construction vtable for ",
                               "typeinfo for ", "typeinfo name for ", "guard variable for ",
                               "reference temporary ", "std::", "__gnu_cxx::"})
      compilers = compilers || name.rfind(prefix, 0) == 0;
    if (compilers) continue;
    const bool fileOwn =
        fields[2].size() == 1 && std::string("bdgs").find(fields[2][0]) != std::string::npos;
    names.insert(fileOwn ? file + ": " + PlainName(name) : PlainName(name));
  }
  return names;
}
#endif

// The variables that the game's headers declare extern: every name of
// `extern T a, b[N];` and `extern std::array<T, N> c;`.
std::set<std::string> DeclaredGlobals() {
  std::set<std::string> names;
  const std::filesystem::path root = QUENDA_SOURCE_DIR;
  for (const char* folder : {"shell", "map", "actors", "screens", "game"}) {
    for (const auto& entry : std::filesystem::recursive_directory_iterator(root / folder)) {
      if (entry.path().extension() != ".h") continue;
      std::ifstream in(entry.path());
      std::string line;
      while (std::getline(in, line)) {
        if (line.rfind("extern ", 0) != 0) continue;
        std::string decl = line.substr(0, line.find(';'));
        // Array bounds and template arguments out; then each declarator's
        // name ends it.
        std::string plain;
        int depth = 0;
        for (char c : decl) {
          depth += c == '[' || c == '<' ? 1 : c == ']' || c == '>' ? -1 : 0;
          if (depth == 0 && c != ']' && c != '>') plain += c;
        }
        std::stringstream parts(plain);
        std::string part;
        while (std::getline(parts, part, ',')) {
          size_t end = part.find_last_not_of(" *&");
          size_t begin = part.find_last_of(" *&", end);
          names.insert(part.substr(begin + 1, end - begin));
        }
      }
    }
  }
  return names;
}

TEST_F(StateLine, EveryGlobalOfTheRulesChangesItsOwnField) {
  for (const Kept& k : KeptGlobals()) {
    SCOPED_TRACE(k.global);
    ResetProgramState();
    k.prepare();
    const std::string before = ReplayStateLine();
    k.change();
    EXPECT_EQ(Differing(ReplayStateLine(), before), k.fields);
  }
}

TEST_F(StateLine, EveryGlobalTheHeadersDeclareIsInTheLineOrLeftOutForAReason) {
  std::set<std::string> kept;
  for (const Kept& k : KeptGlobals()) kept.insert(k.global);
  const std::set<std::string> declared = DeclaredGlobals();
  // The parse finds what it must (a list, an array and a std::array among them).
  for (const char* name :
       {"PlayerY", "PlayerTopSpeed", "TrainCarX", "Score", "TaskList", "SeHandle"})
    EXPECT_TRUE(declared.count(name)) << name;
  for (const std::string& name : declared)
    EXPECT_TRUE(kept.count(name) || LeftOut().count(name))
        << name << " is a global of the game: put it into ReplayStateLine (and into this "
        << "test's table), or say here and in ARCHITECTURE.md why it stays out";
  for (const std::string& name : kept) EXPECT_TRUE(declared.count(name)) << name;
  for (const auto& [name, why] : LeftOut()) {
    EXPECT_TRUE(declared.count(name)) << name;
    EXPECT_FALSE(kept.count(name)) << name;
  }
}

// Every variable of the game's code, however it is declared (a header's
// extern, a file's static or unnamed namespace, a static inside a function, an
// inline variable, a class's static), is in the line or left out for a reason.
TEST_F(StateLine, EveryVariableOfTheGamesCodeIsInTheLineOrLeftOutForAReason) {
#ifndef QUENDA_GAME_SYMBOLS
  GTEST_SKIP() << "the build found no nm to list the game library's symbols";
#else
  std::set<std::string> kept;
  for (const Kept& k : KeptGlobals()) kept.insert(k.global);
  const std::set<std::string> variables = GameVariables();
  // The parse finds what it must: globals, a file's own, a function's own.
  for (const char* name : {"Score", "TaskList", "sound.cpp: g_bgmPause", "replay.cpp: S()::s",
                           "file_write.cpp: CreateTemporary()::counter"})
    EXPECT_TRUE(variables.count(name)) << name;
  for (const std::string& name : variables)
    EXPECT_TRUE(kept.count(name) || LeftOut().count(name) || OwnVariables().count(name))
        << name << " is a variable of the game's code: one of the rules goes into a header "
        << "(shell/shell_state.h, actors/actor_state.h), ReplayStateLine and this test's "
        << "table; any other into this test's OwnVariables (or LeftOut) with the reason it "
        << "stays out, and into ARCHITECTURE.md";
  for (const auto& [name, why] : OwnVariables()) {
    if (why.rfind("a constant", 0) != 0) {
      EXPECT_TRUE(variables.count(name)) << name << " is no more";
    }
    EXPECT_FALSE(kept.count(name) || LeftOut().count(name)) << name;
  }
#endif
}

// What the line leaves out, changed: the line stays as it was.
TEST_F(StateLine, WhatIsLeftOutDoesNotChangeIt) {
  const std::vector<std::pair<const char*, std::function<void()>>> changes = {
      {"WindowScale", [] { WindowScale = 3; }},
      {"FullScreen", [] { FullScreen = true; }},
      {"FrameTimeStamp", [] { FrameTimeStamp = 123456789; }},
      {"RandomModeUnlocked", [] { RandomModeUnlocked = true; }},
      {"TrainCarsCut", [] { TrainCarsCut += 3; }},
      {"the other mode's hi-score", [] { HiScores[1].score = 777; }},
      {"the hi-score's version text", [] { std::strcpy(HiScores[0].version, "  9.99"); }},
      {"BgmVolume", [] { BgmVolume = 0.1; }},
      {"SeVolume", [] { SeVolume = 0.1f; }},
      {"Buttons", [] { Buttons = ButtonRight; }},
      {"a solid rectangle past SolidRectCount", [] { SolidRects[3].left = 9; }},
      {"a task's picture handle", [] { TaskList[GroupItem][0]->graph = 99; }},
  };
  for (const auto& [what, change] : changes) {
    SCOPED_TRACE(what);
    ResetProgramState();
    SolidRectCount = 2;
    (new Character(7, 0, 0))->CharRegist(GroupItem);
    const std::string before = ReplayStateLine();
    change();
    EXPECT_EQ(ReplayStateLine(), before);
  }
}

// Every field that every task has, but the picture handle, is hashed with
// its group, the last of the group's tasks as well as the first.
TEST_F(StateLine, EveryCommonFieldOfATaskChangesItsGroupsHash) {
  const std::vector<std::pair<const char*, std::function<void(Character&)>>> fields = {
      {"kind", [](Character& t) { t.kind = 8; }},
      {"state", [](Character& t) { t.state = 1; }},
      {"x", [](Character& t) { t.x = 0.5; }},
      {"y", [](Character& t) { t.y = 0.5; }},
      {"vx", [](Character& t) { t.vx = 0.5; }},
      {"vy", [](Character& t) { t.vy = 0.5; }},
      {"extraVx", [](Character& t) { t.extraVx = 0.5; }},
      {"extraVy", [](Character& t) { t.extraVy = 0.5; }},
      {"hp", [](Character& t) { t.hp = 3; }},
      {"attack", [](Character& t) { t.attack = 3; }},
      {"frameCounter", [](Character& t) { t.frameCounter = 3; }},
      {"dead", [](Character& t) { t.dead = true; }},
      {"drawn", [](Character& t) { t.drawn = true; }},
      {"width", [](Character& t) { t.width = 3; }},
      {"height", [](Character& t) { t.height = 3; }},
      {"hitShape", [](Character& t) { t.hitShape = ShapeCircle; }},
      {"hitX", [](Character& t) { t.hitX = 3; }},
      {"hitY", [](Character& t) { t.hitY = 3; }},
      {"hitW", [](Character& t) { t.hitW = 3; }},
      {"hitH", [](Character& t) { t.hitH = 3; }},
      {"subHitX", [](Character& t) { t.subHitX = 3; }},
      {"subHitY", [](Character& t) { t.subHitY = 3; }},
      {"subHitW", [](Character& t) { t.subHitW = 3; }},
      {"subHitH", [](Character& t) { t.subHitH = 3; }},
      {"hits[0]", [](Character& t) { t.hits[0].type = HitTaken; }},
      {"hits[11]", [](Character& t) { t.hits[kHitRecords - 1].type = HitEnemy; }},
      {"drawLayer", [](Character& t) { t.drawLayer = 5; }},
      {"flip", [](Character& t) { t.flip = true; }},
      {"srcX", [](Character& t) { t.srcX = 3; }},
      {"srcY", [](Character& t) { t.srcY = 3; }},
      {"group", [](Character& t) { t.group = GroupEnemy; }},
      {"groupIndex", [](Character& t) { t.groupIndex = 9; }},
  };
  for (const auto& [name, change] : fields) {
    for (int which = 0; which < 2; ++which) {
      SCOPED_TRACE(std::string(name) + (which == 0 ? " of the first task" : " of the last"));
      ResetProgramState();
      (new Character(7, 0, 0))->CharRegist(GroupItem);
      (new Character(7, 0, 0))->CharRegist(GroupItem);
      const std::string before = ReplayStateLine();
      change(*TaskList[GroupItem][which]);
      EXPECT_EQ(Differing(ReplayStateLine(), before), std::set<std::string>{"TasksItemsHash"});
    }
  }
}

// Each of the eleven groups has its count and its hash.
TEST_F(StateLine, EveryTaskGroupHasItsCountAndHash) {
  const char* const names[kTaskGroups] = {"Idle",    "Group1", "Player",  "Items",
                                          "Enemies", "Group5", "Hazards", "Group7",
                                          "General", "Late",   "Last"};
  for (int g = 0; g < kTaskGroups; ++g) {
    SCOPED_TRACE(g);
    ResetProgramState();
    const std::string before = ReplayStateLine();
    (new Character(7, 0, 0))->CharRegist(g);
    const std::string group = std::string("Tasks") + names[g];
    EXPECT_EQ(Differing(ReplayStateLine(), before), (std::set<std::string>{group, group + "Hash"}));
  }
}

std::string GoldenFile(const char* name) {
  return std::string(QUENDA_SOURCE_DIR) + "/tests/golden/" + name + ".qvr";
}

// A recorded game verifies whatever the player has earned and set outside
// it, and as a later game of a run, after what earlier games left behind.
TEST(StateLineReplays, VerifyWithThePlayersRecordsAndAfterOtherGames) {
  harness::Game game;
  ASSERT_EQ(game.Start(), 0);
  for (int32_t& a : Achievements) a = AchievementSeen;
  RandomModeUnlocked = true;
  UpJumps = true;  // the replays say it is off
  HiScores[0].score = HiScores[1].score = 99999999;
  std::strcpy(HiScores[0].version, "  0.50");
  WindowScale = 3;
  BgmVolume = 0.2;
  SetSeVolume(3);
  for (const char* name : {"stage1_goal", "random_mode", "game_over", "stage1_goal"}) {
    SCOPED_TRACE(name);
    Replay replay;
    std::string error;
    ASSERT_TRUE(ReadReplayFile(GoldenFile(name), &replay, &error)) << error;
    const PlaybackReport report = PlayBackFast(replay);
    EXPECT_TRUE(report.Verified()) << report.why;
    EXPECT_EQ(report.score, replay.finalScore);
  }
  // The player's own records and settings are as they were.
  EXPECT_EQ(Achievements[0], AchievementSeen);
  EXPECT_TRUE(UpJumps);
  EXPECT_EQ(HiScores[1].score, 99999999);
}

// The achievements stand in the line as the replay file holds them: two bits
// each, entry i at bit 2i.
TEST_F(StateLine, TheAchievementsAreTwoBitsEach) {
  Achievements[1] = AchievementSeen;
  Achievements[7] = AchievementNew;
  const std::string line = ReplayStateLine();
  EXPECT_NE(line.find(" Achievements=" + std::to_string((2 << 2) | (1 << 14)) + " "),
            std::string::npos)
      << line;
}

// A game recorded by a player who had earned some achievements verifies for
// one who has none: the playback starts from the recorded ones, and gives
// the player's own back at its end.
TEST(StateLineReplays, AGameStartsFromTheAchievementsItWasRecordedWith) {
  harness::Game game;
  ASSERT_EQ(game.Start(), 0);
  Achievements[2] = AchievementSeen;
  Achievements[4] = AchievementNew;
  RandomMode = 0;
  SwitchScene(SceneNewGame);
  game.Frames(130);
  ReplayOnSceneRequest(SceneTitle);
  SwitchScene(SceneTitle);
  const Replay recorded = LastRecordedReplay();
  EXPECT_EQ(recorded.achievementsAtStart[2], AchievementSeen);
  EXPECT_EQ(recorded.achievementsAtStart[4], AchievementNew);
  EXPECT_EQ(recorded.achievementsAtStart[0], AchievementLocked);
  std::fill(std::begin(Achievements), std::end(Achievements), AchievementLocked);
  const PlaybackReport report = PlayBackFast(recorded);
  EXPECT_TRUE(report.Verified()) << report.why;
  EXPECT_EQ(Achievements[2], AchievementLocked);
  // Started from other achievements, the same input does not verify.
  Replay other = recorded;
  other.achievementsAtStart[2] = AchievementLocked;
  EXPECT_FALSE(PlayBackFast(other).Verified());
}

}  // namespace
