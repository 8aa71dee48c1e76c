/*
 * Support routines for fuzz targets. PrivateFolder makes one temporary folder per process, clears
 * leftover folders of dead processes, changes into it and has it removed at exit. File helpers
 * abort on write failure, SplitInput cuts one fuzz input into a fixed number of parts,
 * LinkDataFolder mirrors the data folder as symlinks, and HashBytes gives an FNV-1a digest. Tally
 * counts named outcomes only when QUENDA_FUZZ_TALLY is set and prints them, most frequent first,
 * at exit.
 */
#include "fuzz/fuzz_support.h"

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <utility>

namespace fs = std::filesystem;

namespace fuzz {

namespace {

constexpr std::string_view kFolderPrefix = "quenda-fuzz-";

// Empty until PrivateFolder succeeds; RemoveFolder and PrivateFolder both test this emptiness.
std::string g_folder;

void RemoveFolder() {
  if (g_folder.empty()) return;
  std::error_code ec;
  fs::remove_all(g_folder, ec);
}

// Folders named quenda-fuzz-<pid>-... whose process no longer runs.
void RemoveStaleFolders(const fs::path& temp) {
  std::error_code ec;
  for (const auto& entry : fs::directory_iterator(temp, ec)) {
    const std::string name = entry.path().filename().string();
    if (name.rfind(kFolderPrefix, 0) != 0) continue;
    // strtol stops at the dash after the pid, so "quenda-fuzz-4321-ab12cd" yields 4321; a name
    // with no digits there yields 0 and is skipped.
    const long pid = std::strtol(name.c_str() + kFolderPrefix.size(), nullptr, 10);
    if (pid <= 0 || pid == getpid()) continue;
    // Signal 0 only probes: the folder goes only when errno is ESRCH, so a live process, or one
    // owned by another user (EPERM), keeps its folder.
    if (kill(static_cast<pid_t>(pid), 0) == 0 || errno != ESRCH) continue;
    std::error_code ignored;
    fs::remove_all(entry.path(), ignored);
  }
}

// std::less<> lets find take a string_view without building a std::string.
std::map<std::string, uint64_t, std::less<>>* g_tally = nullptr;

void PrintTally() {
  std::vector<std::pair<uint64_t, std::string>> rows;
  uint64_t total = 0;
  for (const auto& [outcome, count] : *g_tally) {
    rows.emplace_back(count, outcome);
    total += count;
  }
  // Reverse iterators give descending order: highest count first, ties by outcome name descending.
  std::sort(rows.rbegin(), rows.rend());
  std::fprintf(stderr, "fuzz: outcomes of %llu inputs\n", static_cast<unsigned long long>(total));
  for (const auto& [count, outcome] : rows)
    std::fprintf(stderr, "fuzz: %10llu %5.1f%%  %s\n", static_cast<unsigned long long>(count),
                 100.0 * static_cast<double>(count) / static_cast<double>(total), outcome.c_str());
}

}  // namespace

void Tally(std::string_view outcome) {
  // The environment is read once, on the first call.
  static const bool on = std::getenv("QUENDA_FUZZ_TALLY") != nullptr;
  if (!on) return;
  if (g_tally == nullptr) {
    g_tally = new std::map<std::string, uint64_t, std::less<>>;
    // Registered with the first outcome, so PrintTally never sees a null map or a zero total.
    std::atexit(PrintTally);
  }
  auto it = g_tally->find(outcome);
  if (it == g_tally->end()) it = g_tally->emplace(std::string(outcome), 0).first;
  ++it->second;
}

std::string DataDir() {
  const char* env = std::getenv("QUENDA_FUZZ_DATA");
  // An empty variable counts as unset.
  return env != nullptr && *env != 0 ? env : QUENDA_DATA_DIR;
}

const std::string& PrivateFolder() {
  if (!g_folder.empty()) return g_folder;
  const fs::path temp = fs::temp_directory_path();
  RemoveStaleFolders(temp);
  std::string pattern =
      (temp / (std::string(kFolderPrefix) + std::to_string(getpid()) + "-XXXXXX")).string();
  // mkdtemp rewrites the XXXXXX in place, hence the writable string buffer.
  if (mkdtemp(pattern.data()) == nullptr) {
    std::fprintf(stderr, "fuzz: cannot make a folder under %s: %s\n", temp.c_str(),
                 std::strerror(errno));
    std::abort();
  }
  // Set before entering, so the PrivateFolder call inside EnterPrivateFolder returns at once
  // instead of recursing.
  g_folder = pattern;
  std::atexit(RemoveFolder);
  EnterPrivateFolder();
  return g_folder;
}

void EnterPrivateFolder() {
  if (chdir(PrivateFolder().c_str()) != 0) {
    std::fprintf(stderr, "fuzz: cannot enter %s\n", g_folder.c_str());
    std::abort();
  }
}

void WriteFile(const std::string& path, const void* data, size_t size) {
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  bool ok = fd >= 0;
  const auto* p = static_cast<const uint8_t*>(data);
  while (ok && size > 0) {
    const ssize_t n = ::write(fd, p, size);
    // A write of zero bytes counts as failure, so the loop cannot spin.
    if (n < 0 && errno == EINTR) continue;
    ok = n > 0;
    if (ok) {
      p += n;
      size -= static_cast<size_t>(n);
    }
  }
  if (fd >= 0) ok = ::close(fd) == 0 && ok;
  if (!ok) {
    std::fprintf(stderr, "fuzz: cannot write %s: %s\n", path.c_str(), std::strerror(errno));
    std::abort();
  }
}

std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  // A missing or unreadable file gives an empty string.
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void RemoveFile(const std::string& path) { ::unlink(path.c_str()); }

std::vector<std::optional<std::string_view>> SplitInput(const uint8_t* data, size_t size,
                                                        size_t parts) {
  std::vector<std::optional<std::string_view>> out(parts);
  std::string_view rest(reinterpret_cast<const char*>(data), size);
  for (size_t i = 0; i < parts; ++i) {
    // The last part is never searched, so it takes the whole remainder, separators included; when
    // the input runs out early, the later parts stay empty optionals, e.g. three parts from input
    // with one separator leave out[2] unset.
    const size_t at = i + 1 < parts ? rest.find(kPartSeparator) : std::string_view::npos;
    if (at == std::string_view::npos) {
      out[i] = rest;
      break;
    }
    out[i] = rest.substr(0, at);
    rest.remove_prefix(at + kPartSeparator.size());
  }
  return out;
}

void LinkDataFolder(const std::string& dest, const std::vector<std::string>& except) {
  const fs::path data = DataDir();
  if (!fs::is_directory(data)) {
    std::fprintf(stderr, "fuzz: no data folder at %s (build the game_data target)\n", data.c_str());
    std::abort();
  }
  fs::create_directories(dest);
  for (const auto& entry : fs::recursive_directory_iterator(data)) {
    const fs::path rel = fs::relative(entry.path(), data);
    const std::string relText = rel.generic_string();
    // The build's own save file and its bookkeeping files stay out.
    bool skip = relText == "savedata.sav" || relText.rfind(".", 0) == 0;
    for (const std::string& e : except)
      if (relText == e || relText.rfind(e + "/", 0) == 0) skip = true;
    if (skip) continue;
    const fs::path target = fs::path(dest) / rel;
    if (entry.is_directory()) {
      fs::create_directories(target);
    } else {
      fs::create_directories(target.parent_path());
      // Absolute link targets keep each link valid wherever dest lies.
      fs::create_symlink(fs::absolute(entry.path()), target);
    }
  }
}

uint64_t HashBytes(const uint8_t* data, size_t size) {
  uint64_t h = 0xcbf29ce484222325ull;  // FNV-1a
  for (size_t i = 0; i < size; ++i) {
    h ^= data[i];
    h *= 0x100000001b3ull;
  }
  return h;
}

}  // namespace fuzz
