// The operating system calls of os.h on POSIX systems (Linux).
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <ctime>
#include <vector>

#include "platform/os.h"

namespace os {

// Whole seconds times 1000000 plus nanoseconds truncated to microseconds: tv_sec 3, tv_nsec
// 2500999 gives 3002500.
int64_t MonotonicMicroseconds() {
  timespec t{};
  clock_gettime(CLOCK_MONOTONIC, &t);
  return static_cast<int64_t>(t.tv_sec) * 1000000 + t.tv_nsec / 1000;
}

void SleepMicroseconds(int64_t us) {
  if (us <= 0) return;
  // Splits into whole seconds and the remaining microseconds as nanoseconds: 1500000 us gives {1,
  // 500000000}.
  timespec t{static_cast<time_t>(us / 1000000), static_cast<long>(us % 1000000) * 1000};
  // nanosleep writes the time still to sleep back into t, so a call interrupted by a signal
  // resumes with only what is left.
  while (nanosleep(&t, &t) != 0 && errno == EINTR) {
  }
}

int ChangeFolder(const char* path) { return path && chdir(path) == 0 ? 0 : -1; }

std::string CurrentFolder() {
  std::vector<char> buffer(4096);
  // The buffer doubles from 4096 while getcwd reports ERANGE; the last size tried is 2 MiB, after
  // which "" is returned, as for any other error.
  while (getcwd(buffer.data(), buffer.size()) == nullptr) {
    if (errno != ERANGE || buffer.size() > (1u << 20)) return "";
    buffer.resize(buffer.size() * 2);
  }
  return buffer.data();
}

std::FILE* OpenFile(const char* path, const char* mode) { return std::fopen(path, mode); }

int64_t RegularFileSize(std::FILE* f) {
  struct stat st;
  if (!f || fstat(fileno(f), &st) != 0 || !S_ISREG(st.st_mode)) return -1;
  return static_cast<int64_t>(st.st_size);
}

int64_t RegularFileSize(const char* path) {
  struct stat st;
  if (!path || stat(path, &st) != 0 || !S_ISREG(st.st_mode)) return -1;
  return static_cast<int64_t>(st.st_size);
}

int CreateForWrite(const char* path) {
  // An existing file is truncated; 0644 is reduced by the process umask.
  return ::open(path, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
}

int OpenForRead(const char* path) { return ::open(path, O_RDONLY | O_CLOEXEC); }

int64_t WriteSome(int fd, const void* data, size_t n) { return ::write(fd, data, n); }

int64_t ReadSome(int fd, void* data, size_t n) { return ::read(fd, data, n); }

bool SyncFile(int fd) { return ::fsync(fd) == 0; }

bool CloseFile(int fd) { return ::close(fd) == 0; }

bool MoveOnto(const char* from, const char* to) { return std::rename(from, to) == 0; }

bool RemoveFile(const char* path) { return ::unlink(path) == 0; }

void SyncFolder(const char* path) {
  // A folder that cannot be opened is skipped without a report.
  const int dir = ::open(path, O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (dir < 0) return;
  ::fsync(dir);
  ::close(dir);
}

// A lock file in $XDG_RUNTIME_DIR (or /tmp) named after the lock and the user,
// held with flock: the kernel drops it when the process dies, so a crashed run
// never blocks the next one.
int64_t AcquireSingleCopyLock(const std::string& name) {
  const char* dir = std::getenv("XDG_RUNTIME_DIR");
  // With XDG_RUNTIME_DIR unset or empty and uid 1000, name "game" gives /tmp/game.1000.lock.
  const std::string path = std::string(dir && *dir ? dir : "/tmp") + "/" + name + "." +
                           std::to_string(static_cast<unsigned>(getuid())) + ".lock";
  const int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
  if (fd < 0) return -1;
  // LOCK_NB makes a lock already held elsewhere fail at once instead of waiting.
  if (flock(fd, LOCK_EX | LOCK_NB) != 0) {
    ::close(fd);
    return -1;
  }
  // The descriptor is the token; closing it drops the flock.
  return fd;
}

void ReleaseSingleCopyLock(int64_t token) {
  if (token >= 0) ::close(static_cast<int>(token));
}

}  // namespace os
