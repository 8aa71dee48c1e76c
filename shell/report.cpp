/*
 * Writes one-line messages to stderr, each only the first time. Load-failure and damaged-file
 * reports share one set of paths, so a path named by either is not named again. Other messages are
 * keyed by their text in a second set. ForgetReportedFiles empties both. A UTF-16 path is
 * converted to UTF-8 before it is checked.
 */
#include "shell/report.h"

#include <algorithm>
#include <cstdio>
#include <set>

#include "platform/platform.h"

namespace {

// Keyed by the path as the caller passed it, before slashes are replaced, so "a/b" and "a\b" count
// as different files.
std::set<std::string>& Reported() {
  static std::set<std::string> paths;
  return paths;
}

std::set<std::string>& SaidMessages() {
  static std::set<std::string> messages;
  return messages;
}

// True the first time a path is named.
bool FirstReportOf(const char* path) { return Reported().insert(path).second; }

}  // namespace

std::string PathWithSeparator(std::string_view path, char separator) {
  std::string shown(path);
  std::replace(shown.begin(), shown.end(), '/', separator);
  return shown;
}

std::string ShownPath(std::string_view path) { return PathWithSeparator(path, kPathSeparator); }

void ReportLoadFailure(const char* path, const char* why) {
  if (FirstReportOf(path))
    std::fprintf(stderr, "quenda-vox: cannot load %s: %s\n", ShownPath(path).c_str(), why);
}

void ReportLoadFailure(const char16_t* path, const char* why) {
  char utf8[512];
  WideToUtf8(path, utf8, sizeof utf8);
  ReportLoadFailure(utf8, why);
}

void ReportDamagedFile(const char* path, const std::string& message) {
  if (FirstReportOf(path)) std::fprintf(stderr, "quenda-vox: %s\n", message.c_str());
}

void ReportOnce(const std::string& message) {
  if (SaidMessages().insert(message).second)
    std::fprintf(stderr, "quenda-vox: %s\n", message.c_str());
}

void ForgetReportedFiles() {
  Reported().clear();
  SaidMessages().clear();
}
