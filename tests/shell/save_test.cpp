// The save file: its 96-byte layout, the reading rules, short and odd files,
// and writes that fail part way. Every test runs in its own empty folder.
#include "shell/save.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <climits>
#include <cstring>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "platform/platform.h"
#include "shell/file_write.h"
#include "shell/game_files.h"
#include "shell/shell_state.h"
#include "shell/sound.h"
#include "tests/support/bytes.h"
#include "tests/support/environment.h"
#include "tests/support/harness.h"

namespace {

namespace fs = std::filesystem;
using namespace test_bytes;

void Put(Bytes& image, int offset, int32_t value) {
  for (int i = 0; i < 4; ++i)
    image[static_cast<size_t>(offset + i)] =
        static_cast<uint8_t>(static_cast<uint32_t>(value) >> (8 * i));
}

void PutText(Bytes& image, int offset, const char* text, size_t size) {
  std::memcpy(image.data() + offset, text, size);
}

void SetVersion(HiScoreRecord& r, const char* text) {
  std::memset(r.version, 0, sizeof r.version);
  std::memcpy(r.version, text, std::strlen(text));
}

// A file as the game writes it, with something other than the defaults everywhere.
Bytes GameImage() {
  Bytes image(96, 0);
  Put(image, SaveData::bgmVolumePercent, 60);
  Put(image, SaveData::seVolumeTenths, 7);
  Put(image, SaveData::windowScale, 3);
  const int32_t achievements[8] = {1, 2, 0, 2, 1, 1, 2, 1};
  for (int i = 0; i < 8; ++i) Put(image, SaveData::achievements + 4 * i, achievements[i]);
  Put(image, SaveData::upJumps, 1);
  Put(image, SaveData::randomHiScore, 424242);
  Put(image, SaveData::randomModeUnlocked, 1);
  // 2 is the format number the writer's own files carry, as the byte table in the
  // control-character test shows too.
  Put(image, SaveData::formatNumber, 2);
  Put(image, SaveData::normalHiScore, 1234567);
  // Exactly 8 bytes go in, the version text and then two zero bytes, which is how the writer lays
  // out "  1.00".
  PutText(image, SaveData::normalVersion, "  1.00\0\0", 8);
  PutText(image, SaveData::randomVersion, "  1.00\0\0", 8);
  return image;
}

// Each test gets a fresh folder under the system's temporary folder, made the working folder,
// because the tests name the save and its temporaries by bare file names and read them from there.
class SaveTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Counts tests across the whole process, so two tests never share a folder name; the process
    // id keeps apart runs that go on at the same time.
    static int counter = 0;
    home_ = fs::current_path();
    dir_ = fs::temp_directory_path() /
           ("quenda-save-" + std::to_string(::getpid()) + "-" + std::to_string(++counter));
    fs::create_directories(dir_);
    fs::current_path(dir_);
    // The globals may still hold values from an earlier test in the same process, so each test
    // starts from program-start values.
    Reset();
  }
  void TearDown() override {
    // Cleared first, because a test that stops at a failed ASSERT after injecting a fault would
    // otherwise pass it on to later tests.
    SetFileWriteFaultForTest(FileWriteFault::None);
    Reset();
    // Leaves the folder before removing it, since a process's working folder cannot be removed on
    // Windows.
    fs::current_path(home_);
    fs::remove_all(dir_);
  }
  // Program-start values, as before the save file is read.
  static void Reset() {
    ResetShellState();
    ResetSoundState();
    ResetSaveState();
  }
  // Values that no file of these tests holds, to see what a read replaces.
  static void Scribble() {
    // Each value differs from what any file in these tests holds (9 is none of the achievement
    // states 0 to 2), so a check can tell whether a read replaced a field or left it.
    BgmVolume = 0.123;
    SetSeVolume(4);
    WindowScale = 1;
    FullScreen = false;
    for (int32_t& a : Achievements) a = 9;
    UpJumps = true;
    RandomModeUnlocked = true;
    HiScores[0].score = 999;
    SetVersion(HiScores[0], "zz");
    HiScores[1].score = 888;
    SetVersion(HiScores[1], "  9.99");
  }
  // Gives the names in directory_iterator's order, which is unspecified; the tests compare only
  // against an empty list or a single name, where order does not matter.
  static std::vector<std::string> FolderEntries() {
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(".")) names.push_back(e.path().filename().string());
    return names;
  }

  fs::path home_, dir_;
};

