// The windowed program's messages on the console it was started from (see
// console.h). Windows passes a windowed program no standard handles but the
// files and pipes its starter gave it: none of a console's.
#include <fcntl.h>
#include <io.h>
#include <windows.h>

#include <cstdint>
#include <cstdio>

#include "platform/console.h"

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

}  // namespace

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
