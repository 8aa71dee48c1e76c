#include "game/startup_failure.h"

#include "game/game_main.h"

bool EndedBeforeTheGame(int exitCode) { return exitCode == kExitCannotRun || exitCode == -1; }

std::string StartupFailureText(int exitCode, std::string_view said) {
  if (!EndedBeforeTheGame(exitCode)) return {};
  std::string text;
  for (const char c : said)
    if (c != '\r') text += c;
  while (!text.empty() && text.back() == '\n') text.pop_back();
  return text;
}