// Sets the game to the values GameImage encodes and compares the whole file with it; FullScreen
// stays false from Reset, so scale 3 is stored as it is.
TEST_F(SaveTest, WritesTheLayoutLittleEndian) {
  BgmVolume = 0.6;
  SetSeVolume(7);
  WindowScale = 3;
  const int32_t achievements[8] = {1, 2, 0, 2, 1, 1, 2, 1};
  std::memcpy(Achievements, achievements, sizeof achievements);
  UpJumps = true;
  RandomModeUnlocked = true;
  HiScores[0].score = 1234567;
  HiScores[1].score = 424242;
  WriteSaveData();
  const Bytes file = ReadBytes(kSaveFileName);
  EXPECT_EQ(file, GameImage());
  ASSERT_EQ(file.size(), 96u);
  // 1234567 = 0x0012D687 at offset 76, lowest byte first.
  EXPECT_EQ(file[76], 0x87);
  EXPECT_EQ(file[77], 0xD6);
  EXPECT_EQ(file[78], 0x12);
  EXPECT_EQ(file[79], 0x00);

  // Full screen is stored as scale 0 whatever the window scale.
  struct Case {
    bool fullScreen;
    int scale;
    int32_t stored;
  };
  // Windowed, scales 1 and 2 are stored as they are; with full screen on, 0 is stored for scale 3
  // and for scale 1 alike.
  for (const Case& c : {Case{true, 3, 0}, Case{true, 1, 0}, Case{false, 1, 1}, Case{false, 2, 2}}) {
    FullScreen = c.fullScreen;
    WindowScale = c.scale;
    WriteSaveData();
    EXPECT_EQ(Int32At(ReadBytes(kSaveFileName), SaveData::windowScale), c.stored);
  }

  // Each record's version text goes to its own field.
  SetVersion(HiScores[0], "  1.23");
  SetVersion(HiScores[1], "  4.56");
  WriteSaveData();
  const Bytes versions = ReadBytes(kSaveFileName);
  ASSERT_EQ(versions.size(), 96u);
  // With the file 96 bytes long, these two ranges show the normal record's version in the 8 bytes
  // just before the random record's, which ends the file.
  EXPECT_EQ(std::string(versions.begin() + SaveData::normalVersion,
                        versions.begin() + SaveData::randomVersion),
            std::string("  1.23\0\0", 8));
  EXPECT_EQ(std::string(versions.begin() + SaveData::randomVersion, versions.end()),
            std::string("  4.56\0\0", 8));
}

// The file is bytes, never text: line feeds, carriage returns and the byte
// 0x1A stay as they are on every system (the same 96 bytes under Windows).
TEST_F(SaveTest, BytesThatLookLikeTextControlsAreWrittenAndReadAsTheyAre) {
  // 0.1 is stored as 10 percent, the byte 0x0A, and 10 tenths of sound volume is 0x0A as well.
  BgmVolume = 0.1;  // 10 = line feed
  SetSeVolume(10);
  WindowScale = 1;
  const int32_t achievements[8] = {2, 1, 0, 0, 0, 0, 0, 0};
  std::memcpy(Achievements, achievements, sizeof achievements);
  RandomModeUnlocked = true;
  // Stored lowest byte first, 0x1A0A0D0A becomes 0A 0D 0A 1A; in text mode on Windows each 0A
  // would be written as 0D 0A and a read would stop at 1A, so the exact 96 bytes below show binary
  // access both ways.
  HiScores[0].score = 0x1A0A0D0A;
  HiScores[1].score = 0x0D0A1A0A;
  WriteSaveData();
  // The layout by offset: volumes at 0 and 4, window scale 8, achievements 12 to 43, up jumps 44,
  // random record 48, unlocked 52, format 56, reserved 60 to 75, normal record 76, version texts
  // 80 and 88.
  const Bytes expected = {
      0x0A, 0,    0,    0,    0x0A, 0,   0, 0, 1,   0,   0,   0,  // volumes, window scale
      2,    0,    0,    0,    1,    0,   0, 0, 0,   0,   0,   0,
      0,    0,    0,    0,  // achievements 0..3
      0,    0,    0,    0,    0,    0,   0, 0, 0,   0,   0,   0,
      0,    0,    0,    0,                                        // achievements 4..7
      0,    0,    0,    0,                                        // up jumps
      0x0A, 0x1A, 0x0A, 0x0D, 1,    0,   0, 0, 2,   0,   0,   0,  // random record, unlocked, format
      0,    0,    0,    0,    0,    0,   0, 0, 0,   0,   0,   0,
      0,    0,    0,    0,     // reserved
      0x0A, 0x0D, 0x0A, 0x1A,  // normal record
      ' ',  ' ',  '1',  '.',  '0',  '0', 0, 0, ' ', ' ', '1', '.',
      '0',  '0',  0,    0};
  EXPECT_EQ(ReadBytes(kSaveFileName), expected);
  // Scribbled first, so the values checked below can only have come from the file.
  Scribble();
  ReadSaveData();
  EXPECT_EQ(HiScores[0].score, 0x1A0A0D0A);
  EXPECT_EQ(HiScores[1].score, 0x0D0A1A0A);
  EXPECT_DOUBLE_EQ(BgmVolume, 0.1);
  EXPECT_EQ(WindowScale, 1);
}

