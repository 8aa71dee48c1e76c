// Music and sound effects over the headless platform: every test works in its
// own folder holding bgm/ and se/ with short synthesized Ogg files under the
// game's file names, and drives the mixer with PresentFrame (1/60 s each).
#include "shell/sound.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <numbers>
#include <string>
#include <vector>

#include "platform/platform.h"
#include "platform/probe.h"
#include "shell/shell_state.h"
#include "tests/support/harness.h"
#include "tools/ogg_encode.h"

namespace {

namespace fs = std::filesystem;

// The sample rate of every synthesized file. At 60 presents a second, one PresentFrame moves a
// voice on by 44100 / 60 = 735 frames, which is the 735 in the position checks below.
constexpr int kRate = 44100;
constexpr int kPieceFrames = kRate;  // the music pieces last 1 s (60 presents)
// The start piece is 11025 frames, or 0.25 s, which is 15 presents. So it has ended well within
// the 35 presents that OncePieceResumesOnce gives it.
constexpr int kStartFrames = kRate / 4;

// Synthesizes `frames` mono samples of a sine at `hz` with amplitude 0.4, below full scale, and
// encodes them as one-channel Ogg Vorbis at kRate.
std::vector<uint8_t> ToneOgg(int frames, double hz) {
  std::vector<float> pcm(static_cast<size_t>(frames));
  for (int i = 0; i < frames; ++i)
    pcm[static_cast<size_t>(i)] =
        static_cast<float>(0.4 * std::sin(2 * std::numbers::pi * hz * i / kRate));
  return EncodeOggVorbis(pcm, 1, kRate, 0.0f);
}

// Encoded once per run.
struct Oggs {
  // The effect is 4410 frames (0.1 s, six presents). The three tones differ only in pitch and
  // length, and only their lengths matter to the checks.
  std::vector<uint8_t> effect = ToneOgg(kRate / 10, 880);
  std::vector<uint8_t> piece = ToneOgg(kPieceFrames, 440);
  std::vector<uint8_t> start = ToneOgg(kStartFrames, 660);
};
// The function-local static encodes the three tones on the first call only. Every later SetUp
// writes the same bytes without encoding them again.
const Oggs& Encoded() {
  static const Oggs oggs;
  return oggs;
}

// The temporary stream is closed at the end of the full expression. So the file is complete before
// SetUp goes on to change directory and load it.
void WriteFile(const fs::path& path, const std::vector<uint8_t>& bytes) {
  std::ofstream(path, std::ios::binary)
      .write(reinterpret_cast<const char*>(bytes.data()),
             static_cast<std::streamsize>(bytes.size()));
}

// `rfind(prefix, 0) == 0` is a starts-with test. So "play" also counts lines such as "play 5 loop
// resume", and "load" counts every load line.
int CountLog(const std::string& prefix) {
  const auto& log = inspect::SoundLog();
  return static_cast<int>(std::count_if(
      log.begin(), log.end(), [&](const std::string& line) { return line.rfind(prefix, 0) == 0; }));
}

// Exact whole-line match, unlike CountLog's prefix match.
bool HasLog(const std::string& line) {
  const auto& log = inspect::SoundLog();
  return std::find(log.begin(), log.end(), line) != log.end();
}

int KitVolume(int32_t handle) { return inspect::GetSoundInfo(handle).volume; }
// Only a return of 1 counts as playing. Any other return value reads as not playing.
bool Playing(int32_t handle) { return IsSoundPlaying(handle) == 1; }

// Position and loop flag of the buffer that plays (or last played) the piece.
inspect::VoiceInfo Voice(int32_t handle) {
  // Prefers a buffer that is playing. If none is playing it falls back to the first buffer, and a
  // handle with no buffers gives a default-constructed VoiceInfo.
  const auto voices = inspect::GetSoundInfo(handle).voices;
  for (const inspect::VoiceInfo& v : voices)
    if (v.playing) return v;
  return voices.empty() ? inspect::VoiceInfo{} : voices.front();
}

// Linear search of the cache by piece id. It gives -1 when the piece is not cached, and that -1 is
// then passed on to the inspect calls unchanged.
int32_t HandleOf(BgmId id) {
  for (const BgmCacheSlot& s : BgmCache)
    if (s.id == id) return s.handle;
  return -1;
}

class SoundTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The process id plus a per-process counter make every test's folder distinct, both within one
    // run and across runs of the test program at the same time.
    static int counter = 0;
    home_ = fs::current_path();
    dir_ = fs::temp_directory_path() /
           ("quenda-sound-" + std::to_string(::getpid()) + "-" + std::to_string(++counter));
    fs::create_directories(dir_ / "bgm");
    fs::create_directories(dir_ / "se");
    // Every effect slot gets the same tone under its own file name from kSeFiles.
    for (const SeFile& f : kSeFiles) WriteFile(dir_ / f.path, Encoded().effect);
    WriteFile(dir_ / "bgm/start.ogg", Encoded().start);
    WriteFile(dir_ / "bgm/stage.ogg", Encoded().piece);
    WriteFile(dir_ / "bgm/title.ogg", Encoded().piece);
    // The working directory moves into the folder before init and loading. The game's relative
    // paths then resolve here, as the "./bgm/stage.ogg" load line shows.
    fs::current_path(dir_);
    ResetSoundState();
    // The previous headless setting is saved so that TearDown can put it back for the tests that
    // follow in the same process.
    wasHeadless_ = inspect::IsHeadless();
    inspect::UseHeadless(true);
    ASSERT_EQ(PlatformInit(), 0);
    // Recording starts after PlatformInit, and every log check in a test reads from this point on.
    inspect::RecordSoundLog(true);
  }
  void TearDown() override {
    // TearDown undoes SetUp in reverse order. The working directory goes back home before
    // remove_all deletes the folder it pointed into.
    PlatformEnd();
    inspect::RecordSoundLog(false);
    ResetSoundState();
    inspect::UseHeadless(wasHeadless_);
    fs::current_path(home_);
    fs::remove_all(dir_);
  }
  // Start-up step 14 (the effects, the table, the cache), then step 17.
  static void StartUp() {
    // Each LoadBgm puts its entry into slot 0 and pushes the others down. Loading start and then
    // stage leaves stage in slot 0 and start in slot 1.
    InitSound();
    LoadBgm(BgmStart);
    LoadBgm(BgmStage);
  }
  // Frames of the loop as far as music goes: the fade step, then the present.
  static void Frames(int n) {
    // Within each frame the fade step runs before the present. So the present plays at the level
    // this frame's step has just set.
    for (int i = 0; i < n; ++i) {
      StepBgmFade();
      PresentFrame();
    }
  }

  fs::path home_, dir_;
  bool wasHeadless_ = false;
};

