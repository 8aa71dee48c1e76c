// The Windows forms of the operating system's calls: those of system.cpp
// (clocks, sleeps, folders, files, the single-copy lock), posix.cpp (the data
// files' safe opening, the hang-up signal) and display_watch.cpp. Paths arrive
// as UTF-8 and go to the wide-character functions; every file is opened in
// binary mode, so no byte is ever translated.
#define WIN32_LEAN_AND_MEAN
#include <windows.h>
// After windows.h:
#include <aclapi.h>
#include <fcntl.h>
#include <io.h>
#include <mmsystem.h>
#include <sys/stat.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "platform/internal.h"
#include "platform/os.h"

std::wstring plat::Wide(const char* utf8) {
  if (!utf8 || !*utf8) return std::wstring();
  const int n = MultiByteToWideChar(CP_UTF8, 0, utf8, -1, nullptr, 0);
  if (n <= 0) return std::wstring();
  std::wstring out(static_cast<size_t>(n), L'\0');
  MultiByteToWideChar(CP_UTF8, 0, utf8, -1, out.data(), n);
  out.resize(static_cast<size_t>(n) - 1);
  return out;
}

namespace os {

using plat::Wide;

namespace {

std::string Utf8(const wchar_t* wide) {
  const int n = WideCharToMultiByte(CP_UTF8, 0, wide, -1, nullptr, 0, nullptr, nullptr);
  if (n <= 0) return std::string();
  std::string out(static_cast<size_t>(n), '\0');
  WideCharToMultiByte(CP_UTF8, 0, wide, -1, out.data(), n, nullptr, nullptr);
  out.resize(static_cast<size_t>(n) - 1);
  return out;
}

// errno for the last failed Windows call, as the C library would set it.
void SetErrnoFromLastError() {
  switch (GetLastError()) {
    case ERROR_FILE_NOT_FOUND:
    case ERROR_PATH_NOT_FOUND:
      errno = ENOENT;
      break;
    case ERROR_ACCESS_DENIED:
    case ERROR_SHARING_VIOLATION:
    case ERROR_LOCK_VIOLATION:
      errno = EACCES;
      break;
    case ERROR_DISK_FULL:
    case ERROR_HANDLE_DISK_FULL:
      errno = ENOSPC;
      break;
    default:
      errno = EIO;
      break;
  }
}

}  // namespace

int ChangeFolder(const char* path) {
  if (!path) return -1;
  return SetCurrentDirectoryW(Wide(path).c_str()) ? 0 : -1;
}

std::FILE* OpenFile(const char* path, const char* mode) {
  if (!path || !mode) return nullptr;
  const std::wstring wideMode = mode[0] == 'w' ? L"wb" : L"rb";
  return _wfopen(Wide(path).c_str(), wideMode.c_str());
}

int64_t RegularFileSize(std::FILE* f) { return f ? RegularFileSizeOf(_fileno(f)) : -1; }

int64_t RegularFileSize(const char* path) {
  struct _stat64 st;
  if (!path || _wstat64(Wide(path).c_str(), &st) != 0 || (st.st_mode & _S_IFMT) != _S_IFREG)
    return -1;
  return static_cast<int64_t>(st.st_size);
}

int OpenForRead(const char* path, FileRefusal* refusal, std::string* why) {
  return plat::OpenRegularFile(path, refusal, why);
}

// _O_EXCL fails on anything already at the path, a link included, so a link
// planted there is never written through.
int CreateNewFile(const char* path) {
  return _wopen(Wide(path).c_str(), _O_WRONLY | _O_CREAT | _O_EXCL | _O_BINARY | _O_NOINHERIT,
                _S_IREAD | _S_IWRITE);
}

int64_t RegularFileSizeOf(int fd) {
  struct _stat64 st;
  if (fd < 0 || _fstat64(fd, &st) != 0 || (st.st_mode & _S_IFMT) != _S_IFREG) return -1;
  return static_cast<int64_t>(st.st_size);
}

int64_t WriteSome(int fd, const void* data, size_t n) {
  return _write(fd, data, n > 0x40000000u ? 0x40000000u : static_cast<unsigned>(n));
}

int64_t ReadSome(int fd, void* data, size_t n) {
  return _read(fd, data, n > 0x40000000u ? 0x40000000u : static_cast<unsigned>(n));
}

bool SyncFile(int fd) { return _commit(fd) == 0; }

bool CloseFile(int fd) { return _close(fd) == 0; }

// The C library's rename fails when the target exists; MoveFileEx replaces it
// in one step, and write-through returns only once the move is on the disk.
bool MoveOnto(const char* from, const char* to) {
  if (MoveFileExW(Wide(from).c_str(), Wide(to).c_str(),
                  MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH))
    return true;
  SetErrnoFromLastError();
  return false;
}

bool RemoveFile(const char* path) { return _wunlink(Wide(path).c_str()) == 0; }

// MOVEFILE_WRITE_THROUGH already made the move durable.
void SyncFolder(const char*) {}

// A file that a writer has open cannot be removed by another process (the C
// library opens it without sharing its deletion), so there is nothing to mark.
bool ClaimTemporary(int) { return true; }

// A file open here cannot be renamed (the C library opens it without sharing
// its deletion): it is closed first.
bool MoveTemporaryOnto(int fd, const char* from, const char* to) {
  if (_close(fd) != 0) return false;
  return MoveOnto(from, to);
}

namespace {

// Whether the open file's owner is the user this process runs as. (Not the
// owner the process gives the files it makes, which for an administrator
// may be the Administrators group, shared with other users.)
bool OwnedByThisUser(HANDLE file) {
  PSID owner = nullptr;
  PSECURITY_DESCRIPTOR descriptor = nullptr;
  if (GetSecurityInfo(file, SE_FILE_OBJECT, OWNER_SECURITY_INFORMATION, &owner, nullptr, nullptr,
                      nullptr, &descriptor) != ERROR_SUCCESS)
    return false;
  bool mine = false;
  HANDLE token = nullptr;
  if (owner != nullptr && OpenProcessToken(GetCurrentProcess(), TOKEN_QUERY, &token)) {
    DWORD size = 0;
    GetTokenInformation(token, TokenUser, nullptr, 0, &size);
    std::vector<unsigned char> user(size);
    mine = size > 0 && GetTokenInformation(token, TokenUser, user.data(), size, &size) &&
           EqualSid(reinterpret_cast<TOKEN_USER*>(user.data())->User.Sid, owner);
    CloseHandle(token);
  }
  LocalFree(descriptor);
  return mine;
}

// What is at a path that is not a file, from its attributes: a link (a link
// to a folder included), a folder, or nullptr for a file.
const char* NotAFile(DWORD attributes) {
  if (attributes & FILE_ATTRIBUTE_REPARSE_POINT) return "it is a link";
  if (attributes & FILE_ATTRIBUTE_DIRECTORY) return "it is a folder";
  return nullptr;
}

}  // namespace

// The entry is opened as itself (a link as the link) for its removal, which
// fails on a file that a writer still has open (the C library shares no
// deletion); the owner is asked of the open entry, and the same entry is
// removed, so a file that takes its name meanwhile is never removed in its
// stead.
bool RemoveAbandonedTemporary(const char* path) {
  const HANDLE entry = CreateFileW(Wide(path).c_str(), DELETE | READ_CONTROL | FILE_READ_ATTRIBUTES,
                                   FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                   OPEN_EXISTING, FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
  if (entry == INVALID_HANDLE_VALUE) return false;
  BY_HANDLE_FILE_INFORMATION info;
  bool remove = GetFileInformationByHandle(entry, &info) &&
                (info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) == 0 && OwnedByThisUser(entry);
  if (remove) {
    FILE_DISPOSITION_INFO disposition{};
    disposition.DeleteFile = TRUE;
    remove = SetFileInformationByHandle(entry, FileDispositionInfo, &disposition,
                                        sizeof disposition) != 0;
  }
  CloseHandle(entry);  // (the entry goes with its last handle)
  return remove;
}

namespace {

// A lock file opened for this process alone: a second opening fails with a
// sharing violation until the system closes the handle with the process. A
// link at its name is opened as the link and refused. A folder is not opened
// (the system answers "access denied"): it is named for what it is.
LockResult AcquireLockFile(const std::string& path) {
  LockResult result;
  const std::wstring wide = Wide(path.c_str());
  const HANDLE file =
      CreateFileW(wide.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_ALWAYS,
                  FILE_ATTRIBUTE_NORMAL | FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
  if (file == INVALID_HANDLE_VALUE) {
    if (GetLastError() == ERROR_SHARING_VIOLATION) {
      result.heldElsewhere = true;
      return result;
    }
    SetErrnoFromLastError();
    const DWORD attributes = GetFileAttributesW(wide.c_str());
    const char* there = attributes == INVALID_FILE_ATTRIBUTES ? nullptr : NotAFile(attributes);
    result.why = path + ": " + (there != nullptr ? there : std::strerror(errno));
    return result;
  }
  BY_HANDLE_FILE_INFORMATION info;
  const char* there = GetFileInformationByHandle(file, &info) ? NotAFile(info.dwFileAttributes)
                                                              : "it cannot be read";
  if (there != nullptr) {
    CloseHandle(file);
    result.why = path + ": " + there;
    return result;
  }
  result.token = static_cast<int64_t>(reinterpret_cast<intptr_t>(file));
  return result;
}

}  // namespace

LockResult AcquireFolderLock(const std::string& folder, const char* lockFileName) {
  std::string path = folder;
  if (!path.empty() && path.back() != '\\' && path.back() != '/') path += '\\';
  return AcquireLockFile(path + lockFileName);
}

// A file open without FILE_SHARE_DELETE can be neither removed nor renamed,
// and neither can the folders that hold it.
bool FolderLockHolds(int64_t token, const std::string&) { return token >= 0; }

void ReleaseLock(int64_t token) {
  if (token >= 0) CloseHandle(reinterpret_cast<HANDLE>(static_cast<intptr_t>(token)));
}

}  // namespace os

// ---- clocks and sleeps ----

namespace plat {
namespace {

constexpr int64_t kClockOffset = 1000000;

// The performance counter in microseconds since its first reading here.
int64_t CounterMicroseconds() {
  static const int64_t frequency = [] {
    LARGE_INTEGER f;
    QueryPerformanceFrequency(&f);
    return static_cast<int64_t>(f.QuadPart);
  }();
  static const int64_t start = [] {
    LARGE_INTEGER t;
    QueryPerformanceCounter(&t);
    return static_cast<int64_t>(t.QuadPart);
  }();
  LARGE_INTEGER now;
  QueryPerformanceCounter(&now);
  const int64_t ticks = now.QuadPart - start;
  return ticks / frequency * 1000000 + ticks % frequency * 1000000 / frequency;
}

// A waitable timer, of high resolution where the system has one; otherwise a
// plain one with the system's timer period at 1 ms.
HANDLE SleepTimer() {
  static const HANDLE timer = [] {
#ifndef CREATE_WAITABLE_TIMER_HIGH_RESOLUTION
#define CREATE_WAITABLE_TIMER_HIGH_RESOLUTION 0x00000002
#endif
    HANDLE t = CreateWaitableTimerExW(nullptr, nullptr, CREATE_WAITABLE_TIMER_HIGH_RESOLUTION,
                                      TIMER_ALL_ACCESS);
    if (!t) {
      timeBeginPeriod(1);
      t = CreateWaitableTimerW(nullptr, TRUE, nullptr);
    }
    return t;
  }();
  return timer;
}

}  // namespace

int64_t SteadyMicroseconds() { return kClockOffset + CounterMicroseconds(); }

void RealSleepMicroseconds(int64_t us) {
  if (us <= 0) return;
  RealSleepUntilMicroseconds(SteadyMicroseconds() + us);
}

// The timer waits a relative time; whatever it leaves before the deadline
// (a coarse timer may fire a little early) is given up in slices of nothing.
int64_t RealSleepUntilMicroseconds(int64_t deadline) {
  const int64_t us = deadline - SteadyMicroseconds();
  if (us <= 0) return 0;
  const HANDLE timer = SleepTimer();
  LARGE_INTEGER due;
  due.QuadPart = -us * 10;  // relative, in 100 ns
  if (timer && SetWaitableTimer(timer, &due, 0, nullptr, nullptr, FALSE)) {
    WaitForSingleObject(timer, INFINITE);
  } else {
    Sleep(static_cast<DWORD>((us + 999) / 1000));
  }
  int64_t now;
  while ((now = SteadyMicroseconds()) < deadline) Sleep(0);
  return now - deadline;
}

}  // namespace plat

// ---- folders ----

std::string ProgramFolder() {
  std::wstring path(MAX_PATH, L'\0');
  for (;;) {
    const DWORD n = GetModuleFileNameW(nullptr, path.data(), static_cast<DWORD>(path.size()));
    if (n == 0) return "";
    if (n < path.size()) {
      path.resize(n);
      break;
    }
    if (path.size() >= 32768) return "";
    path.resize(path.size() * 2);
  }
  const size_t slash = path.find_last_of(L"\\/");
  if (slash == std::wstring::npos) return "";
  return os::Utf8(path.substr(0, slash).c_str());
}

bool IsFolder(const char* utf8Path) {
  if (!utf8Path || !*utf8Path) return false;
  const DWORD attributes = GetFileAttributesW(os::Wide(utf8Path).c_str());
  return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
}

// A folder's read-only attribute says nothing of who may write in it: a file
// is made there (and goes with its handle) to find out.
bool IsWritableFolder(const char* utf8Path) {
  if (!IsFolder(utf8Path)) return false;
  const std::wstring probe =
      os::Wide(utf8Path) + L"\\.quenda-vox-write-check-" + std::to_wstring(GetCurrentProcessId());
  const HANDLE h = CreateFileW(probe.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                               FILE_ATTRIBUTE_TEMPORARY | FILE_FLAG_DELETE_ON_CLOSE, nullptr);
  if (h == INVALID_HANDLE_VALUE) return false;
  CloseHandle(h);
  return true;
}

// Each missing folder from the top down, after the drive ("C:\") or the
// server's share ("\\server\share\"); the user's folders are private to the
// user already.
int MakeFolders(const char* utf8Path) {
  if (!utf8Path || !*utf8Path) return -1;
  const std::wstring path = os::Wide(utf8Path);
  size_t from = 0;
  if (path.size() >= 2 && path[1] == L':') {
    from = 2;
  } else if (path.rfind(L"\\\\", 0) == 0 || path.rfind(L"//", 0) == 0) {
    from = path.find_first_of(L"\\/", 2);  // after the server
    from = from == std::wstring::npos ? path.size() : path.find_first_of(L"\\/", from + 1);
    if (from == std::wstring::npos) from = path.size();
  }
  for (size_t end = path.find_first_of(L"\\/", from + 1);;
       end = path.find_first_of(L"\\/", end + 1)) {
    const std::wstring part = path.substr(0, end);
    if (part.size() > from && part.back() != L'\\' && part.back() != L'/' &&
        !CreateDirectoryW(part.c_str(), nullptr) && GetLastError() != ERROR_ALREADY_EXISTS)
      return -1;
    if (end == std::wstring::npos) break;
  }
  return IsFolder(utf8Path) ? 0 : -1;
}

std::string UserDataFolder() {
  // Only an absolute path ("C:\\..." or "\\\\server\\..."): a relative one would
  // name one folder before the game enters its data folder and another after.
  const auto absolute = [](const wchar_t* v) {
    const auto slash = [](wchar_t c) { return c == L'\\' || c == L'/'; };
    return (v[0] != 0 && v[1] == L':' && slash(v[2])) || (slash(v[0]) && slash(v[1]));
  };
  for (const wchar_t* name : {L"LOCALAPPDATA", L"APPDATA"}) {
    const wchar_t* value = _wgetenv(name);
    if (value && absolute(value)) return os::Utf8(value);
  }
  return "";
}

// ---- data files and the hang-up signal (posix.cpp on other systems) ----

// A windowed program started without a console has no standard streams: its
// C library's stdin, stdout and stderr are tied to no descriptor, so no file
// the game opens can stand in for one.
void OpenMissingStandardStreams() {}

namespace plat {

// Windows has no FIFOs to wait on; what is at the path is looked at first, so
// that a folder is refused in the same words as elsewhere.
int OpenRegularFile(const char* path, FileRefusal* refusal, std::string* why) {
  FileRefusal ignoredRefusal;
  std::string ignoredWhy;
  if (refusal == nullptr) refusal = &ignoredRefusal;
  if (why == nullptr) why = &ignoredWhy;
  *refusal = FileRefusal::None;
  const std::wstring wide = os::Wide(path);
  struct _stat64 st;
  if (path == nullptr || _wstat64(wide.c_str(), &st) != 0) {
    const int error = path == nullptr ? ENOENT : errno;
    *refusal = error == ENOENT ? FileRefusal::Missing : FileRefusal::Unreadable;
    *why = std::strerror(error);
    return -1;
  }
  if ((st.st_mode & _S_IFMT) != _S_IFREG) {
    *refusal = FileRefusal::NotAFile;
    *why = "not a regular file";
    return -1;
  }
  const int fd = _wopen(wide.c_str(), _O_RDONLY | _O_BINARY | _O_NOINHERIT);
  if (fd < 0) {
    *refusal = errno == ENOENT ? FileRefusal::Missing : FileRefusal::Unreadable;
    *why = std::strerror(errno);
    return -1;
  }
  // What was opened is looked at again: the path may name something else now.
  if (_fstat64(fd, &st) != 0 || (st.st_mode & _S_IFMT) != _S_IFREG) {
    _close(fd);
    *refusal = FileRefusal::NotAFile;
    *why = "not a regular file";
    return -1;
  }
  return fd;
}

std::FILE* OpenRegularFileStream(const char* path, FileRefusal* refusal, std::string* why) {
  const int fd = OpenRegularFile(path, refusal, why);
  if (fd < 0) return nullptr;
  std::FILE* f = _fdopen(fd, "rb");
  if (f == nullptr) {
    if (why != nullptr) *why = std::strerror(errno);
    if (refusal != nullptr) *refusal = FileRefusal::Unreadable;
    _close(fd);
  }
  return f;
}

// No hang-up signal: closing a console ends the process the system's way.
void CatchHangUp() {}
void ReleaseHangUp() {}
bool HangUpReceived() { return false; }

// No X display: the window's system closes it through the ordinary events.
void WatchDisplayOpening() {}
bool WatchDisplayLoss(SDL_Window*) { return false; }
void IgnoreBrokenPipes() {}
bool DisplayLost() { return false; }
const char* DisplayFailure() { return nullptr; }
bool DisplayAnswers() { return true; }
void ForgetDisplay() {}
void WindowStands() {}
void GuardWindowMaking(bool) {}

}  // namespace plat
