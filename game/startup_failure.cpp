#include "game/startup_failure.h"

#include <algorithm>

#include "game/game_main.h"

namespace {

// What starts every line the program says; the box's title says it already.
constexpr std::string_view kLineStart = "quenda-vox: ";
// The program's name and the caption, and the same with U+2011 (in UTF-8),
// a hyphen that a line of the box never breaks at, so that the name never
// ends one line and starts the next.
constexpr std::string_view kNames[][2] = {{"quenda-vox", "quenda\xE2\x80\x91vox"},
                                          {"QUENDA-VOX", "QUENDA\xE2\x80\x91VOX"}};

// Whether the name at `at` in the line stands as a word of the sentence: at
// the line's start or after a space, and before its end, a space or a
// colon, semicolon or comma. Inside a path or a file's name (quenda-vox.exe,
// \quenda-vox\) it is left as it is written.
bool StandsAlone(std::string_view line, size_t at, size_t length) {
  if (at > 0 && line[at - 1] != ' ') return false;
  const size_t end = at + length;
  return end == line.size() || std::string_view(" :;,").find(line[end]) != std::string_view::npos;
}

std::string BoxLine(std::string_view line) {
  if (line.substr(0, kLineStart.size()) == kLineStart) line.remove_prefix(kLineStart.size());
  std::string shown;
  for (size_t i = 0; i < line.size();) {
    bool replaced = false;
    for (const auto& [name, unbroken] : kNames) {
      if (line.substr(i, name.size()) == name && StandsAlone(line, i, name.size())) {
        shown += unbroken;
        i += name.size();
        replaced = true;
        break;
      }
    }
    if (!replaced) shown += line[i++];
  }
  return shown;
}

}  // namespace

bool EndedBeforeTheGame(int exitCode) { return exitCode == kExitCannotRun || exitCode == -1; }

std::string StartupFailureText(int exitCode, std::string_view said) {
  if (!EndedBeforeTheGame(exitCode)) return {};
  std::string text;
  for (const char c : said)
    if (c != '\r') text += c;
  while (!text.empty() && text.back() == '\n') text.pop_back();
  std::string shown;
  for (size_t start = 0;;) {
    const size_t end = std::min(text.find('\n', start), text.size());
    shown += BoxLine(std::string_view(text).substr(start, end - start));
    if (end == text.size()) return shown;
    shown += '\n';
    start = end + 1;
  }
}