using SoundStartUp = SoundTest;
using SoundBgm = SoundTest;
using SoundPause = SoundTest;
using SoundSe = SoundTest;

TEST_F(SoundStartUp, LoadsEffectsAndCachesStageBeforeStart) {
  StartUp();
  // The last field of each load line is 1 for the slots up to SeCursor and 2 for the slots after
  // it.
  for (int slot = 0; slot < kSeSlotCount; ++slot) {
    SCOPED_TRACE(kSeFiles[slot].path);
    ASSERT_GT(SeHandle[slot], 0);
    EXPECT_TRUE(HasLog("load " + std::to_string(SeHandle[slot]) + " " + kSeFiles[slot].path + " " +
                       std::to_string(slot <= SeCursor ? 1 : 2)));
    // 255 is the full kit volume that the starting SeVolume of 1.0 gives.
    EXPECT_EQ(KitVolume(SeHandle[slot]), 255);
    EXPECT_EQ(SeSlotVolume[slot], 255);
  }
  // Both pieces are cached at start-up, with slot 0 holding the one loaded last.
  EXPECT_EQ(BgmCache[0].id, BgmStage);
  EXPECT_EQ(BgmCache[1].id, BgmStart);
  EXPECT_GT(BgmCache[0].handle, 0);
  EXPECT_GT(BgmCache[1].handle, 0);
  for (int slot = 2; slot < kBgmCacheSlots; ++slot) {
    EXPECT_EQ(BgmCache[slot].id, -1);
    EXPECT_EQ(BgmCache[slot].handle, 0);
  }
  EXPECT_EQ(CurrentBgmSlot, -1);
  EXPECT_EQ(BgmFadeVolume, 255.0);
  EXPECT_EQ(BgmFadeStep, 0.0);
  EXPECT_TRUE(HasLog("load " + std::to_string(BgmCache[0].handle) + " ./bgm/stage.ogg 3"));
  // The stage piece loops back to 186852 ms; the start piece plays once and has no loop point.
  EXPECT_EQ(inspect::GetSoundInfo(BgmCache[0].handle).loopPointFrames, 186852LL * kRate / 1000);
  EXPECT_EQ(CountLog("looppoint " + std::to_string(BgmCache[1].handle)), 0);
}

