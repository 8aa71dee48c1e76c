#include "shell/report.h"

#include <cstdio>

#include "platform/platform.h"

void ReportLoadFailure(const char* path, const char* why) {
  std::fprintf(stderr, "quenda-vox: cannot load %s: %s\n", path, why);
}

void ReportLoadFailure(const char16_t* path, const char* why) {
  char utf8[512];
  WideToUtf8(path, utf8, sizeof utf8);
  ReportLoadFailure(utf8, why);
}
