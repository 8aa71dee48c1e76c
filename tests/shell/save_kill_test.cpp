// The save file against a game killed while it writes: a child process runs
// the real writer in a loop, with the settings changed before every write, and
// is killed with SIGKILL at random instants, from microseconds after it starts
// to some 25 ms into its writing (a write with its two fsyncs takes a few ms
// on a disk), so the kills land before, during and after each step (open,
// write, fsync, close, rename, the folder sync) and in later writes too. After
// every kill the save must be one complete 96-byte file, the old one or one
// the child wrote, and a temporary file left behind must not stand in the
// way of the next start: the file reads back whole and the next save
// succeeds and leaves no temporary file.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/mman.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <new>
#include <optional>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "shell/save.h"
#include "shell/shell_state.h"
#include "shell/sound.h"
#include "tests/support/bytes.h"
#include "tests/support/harness.h"

namespace {

namespace fs = std::filesystem;
using namespace test_bytes;
using Clock = std::chrono::steady_clock;

// A temporary file as a writer killed halfway leaves it (its name has a
// unique ending of 8 letters and digits).
constexpr const char* kLeftoverName = "savedata.sav.tmp-0leftovr";

bool IsTemporaryOfTheSave(const fs::path& entry) {
  return entry.filename().string().rfind("savedata.sav.tmp", 0) == 0;
}

// The temporary files of the save in the folder.
std::vector<fs::path> TemporaryFiles(const fs::path& folder) {
  std::vector<fs::path> found;
  for (const auto& e : fs::directory_iterator(folder))
    if (IsTemporaryOfTheSave(e.path())) found.push_back(e.path());
  return found;
}

constexpr int kConfigs = 7;                 // distinct settings the writer cycles through
constexpr int kMinKills = 200;              // always at least this many
constexpr int kMaxKills = 1200;             // never more than this many
constexpr double kBudgetSeconds = 10.0;     // past kMinKills, only while steps are unseen
constexpr double kChildLifeSeconds = 20.0;  // a child left alone ends itself

// Settings and records of configuration k, different in many fields from
// those of k - 1 and k + 1, and all of them values a read gives back as they
// are.
void ApplyConfig(int k) {
  ResetShellState();
  ResetSoundState();
  BgmVolume = (k % 11) / 10.0;
  SetSeVolume(10 - k % 11);
  FullScreen = k % 4 == 3;
  WindowScale = FullScreen ? 2 : 1 + k % 3;
  for (int i = 0; i < 8; ++i) Achievements[i] = (i + k) % 3;
  UpJumps = k % 2 == 1;
  RandomModeUnlocked = k % 3 != 0;
  HiScores[0].score = 100003 * (k + 1);
  HiScores[1].score = 7919 * k;
}

// What the parent and the child share: the child's progress through its
// writes. Write j of a child uses configuration (first + j) % kConfigs.
struct Progress {
  std::atomic<int> ready;    // 1 once the child is about to write
  std::atomic<int> started;  // the write under way (or about to be), -1 before the first
  std::atomic<int> done;     // writes finished
};
static_assert(std::atomic<int>::is_always_lock_free);

// The child: writes until killed (or, should the parent be gone, for a bounded
// time). Never returns.
[[noreturn]] void WriteUntilKilled(Progress* progress, int first, pid_t parent) {
  prctl(PR_SET_PDEATHSIG, SIGKILL);
  if (getppid() != parent) _exit(3);
  const auto end = Clock::now() + std::chrono::duration<double>(kChildLifeSeconds);
  progress->ready.store(1);
  for (int j = 0; Clock::now() < end; ++j) {
    ApplyConfig((first + j) % kConfigs);
    progress->started.store(j);
    WriteSaveData();
    progress->done.store(j + 1);
  }
  _exit(2);
}

// Sleeps `us` microseconds; short waits spin, since a sleep is never shorter
// than the timer slack.
void Wait(double us) {
  const auto until = Clock::now() + std::chrono::duration<double, std::micro>(us);
  if (us > 300) std::this_thread::sleep_for(std::chrono::duration<double, std::micro>(us - 150));
  while (Clock::now() < until) {
  }
}

class SaveKillTest : public ::testing::Test {
 protected:
  void SetUp() override {
    home_ = fs::current_path();
    dir_ = fs::temp_directory_path() / ("quenda-save-kill-" + std::to_string(::getpid()));
    fs::remove_all(dir_);
    fs::create_directories(dir_);
    fs::current_path(dir_);
    void* shared =
        mmap(nullptr, sizeof(Progress), PROT_READ | PROT_WRITE, MAP_SHARED | MAP_ANONYMOUS, -1, 0);
    ASSERT_NE(shared, MAP_FAILED);
    progress_ = new (shared) Progress{};
  }
  void TearDown() override {
    if (progress_ != nullptr) {
      progress_->~Progress();
      munmap(progress_, sizeof(Progress));
    }
    ResetShellState();
    ResetSoundState();
    fs::current_path(home_);
    std::error_code ec;
    fs::remove_all(dir_, ec);
  }

