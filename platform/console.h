// The Windows program is a windowed one: started from Explorer or a shortcut
// it opens no console window beside the game. Started from a console, it
// still writes its messages (--help, --verify, load failures) there; started
// without one, what it writes on standard error is kept, so that a run that
// cannot start can show why in a message box (game/startup_failure.h).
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
// What was kept since KeepStandardError, every byte written until this call;
// standard error leads nowhere again (the null device) afterwards. "" when
// nothing is kept.
std::string TakeKeptStandardError();

// Windows only: a message box with the title and the text (UTF-8) and an OK
// button, over no window; returns when it has been closed. Needs no started
// platform.
void ShowMessageBox(const char* title, const std::string& text);

}  // namespace os
