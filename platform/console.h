// The Windows program is a windowed one: started from Explorer or a shortcut
// it opens no console window beside the game. Started from a console, it
// still writes its messages (--help, --verify, load failures) there.
#pragma once

namespace os {

// Windows only (console_windows.cpp), first thing in main: standard output
// and standard error that lead nowhere are tied to the console of the process
// that started this one, when it has one. Streams already sent to a file, a
// pipe or a device stay where they are; with no console to borrow (a
// double-click), nothing changes and the messages are dropped as before.
void AttachParentConsole();

}  // namespace os