TEST_F(SaveTest, RoundTripOfEveryFieldAndVolumeStep) {
  for (int t = 0; t <= 10; ++t) {
    SCOPED_TRACE(t);
    Reset();
    // Covers all eleven steps from 0 to 1.0, each a double the writer has to turn into a whole
    // percent.
    BgmVolume = (t * 10) / 100.0;  // the option settings' steps of 10 percent
    SetSeVolume(t);
    WindowScale = 1 + t % 3;
    FullScreen = t == 4;
    for (int i = 0; i < 8; ++i) Achievements[i] = (i + t) % 3;
    UpJumps = t % 2 == 0;
    RandomModeUnlocked = t % 3 == 0;
    HiScores[0].score = 100000 * t + 1;
    HiScores[1].score = 7777 * t;
    WriteSaveData();
    const Bytes written = ReadBytes(kSaveFileName);
    EXPECT_EQ(Int32At(written, SaveData::bgmVolumePercent), t * 10);
    EXPECT_EQ(Int32At(written, SaveData::seVolumeTenths), t);

    Reset();
    ReadSaveData();
    EXPECT_EQ(static_cast<int>(BgmVolume * 100.0), t * 10);
    EXPECT_EQ(SeVolumeTenths(), t);  // 7 tenths must not come back as 6
    EXPECT_EQ(FullScreen, t == 4);
    // Stored scale 0 reads back as full screen with window scale 2, as the "scale 0" reading case
    // also shows.
    EXPECT_EQ(WindowScale, t == 4 ? 2 : 1 + t % 3);
    for (int i = 0; i < 8; ++i) EXPECT_EQ(Achievements[i], (i + t) % 3);
    EXPECT_EQ(UpJumps, t % 2 == 0);
    EXPECT_EQ(RandomModeUnlocked, t % 3 == 0);
    EXPECT_EQ(HiScores[0].score, 100000 * t + 1);
    EXPECT_EQ(HiScores[1].score, 7777 * t);
    // The file written after Reset carries the default text "  1.00" in both records, and the read
    // gives it back.
    EXPECT_EQ(VersionTextOf(HiScores[0]), "  1.00");
    EXPECT_EQ(VersionTextOf(HiScores[1]), "  1.00");
    WriteSaveData();
    // Writing what was just read reproduces the file byte for byte, so read and write agree on
    // every field at every step.
    EXPECT_EQ(ReadBytes(kSaveFileName), written);  // the same file again
  }
}

