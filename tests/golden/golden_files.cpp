// Writing and reading the .state files beside the golden replays.
#include "tests/golden/golden_files.h"

#include <fstream>
#include <iterator>
#include <map>
#include <sstream>

namespace golden {

namespace {

using FieldMap = std::vector<std::pair<std::string, std::string>>;

// Splits a line at whitespace into name/value pairs at each item's first '=', keeping their order
// and any repeats. Items without '=' are dropped, so "a=1 b c=2=3" gives (a,1),(c,2=3).
FieldMap Split(const std::string& line) {
  FieldMap out;
  std::istringstream in(line);
  std::string item;
  while (in >> item) {
    const size_t eq = item.find('=');
    if (eq != std::string::npos) out.emplace_back(item.substr(0, eq), item.substr(eq + 1));
  }
  return out;
}

std::string Join(const FieldMap& fields) {
  std::string out;
  for (const auto& [name, value] : fields) {
    if (!out.empty()) out += ' ';
    out += name + "=" + value;
  }
  return out;
}

}  // namespace

// Each line is compared with the previous one by position, not by name, so a field that moved to
// another place is written again. The first sample is written in full because previous starts
// empty. A line where nothing changed is just its frame number.
std::string StateFileText(const Samples& samples) {
  std::string text =
      "# The game's state at every sample frame of the replay beside this file: per line the\n"
      "# frame and the fields that changed since the line before. Written by\n"
      "# scripts/rewrite-golden-replays.sh.\n";
  FieldMap previous;
  for (const auto& [frame, line] : samples) {
    const FieldMap now = Split(line);
    FieldMap changed;
    for (size_t i = 0; i < now.size(); ++i)
      if (i >= previous.size() || previous[i] != now[i]) changed.push_back(now[i]);
    text += std::to_string(frame);
    if (!changed.empty()) text += " " + Join(changed);
    text += "\n";
    previous = now;
  }
  return text;
}

// Merges each line's fields by name into the running current set, appending unknown names at the
// end. The frame must be all digits. Comment and blank lines are skipped. *out is assigned only
// when the whole text parses.
bool ParseStateFile(const std::string& text, Samples* out) {
  std::istringstream in(text);
  std::string row;
  FieldMap current;
  Samples samples;
  while (std::getline(in, row)) {
    if (row.empty() || row[0] == '#') continue;
    const size_t space = row.find(' ');
    const std::string frameText = row.substr(0, space);
    if (frameText.empty() || frameText.find_first_not_of("0123456789") != std::string::npos)
      return false;
    const FieldMap changed = Split(space == std::string::npos ? "" : row.substr(space + 1));
    for (const auto& field : changed) {
      bool found = false;
      for (auto& c : current)
        if (c.first == field.first) {
          c.second = field.second;
          found = true;
        }
      if (!found) current.push_back(field);
    }
    samples.emplace_back(static_cast<uint32_t>(std::stoul(frameText)), Join(current));
  }
  *out = std::move(samples);
  return true;
}

// A file that cannot be opened reads as empty text.
std::string ReadText(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Binary mode writes line breaks unchanged.
bool WriteText(const std::string& path, const std::string& text) {
  std::ofstream out(path, std::ios::binary);
  out << text;
  return static_cast<bool>(out);
}

}  // namespace golden