  fs::path home_, dir_;
  Progress* progress_ = nullptr;
};

// Which configuration a save image holds, by comparison with the images the
// real writer made for each; -1 for none.
int ConfigOf(const std::vector<Bytes>& images, const Bytes& file) {
  for (int k = 0; k < kConfigs; ++k)
    if (images[static_cast<size_t>(k)] == file) return k;
  return -1;
}

// Checks the game's values against configuration k as a read gives them.
void ExpectConfigLoaded(int k) {
  EXPECT_EQ(HiScores[0].score, 100003 * (k + 1));
  EXPECT_EQ(HiScores[1].score, 7919 * k);
  EXPECT_EQ(std::lround(BgmVolume * 100.0), (k % 11) * 10);
  EXPECT_EQ(SeVolumeTenths(), 10 - k % 11);
  EXPECT_EQ(FullScreen, k % 4 == 3);
  EXPECT_EQ(UpJumps, k % 2 == 1);
  EXPECT_EQ(RandomModeUnlocked, k % 3 != 0);
  for (int i = 0; i < 8; ++i) EXPECT_EQ(Achievements[i], (i + k) % 3);
}

// A fresh start of the whole game (headless, through the real start-up) in a
// folder holding this save file and this leftover temporary file: the game
// takes the save, and its save at the end replaces the file whole and leaves
// no temporary file.
void FreshStartWithLeftover(const Bytes& save, const Bytes& leftover, int config,
                            const std::vector<Bytes>& images) {
  harness::Options options;
  options.withSaveFile = true;
  options.saveFile = save;
  harness::Game game(options);
  const fs::path tmp = fs::path(game.DataDir()) / kLeftoverName;
  WriteBytes(tmp, leftover);
  ASSERT_EQ(game.Start(), 0);
  ExpectConfigLoaded(config);
  game.Frames(5);
  game.CloseWindow();
  EXPECT_FALSE(game.Frame());  // the game quits, writing its save
  EXPECT_EQ(game.ReadSaveFile(), images[static_cast<size_t>(config)]);
  EXPECT_FALSE(fs::exists(tmp));
  EXPECT_FALSE(fs::exists(fs::path(game.DataDir()) / kSaveDamagedFileName));
}

TEST_F(SaveKillTest, KilledWriterLeavesAWholeSaveAndNothingInTheWay) {
  // The exact bytes of each configuration, as the real writer writes them.
  std::vector<Bytes> images;
  for (int k = 0; k < kConfigs; ++k) {
    ApplyConfig(k);
    WriteSaveData();
    images.push_back(ReadBytes(kSaveFileName));
    ASSERT_EQ(images.back().size(), 96u);
    ASSERT_EQ(Int32At(images.back(), SaveData::normalHiScore), 100003 * (k + 1));
  }
  for (int a = 0; a < kConfigs; ++a)
    for (int b = a + 1; b < kConfigs; ++b)
      ASSERT_NE(images[static_cast<size_t>(a)], images[static_cast<size_t>(b)]);

  // Outcomes, by where the kill caught the child.
  struct Counts {
    int kills = 0;
    int beforeChildReady = 0;  // killed before the child reached its first write
    int oldKept = 0;           // the file the child found is still there
    int newWritten = 0;        // the file is one the child wrote
    int tmpEmpty = 0;          // a temporary file left, empty: between open and write
    int tmpPartial = 0;        // a temporary file left, part written
    int tmpWhole = 0;          // a temporary file left, whole: in fsync, close or rename
    int afterRename = 0;       // the write under way is in place: in the folder sync
    int noTmpBetween = 0;      // no temporary file, between writes
    int64_t childWrites = 0;   // writes the children finished
    int maxWritesInOneChild = 0;
  } n;
  std::mt19937 rng(0x5A4E0C11u);
  std::uniform_real_distribution<double> logDelay(std::log(1.0), std::log(25000.0));
  std::uniform_int_distribution<int> percent(0, 99);

  int current = 0;  // configuration of the save file in place
  ApplyConfig(current);
  WriteSaveData();
  bool freshStartDone[3] = {false, false, false};  // empty, partial, whole leftover
  const auto begin = Clock::now();
  auto seconds = [&] { return std::chrono::duration<double>(Clock::now() - begin).count(); };
  auto allStepsSeen = [&] {
    return n.tmpEmpty > 0 && n.tmpWhole > 0 && n.afterRename > 0 && n.noTmpBetween > 0 &&
           n.beforeChildReady > 0;
  };
  while (n.kills < kMaxKills &&
         (n.kills < kMinKills || (!allStepsSeen() && seconds() < kBudgetSeconds))) {
    SCOPED_TRACE("kill " + std::to_string(n.kills));
    const Bytes old = images[static_cast<size_t>(current)];
    const int first = (current + 1) % kConfigs;
    progress_->ready.store(0);
    progress_->started.store(-1);
    progress_->done.store(0);
    // One kill in ten comes before the child is under way at all.
    const bool early = percent(rng) < 10;
    const double delay = early ? std::exp(logDelay(rng)) / 10.0 : std::exp(logDelay(rng));
    std::fflush(nullptr);  // nothing buffered is written twice
    const pid_t parent = getpid();
    const pid_t pid = fork();
    ASSERT_GE(pid, 0) << std::strerror(errno);
    if (pid == 0) WriteUntilKilled(progress_, first, parent);
    if (!early) {
      const auto limit = Clock::now() + std::chrono::seconds(10);
      while (progress_->ready.load() == 0 && Clock::now() < limit) std::this_thread::yield();
    }
    Wait(delay);
    ASSERT_EQ(kill(pid, SIGKILL), 0);
    int status = 0;
    ASSERT_EQ(waitpid(pid, &status, 0), pid);
    ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL)
        << "the child ended by itself with status " << status;
    ++n.kills;

    const int started = progress_->started.load();
    const int done = progress_->done.load();
    n.childWrites += done;
    n.maxWritesInOneChild = std::max(n.maxWritesInOneChild, done);
    auto imageOfWrite = [&](int j) -> const Bytes& {
      return images[static_cast<size_t>((first + j) % kConfigs)];
    };

    // Only the save and perhaps its temporary file are in the folder.
    for (const auto& e : fs::directory_iterator("."))
      EXPECT_TRUE(e.path().filename() == kSaveFileName || IsTemporaryOfTheSave(e.path()))
          << "unexpected " << e.path();

    // The save: the last one finished, or the one under way, complete.
    const Bytes file = ReadBytes(kSaveFileName);
    ASSERT_EQ(file.size(), 96u) << "started " << started << ", done " << done;
    const Bytes& last = done == 0 ? old : imageOfWrite(done - 1);
    const bool underWayInPlace = started >= done && started >= 0 && file == imageOfWrite(started);
    ASSERT_TRUE(file == last || underWayInPlace)
        << "the save is neither the last complete one nor the one under way (started " << started
        << ", done " << done << ")";

    // Where the kill caught the child.
    std::optional<Bytes> leftover;
    const std::vector<fs::path> temporaries = TemporaryFiles(".");
    ASSERT_LE(temporaries.size(), 1u) << "one write was under way at most";
    if (!temporaries.empty()) leftover = ReadBytes(temporaries.front());
    if (progress_->ready.load() == 0) ++n.beforeChildReady;
    if (done == 0 && file == old) ++n.oldKept;
    if (file != old) ++n.newWritten;
    if (leftover) {
      ASSERT_LE(leftover->size(), 96u);
      ASSERT_GE(started, 0);
      // Whatever reached it is the start of the write under way.
      EXPECT_TRUE(std::equal(leftover->begin(), leftover->end(), imageOfWrite(started).begin()));
      if (leftover->empty())
        ++n.tmpEmpty;
      else if (leftover->size() < 96u)
        ++n.tmpPartial;
      else
        ++n.tmpWhole;
    } else if (underWayInPlace && file != last) {
      ++n.afterRename;
    } else if (progress_->ready.load() != 0) {
      ++n.noTmpBetween;
    }

    // A fresh start through the whole game, once for each kind of leftover.
    current = ConfigOf(images, file);
    ASSERT_GE(current, 0);
    if (leftover) {
      const int kind = leftover->empty() ? 0 : leftover->size() < 96u ? 1 : 2;
      if (!freshStartDone[kind]) {
        freshStartDone[kind] = true;
        SCOPED_TRACE("fresh start with a leftover of " + std::to_string(leftover->size()) +
                     " bytes");
        FreshStartWithLeftover(file, *leftover, current, images);
        ASSERT_FALSE(HasFailure());
        ASSERT_EQ(TemporaryFiles(".").size(), 1u);  // that game ran in a folder of its own
      }
    }

    // The next start: the save reads whole, despite any leftover...
    ResetShellState();
    ResetSoundState();
    ReadSaveData();
    ASSERT_FALSE(fs::exists(kSaveDamagedFileName)) << "the save was taken for damaged";
    ExpectConfigLoaded(current);
    // ... and the next save succeeds, the same bytes again, with no leftover.
    WriteSaveData();
    ASSERT_EQ(ReadBytes(kSaveFileName), file);
    ASSERT_TRUE(TemporaryFiles(".").empty()) << "the next save left a temporary file";
    ASSERT_FALSE(HasFailure());
  }