TEST_F(SoundStartUp, VolumeSetBeforeTheEffectsLoadIsAppliedToThem) {
  // Three tenths maps to kit volume 76, the fourth entry of the table in
  // TenthsGiveTheKitVolumeTable.
  SetSeVolume(3);  // as the save file does, before the effects exist
  StartUp();
  for (int32_t h : SeHandle) EXPECT_EQ(KitVolume(h), 76);
  EXPECT_EQ(SeVolumeTenths(), 3);
}

TEST_F(SoundStartUp, MissingEffectFileLeavesItsSlotSilent) {
  fs::remove("se/VEXO_jump.ogg");
  StartUp();
  // A load that fails leaves the slot at -1. PlaySe on that slot must do nothing and must not
  // disturb the slot played after it.
  EXPECT_EQ(SeHandle[SeJump], -1);
  EXPECT_GT(SeHandle[SeCursor], 0);
  PlaySe(SeJump);
  PlaySe(SeCursor);
  EXPECT_TRUE(Playing(SeHandle[SeCursor]));
}

TEST_F(SoundBgm, FirstTitleCachesTitleStageStartAndLaterPlaysLoadNothing) {
  StartUp();
  // Title is not yet cached, so it loads into slot 0 and pushes stage and start down to slots 1
  // and 2.
  EXPECT_EQ(PlayBgm(BgmTitle), 1);
  const BgmId order[] = {BgmTitle, BgmStage, BgmStart};
  for (int slot = 0; slot < 3; ++slot) EXPECT_EQ(BgmCache[slot].id, order[slot]);
  EXPECT_EQ(CurrentBgmSlot, 0);
  // A 20000 ms loop point is 20000 * 44100 / 1000 = 882000 frames. It is stored even though the
  // synthesized piece is shorter.
  EXPECT_EQ(inspect::GetSoundInfo(HandleOf(BgmTitle)).loopPointFrames, 20000LL * kRate / 1000);
  inspect::ClearSoundLog();
  // Every piece is already cached here, so playing one logs no load or release and does not move
  // it to the front.
  for (BgmId id : {BgmStart, BgmStage, BgmTitle, BgmStart}) EXPECT_EQ(PlayBgm(id), 1);
  EXPECT_EQ(CountLog("load"), 0);
  EXPECT_EQ(CountLog("release"), 0);
  for (int slot = 0; slot < 3; ++slot) EXPECT_EQ(BgmCache[slot].id, order[slot]);
}

TEST_F(SoundBgm, UnknownIdEmptiesSlotZeroAndFails) {
  for (int id : {-1, int{BgmNone}, 4, 1000}) {
    SCOPED_TRACE(id);
    StartUp();
    // A failed load still takes slot 0, with id -1 and handle -1, and pushes the cached pieces
    // down by one slot.
    EXPECT_EQ(LoadBgm(id), -1);
    EXPECT_EQ(BgmCache[0].id, -1);
    EXPECT_EQ(BgmCache[0].handle, -1);
    EXPECT_EQ(BgmCache[1].id, BgmStage);
    EXPECT_EQ(BgmCache[2].id, BgmStart);
    EXPECT_EQ(PlayBgm(id), -1);
    EXPECT_EQ(CurrentBgmSlot, -1);
  }
}

