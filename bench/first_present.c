/* Loaded into a program by the desktop benchmark (LD_PRELOAD): writes steady
 * clock times, in nanoseconds, a line each, to the file descriptor named by
 * QUENDA_FIRST_PRESENT_FD: "P <time>" for the program's first
 * SDL_RenderPresent (the start-up's end), then "F <time>" for each frame's
 * start, the first SDL_PollEvent after a present (a frame reads its events
 * first), whose spacing is the frame pacing. Every call goes on to SDL. The
 * descriptor does not block: when nobody reads, lines are dropped rather than
 * the program held up. */
#define _GNU_SOURCE
#include <dlfcn.h>
#include <fcntl.h>
#include <stdio.h>
#include <stdlib.h>
#include <time.h>
#include <unistd.h>

typedef void (*PresentFn)(void*);
typedef int (*PollFn)(void*);

static int g_fd = -2;
static int g_presented = 0;  // presents so far (1 or more)
static int g_frameOpen = 0;  // a present since the last frame start

static void Note(char kind) {
  if (g_fd == -2) {
    const char* name = getenv("QUENDA_FIRST_PRESENT_FD");
    g_fd = name != NULL ? atoi(name) : -1;
    if (g_fd >= 0) fcntl(g_fd, F_SETFL, fcntl(g_fd, F_GETFL) | O_NONBLOCK);
  }
  if (g_fd < 0) return;
  struct timespec t;
  clock_gettime(CLOCK_MONOTONIC, &t);
  char line[40];
  const int n = snprintf(line, sizeof line, "%c %lld\n", kind,
                         (long long)t.tv_sec * 1000000000LL + t.tv_nsec);
  if (write(g_fd, line, (size_t)n) < 0) {
  }
}

void SDL_RenderPresent(void* renderer) {
  static PresentFn real = NULL;
  if (real == NULL) real = (PresentFn)dlsym(RTLD_NEXT, "SDL_RenderPresent");
  real(renderer);
  if (g_presented++ == 0) Note('P');
  g_frameOpen = 1;
}

int SDL_PollEvent(void* event) {
  static PollFn real = NULL;
  if (real == NULL) real = (PollFn)dlsym(RTLD_NEXT, "SDL_PollEvent");
  if (g_frameOpen) {
    g_frameOpen = 0;
    Note('F');
  }
  return real(event);
}
