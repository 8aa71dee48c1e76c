// The Windows program is a windowed one: started from Explorer or a shortcut
// it opens no console window beside the game. Started from a console, it
// still writes its messages (--help, --verify, load failures) there; started
// without one, what it writes on standard error is kept, so that a run that
// cannot start can show why in a message box (game/startup_failure.h), and
// a run that plays writes it into a log file beside its save, where the
// player finds what it said (a damaged save set aside, a file that did not
// load, no sound).
#pragma once

#include <cstddef>
#include <string>

namespace os {

// Windows only (console_windows.cpp), first thing in main: standard output
// and standard error that lead nowhere are tied to the console of the process
// that started this one, when it has one. Streams already sent to a file, a
// pipe or a device stay where they are; with no console to borrow (a
// double-click), nothing changes.
void AttachParentConsole();

// Windows only, after AttachParentConsole: when standard error still leads
// nowhere, what is written there from now on (by the C library's stream or
// its descriptor, from any thread) is kept in memory instead of being
// dropped, up to kKeptStandardErrorBytes; the rest is dropped as before.
// Returns whether it is kept; false leaves standard error as it is.
bool KeepStandardError();
constexpr size_t kKeptStandardErrorBytes = 64 * 1024;
// What was kept since KeepStandardError, every byte written until this call
// (up to kKeptStandardErrorBytes); standard error leads nowhere again (the
// null device) afterwards. "" when nothing is kept.
std::string TakeKeptStandardError();

// The log of a run started without a console, beside its save.
constexpr const char* kLogFileName = "quenda-vox.log";
// Once the run holds the lock of the folder it writes its files in (only
// then: a playback writes nothing, and a second copy must not write over the
// first one's log): standard error, while it is kept (KeepStandardError),
// goes from now on into kLogFileName in that folder (a UTF-8 path), made new
// for this run: first what was said before, then every line as it is said,
// straight into the file, so that none is lost when the program crashes.
// Its lines end in CR LF, for Notepad. The file is opened for this process's
// writes alone. TakeKeptStandardError still returns everything said (read
// back from the log) and ends the log. Returns whether the log is written;
// false, and nothing changes, when standard error leads somewhere (a
// console, a file, a pipe) or the file cannot be made. On other systems
// standard error reaches the terminal or the desktop's journal: nothing to
// do.
#ifdef _WIN32
bool LogKeptStandardError(const std::string& folder);
#else
inline bool LogKeptStandardError(const std::string&) { return false; }
#endif

// Windows only: a message box with the title and the text (UTF-8) and an OK
// button, over no window; returns when it has been closed. Needs no started
// platform.
void ShowMessageBox(const char* title, const std::string& text);

}  // namespace os