TEST_F(SoundBgm, SixthDifferentEntryReleasesTheOldestPiece) {
  StartUp();
  const int32_t start = HandleOf(BgmStart);
  // Each failed entry takes slot 0, so after three of them stage and start sit in slots 3 and 4.
  for (int i = 0; i < 3; ++i) LoadBgm(7);  // three failed entries push the pieces down
  EXPECT_EQ(BgmCache[3].id, BgmStage);
  EXPECT_EQ(BgmCache[4].id, BgmStart);
  EXPECT_EQ(CountLog("release"), 0);
  // With all kBgmCacheSlots slots in use, the new title entry lands in slot 0 and the oldest
  // piece, start in slot 4, is released. Stage moves down into that last slot.
  EXPECT_EQ(LoadBgm(BgmTitle), 0);
  EXPECT_TRUE(HasLog("release " + std::to_string(start)));
  EXPECT_FALSE(inspect::GetSoundInfo(start).valid);
  EXPECT_EQ(BgmCache[4].id, BgmStage);
}

TEST_F(SoundBgm, MissingPieceFailsWhileTheOthersStillPlay) {
  fs::remove("bgm/title.ogg");
  StartUp();
  // The missing title file fails like an unknown id: slot 0 holds the failure marker and nothing
  // is played.
  EXPECT_EQ(PlayBgm(BgmTitle), -1);
  EXPECT_EQ(BgmCache[0].id, -1);
  EXPECT_EQ(BgmCache[0].handle, -1);
  EXPECT_EQ(CurrentBgmSlot, -1);
  EXPECT_EQ(CountLog("play"), 0);
  EXPECT_EQ(PlayBgm(BgmStart), 1);
  EXPECT_EQ(BgmCache[CurrentBgmSlot].id, BgmStart);
  Frames(1);
  EXPECT_TRUE(Playing(HandleOf(BgmStart)));
  // The start piece plays once and stage loops. Playing stage stops the start piece.
  EXPECT_FALSE(Voice(HandleOf(BgmStart)).looping);
  EXPECT_EQ(PlayBgm(BgmStage), 1);
  Frames(1);
  EXPECT_TRUE(Playing(HandleOf(BgmStage)));
  EXPECT_TRUE(Voice(HandleOf(BgmStage)).looping);
  EXPECT_FALSE(Playing(HandleOf(BgmStart)));
}

TEST_F(SoundBgm, PlayCancelsAFadeAndStartsAtFullLevel) {
  struct Case {
    double volume;
    int kit;
  };
  // Each case pairs BgmVolume with the kit volume it should give. 0.8 * 255 = 204, and 0.29 * 255
  // = 73.95 gives 73, so the product is truncated.
  const Case cases[] = {{0.8, 204}, {0.29, 73}, {1.0, 255}, {0.0, 0}};
  StartUp();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.volume);
    BgmVolume = c.volume;
    PlayBgm(BgmTitle);
    Frames(1);
    StartBgmFade(60);
    // A 60-frame fade steps 255 / 60 = 4.25 per frame, so after 30 steps 255 - 127.5 = 127.5 is
    // left.
    Frames(30);
    EXPECT_NEAR(BgmFadeVolume, 127.5, 1e-9);
    // PlayBgm in the middle of a fade puts the level back to full and clears the step before the
    // new piece is heard.
    EXPECT_EQ(PlayBgm(BgmStage), 1);
    EXPECT_EQ(BgmFadeVolume, 255.0);
    EXPECT_EQ(BgmFadeStep, 0.0);
    EXPECT_FALSE(Playing(HandleOf(BgmTitle)));
    Frames(1);
    EXPECT_EQ(KitVolume(HandleOf(BgmStage)), c.kit);
    EXPECT_EQ(BgmFadeVolume, 255.0);
    // 735 frames after one present means the new piece started from frame 0.
    EXPECT_EQ(Voice(HandleOf(BgmStage)).position, 735);  // one present from the top
  }
}

