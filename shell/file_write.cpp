// Writing whole files (file_write.h).
#include "shell/file_write.h"

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <random>

#include "platform/os.h"

namespace {

FileWriteFault g_fault = FileWriteFault::None;

// The temporary file's name: a unique ending, so that two writers never share
// one and nothing someone put there in advance is taken over.
std::string TemporaryName(const std::string& path, uint32_t salt) {
  static constexpr char kDigits[] = "0123456789abcdefghijklmnopqrstuvwxyz";
  std::string name = path + ".tmp-";
  for (int i = 0; i < 8; ++i, salt /= 36) name += kDigits[salt % 36];
  return name;
}

// Creates the temporary file: its descriptor, with its name in *temp, or -1.
int CreateTemporary(const std::string& path, std::string* temp) {
  static std::random_device device;
  static uint32_t counter = 0;
  // Something at a name (by chance, or planted) costs only another name.
  for (int attempt = 0; attempt < 64; ++attempt) {
    *temp = TemporaryName(path, device() ^ (++counter * 2654435761u));
    const int fd = os::CreateNewFile(temp->c_str());
    if (fd >= 0) {
      // Marked as being written, so that another writer's clean-up leaves it;
      // one that such a clean-up took before the mark held is given up.
      if (os::ClaimTemporary(fd)) return fd;
      os::CloseFile(fd);  // mutants: skip: reached only in that race; a lost descriptor at worst
    } else if (errno != EEXIST) {
      return -1;
    }
  }
  errno = EEXIST;
  return -1;
}

// Whether the entry's name is that of a temporary file of a file with the
// given ending (".sav", ".qvr"): "<name><ending>.tmp-" and the eight letters
// and digits of TemporaryName.
bool IsTemporaryOf(const std::string& name, const std::string& ending) {
  const std::string marker = ending + ".tmp-";
  if (name.size() < marker.size() + 9) return false;
  const size_t at = name.size() - 8 - marker.size();
  if (name.compare(at, marker.size(), marker) != 0) return false;
  for (size_t i = name.size() - 8; i < name.size(); ++i) {
    const char c = name[i];
    if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'z'))) return false;
  }
  return true;
}

// Temporary files that writers killed halfway left behind go once a write
// has gone through: those of every file of the same kind in the folder (a
// replay's name is never written again, so its own leftovers would stay
// forever), and the plain ".tmp" of older versions of this file. A temporary
// file that another writer is still writing is left alone
// (os::RemoveAbandonedTemporary), and only the entries themselves are
// removed: a link is not followed.
void RemoveLeftovers(const std::string& path) {
  namespace fs = std::filesystem;
  const fs::path file = fs::path(path);
  const std::string old = file.filename().string() + ".tmp";
  const std::string ending = file.extension().string();
  const fs::path folder = file.has_parent_path() ? file.parent_path() : fs::path(".");
  std::error_code ec;
  for (const fs::directory_entry& entry : fs::directory_iterator(folder, ec)) {
    const std::string name = entry.path().filename().string();
    if (name == old || (!ending.empty() && IsTemporaryOf(name, ending)))
      os::RemoveAbandonedTemporary(entry.path().string().c_str());
  }
}

bool Fail(std::string* error, int errorNumber) {
  if (error != nullptr)
    *error = g_fault != FileWriteFault::None ? "injected failure"
                                             : std::strerror(errorNumber != 0 ? errorNumber : EIO);
  return false;
}

}  // namespace

void SetFileWriteFaultForTest(FileWriteFault fault) { g_fault = fault; }

bool WriteAllBytes(int fd, const uint8_t* data, size_t size) {
  while (size > 0) {
    const int64_t n = os::WriteSome(fd, data, size);
    if (n <= 0) return false;
    data += n;
    size -= static_cast<size_t>(n);
  }
  return true;
}

bool WriteWholeFile(const std::string& path, const uint8_t* data, size_t size, std::string* error) {
  std::string temp;
  const int fd = CreateTemporary(path, &temp);
  if (fd < 0) return Fail(error, errno);
  // The injected write failure stops halfway through the bytes.
  const bool writeFails = g_fault == FileWriteFault::Write;
  bool ok = WriteAllBytes(fd, data, writeFails ? size / 2 : size) && !writeFails;
  ok = ok && g_fault != FileWriteFault::Sync && os::SyncFile(fd);
  ok = ok && g_fault != FileWriteFault::Close && g_fault != FileWriteFault::Rename;
  const int errorNumber = ok ? 0 : errno;
  if (!ok) {
    os::CloseFile(fd);
    os::RemoveFile(temp.c_str());
    return Fail(error, errorNumber);
  }
  if (!os::MoveTemporaryOnto(fd, temp.c_str(), path.c_str())) {
    const int moveError = errno;
    os::RemoveFile(temp.c_str());
    return Fail(error, moveError);
  }
  RemoveLeftovers(path);
  // The replacement lasts only once the folder's entry is on the disk too. The
  // new file is in place either way, so a failure there does not fail the write.
  const size_t slash = path.find_last_of("/\\");
  os::SyncFolder(slash == std::string::npos ? "."
                 : slash == 0               ? "/"
                                            : path.substr(0, slash).c_str());
  return true;
}
