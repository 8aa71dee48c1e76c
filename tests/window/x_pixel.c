/* Prints the colour of one pixel of an X window as RRGGBB in hex.
   Usage: x-pixel <window id> <x> <y> */
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <stdio.h>
#include <stdlib.h>

int main(int argc, char** argv) {
  if (argc != 4) {
    fprintf(stderr, "usage: x-pixel <window id> <x> <y>\n");
    return 2;
  }
  Display* display = XOpenDisplay(NULL);
  if (!display) {
    fprintf(stderr, "x-pixel: no display\n");
    return 1;
  }
  Window window = (Window)strtoul(argv[1], NULL, 0);
  XImage* image =
      XGetImage(display, window, atoi(argv[2]), atoi(argv[3]), 1, 1, AllPlanes, ZPixmap);
  if (!image) {
    fprintf(stderr, "x-pixel: cannot read the window\n");
    XCloseDisplay(display);
    return 1;
  }
  unsigned long pixel = XGetPixel(image, 0, 0);
  printf("%06lx\n", pixel & 0xFFFFFFUL);
  XDestroyImage(image);
  XCloseDisplay(display);
  return 0;
}