TEST_F(SoundBgm, VolumeChangeIsHeardInTheNextFrame) {
  StartUp();
  PlayBgm(BgmTitle);
  Frames(1);
  // 0.8 * 255 = 204. After the change, 0.5 * 255 = 127.5 is truncated to 127 at the next present.
  EXPECT_EQ(KitVolume(HandleOf(BgmTitle)), 204);
  BgmVolume = 0.5;
  Frames(1);
  EXPECT_EQ(KitVolume(HandleOf(BgmTitle)), 127);
}

TEST_F(SoundBgm, FadeToZeroStopsThePieceAndLeavesNoneCurrent) {
  StartUp();
  // The fade lengths run from one second to well past it, which gives steps of 4.25 down to 0.425
  // per frame.
  for (int n : {60, 180, 500, 600}) {
    SCOPED_TRACE(n);
    PlayBgm(BgmStage);
    Frames(1);
    const int32_t stage = HandleOf(BgmStage);
    StartBgmFade(n);
    // StepBgmFade is called alone here, without presents, so only the fade's own state moves.
    for (int i = 0; i < n - 1; ++i) StepBgmFade();
    EXPECT_EQ(CurrentBgmSlot, 0);
    EXPECT_GT(BgmFadeVolume, 0.0);
    EXPECT_TRUE(Playing(stage));
    // Rounding of the step may leave a hair above 0 after n steps; it ends one step later at most.
    for (int i = 0; i < 2 && CurrentBgmSlot >= 0; ++i) StepBgmFade();
    EXPECT_EQ(CurrentBgmSlot, -1);
    EXPECT_EQ(BgmFadeVolume, 0.0);
    EXPECT_EQ(BgmFadeStep, 0.0);
    EXPECT_EQ(KitVolume(stage), 0);
    EXPECT_FALSE(Playing(stage));
    Frames(3);  // the level stays at 0 with nothing current
    EXPECT_EQ(BgmFadeVolume, 0.0);
    StartBgmFade(0);  // a fade of no frames from level 0 must not poison the level
    Frames(1);
    EXPECT_EQ(BgmFadeVolume, 0.0);
    EXPECT_EQ(PlayBgm(BgmStage), 1);
    Frames(1);
    // After the fade to 0, playing again brings the kit volume back to 0.8 * 255.
    EXPECT_EQ(KitVolume(stage), 204);
    EXPECT_TRUE(Playing(stage));
  }
}

TEST_F(SoundPause, ResumeGoesOnMidPieceAndKeepsLooping) {
  StartUp();
  PlayBgm(BgmStage);
  const int32_t stage = HandleOf(BgmStage);
  // After 20 presents the position is 20 * 735 = 14700 frames.
  Frames(20);
  int64_t last = Voice(stage).position;
  for (int round = 0; round < 6; ++round) {
    SCOPED_TRACE(round);
    PauseBgm();
    EXPECT_FALSE(Playing(stage));
    EXPECT_EQ(BgmCache[CurrentBgmSlot].id, BgmStage);  // still current
    // While paused, presents leave the position where it stopped.
    Frames(7);
    EXPECT_EQ(Voice(stage).position, last);
    BgmFadeVolume = 90.0;  // the menu brings the level back before the resume
    // The restored level reaches the kit at once, 204 at BgmVolume 0.8, with no present in
    // between.
    RestoreBgmLevel();
    EXPECT_EQ(BgmFadeVolume, 255.0);
    EXPECT_EQ(KitVolume(stage), 204);
    ResumeBgm();
    EXPECT_TRUE(Playing(stage));
    EXPECT_TRUE(Voice(stage).looping);
    EXPECT_EQ(Voice(stage).position, last);  // never from the top
    Frames(9);
    last = Voice(stage).position;
  }
  EXPECT_TRUE(HasLog("play " + std::to_string(stage) + " loop resume"));
  // 20 + 6 x 9 = 74 presents of a 60-present piece: it has wrapped round and plays on.
  EXPECT_TRUE(Playing(stage));
  EXPECT_EQ(inspect::GetSoundInfo(stage).lengthFrames, kPieceFrames);
  // 74 * 735 = 54390 frames, and 54390 % 44100 = 10290.
  EXPECT_EQ(last, (74 * 735) % kPieceFrames);
}

