// The operating system's clocks, sleeps, folders and files on POSIX systems
// (Linux): every POSIX call of the platform that has no SDL counterpart lives
// here (the data files' safe opening and the hang-up signal in posix.cpp), and
// system_windows.cpp holds the Windows form of each.
#include <fcntl.h>
#include <limits.h>
#include <pwd.h>
#include <sys/file.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <string>
#include <vector>

#include "platform/internal.h"
#include "platform/os.h"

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

int64_t RealSleepUntilMicroseconds(int64_t deadline) {
  // An absolute deadline on the clock that SteadyMicroseconds reads: the
  // sleep ends at the deadline however late the thread got to it, and an
  // interruption simply sleeps again towards the same instant.
  const int64_t since = deadline - kClockOffset;
  if (since < 0 || SteadyMicroseconds() >= deadline) return 0;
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
  return std::max<int64_t>(SteadyMicroseconds() - deadline, 0);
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

std::string UserDataFolder() {
  const char* xdg = std::getenv("XDG_DATA_HOME");
  // Relative paths in the XDG variables are to be ignored. So is a relative
  // HOME: it would name one folder before the game enters its data folder and
  // another after, so that the lock and the save would part.
  if (xdg && xdg[0] == '/') return xdg;
  std::string home;
  if (const char* h = std::getenv("HOME"); h && h[0] == '/') {
    home = h;
  } else if (const passwd* entry = getpwuid(getuid());
             entry && entry->pw_dir && entry->pw_dir[0] == '/') {
    home = entry->pw_dir;
  }
  return home.empty() ? "" : home + "/.local/share";
}

namespace os {

std::FILE* OpenFile(const char* path, const char* mode) { return std::fopen(path, mode); }

int64_t RegularFileSize(std::FILE* f) { return f ? RegularFileSizeOf(fileno(f)) : -1; }

int64_t RegularFileSize(const char* path) {
  struct stat st;
  if (!path || stat(path, &st) != 0 || !S_ISREG(st.st_mode)) return -1;
  return static_cast<int64_t>(st.st_size);
}

int OpenForRead(const char* path, FileRefusal* refusal, std::string* why) {
  return plat::OpenRegularFile(path, refusal, why);
}

int CreateNewFile(const char* path) {
  int fd;
  do {
    fd = ::open(path, O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0644);
  } while (fd < 0 && errno == EINTR);
  return fd;
}

int64_t RegularFileSizeOf(int fd) {
  struct stat st;
  if (fd < 0 || fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) return -1;
  return static_cast<int64_t>(st.st_size);
}

int64_t WriteSome(int fd, const void* data, size_t n) {
  ssize_t done;
  do {
    done = ::write(fd, data, n);
  } while (done < 0 && errno == EINTR);
  return done;
}

int64_t ReadSome(int fd, void* data, size_t n) {
  ssize_t done;
  do {
    done = ::read(fd, data, n);
  } while (done < 0 && errno == EINTR);
  return done;
}

bool SyncFile(int fd) { return ::fsync(fd) == 0; }

bool CloseFile(int fd) { return ::close(fd) == 0; }

bool MoveOnto(const char* from, const char* to) { return std::rename(from, to) == 0; }

bool RemoveFile(const char* path) { return ::unlink(path) == 0; }

void SyncFolder(const char* path) {
  const int dir = ::open(path, O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (dir < 0) return;
  ::fsync(dir);
  ::close(dir);
}

int ChangeFolder(const char* path) { return path && chdir(path) == 0 ? 0 : -1; }

bool ClaimTemporary(int fd) {
  while (flock(fd, LOCK_EX) != 0) {
    if (errno != EINTR) return false;
  }
  // A cleaner that took the file for abandoned before the lock held has
  // removed its name.
  struct stat st;
  return fstat(fd, &st) == 0 && st.st_nlink > 0;
}

bool MoveTemporaryOnto(int fd, const char* from, const char* to) {
  const bool moved = std::rename(from, to) == 0;
  const int error = errno;
  // The data reached the disk before: a failure to close changes nothing.
  ::close(fd);
  errno = error;
  return moved;
}

bool RemoveAbandonedTemporary(const char* path) {
  int fd;
  do {
    fd = ::open(path, O_RDWR | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
  } while (fd < 0 && errno == EINTR);
  if (fd < 0) {
    // A link (never followed) or something else no writer of the game makes.
    struct stat st;
    return errno == ELOOP && lstat(path, &st) == 0 && S_ISLNK(st.st_mode) && ::unlink(path) == 0;
  }
  struct stat st;
  bool remove = fstat(fd, &st) == 0 && st.st_uid == getuid();
  // A regular file goes only when no writer holds it; the lock is held while
  // the name is removed, so a writer that comes just after sees it gone.
  if (remove && S_ISREG(st.st_mode)) remove = flock(fd, LOCK_EX | LOCK_NB) == 0;
  const bool removed = remove && ::unlink(path) == 0;
  ::close(fd);
  return removed;
}

namespace {

// Which users' processes hold a flock on the file (st_dev, st_ino), as Linux
// lists them in /proc/locks: "1: FLOCK  ADVISORY  WRITE 1234 08:01:5678 0 EOF".
// Each holder's effective user is read from /proc/<pid>/status. Nothing known
// (no /proc, a holder in another pid namespace, one that has just ended) is
// "unknown".
enum class Holders { Unknown, ThisUser, OtherUsersOnly };

bool EffectiveUserOf(long pid, uid_t* uid) {
  const std::string path = "/proc/" + std::to_string(pid) + "/status";
  std::FILE* status = std::fopen(path.c_str(), "re");
  if (status == nullptr) return false;
  char line[256];
  bool found = false;
  while (!found && std::fgets(line, sizeof line, status) != nullptr) {
    unsigned long real = 0, effective = 0;
    found = std::sscanf(line, "Uid: %lu %lu", &real, &effective) == 2;
    if (found) *uid = static_cast<uid_t>(effective);
  }
  std::fclose(status);
  return found;
}

Holders HoldersOf(const struct stat& file) {
  std::FILE* locks = std::fopen("/proc/locks", "re");
  if (locks == nullptr) return Holders::Unknown;
  bool any = false, unknown = false, thisUser = false;
  char line[256];
  while (std::fgets(line, sizeof line, locks) != nullptr) {
    char kind[16] = "";
    long pid = 0;
    unsigned int major = 0, minor = 0;
    unsigned long long inode = 0;
    // A waiter's line has "->" before its kind; only holders count.
    if (std::sscanf(line, "%*d: %15s %*s %*s %ld %x:%x:%llu", kind, &pid, &major, &minor, &inode) !=
            5 ||
        std::strcmp(kind, "FLOCK") != 0)
      continue;
    if (makedev(major, minor) != file.st_dev || inode != file.st_ino) continue;
    any = true;
    uid_t uid = 0;
    if (pid <= 0 || !EffectiveUserOf(pid, &uid))
      unknown = true;
    else if (uid == geteuid())
      thisUser = true;
  }
  std::fclose(locks);
  if (thisUser) return Holders::ThisUser;
  if (unknown || !any) return Holders::Unknown;
  return Holders::OtherUsersOnly;
}

}  // namespace

// The folder itself held with flock: whatever is done to the files in it (a
// lock file removed as "stale", a link or a FIFO put in its place), the lock
// stays with the folder, and the kernel drops it when the process dies, so a
// crashed run never blocks the next one. A link the user made to a folder of
// their own is followed: the lock is the real folder's.
LockResult AcquireFolderLock(const std::string& folder, const char*) {
  LockResult result;
  int fd;
  do {
    fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_NONBLOCK | O_CLOEXEC);
  } while (fd < 0 && errno == EINTR);
  if (fd < 0) {
    result.why = "the folder " + folder + " cannot be opened: " + std::strerror(errno);
    return result;
  }
  int error = 0;
  while (flock(fd, LOCK_EX | LOCK_NB) != 0) {
    error = errno;
    if (error != EINTR) break;
    error = 0;
  }
  if (error == 0) {
    result.token = fd;
    return result;
  }
  struct stat st;
  const bool known = fstat(fd, &st) == 0;
  ::close(fd);
  if (error != EWOULDBLOCK) {
    result.why = "the folder " + folder + " cannot be locked: " + std::strerror(error);
    return result;
  }
  // Another user's program that can read the folder can hold it too: that
  // must never stop this user's game (the caller plays on without saving,
  // since another copy of the game may be among them). Anything else that
  // holds it, or a holder that cannot be told, counts as another copy.
  if (known && HoldersOf(st) == Holders::OtherUsersOnly)
    result.why = "another user's program holds the folder " + folder;
  else
    result.heldElsewhere = true;
  return result;
}

bool FolderLockHolds(int64_t token, const std::string& folder) {
  struct stat held, now;
  return token >= 0 && fstat(static_cast<int>(token), &held) == 0 &&
         stat(folder.c_str(), &now) == 0 && held.st_dev == now.st_dev && held.st_ino == now.st_ino;
}

void ReleaseLock(int64_t token) {
  if (token >= 0) ::close(static_cast<int>(token));
}

}  // namespace os