// Each case changes one 4-byte field of GameImage and checks the read: volumes clamp to 0..1,
// scale 0 means full screen, the out-of-range scales tried give 2, flags of 2 or -1 are false,
// achievements of 7, 3 or -1 become locked, and negative scores become 0.
TEST_F(SaveTest, ReadingRuleOfEachField) {
  struct Case {
    const char* name;
    int offset;
    int32_t value;
    std::function<void()> check;
  };
  // Writes the values the read produced and returns the stored field, to see a value survive a
  // read followed by a write.
  auto writtenBack = [](int offset) {
    WriteSaveData();
    return Int32At(ReadBytes(kSaveFileName), offset);
  };
  const Case cases[] = {
      {"bgm 150", SaveData::bgmVolumePercent, 150, [] { EXPECT_EQ(BgmVolume, 1.0); }},
      {"bgm -20", SaveData::bgmVolumePercent, -20, [] { EXPECT_EQ(BgmVolume, 0.0); }},
      {"bgm 29", SaveData::bgmVolumePercent, 29,
       [&] {
         // 0.29 has no exact double: 0.29 * 100.0 gives 28.999999999999996, and 0.58 * 100.0 gives
         // 57.99999999999999, so a writer that truncated would store 28 and 57.
         EXPECT_DOUBLE_EQ(BgmVolume, 0.29);
         EXPECT_EQ(writtenBack(SaveData::bgmVolumePercent), 29);  // not truncated to 28
       }},
      {"bgm 58", SaveData::bgmVolumePercent, 58,
       [&] { EXPECT_EQ(writtenBack(SaveData::bgmVolumePercent), 58); }},
      {"se 7", SaveData::seVolumeTenths, 7,
       [&] {
         // Compared exactly against the float 0.7f; the write then has to store 7 again.
         EXPECT_EQ(SeVolume, 0.7f);
         EXPECT_EQ(writtenBack(SaveData::seVolumeTenths), 7);
       }},
      {"se 15", SaveData::seVolumeTenths, 15, [] { EXPECT_EQ(SeVolume, 1.0f); }},
      {"se -3", SaveData::seVolumeTenths, -3, [] { EXPECT_EQ(SeVolume, 0.0f); }},
      {"scale 0", SaveData::windowScale, 0,
       [] {
         // Stored 0 means full screen; the window scale then takes 2, the same value the
         // out-of-range cases below give.
         EXPECT_TRUE(FullScreen);
         EXPECT_EQ(WindowScale, 2);
       }},
      {"scale 1", SaveData::windowScale, 1,
       [] {
         EXPECT_FALSE(FullScreen);
         EXPECT_EQ(WindowScale, 1);
       }},
      {"scale 3", SaveData::windowScale, 3, [] { EXPECT_EQ(WindowScale, 3); }},
      {"scale 4", SaveData::windowScale, 4,
       [] {
         // 4 is one past the largest scale these cases keep, so the game stays windowed at scale
         // 2.
         EXPECT_FALSE(FullScreen);
         EXPECT_EQ(WindowScale, 2);
       }},
      {"scale -1", SaveData::windowScale, -1, [] { EXPECT_EQ(WindowScale, 2); }},
      {"scale huge", SaveData::windowScale, 1000000, [] { EXPECT_EQ(WindowScale, 2); }},
      {"scale min", SaveData::windowScale, INT32_MIN, [] { EXPECT_EQ(WindowScale, 2); }},
      {"upJumps 0", SaveData::upJumps, 0, [] { EXPECT_FALSE(UpJumps); }},
      {"upJumps 2", SaveData::upJumps, 2, [] { EXPECT_FALSE(UpJumps); }},
      {"upJumps -1", SaveData::upJumps, -1, [] { EXPECT_FALSE(UpJumps); }},
      {"unlocked 2", SaveData::randomModeUnlocked, 2, [] { EXPECT_FALSE(RandomModeUnlocked); }},
      {"achievement 7", SaveData::achievements + 12, 7,
       [] {
         // Achievement 3 sits at offset 12; the next slot keeps the image's 1, so a bad value
         // spoils only its own slot.
         EXPECT_EQ(Achievements[3], AchievementLocked);  // not an earned medal
         EXPECT_EQ(Achievements[4], 1);
       }},
      {"achievement 3", SaveData::achievements, 3,
       [] { EXPECT_EQ(Achievements[0], AchievementLocked); }},
      {"achievement -1", SaveData::achievements + 4, -1,
       [] { EXPECT_EQ(Achievements[1], AchievementLocked); }},
      {"achievement 2", SaveData::achievements + 8, 2,
       [] { EXPECT_EQ(Achievements[2], AchievementSeen); }},
      {"random score negative", SaveData::randomHiScore, -100,
       [] { EXPECT_EQ(HiScores[1].score, 0); }},
      {"normal score negative", SaveData::normalHiScore, INT32_MIN,
       [] { EXPECT_EQ(HiScores[0].score, 0); }},
      {"format number ignored", SaveData::formatNumber, 99,
       [] { EXPECT_DOUBLE_EQ(BgmVolume, 0.6); }},
  };
  // Each case starts from a fresh GameImage, so only its own field differs; the format-number case
  // passes only if the music volume is still the image's 0.6, meaning the file was taken despite
  // 99.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Bytes image = GameImage();
    Put(image, c.offset, c.value);
    WriteBytes(kSaveFileName, image);
    Scribble();
    ReadSaveData();
    c.check();
  }
}

// Every percent from 0 to 100 goes through a read and a write; the ASSERT stops at the first one
// that comes back changed.
TEST_F(SaveTest, EveryMusicVolumeSurvivesASaveAndReload) {
  for (int percent = 0; percent <= 100; ++percent) {
    Bytes image = GameImage();
    Put(image, SaveData::bgmVolumePercent, percent);
    WriteBytes(kSaveFileName, image);
    ReadSaveData();
    WriteSaveData();
    ASSERT_EQ(Int32At(ReadBytes(kSaveFileName), SaveData::bgmVolumePercent), percent);
  }
}

