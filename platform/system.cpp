// The operating system's clocks, sleeps and folders: every POSIX call of the
// platform that has no SDL counterpart lives here, so that another system's
// forms of them go into one file.
#include <limits.h>
#include <pwd.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <ctime>
#include <string>
#include <vector>

#include "platform/internal.h"

namespace plat {
namespace {

constexpr int64_t kClockOffset = 1000000;

// The monotonic clock's reading at the first use of the steady clock: its
// microsecond count starts from there, well above one frame.
const timespec& ClockStart() {
  static const timespec start = [] {
    timespec t{};
    clock_gettime(CLOCK_MONOTONIC, &t);
    return t;
  }();
  return start;
}

}  // namespace

int64_t SteadyMicroseconds() {
  const timespec& start = ClockStart();
  timespec now{};
  clock_gettime(CLOCK_MONOTONIC, &now);
  const int64_t ns =
      (int64_t{now.tv_sec} - start.tv_sec) * 1000000000 + (now.tv_nsec - start.tv_nsec);
  return kClockOffset + ns / 1000;
}

void RealSleepMicroseconds(int64_t us) {
  if (us <= 0) return;
  timespec t{static_cast<time_t>(us / 1000000), static_cast<long>(us % 1000000) * 1000};
  while (nanosleep(&t, &t) != 0 && errno == EINTR) {
  }
}

void RealSleepUntilMicroseconds(int64_t deadline) {
  // An absolute deadline on the clock that SteadyMicroseconds reads: the
  // sleep ends at the deadline however late the thread got to it, and an
  // interruption simply sleeps again towards the same instant.
  const int64_t since = deadline - kClockOffset;
  if (since < 0) return;
  // The kernel may let a sleeping thread's timer fire up to its slack late
  // (50 us by default) to bundle wake-ups; the frame's sleep ends only 0.1 ms
  // before its deadline, so this thread asks for none.
  static const bool tight = prctl(PR_SET_TIMERSLACK, 1UL, 0, 0, 0) == 0;
  (void)tight;
  const timespec& start = ClockStart();
  int64_t ns = start.tv_nsec + (since % 1000000) * 1000;
  timespec t{static_cast<time_t>(start.tv_sec + since / 1000000 + ns / 1000000000),
             static_cast<long>(ns % 1000000000)};
  while (clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &t, nullptr) == EINTR) {
  }
}

}  // namespace plat

std::string ProgramFolder() {
  std::vector<char> path(PATH_MAX + 1);
  const ssize_t n = readlink("/proc/self/exe", path.data(), path.size() - 1);
  if (n <= 0 || static_cast<size_t>(n) >= path.size() - 1) return "";
  std::string exe(path.data(), static_cast<size_t>(n));
  const size_t slash = exe.rfind('/');
  if (slash == std::string::npos) return "";
  return slash == 0 ? "/" : exe.substr(0, slash);
}

bool IsFolder(const char* utf8Path) {
  struct stat st;
  return utf8Path && stat(utf8Path, &st) == 0 && S_ISDIR(st.st_mode);
}

bool IsWritableFolder(const char* utf8Path) {
  return IsFolder(utf8Path) && access(utf8Path, W_OK | X_OK) == 0;
}

int MakeFolders(const char* utf8Path) {
  if (!utf8Path || !*utf8Path) return -1;
  const std::string path = utf8Path;
  // Each missing folder from the top down; those that exist keep their mode.
  for (size_t end = path.find('/', 1);; end = path.find('/', end + 1)) {
    const std::string part = path.substr(0, end);
    if (!part.empty() && part.back() != '/' && mkdir(part.c_str(), 0700) != 0 && errno != EEXIST)
      return -1;
    if (end == std::string::npos) break;
  }
  return IsFolder(utf8Path) ? 0 : -1;
}

std::string HomeFolder() {
  const char* home = std::getenv("HOME");
  if (home && *home) return home;
  const passwd* entry = getpwuid(getuid());
  return entry && entry->pw_dir ? entry->pw_dir : "";
}
