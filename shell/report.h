// The game's only messages: one line on stderr for something the player
// should know about when the game cannot do it (a data file that does not
// load or is damaged, a save that cannot be read or written). The game goes
// on either way.
//
// A data file is named once per run: the loaders try some files again at
// every scene (music, stage maps), and a file that failed once says nothing
// new the next time.
#pragma once

#include <string>
#include <string_view>

// A path as a message names it: written the system's way. The loaders name
// their files with slashes, which every system opens, but a Windows player
// reads paths with backslashes: there every slash becomes one. Elsewhere the
// path stays as it is (a backslash is a letter of a POSIX file name).
std::string ShownPath(std::string_view path);
// The same for a system whose separator is `separator`.
std::string PathWithSeparator(std::string_view path, char separator);

// "quenda-vox: cannot load <path>: <why>" (the path shown the system's way),
// unless <path> was reported before.
void ReportLoadFailure(const char* path, const char* why);
void ReportLoadFailure(const char16_t* path, const char* why);
// "quenda-vox: <message>" about a file that loaded only in part (its good
// parts are used), unless <path> was reported before. The message names the
// file with ShownPath.
void ReportDamagedFile(const char* path, const std::string& message);
// "quenda-vox: <message>", unless the same message was said before in this
// run (a stage that cannot be built is tried again at every new game).
void ReportOnce(const std::string& message);
// Forgets which files and messages were reported (program restarts, tests).
void ForgetReportedFiles();