// Sizes one byte either side of 96 count as damaged, just as empty or far longer files do; resize
// pads the longer ones with 0xEE.
TEST_F(SaveTest, FileOfTheWrongSizeCountsAsAbsentAndIsKeptAside) {
  const Bytes whole = GameImage();
  auto sized = [&whole](size_t n) {
    Bytes b = whole;
    b.resize(n, 0xEE);
    return b;
  };
  const Bytes cases[] = {sized(0), sized(40), sized(95), sized(97), sized(200)};
  for (const Bytes& damaged : cases) {
    SCOPED_TRACE(damaged.size());
    // Removes the previous case's set-aside copy, so each case checks only the copy it made
    // itself.
    fs::remove(kSaveDamagedFileName);
    WriteBytes(kSaveFileName, damaged);
    Reset();  // the program-start values
    testing::internal::CaptureStderr();
    ReadSaveData();
    const std::string report = testing::internal::GetCapturedStderr();
    EXPECT_NE(report.find("savedata.sav is damaged"), std::string::npos) << report;
    // Exactly one line of report for each damaged file.
    EXPECT_EQ(std::count(report.begin(), report.end(), '\n'), 1);
    // Nothing was taken: the settings stay as the program started them.
    EXPECT_DOUBLE_EQ(BgmVolume, 0.8);
    EXPECT_EQ(SeVolumeTenths(), 10);
    EXPECT_FALSE(FullScreen);
    EXPECT_EQ(WindowScale, 2);
    for (int32_t a : Achievements) EXPECT_EQ(a, AchievementLocked);
    // The damaged file is set aside whole, and the next save leaves it there.
    EXPECT_FALSE(fs::exists(kSaveFileName));
    EXPECT_EQ(ReadBytes(kSaveDamagedFileName), damaged);
    // The new save is a fresh 96-byte file, and the set-aside copy is left as it was.
    WriteSaveData();
    EXPECT_EQ(ReadBytes(kSaveFileName).size(), 96u);
    EXPECT_EQ(ReadBytes(kSaveDamagedFileName), damaged);
  }
}

// Two cases: no file at all, and a folder under the save's name, which opens but cannot be read;
// every scribbled value must survive both.
TEST_F(SaveTest, MissingOrUnreadableFileChangesNothing) {
  for (bool directory : {false, true}) {
    SCOPED_TRACE(directory);
    if (directory) fs::create_directory(kSaveFileName);  // opens, but cannot be read
    Scribble();
    ReadSaveData();
    EXPECT_EQ(BgmVolume, 0.123);
    EXPECT_EQ(SeVolumeTenths(), 4);
    EXPECT_EQ(WindowScale, 1);
    EXPECT_FALSE(FullScreen);
    EXPECT_EQ(Achievements[0], 9);
    EXPECT_TRUE(UpJumps);
    EXPECT_EQ(HiScores[0].score, 999);
    EXPECT_EQ(HiScores[1].score, 888);
    EXPECT_EQ(VersionTextOf(HiScores[1]), "  9.99");
  }
}

TEST_F(SaveTest, RandomRecordCountsOnlyWithAPlausibleVersion) {
  struct Case {
    // Nine bytes hold each 8-character literal with its terminating zero; only the first 8 are
    // used.
    const char bytes[9];
    bool accepted;
  };
  // In these cases the accepted texts start with two spaces and have a dot as their fourth byte,
  // with letters passing as well as digits; one space, a leading zero byte, a comma or a hyphen
  // there is rejected.
  const Case cases[] = {
      {"  1.00\0\0", true},   {"  2.5\0\0\0", true},       {"  X.YZ\0\0", true},
      {"\0 1.00\0\0", false}, {" 1.00\0\0\0", false},      {"   100\0\0", false},
      {"  1,00\0\0", false},  {"\0\0\0\0\0\0\0\0", false}, {"  1-00XY", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.bytes, 8));
    Bytes image = GameImage();
    PutText(image, SaveData::randomVersion, c.bytes, 8);
    WriteBytes(kSaveFileName, image);
    Scribble();
    ReadSaveData();
    // A rejected random record is reset to score 0.
    EXPECT_EQ(HiScores[1].score, c.accepted ? 424242 : 0);
    // A rejected record takes the default text in all eight bytes.
    EXPECT_EQ(std::memcmp(HiScores[1].version, c.accepted ? c.bytes : "  1.00\0\0", 8), 0);
    // The normal record is read as it stands either way.
    EXPECT_EQ(HiScores[0].score, 1234567);
    EXPECT_EQ(VersionTextOf(HiScores[0]), "  1.00");
  }
}

TEST_F(SaveTest, RandomVersionKeepsItsLastEightBytes) {
  WriteBytes(kSaveFileName, GameImage());
  // Puts a marker past the first 8 bytes of the random record's version; the read copies only
  // those 8, so "tail" survives.
  std::memcpy(HiScores[1].version + 8, "tail", 5);
  ReadSaveData();
  EXPECT_EQ(std::memcmp(HiScores[1].version, "  1.00\0\0tail\0", 13), 0);
}

