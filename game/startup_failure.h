// A run that cannot start says why in a line or two on standard error. The
// Windows program started without a console (from Explorer, a shortcut) has
// nobody reading standard error: it keeps what it writes there
// (platform/console.h) and, when the run ends before its game began, shows
// those lines in a message box titled with the window's caption.
#pragma once

#include <string>
#include <string_view>

// Whether a run that ended with this exit code ended before its game began:
// kExitCannotRun (a wrong command line, no data folder, an unreadable
// replay) or -1 (no display, no window, another copy running). A normal quit
// (0) and a replay that does not verify (1) have played.
bool EndedBeforeTheGame(int exitCode);

// What the message box of a run shows that ended with exitCode and wrote
// `said` on standard error: those lines, word for word, but for the
// program's name in front of each ("quenda-vox: ", which the box's title
// says), carriage returns and the line breaks after the last one; the
// program's name or caption standing as a word inside a line is written with
// a non-breaking hyphen (U+2011), so that the box never breaks its line
// inside the name (a path or a file's name that holds it stays as written).
// "" (no box) for a run that began its game, and for one that said nothing.
std::string StartupFailureText(int exitCode, std::string_view said);
