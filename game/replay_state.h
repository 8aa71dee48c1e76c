// The state line of a game, that replay digests are taken from.
#pragma once

#include <string>
#include <vector>

// One line of "Name=value" fields separated by blanks: the shell's globals,
// the actors' published values and, per task group, its count and a hash of
// its tasks. Doubles are written so that they read back exactly.
std::string ReplayStateLine();
// The names of the fields of two state lines whose values differ, with both
// values: "Score 1200 (expected 1100)", in the order of the line.
std::vector<std::string> DifferingStateFields(const std::string& actual,
                                              const std::string& expected);