// The normal record's version is read as 16 bytes from its offset, running through the random
// record's field, and VersionTextOf stops at 16 bytes when no zero byte comes.
TEST_F(SaveTest, VersionTextWithoutZeroByteIsBoundedTo16Bytes) {
  Bytes image = GameImage();
  PutText(image, SaveData::normalVersion, "  1.00ABCDEFGHIJ", 16);
  WriteBytes(kSaveFileName, image);
  ReadSaveData();
  EXPECT_EQ(std::memcmp(HiScores[0].version, "  1.00ABCDEFGHIJ", 16), 0);
  EXPECT_EQ(VersionTextOf(HiScores[0]), "  1.00ABCDEFGHIJ");
  EXPECT_EQ(HiScores[1].score, 0);  // its 8 bytes "CDEFGHIJ" fail the check
  image = GameImage();
  PutText(image, SaveData::randomVersion, "  1.00XY", 8);
  WriteBytes(kSaveFileName, image);
  ReadSaveData();
  EXPECT_EQ(HiScores[1].score, 424242);
  EXPECT_EQ(VersionTextOf(HiScores[1]), "  1.00XY");
  // The normal record's 16 bytes are now "  1.00\0\0" followed by "  1.00XY", so its text ends at
  // the first zero byte.
  EXPECT_EQ(VersionTextOf(HiScores[0]), "  1.00");

  // Never past the field, even when the bytes after it are not zero either.
  HiScoreRecord records[2];
  // Two adjacent records with no zero byte anywhere; the first one's text must stop at its own 16
  // bytes rather than run into the second.
  std::memset(records, 'A', sizeof records);
  EXPECT_EQ(VersionTextOf(records[0]), std::string(16, 'A'));
}

// Each injected fault is tried with and without an earlier file: the old file must stay byte for
// byte as the only entry, or the folder must stay empty, so no temporary file outlives a failed
// write.
TEST_F(SaveTest, FailedWriteLeavesTheOldFileAndNoTemporary) {
  const Bytes old = GameImage();
  const FileWriteFault faults[] = {FileWriteFault::Write, FileWriteFault::Sync,
                                   FileWriteFault::Close, FileWriteFault::Rename};
  for (bool hadFile : {true, false}) {
    for (FileWriteFault fault : faults) {
      // The trace number is the fault's value, plus 10 when a file was there.
      SCOPED_TRACE(static_cast<int>(fault) + 10 * hadFile);
      fs::remove(kSaveFileName);
      if (hadFile) WriteBytes(kSaveFileName, old);
      HiScores[0].score = 5;  // differs from the old file
      SetFileWriteFaultForTest(fault);
      WriteSaveData();
      // Cleared at once, so the checks and the next case write normally.
      SetFileWriteFaultForTest(FileWriteFault::None);
      if (hadFile) {
        EXPECT_EQ(ReadBytes(kSaveFileName), old);
        EXPECT_EQ(FolderEntries(), std::vector<std::string>{kSaveFileName});
      } else {
        EXPECT_TRUE(FolderEntries().empty());
      }
    }
  }
  WriteSaveData();  // and the next write goes through
  EXPECT_EQ(Int32At(ReadBytes(kSaveFileName), SaveData::normalHiScore), 5);
  EXPECT_EQ(FolderEntries(), std::vector<std::string>{kSaveFileName});
}

// A failure that lasts (a full disk) is said once, however many scene changes
// write the save meanwhile; the first write that works again is said too.
TEST_F(SaveTest, ALastingFailureIsSaidOnceAndItsEndToo) {
  // The last step shows that a failure coming after a working write is said again.
  const std::string failed =
      "quenda-vox: cannot write the save file savedata.sav: injected failure\n";
  const std::string again = "quenda-vox: the save file savedata.sav is written again\n";
  const struct {
    bool fails;
    std::string said;
  } writes[] = {{false, ""},    {true, failed}, {true, ""},    {true, ""},
                {false, again}, {false, ""},    {true, failed}};
  int step = 0;
  for (const auto& w : writes) {
    SCOPED_TRACE(step++);
    SetFileWriteFaultForTest(w.fails ? FileWriteFault::Write : FileWriteFault::None);
    testing::internal::CaptureStderr();
    WriteSaveData();
    EXPECT_EQ(testing::internal::GetCapturedStderr(), w.said);
  }
}

#ifndef _WIN32  // (Windows does not remove a process's working folder)
// Leaves the process inside a folder that no longer exists, so nothing can be created in its
// working folder.
TEST_F(SaveTest, WriteIntoAFolderThatIsGoneSaysSoOnce) {
  fs::create_directory("gone");
  fs::current_path("gone");
  fs::remove("../gone");
  testing::internal::CaptureStderr();
  WriteSaveData();
  const std::string report = testing::internal::GetCapturedStderr();
  fs::current_path(dir_);
  EXPECT_TRUE(FolderEntries().empty());
  EXPECT_EQ(report,
            "quenda-vox: cannot write the save file savedata.sav: No such file or directory\n");
}
#endif

