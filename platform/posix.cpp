// The operating system's calls that the rest of the platform layer shares:
// opening a data file without ever waiting on it, and the hang-up signal; and
// the standard streams a program may be started without.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstring>

#include "platform/internal.h"

namespace plat {

namespace {

volatile std::sig_atomic_t g_hangUp = 0;
bool g_hangUpCaught = false;
struct sigaction g_previousHangUp {};

void OnHangUp(int) { g_hangUp = 1; }

}  // namespace

int OpenRegularFile(const char* path, FileRefusal* refusal, std::string* why) {
  FileRefusal ignoredRefusal;
  std::string ignoredWhy;
  if (refusal == nullptr) refusal = &ignoredRefusal;
  if (why == nullptr) why = &ignoredWhy;
  *refusal = FileRefusal::None;
  if (path == nullptr) {
    *refusal = FileRefusal::Missing;
    *why = std::strerror(ENOENT);
    return -1;
  }
  // O_NONBLOCK: opening a FIFO for reading would otherwise wait for a writer
  // for ever, and a device might wait for its hardware. Whatever it is, it is
  // looked at before anything is read from it.
  int fd;
  do {
    fd = ::open(path, O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  } while (fd < 0 && errno == EINTR);
  if (fd < 0) {
    *refusal = (errno == ENOENT || errno == ENOTDIR) ? FileRefusal::Missing
               : errno == EISDIR                     ? FileRefusal::NotAFile
                                                     : FileRefusal::Unreadable;
    *why = std::strerror(errno);
    return -1;
  }
  struct stat st;
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    ::close(fd);
    *refusal = FileRefusal::NotAFile;
    *why = "not a regular file";
    return -1;
  }
  // A regular file never blocks; reads go back to the ordinary kind.
  const int flags = ::fcntl(fd, F_GETFL);
  if (flags != -1) ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK);
  return fd;
}

std::FILE* OpenRegularFileStream(const char* path, FileRefusal* refusal, std::string* why) {
  const int fd = OpenRegularFile(path, refusal, why);
  if (fd < 0) return nullptr;
  std::FILE* f = ::fdopen(fd, "rb");
  if (f == nullptr) {
    if (why != nullptr) *why = std::strerror(errno);
    if (refusal != nullptr) *refusal = FileRefusal::Unreadable;
    ::close(fd);
  }
  return f;
}

}  // namespace plat

void OpenMissingStandardStreams() {
  for (int fd = 0; fd <= 2; ++fd) {
    if (::fcntl(fd, F_GETFD) != -1 || errno != EBADF) continue;
    // The descriptors below are open, so the null device gets this one.
    int got;
    do {
      got = ::open("/dev/null", fd == 0 ? O_RDONLY : O_WRONLY);
    } while (got < 0 && errno == EINTR);
    if (got >= 0 && got != fd) {
      ::dup2(got, fd);
      ::close(got);
    }
  }
}

namespace plat {

void CatchHangUp() {
  // Started under nohup (the hang-up ignored), the player asked to keep the
  // game running when the terminal goes: it stays ignored. Caught already
  // (early in the start-up), a hang-up noted since is kept for the first
  // PumpMessages.
  struct sigaction now {};
  if (::sigaction(SIGHUP, nullptr, &now) != 0 || now.sa_handler == SIG_IGN ||
      now.sa_handler == OnHangUp)
    return;
  g_hangUp = 0;
  struct sigaction action {};
  action.sa_handler = OnHangUp;
  sigemptyset(&action.sa_mask);
  action.sa_flags = SA_RESTART;
  g_hangUpCaught = ::sigaction(SIGHUP, &action, &g_previousHangUp) == 0;
}

void ReleaseHangUp() {
  if (g_hangUpCaught) ::sigaction(SIGHUP, &g_previousHangUp, nullptr);
  g_hangUpCaught = false;
  g_hangUp = 0;
}

bool HangUpReceived() { return g_hangUp != 0; }

}  // namespace plat