  std::printf(
      "[save kill] %d kills in %.1f s: %d before the child's first write, %d kept the old file, "
      "%d found a new one; leftover temporary file %d empty, %d partial, %d whole; %d caught "
      "after the rename, %d between writes; %lld writes finished by the children (at most %d "
      "before one kill)\n",
      n.kills, seconds(), n.beforeChildReady, n.oldKept, n.newWritten, n.tmpEmpty, n.tmpPartial,
      n.tmpWhole, n.afterRename, n.noTmpBetween, static_cast<long long>(n.childWrites),
      n.maxWritesInOneChild);
  RecordProperty("kills", n.kills);
  EXPECT_GE(n.kills, kMinKills);
  // The random instants do catch the writer with a temporary file in place.
  EXPECT_GT(n.tmpEmpty + n.tmpPartial + n.tmpWhole, 0);
  EXPECT_GT(n.oldKept, 0);
  EXPECT_GT(n.newWritten, 0);
}

// Leftovers that a kill can leave, put in place by hand (a kill at random may
// miss some of them): none stops the next start or the next save.
TEST_F(SaveKillTest, EveryKindOfLeftoverGivesWayToTheNextSave) {
  std::vector<Bytes> images;
  for (int k = 0; k < kConfigs; ++k) {
    ApplyConfig(k);
    WriteSaveData();
    images.push_back(ReadBytes(kSaveFileName));
  }
  const Bytes& save = images[2];
  const Bytes& next = images[3];
  const Bytes leftovers[] = {Bytes{}, Bytes(next.begin(), next.begin() + 40), next,
                             Bytes(200, 0xEE)};
  for (const Bytes& leftover : leftovers) {
    SCOPED_TRACE("leftover of " + std::to_string(leftover.size()) + " bytes");
    WriteBytes(kSaveFileName, save);
    WriteBytes(kLeftoverName, leftover);
    ResetShellState();
    ResetSoundState();
    ReadSaveData();
    ExpectConfigLoaded(2);
    EXPECT_FALSE(fs::exists(kSaveDamagedFileName));
    WriteSaveData();
    EXPECT_EQ(ReadBytes(kSaveFileName), save);
    EXPECT_FALSE(fs::exists(kLeftoverName));
    ApplyConfig(4);
    WriteBytes(kLeftoverName, leftover);
    WriteSaveData();
    EXPECT_EQ(ReadBytes(kSaveFileName), images[4]);
    EXPECT_FALSE(fs::exists(kLeftoverName));

    SCOPED_TRACE("through a fresh start of the game");
    FreshStartWithLeftover(save, leftover, 2, images);
  }
}

}  // namespace