TEST_F(SoundPause, OncePieceResumesOnceAndStaysSilentAfterItsEnd) {
  StartUp();
  PlayBgm(BgmStart);
  const int32_t start = HandleOf(BgmStart);
  Frames(5);
  PauseBgm();
  ResumeBgm();
  EXPECT_TRUE(HasLog("play " + std::to_string(start) + " once resume"));
  // Five presents put the position at 5 * 735 = 3675 frames, where the pause left it.
  EXPECT_EQ(Voice(start).position, 5 * 735);
  Frames(30);  // 0.25 s: it has ended
  ASSERT_FALSE(Playing(start));
  inspect::ClearSoundLog();
  PauseBgm();
  ResumeBgm();
  // A once piece that has played to its end stays silent on resume.
  EXPECT_FALSE(Playing(start));  // not started again from the top
  EXPECT_EQ(CountLog("play"), 0);
}

TEST_F(SoundPause, NothingCurrentAddressesNoSound) {
  StartUp();
  inspect::ClearSoundLog();
  // Level 0 with no piece current: RestoreBgmLevel still sets the level to 255, but no call
  // reaches a sound, so the log stays empty.
  BgmFadeVolume = 0.0;
  PauseBgm();
  RestoreBgmLevel();
  ResumeBgm();
  StopBgm();
  Frames(2);
  EXPECT_EQ(BgmFadeVolume, 255.0);
  EXPECT_TRUE(inspect::SoundLog().empty());
}

TEST_F(SoundSe, TenthsGiveTheKitVolumeTable) {
  // Each entry is the tenth times 25.5, truncated. For example 3 gives 76.5 and so 76, and 5 gives
  // 127.5 and so 127.
  const int kit[11] = {0, 25, 51, 76, 102, 127, 153, 178, 204, 229, 255};
  StartUp();
  // Values below 0 and above 10 are clamped to 0 and 10.
  for (int tenths = -3; tenths <= 14; ++tenths) {
    SCOPED_TRACE(tenths);
    const int t = std::clamp(tenths, 0, 10);
    // Every slot is set to 9 first, to show that SetSeVolume writes 255 back into each slot.
    for (int& v : SeSlotVolume) v = 9;
    SetSeVolume(tenths);
    EXPECT_EQ(SeVolumeTenths(), t);
    EXPECT_EQ(SeVolume, static_cast<float>(t) * 0.1f);
    for (int slot = 0; slot < kSeSlotCount; ++slot) {
      EXPECT_EQ(KitVolume(SeHandle[slot]), kit[t]);
      EXPECT_EQ(SeSlotVolume[slot], 255);
    }
  }
}

TEST_F(SoundSe, VolumeZeroStartsNothing) {
  StartUp();
  // At volume 0, PlaySe starts nothing at all, not even a muted play, since no play line is
  // logged.
  SetSeVolume(0);
  inspect::ClearSoundLog();
  for (int slot = 0; slot < kSeSlotCount; ++slot) PlaySe(slot);
  EXPECT_EQ(CountLog("play"), 0);
  SetSeVolume(1);
  // One tenth gives kit volume 25.
  EXPECT_EQ(KitVolume(SeHandle[SeJump]), 25);
  PlaySe(SeJump);
  EXPECT_TRUE(Playing(SeHandle[SeJump]));
}

