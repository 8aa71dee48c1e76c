/* A Windows console program that starts another one as cmd.exe starts a
   windowed program, and prints what it wrote on the console:
     console-probe <output file> <command line>
   It makes a console of its own and starts the command there without
   redirection and without standard handles (Windows passes none of a
   console's to a windowed program; Wine would), waits for it, and writes the
   console's lines and "exit code N" to the output file. Built by
   scripts/wine-window.sh with the MinGW-w64 compiler. */
#include <stdio.h>
#include <string.h>
#include <windows.h>

int main(int argc, char** argv) {
  if (argc != 3) {
    fprintf(stderr, "usage: console-probe <output file> <command line>\n");
    return 2;
  }
  FreeConsole();
  if (!AllocConsole()) return 3;
  STARTUPINFOA si;
  memset(&si, 0, sizeof si);
  si.cb = sizeof si;
  si.dwFlags = STARTF_USESTDHANDLES; /* all three null */
  PROCESS_INFORMATION pi;
  if (!CreateProcessA(NULL, argv[2], NULL, NULL, TRUE, 0, NULL, NULL, &si, &pi)) return 4;
  if (WaitForSingleObject(pi.hProcess, 60000) != WAIT_OBJECT_0) return 5;
  DWORD code = 0;
  GetExitCodeProcess(pi.hProcess, &code);
  HANDLE con = CreateFileA("CONOUT$", GENERIC_READ | GENERIC_WRITE,
                           FILE_SHARE_READ | FILE_SHARE_WRITE, NULL, OPEN_EXISTING, 0, NULL);
  CONSOLE_SCREEN_BUFFER_INFO info;
  if (con == INVALID_HANDLE_VALUE || !GetConsoleScreenBufferInfo(con, &info)) return 6;
  FILE* out = fopen(argv[1], "w");
  if (out == NULL) return 7;
  for (SHORT y = 0; y <= info.dwCursorPosition.Y; ++y) {
    char line[1024];
    const DWORD width = info.dwSize.X < 1023 ? info.dwSize.X : 1023;
    const COORD at = {0, y};
    DWORD n = 0;
    ReadConsoleOutputCharacterA(con, line, width, at, &n);
    while (n > 0 && line[n - 1] == ' ') --n;
    line[n] = '\0';
    fprintf(out, "%s\n", line);
  }
  fprintf(out, "exit code %lu\n", (unsigned long)code);
  return fclose(out) == 0 ? 0 : 7;
}
