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
    if (fd >= 0 || errno != EEXIST) return fd;
  }
  return -1;
}

// Temporary files of this file that a writer killed halfway left behind
// (the names this writer makes, and the plain ".tmp" of older versions) go
// once a write has gone through. Only the entries themselves are removed: a
// link is not followed.
void RemoveLeftovers(const std::string& path) {
  namespace fs = std::filesystem;
  const fs::path file = fs::path(path);
  const std::string stem = file.filename().string() + ".tmp";
  const fs::path folder = file.has_parent_path() ? file.parent_path() : fs::path(".");
  std::error_code ec;
  for (const fs::directory_entry& entry : fs::directory_iterator(folder, ec)) {
    const std::string name = entry.path().filename().string();
    if (name == stem ||
        (name.size() == stem.size() + 9 && name.compare(0, stem.size() + 1, stem + "-") == 0))
      fs::remove(entry.path(), ec);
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
  int errorNumber = ok ? 0 : errno;
  if (!os::CloseFile(fd) && ok) {
    ok = false;
    errorNumber = errno;
  }
  ok = ok && g_fault != FileWriteFault::Close;
  if (ok && (g_fault == FileWriteFault::Rename || !os::MoveOnto(temp.c_str(), path.c_str()))) {
    ok = false;
    errorNumber = errno;
  }
  if (!ok) {
    os::RemoveFile(temp.c_str());
    return Fail(error, errorNumber);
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