#ifndef _WIN32  // (the reason is in the system's own words)
// The folder of the written files cannot be made (a file stands where it
// goes): each write fails, and says why in one line, once.
TEST_F(SaveTest, AFolderThatCannotBeMadeIsSaidOnce) {
  // A plain file stands where the user-data folder should be, and the variable points there, so
  // the save folder beneath it cannot be created.
  WriteBytes("blocked", {1});
  const test_env::Scoped userData(test_env::kUserDataVariable, (dir_ / "blocked").string());
  LocateGameFiles(dir_.string(), "");
  testing::internal::CaptureStderr();
  WriteSaveData();
  // Two writes but only one line: the same failure is not said twice.
  WriteSaveData();
  const std::string report = testing::internal::GetCapturedStderr();
  // Undoes LocateGameFiles, so the located folders do not carry over to later tests.
  ResetGameFiles();
  EXPECT_EQ(report, "quenda-vox: cannot write the save file " +
                        (dir_ / "blocked" / "quenda-vox" / kSaveFileName).string() +
                        ": Not a directory\n");
}

// The old file is a folder, which the new one cannot replace: the write
// fails, says why in one line and leaves no temporary file behind.
TEST_F(SaveTest, ASaveThatCannotReplaceTheOldFileSaysWhy) {
  // A folder with an entry in it takes the save's name, so renaming the finished temporary file
  // over it fails; the folder and its entry stay.
  fs::create_directories(std::string(kSaveFileName) + "/kept");
  testing::internal::CaptureStderr();
  WriteSaveData();
  const std::string report = testing::internal::GetCapturedStderr();
  // The only entry left is that folder, so the temporary file did not remain after the failed
  // rename.
  EXPECT_EQ(FolderEntries(), std::vector<std::string>{kSaveFileName});
  EXPECT_TRUE(fs::is_directory(std::string(kSaveFileName) + "/kept"));
  EXPECT_EQ(report, "quenda-vox: cannot write the save file savedata.sav: Is a directory\n");
}
#endif

// The new save must replace a longer file outright, ending at 96 bytes with no tail, and the write
// clears leftover temporaries under both namings.
TEST_F(SaveTest, WriteReplacesALongerFileAndStaleTemporaries) {
  WriteBytes(kSaveFileName, Bytes(300, 0x55));
  // Left by crashes during earlier saves, of this version and of older ones.
  WriteBytes("savedata.sav.tmp-k3x9a0qz", Bytes(500, 0x66));
  WriteBytes("savedata.sav.tmp", Bytes(40, 0x67));
  BgmVolume = 0.6;
  SetSeVolume(7);
  WindowScale = 3;
  const int32_t achievements[8] = {1, 2, 0, 2, 1, 1, 2, 1};
  std::memcpy(Achievements, achievements, sizeof achievements);
  UpJumps = RandomModeUnlocked = true;
  HiScores[0].score = 1234567;
  HiScores[1].score = 424242;
  WriteSaveData();
  EXPECT_EQ(ReadBytes(kSaveFileName), GameImage());
  EXPECT_EQ(FolderEntries(), std::vector<std::string>{kSaveFileName});
}

// ---- through the real frame loop ----

bool SaveExists(const harness::Game& game) { return fs::exists(game.SavePath()); }

// The stored scale 0 must already hold when the window is made, so the window comes up full
// screen.
TEST(SaveScenario, StartUpTakesTheFileBeforeTheScreenMode) {
  harness::Options options;
  options.withSaveFile = true;
  options.saveFile = GameImage();
  Put(options.saveFile, SaveData::windowScale, 0);
  harness::Game game(options);
  ASSERT_EQ(game.Start(), 0);
  EXPECT_TRUE(FullScreen);
  EXPECT_EQ(WindowScale, 2);
  int w = 0, h = 0;
  bool windowed = true;
  inspect::WindowSize(&w, &h, &windowed);
  EXPECT_EQ(w, 1024);
  EXPECT_EQ(h, 576);
  EXPECT_FALSE(windowed);
  EXPECT_EQ(SeVolumeTenths(), 7);
  // Every effect handle carries the volume that the file's 7 tenths give, set during start-up.
  for (int32_t handle : SeHandle) EXPECT_EQ(inspect::GetSoundInfo(handle).volume, 178);
  EXPECT_EQ(HiScores[0].score, 1234567);
  EXPECT_EQ(HiScores[1].score, 424242);
  EXPECT_TRUE(UpJumps);
  EXPECT_TRUE(RandomModeUnlocked);
}

