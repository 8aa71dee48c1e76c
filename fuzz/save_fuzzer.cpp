// The save reader on any file: ReadSaveData on a fuzzed savedata.sav in a
// private working folder. Besides the sanitizers it checks what save.h
// promises: every value held to its range, a file of the wrong size set aside
// as savedata.sav.bad with nothing changed, and a save the game writes back
// reading back the same.
#include <cmath>
#include <cstring>
#include <string>

#include "fuzz/fuzz_support.h"
#include "game/game_main.h"
#include "shell/save.h"
#include "shell/shell_state.h"
#include "shell/sound.h"

namespace {

// Everything ReadSaveData may set.
struct Settings {
  double bgmVolume;
  int seTenths;
  float seVolume;
  int windowScale;
  bool fullScreen;
  bool upJumps;
  bool randomModeUnlocked;
  int32_t achievements[8];
  HiScoreRecord hiScores[2];

  static Settings Now() {
    Settings s;
    s.bgmVolume = BgmVolume;
    s.seTenths = SeVolumeTenths();
    s.seVolume = SeVolume;
    s.windowScale = WindowScale;
    s.fullScreen = FullScreen;
    s.upJumps = UpJumps;
    s.randomModeUnlocked = RandomModeUnlocked;
    std::memcpy(s.achievements, Achievements, sizeof s.achievements);
    std::memcpy(s.hiScores, HiScores, sizeof s.hiScores);
    return s;
  }
  bool operator==(const Settings& o) const {
    return bgmVolume == o.bgmVolume && seTenths == o.seTenths && seVolume == o.seVolume &&
           windowScale == o.windowScale && fullScreen == o.fullScreen && upJumps == o.upJumps &&
           randomModeUnlocked == o.randomModeUnlocked &&
           std::memcmp(achievements, o.achievements, sizeof achievements) == 0 &&
           std::memcmp(hiScores, o.hiScores, sizeof hiScores) == 0;
  }
};

void CheckRanges() {
  FUZZ_CHECK(std::isfinite(BgmVolume) && BgmVolume >= 0.0 && BgmVolume <= 1.0);
  FUZZ_CHECK(SeVolume >= 0.0f && SeVolume <= 1.0f);
  FUZZ_CHECK(SeVolumeTenths() >= 0 && SeVolumeTenths() <= 10);
  FUZZ_CHECK(WindowScale >= 1 && WindowScale <= 3);
  for (int32_t a : Achievements) FUZZ_CHECK(a >= AchievementLocked && a <= AchievementSeen);
  for (const HiScoreRecord& r : HiScores) {
    FUZZ_CHECK(r.score >= 0);
    FUZZ_CHECK(VersionTextOf(r).size() <= sizeof r.version);
  }
}

void Clean() {
  fuzz::RemoveFile(kSaveFileName);
  fuzz::RemoveFile(kSaveDamagedFileName);
}

// The records as GameStartup has them before it reads the save.
void StartupRecords() {
  for (HiScoreRecord& record : HiScores) {
    record.score = 0;
    std::memset(record.version, 0, sizeof record.version);
    std::memcpy(record.version, kVersionText, sizeof kVersionText);
  }
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  fuzz::PrivateFolder();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz::EnterPrivateFolder();
  Clean();
  ResetProgramState();
  StartupRecords();
  const Settings before = Settings::Now();
  fuzz::WriteFile(kSaveFileName, data, size);

  ReadSaveData();
  CheckRanges();
  if (size != static_cast<size_t>(SaveData::kSize)) {
    // Not a save of the layout: nothing taken, the file kept aside untouched.
    FUZZ_CHECK(Settings::Now() == before);
    FUZZ_CHECK(fuzz::ReadFile(kSaveFileName).empty());
    FUZZ_CHECK(fuzz::ReadFile(kSaveDamagedFileName) ==
               std::string(reinterpret_cast<const char*>(data), size));
  } else {
    // What the game writes back from these settings reads back the same, and
    // is written again byte for byte. (Only the second half of the normal
    // record's version may change once: it is read from the file's random
    // version field, and written back from the random record, which an
    // implausible random version resets.)
    Settings read = Settings::Now();
    WriteSaveData();
    const std::string written = fuzz::ReadFile(kSaveFileName);
    FUZZ_CHECK(written.size() == static_cast<size_t>(SaveData::kSize));
    ResetProgramState();
    StartupRecords();
    ReadSaveData();
    CheckRanges();
    Settings again = Settings::Now();
    std::memset(read.hiScores[0].version + 8, 0, 8);
    std::memset(again.hiScores[0].version + 8, 0, 8);
    FUZZ_CHECK(again == read);
    WriteSaveData();
    FUZZ_CHECK(fuzz::ReadFile(kSaveFileName) == written);
  }
  Clean();
  ResetProgramState();
  return 0;
}
