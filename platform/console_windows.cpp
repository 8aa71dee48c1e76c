// The windowed program's messages on the console it was started from, and,
// without one, its standard error kept for the message box of a run that
// cannot start and written into the log beside the save (see console.h).
// Windows passes a windowed program no standard handles but the files and
// pipes its starter gave it: none of a console's.
#include <SDL.h>
#include <fcntl.h>
#include <io.h>
#include <windows.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <mutex>
#include <string>

#include "platform/console.h"
#include "platform/internal.h"

namespace os {

namespace {

bool Valid(HANDLE h) { return h != nullptr && h != INVALID_HANDLE_VALUE; }

// Whether the standard handle is a file or a pipe: its output is read
// somewhere already, console or not.
bool GoesToFileOrPipe(DWORD which) {
  const HANDLE h = GetStdHandle(which);
  if (!Valid(h)) return false;
  const DWORD type = GetFileType(h);
  return type == FILE_TYPE_DISK || type == FILE_TYPE_PIPE;
}

// Whether the standard handle leads somewhere other than a console: a file, a
// pipe or another character device (NUL). Asked once this process has a
// console, so that a console handle answers as one.
bool GoesElsewhere(DWORD which) {
  if (GoesToFileOrPipe(which)) return true;
  const HANDLE h = GetStdHandle(which);
  DWORD mode = 0;
  return Valid(h) && GetFileType(h) == FILE_TYPE_CHAR && GetConsoleMode(h, &mode) == 0;
}

// Reopens the C stream on the console as descriptor fd (1 or 2).
bool ReopenOnConsole(std::FILE* stream, int fd) {
  if (std::freopen("CONOUT$", "w", stream) != nullptr) return true;
#ifndef _UCRT
  // Wine's C library reopens no stream that started without a descriptor
  // (Windows' does): the console becomes the standard descriptor, and the
  // stream is pointed at it.
  const HANDLE h =
      CreateFileW(L"CONOUT$", GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                  nullptr, OPEN_EXISTING, 0, nullptr);
  if (!Valid(h)) return false;
  const int opened = _open_osfhandle(reinterpret_cast<intptr_t>(h), _O_TEXT);
  if (opened < 0) {
    CloseHandle(h);
    return false;
  }
  if (opened != fd) {
    const bool moved = _dup2(opened, fd) == 0;
    _close(opened);
    if (!moved) return false;
  }
  stream->_file = fd;
  return true;
#else
  return false;
#endif
}

// The stream on the console, unbuffered as the C library leaves a console
// program's streams on its console, its handle the standard one.
void ToConsole(std::FILE* stream, int fd, DWORD which) {
  if (!ReopenOnConsole(stream, fd)) return;
  std::setvbuf(stream, nullptr, _IONBF, 0);
  const intptr_t handle = _get_osfhandle(_fileno(stream));
  if (handle != -1) SetStdHandle(which, reinterpret_cast<HANDLE>(handle));
}

// Standard error kept while it leads nowhere: descriptor 2 is the writing
// end of a pipe, whose reading end a thread drains into g_kept, so that no
// write waits for a reader however much is written.
std::mutex g_keptMutex;
std::string g_kept;
HANDLE g_drain = nullptr;
HANDLE g_keptPipe = nullptr;

DWORD WINAPI DrainKeptPipe(void*) {
  char buffer[4096];
  DWORD n = 0;
  // Ends when the last writing end is closed (TakeKeptStandardError).
  while (ReadFile(g_keptPipe, buffer, sizeof buffer, &n, nullptr)) {
    const std::lock_guard<std::mutex> lock(g_keptMutex);
    g_kept.append(buffer, std::min<size_t>(n, kKeptStandardErrorBytes - g_kept.size()));
  }
  return 0;
}

// Whether what the C library writes on the descriptor reaches something: a
// console, a file, a pipe or a device. A windowed program started without
// standard handles has a descriptor 2 without a handle (or, under Wine, none).
bool LeadsSomewhere(int fd) {
  if (fd < 0) return false;
  const HANDLE h = reinterpret_cast<HANDLE>(_get_osfhandle(fd));
  // -2: the C library's mark of a descriptor that was given no handle.
  if (!Valid(h) || h == reinterpret_cast<HANDLE>(-2)) return false;
  SetLastError(NO_ERROR);
  return GetFileType(h) != FILE_TYPE_UNKNOWN || GetLastError() == NO_ERROR;
}

HANDLE OpenNullDevice() {
  return CreateFileW(L"NUL", GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                     OPEN_EXISTING, 0, nullptr);
}

// Descriptor 2 becomes the descriptor's (taken over), and the standard
// error stream and handle with it.
bool MoveToStandardError(int fd) {
  if (fd != 2) {
    const bool moved = _dup2(fd, 2) == 0;
    _close(fd);
    if (!moved) return false;
  }
#ifndef _UCRT
  // (See ReopenOnConsole: a stream that started without a descriptor.)
  stderr->_file = 2;
#endif
  std::setvbuf(stderr, nullptr, _IONBF, 0);
  const HANDLE now = reinterpret_cast<HANDLE>(_get_osfhandle(2));
  // The C library duplicates handles as inheritable: a program this one
  // started would hold the pipe (or the log) open.
  SetHandleInformation(now, HANDLE_FLAG_INHERIT, 0);
  SetStdHandle(STD_ERROR_HANDLE, now);
  return true;
}

// Descriptor 2 becomes the handle's (taken over), in binary mode.
bool MakeStandardError(HANDLE h) {
  const int fd = _open_osfhandle(reinterpret_cast<intptr_t>(h), _O_WRONLY | _O_BINARY);
  if (fd < 0) {
    CloseHandle(h);
    return false;
  }
  return MoveToStandardError(fd);
}

// The log standard error is written into, once LogKeptStandardError made
// it; empty while it is not.
std::wstring g_logPath;

// The path from the drive down ("" when the system cannot tell it).
std::wstring FullPath(const std::wstring& path) {
  const DWORD length = GetFullPathNameW(path.c_str(), 0, nullptr, nullptr);
  std::wstring full(length, L'\0');
  if (length == 0 || GetFullPathNameW(path.c_str(), length, full.data(), nullptr) != length - 1)
    return std::wstring();
  full.resize(length - 1);
  return full;
}

// What the log holds, up to the bound, its lines ending in LF again as they
// were written.
std::string ReadLog() {
  const HANDLE file =
      CreateFileW(g_logPath.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                  OPEN_EXISTING, 0, nullptr);
  if (!Valid(file)) return "";
  std::string text;
  char buffer[4096];
  DWORD n = 0;
  while (text.size() < 2 * kKeptStandardErrorBytes &&
         ReadFile(file, buffer, sizeof buffer, &n, nullptr) && n > 0)
    text.append(buffer, n);
  CloseHandle(file);
  std::string kept;
  for (size_t i = 0; i < text.size() && kept.size() < kKeptStandardErrorBytes; ++i)
    if (text[i] != '\r' || i + 1 >= text.size() || text[i + 1] != '\n') kept += text[i];
  return kept;
}

}  // namespace

bool KeepStandardError() {
  if (g_drain != nullptr) return true;
  if (LeadsSomewhere(_fileno(stderr))) return false;
  HANDLE readEnd = nullptr;
  HANDLE writeEnd = nullptr;
  if (!CreatePipe(&readEnd, &writeEnd, nullptr, 0)) return false;
  g_keptPipe = readEnd;
  // (A C library whose stream stays without a descriptor, as the UCRT's
  // does, writes nowhere still: nothing to keep.)
  const bool made = MakeStandardError(writeEnd) && _fileno(stderr) == 2;
  if (made) g_drain = CreateThread(nullptr, 0, DrainKeptPipe, nullptr, 0, nullptr);
  if (g_drain == nullptr) {
    // Nobody would read the pipe: standard error leads nowhere again.
    if (made) MakeStandardError(OpenNullDevice());
    CloseHandle(readEnd);
    g_keptPipe = nullptr;
    return false;
  }
  return true;
}

bool LogKeptStandardError(const std::string& folder) {
  if (g_drain == nullptr || !g_logPath.empty()) return false;
  const char last = folder.empty() ? '\\' : folder.back();
  // In full: it is read back at the end of the run, in another working
  // folder.
  const std::wstring path = FullPath(
      plat::Wide((folder + (last == '\\' || last == '/' ? "" : "\\") + kLogFileName).c_str()));
  // Made new (emptied when it is there), written by this process alone, read
  // by anyone (Notepad while the game runs).
  const HANDLE log = CreateFileW(path.c_str(), GENERIC_WRITE, FILE_SHARE_READ, nullptr,
                                 CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (!Valid(log)) return false;
  // In text mode: each line break written becomes CR LF in the file.
  const int fd = _open_osfhandle(reinterpret_cast<intptr_t>(log), _O_WRONLY | _O_TEXT);
  if (fd < 0) {
    CloseHandle(log);
    return false;
  }
  // Standard error moves from the pipe to the file: what the pipe holds is
  // taken first, and goes first into the log.
  const std::string said = TakeKeptStandardError();
  if (!MoveToStandardError(fd)) return false;  // (it leads to the null device)
  g_logPath = path;
  if (!said.empty()) _write(2, said.data(), static_cast<unsigned>(said.size()));
  return true;
}

std::string TakeKeptStandardError() {
  if (!g_logPath.empty()) {
    std::fflush(stderr);
    const std::string kept = ReadLog();
    if (!MakeStandardError(OpenNullDevice())) {
      _close(2);
      SetStdHandle(STD_ERROR_HANDLE, nullptr);
    }
    g_logPath.clear();
    return kept;
  }
  if (g_drain == nullptr) return "";
  std::fflush(stderr);
  // The null device takes descriptor 2, which closes the pipe's only writing
  // end: the drain reads what is left in the pipe and ends.
  if (!MakeStandardError(OpenNullDevice())) {
    _close(2);
    SetStdHandle(STD_ERROR_HANDLE, nullptr);
  }
  // A writing end held elsewhere (a handle a library duplicated) would keep
  // the drain waiting: what has come by then is taken, and the drain and its
  // pipe are left to the end of the process.
  const bool ended = WaitForSingleObject(g_drain, 5000) == WAIT_OBJECT_0;
  std::string kept;
  {
    const std::lock_guard<std::mutex> lock(g_keptMutex);
    kept.swap(g_kept);
  }
  if (ended) {
    CloseHandle(g_drain);
    CloseHandle(g_keptPipe);
    g_keptPipe = nullptr;
  }
  g_drain = nullptr;
  return kept;
}

void ShowMessageBox(const char* title, const std::string& text) {
  SDL_ShowSimpleMessageBox(SDL_MESSAGEBOX_ERROR, title, text.c_str(), nullptr);
}

void AttachParentConsole() {
  // Both sent to files or pipes (the tests, a script's "2>&1 | ..."): no
  // console is needed, and none is borrowed, so that closing the starter's
  // console window cannot end the game.
  if (GoesToFileOrPipe(STD_OUTPUT_HANDLE) && GoesToFileOrPipe(STD_ERROR_HANDLE)) return;
  // A process that has a console already (Wine attaches a windowed program
  // to its starter's console) is refused with ERROR_ACCESS_DENIED, and uses
  // that one.
  const bool attached = AttachConsole(ATTACH_PARENT_PROCESS) != 0;
  if (!attached && GetLastError() != ERROR_ACCESS_DENIED) return;
  const bool outElsewhere = GoesElsewhere(STD_OUTPUT_HANDLE);
  const bool errElsewhere = GoesElsewhere(STD_ERROR_HANDLE);
  if (!outElsewhere) ToConsole(stdout, 1, STD_OUTPUT_HANDLE);
  if (!errElsewhere) ToConsole(stderr, 2, STD_ERROR_HANDLE);
  if (attached && outElsewhere && errElsewhere) FreeConsole();
}

}  // namespace os
