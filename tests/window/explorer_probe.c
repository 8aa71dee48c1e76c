/* A Windows program that starts another one as Explorer starts a program
   double-clicked, and reads the message box it shows:
     explorer-probe <output file> <command line> [seconds]
   The program gets no standard handles and no console: this probe has none,
   as Explorer has none, so a console program would get a console window of
   its own, and a windowed one gets none. Once a top-level window of the
   program's that is a dialog box shows, the probe writes "box: <its title>"
   and "text: <...>" for each window inside it to the output file (UTF-8);
   when the program ends, "exit code N" (after "no box" when none showed; N
   as main returned it). It waits up to the seconds given (60 by default)
   for a box or the program's end, and as long again for the end once a box
   showed. It leaves the box to be closed by someone else (the test presses
   its button), and the game to be ended by someone else (the test chooses
   EXIT GAME). Built by scripts/wine-window.sh with the MinGW-w64 compiler. */
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <windows.h>

static FILE* out;
static DWORD program;
static HWND box;

static void WriteText(const char* label, HWND window) {
  wchar_t wide[4096];
  char text[4 * 4096];
  DWORD_PTR n = 0;
  if (!SendMessageTimeoutW(window, WM_GETTEXT, 4096, (LPARAM)wide, SMTO_ABORTIFHUNG, 5000, &n))
    n = 0;
  wide[n < 4096 ? n : 4095] = L'\0';
  WideCharToMultiByte(CP_UTF8, 0, wide, -1, text, sizeof text, NULL, NULL);
  fprintf(out, "%s: %s\n", label, text);
}

static BOOL CALLBACK EachChild(HWND window, LPARAM unused) {
  (void)unused;
  WriteText("text", window);
  return TRUE;
}

static BOOL CALLBACK EachTopLevel(HWND window, LPARAM unused) {
  (void)unused;
  DWORD owner = 0;
  char name[64];
  GetWindowThreadProcessId(window, &owner);
  if (owner != program || !IsWindowVisible(window)) return TRUE;
  if (!GetClassNameA(window, name, sizeof name) || strcmp(name, "#32770") != 0) return TRUE;
  box = window;
  return FALSE;
}

int main(int argc, char** argv) {
  if (argc != 3 && argc != 4) {
    fprintf(stderr, "usage: explorer-probe <output file> <command line> [seconds]\n");
    return 2;
  }
  const int limit = argc == 4 ? atoi(argv[3]) * 1000 : 60000;
  out = fopen(argv[1], "w");
  if (out == NULL) return 7;
  FreeConsole();
  STARTUPINFOA si;
  memset(&si, 0, sizeof si);
  si.cb = sizeof si;
  si.dwFlags = STARTF_USESTDHANDLES; /* all three null */
  PROCESS_INFORMATION pi;
  if (!CreateProcessA(NULL, argv[2], NULL, NULL, FALSE, 0, NULL, NULL, &si, &pi)) return 4;
  program = pi.dwProcessId;
  /* Up to the limit for a box, then up to the limit for the program to end
     once the box is gone. */
  int waited = 0;
  while (box == NULL && waited < limit && WaitForSingleObject(pi.hProcess, 100) == WAIT_TIMEOUT) {
    waited += 100;
    EnumWindows(EachTopLevel, 0);
  }
  if (box != NULL) {
    WriteText("box", box);
    EnumChildWindows(box, EachChild, 0);
  } else {
    fprintf(out, "no box\n");
  }
  fflush(out);
  if (WaitForSingleObject(pi.hProcess, (DWORD)limit) != WAIT_OBJECT_0) {
    fprintf(out, "still running\n");
    TerminateProcess(pi.hProcess, 1);
    fclose(out);
    return 5;
  }
  DWORD code = 0;
  GetExitCodeProcess(pi.hProcess, &code);
  fprintf(out, "exit code %d\n", (int)code); /* -1 as main returned it */
  return fclose(out) == 0 ? 0 : 7;
}