TEST_F(SoundSe, EffectPlayedAgainStartsFromTheTopBesideTheOneStillSounding) {
  StartUp();
  const int32_t dots = SeHandle[SeDots];  // two buffers
  PlaySe(SeDots);
  // After two presents the first voice stands at 1470 when the second play starts.
  Frames(2);
  PlaySe(SeDots);
  EXPECT_EQ(CountLog("play " + std::to_string(dots) + " once start"), 2);
  std::vector<int64_t> positions;
  for (const inspect::VoiceInfo& v : inspect::GetSoundInfo(dots).voices)
    if (v.playing) positions.push_back(v.position);
  std::sort(positions.begin(), positions.end());  // the kit's buffer order is not the point
  EXPECT_EQ(positions, (std::vector<int64_t>{0, 2 * 735}));
}

TEST_F(SoundSe, SlotVolumeZeroMutesUntilReapplied) {
  StartUp();
  SetSeVolume(6);
  // Slot volume 0 stops PlaySe on SeDots. SetSoundVolume changes the fruits kit volume directly,
  // around the module's own volume state.
  SeSlotVolume[SeDots] = 0;
  SetSoundVolume(3, SeHandle[SeFruits]);
  PlaySe(SeDots);
  EXPECT_FALSE(Playing(SeHandle[SeDots]));
  // ReapplySeVolume puts every slot back to 255 and every kit back to six tenths, which is 153.
  ReapplySeVolume();
  for (int slot = 0; slot < kSeSlotCount; ++slot) {
    EXPECT_EQ(SeSlotVolume[slot], 255);
    EXPECT_EQ(KitVolume(SeHandle[slot]), 153);
  }
  PlaySe(SeDots);
  EXPECT_TRUE(Playing(SeHandle[SeDots]));
}

TEST_F(SoundSe, StopAllStopsEverySlot) {
  StartUp();
  // Starts every third slot, from slot 0.
  for (int slot = 0; slot < kSeSlotCount; slot += 3) PlaySe(slot);
  PresentFrame();
  EXPECT_TRUE(Playing(SeHandle[SeJump]));
  StopAllSe();
  for (int32_t h : SeHandle) EXPECT_FALSE(Playing(h));
  // One stop line per slot, whether or not that slot was playing.
  EXPECT_EQ(CountLog("stop"), kSeSlotCount);
}

TEST_F(SoundSe, ResetRestoresProgramStartValues) {
  StartUp();
  PlayBgm(BgmStage);
  SetSeVolume(2);
  BgmVolume = 0.3;
  StartBgmFade(10);
  Frames(1);
  // The platform ends before the reset, then starts again so that TearDown's PlatformEnd has a
  // running platform to end.
  PlatformEnd();
  ResetSoundState();
  // These are the same values sound_start_test reads before any test has run.
  EXPECT_EQ(BgmVolume, 0.8);
  EXPECT_EQ(BgmFadeVolume, 255.0);
  EXPECT_EQ(BgmFadeStep, 0.0);
  EXPECT_EQ(CurrentBgmSlot, -1);
  EXPECT_EQ(SeVolume, 1.0f);
  for (const BgmCacheSlot& s : BgmCache) EXPECT_EQ(s.id, -1);
  for (int32_t h : SeHandle) EXPECT_EQ(h, -1);
  ASSERT_EQ(PlatformInit(), 0);
}

// The generated data folder, when the data tool has written it: every file loads.
TEST_F(SoundStartUp, GeneratedDataLoads) {
  const fs::path data = QUENDA_DATA_DIR;
  // The test is skipped unless the data tool has left its .generated marker in the folder.
  if (!fs::exists(data / ".generated")) GTEST_SKIP() << "no generated data in " << data;
  fs::current_path(data);
  StartUp();
  EXPECT_EQ(PlayBgm(BgmTitle), 1);
  // Back in the test folder, so nothing after this runs with the data folder as the working
  // directory.
  fs::current_path(dir_);
  for (int slot = 0; slot < kSeSlotCount; ++slot)
    EXPECT_GT(SeHandle[slot], 0) << kSeFiles[slot].path;
  for (BgmId id : {BgmTitle, BgmStage, BgmStart}) EXPECT_GT(HandleOf(id), 0) << id;
  // The looping pieces are long enough to reach their loop points.
  for (BgmId id : {BgmTitle, BgmStage}) {
    const inspect::SoundInfo info = inspect::GetSoundInfo(HandleOf(id));
    EXPECT_GT(info.loopPointFrames, 0) << id;
    EXPECT_LT(info.loopPointFrames, info.lengthFrames) << id;
  }
}

