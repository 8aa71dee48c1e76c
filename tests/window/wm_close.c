/* Asks an X window to close, as a window manager's close button does
   (a WM_DELETE_WINDOW client message). With --destroy, destroys the window
   under its client instead, as a broken window manager or another program
   may: the client's next request on it is answered with an error.
   Usage: wm-close [--destroy] <window id> */
#include <X11/Xlib.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

int main(int argc, char** argv) {
  const int destroy = argc == 3 && strcmp(argv[1], "--destroy") == 0;
  if (argc != 2 + destroy) {
    fprintf(stderr, "usage: wm-close [--destroy] <window id>\n");
    return 2;
  }
  Display* display = XOpenDisplay(NULL);
  if (!display) {
    fprintf(stderr, "wm-close: no display\n");
    return 1;
  }
  Window window = (Window)strtoul(argv[1 + destroy], NULL, 0);
  if (destroy) {
    XDestroyWindow(display, window);
    XCloseDisplay(display);
    return 0;
  }
  XEvent event = {0};
  event.xclient.type = ClientMessage;
  event.xclient.window = window;
  event.xclient.message_type = XInternAtom(display, "WM_PROTOCOLS", False);
  event.xclient.format = 32;
  event.xclient.data.l[0] = (long)XInternAtom(display, "WM_DELETE_WINDOW", False);
  event.xclient.data.l[1] = CurrentTime;
  XSendEvent(display, window, False, NoEventMask, &event);
  XCloseDisplay(display);
  return 0;
}
