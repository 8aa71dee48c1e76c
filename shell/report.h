// The game's only messages: one line on stderr for something the player
// should know about when the game cannot do it (a data file that does not
// load, a save that cannot be written). The game goes on either way.
#pragma once

// "quenda-vox: cannot load <path>: <why>"
void ReportLoadFailure(const char* path, const char* why);
void ReportLoadFailure(const char16_t* path, const char* why);