TEST(SaveScenario, WrittenAtTheEndOfAFrameThatAsksForIt) {
  harness::Game game;
  ASSERT_EQ(game.Start(), 0);
  game.Frames(3);
  // Three frames with no request and no scene change write nothing.
  EXPECT_FALSE(SaveExists(game));  // no request, no scene change: nothing written
  Achievements[5] = AchievementSeen;
  Score = 5000;  // taken over as the hi-score in the same frame, before the save
  SaveRequest = true;
  ASSERT_TRUE(game.Frame());
  // The frame that writes the save also clears the request.
  EXPECT_FALSE(SaveRequest);
  const Bytes file = game.ReadSaveFile();
  ASSERT_EQ(file.size(), 96u);
  EXPECT_EQ(Int32At(file, SaveData::achievements + 4 * 5), AchievementSeen);
  EXPECT_EQ(Int32At(file, SaveData::normalHiScore), 5000);
  // Both records carry the game's version, the rest of the field zero.
  const Bytes version = {' ', ' ', '1', '.', '0', '0', 0, 0};
  for (const int at : {SaveData::normalVersion, SaveData::randomVersion})
    EXPECT_EQ(Bytes(file.begin() + at, file.begin() + at + 8), version) << at;
  // No temporary file of the save is left in the data folder.
  for (const auto& entry : fs::directory_iterator(game.DataDir()))
    EXPECT_NE(entry.path().filename().string().rfind("savedata.sav.tmp", 0), 0u) << entry.path();
}

TEST(SaveScenario, WrittenAtEverySceneChange) {
  harness::Game game;
  ASSERT_EQ(game.Start(), 0);
  for (int scene : {SceneTitle, SceneNewGame, SceneNextStage, SceneTitle}) {
    SCOPED_TRACE(scene);
    fs::remove(game.SavePath());
    // Achievement 0 is set to the scene's number as a marker, so the file read back must come from
    // this scene change.
    Achievements[0] = scene;
    RequestedScene = scene;
    ASSERT_TRUE(game.Frame());
    EXPECT_EQ(Int32At(game.ReadSaveFile(), SaveData::achievements), scene);
    fs::remove(game.SavePath());
    game.Frames(2);  // and only then
    EXPECT_FALSE(SaveExists(game));
  }
}

// In the portable layout the working folder is the data folder: every save
// file a message names is named with that folder, as the player started the
// game from, in the system's own form (".\\Data_b\\savedata.sav" on Windows).
TEST(SaveScenario, MessagesNameTheSaveWithItsFolder) {
  // The path as the player sees it, built with the system's own separator.
  const std::string shown =
      std::string(".") + kPathSeparator + "Data_b" + kPathSeparator + kSaveFileName;
  harness::Options options;
  options.withSaveFile = true;
  // 50 bytes is too short, so start-up sets the file aside as .bad and says so in one line.
  options.saveFile = Bytes(50, 0x5A);
  harness::Game game(options);
  testing::internal::CaptureStderr();
  ASSERT_EQ(game.Start(), 0);
  EXPECT_EQ(testing::internal::GetCapturedStderr(),
            "quenda-vox: the save file " + shown + " is damaged (50 bytes, not 96); kept as " +
                shown + ".bad, starting with the default settings\n");
  EXPECT_EQ(ReadBytes(game.SavePath() + ".bad"), Bytes(50, 0x5A));
  testing::internal::CaptureStderr();
  // The scene change's save fails at the rename; the next frame's scene change writes again,
  // giving the failure line and then the recovery line.
  SetFileWriteFaultForTest(FileWriteFault::Rename);
  RequestedScene = SceneNewGame;
  game.Frame();
  SetFileWriteFaultForTest(FileWriteFault::None);
  RequestedScene = SceneTitle;
  game.Frame();
  EXPECT_EQ(testing::internal::GetCapturedStderr(),
            "quenda-vox: cannot write the save file " + shown +
                ": injected failure\nquenda-vox: the save file " + shown + " is written again\n");
  EXPECT_EQ(game.ReadSaveFile().size(), 96u);
}

TEST(SaveScenario, LeavingTheGameWritesTheSave) {
  // Both ways of leaving, closing the window and asking for the quit scene, must end the loop and
  // write the save.
  for (bool closeWindow : {true, false}) {
    SCOPED_TRACE(closeWindow);
    harness::Game game;
    ASSERT_EQ(game.Start(), 0);
    game.Frames(2);
    // Changed only after the start, so a 1 in the file comes from the save written on leaving.
    UpJumps = true;
    if (closeWindow) {
      game.CloseWindow();
    } else {
      RequestedScene = SceneQuit;
    }
    EXPECT_FALSE(game.Frame());
    const Bytes file = game.ReadSaveFile();
    ASSERT_EQ(file.size(), 96u);
    EXPECT_EQ(Int32At(file, SaveData::upJumps), 1);
  }
}

}  // namespace