// ---- through the real frame loop, with the generated data ----

TEST(SoundScenario, FirstTitleCachesTitleStageStartAndPlaysAtMusicVolume) {
  harness::Game game;
  // Start runs the game's start-up and title, so the title piece is already current afterwards.
  ASSERT_EQ(game.Start(), 0);
  const BgmId order[] = {BgmTitle, BgmStage, BgmStart};
  for (int slot = 0; slot < 3; ++slot) EXPECT_EQ(BgmCache[slot].id, order[slot]);
  EXPECT_EQ(CurrentBgmSlot, 0);
  const int32_t title = HandleOf(BgmTitle);
  ASSERT_TRUE(game.Frame());
  EXPECT_TRUE(Playing(title));
  EXPECT_TRUE(Voice(title).looping);
  // 0.8 * 255.
  EXPECT_EQ(KitVolume(title), 204);
  BgmVolume = 0.5;  // as the option settings change it
  ASSERT_TRUE(game.Frame());
  EXPECT_EQ(KitVolume(title), 127);
}

TEST(SoundScenario, MissingTitlePieceLeavesTheTitleSilent) {
  harness::Options options;
  options.omit = {"bgm/title.ogg"};
  harness::Game game(options);
  ASSERT_EQ(game.Start(), 0);
  game.Frames(2);
  EXPECT_EQ(BgmCache[0].id, -1);
  EXPECT_EQ(BgmCache[0].handle, -1);
  EXPECT_EQ(CurrentBgmSlot, -1);
  EXPECT_EQ(BgmCache[1].id, BgmStage);
  EXPECT_EQ(BgmCache[2].id, BgmStart);
  EXPECT_EQ(PlayBgm(BgmStart), 1);  // the other pieces still play
  ASSERT_TRUE(game.Frame());
  EXPECT_TRUE(Playing(HandleOf(BgmStart)));
}

TEST(SoundScenario, EndOfPauseResumesTheCurrentPieceWhereItStopped) {
  harness::Game game;
  ASSERT_EQ(game.Start(), 0);
  const int32_t title = HandleOf(BgmTitle);
  for (int round = 0; round < 3; ++round) {
    SCOPED_TRACE(round);
    game.Frames(10);
    // What the pause menu does when it opens, and when it closes for the game.
    Paused = FreezeFlag = true;
    PauseBgm();
    const int64_t stopped = Voice(title).position;
    game.Frames(5);
    EXPECT_FALSE(Playing(title));
    EXPECT_EQ(Voice(title).position, stopped);
    RestoreBgmLevel();
    PauseResumeRequest = true;
    ASSERT_TRUE(game.Frame());  // the loop ends the pause and resumes the music
    EXPECT_FALSE(Paused);
    EXPECT_TRUE(Playing(title));
    EXPECT_TRUE(Voice(title).looping);
    // The piece resumes from where it stopped. One present moves it on by at most 735 frames.
    EXPECT_GT(Voice(title).position, stopped);
    EXPECT_LE(Voice(title).position, stopped + 735);
  }
}

TEST(SoundScenario, SceneChangeReappliesTheEffectVolume) {
  harness::Game game;
  ASSERT_EQ(game.Start(), 0);
  SetSeVolume(4);
  // The Run slot is muted and its kit set directly to 9. The scene change then restores every
  // slot, and every kit to four tenths, which is 102.
  SeSlotVolume[SeRun] = 0;
  SetSoundVolume(9, SeHandle[SeRun]);
  RequestedScene = SceneTitle;
  ASSERT_TRUE(game.Frame());
  EXPECT_EQ(SeSlotVolume[SeRun], 255);
  for (int32_t handle : SeHandle) EXPECT_EQ(KitVolume(handle), 102);
}

}  // namespace
