/* Loaded into a program by the desktop benchmark (LD_PRELOAD): writes the
 * steady clock's time of the program's first SDL_RenderPresent, in
 * nanoseconds, to the file descriptor named by QUENDA_FIRST_PRESENT_FD, then
 * passes every call on to SDL. */
#define _GNU_SOURCE
#include <dlfcn.h>
#include <stdio.h>
#include <stdlib.h>
#include <time.h>
#include <unistd.h>

typedef void (*PresentFn)(void*);

void SDL_RenderPresent(void* renderer) {
  static PresentFn real = NULL;
  static int reported = 0;
  if (real == NULL) real = (PresentFn)dlsym(RTLD_NEXT, "SDL_RenderPresent");
  real(renderer);
  if (!reported) {
    reported = 1;
    const char* fd = getenv("QUENDA_FIRST_PRESENT_FD");
    if (fd != NULL) {
      struct timespec t;
      clock_gettime(CLOCK_MONOTONIC, &t);
      char line[32];
      const int n =
          snprintf(line, sizeof line, "%lld\n", (long long)t.tv_sec * 1000000000LL + t.tv_nsec);
      if (write(atoi(fd), line, (size_t)n) < 0) {
      }
    }
  }
}
