// The golden replays' files: each "<name>.qvr" has beside it "<name>.state",
// the game's state line at every sample frame, written as the fields that
// changed since the sample before (the first sample in full). The golden test
// reads it to name the globals that differ where a playback parts from the
// recording.
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace golden {

// The golden games, in the order they are recorded.
inline const char* const kNames[] = {"stage1_goal", "game_over", "time_out", "random_mode"};

using Samples = std::vector<std::pair<uint32_t, std::string>>;

// The text of a .state file for the state lines at these frames.
std::string StateFileText(const Samples& samples);
// The state lines back from a .state file's text; false for a malformed one.
bool ParseStateFile(const std::string& text, Samples* out);

std::string ReadText(const std::string& path);
bool WriteText(const std::string& path, const std::string& text);

}  // namespace golden
