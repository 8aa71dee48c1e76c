// Files opened for reading, by handle.
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <unordered_map>

#include "platform/internal.h"
#include "platform/os.h"

namespace plat {
namespace {
// A single map from handle to open stream, made on first use and shared by every function below; a
// handle is in it from OpenFileForRead until ReleaseFile or ReleaseAllFiles.
std::unordered_map<int32_t, FILE*>& Files() {
  static std::unordered_map<int32_t, FILE*> files;
  return files;
}
// Reads up to n bytes, going on after short reads; stops at the end of the
// file. The count read, or -1 on failure.
int64_t ReadUpTo(int fd, void* buffer, int64_t n) {
  auto* out = static_cast<uint8_t*>(buffer);
  int64_t total = 0;
  while (total < n) {
    const int64_t got = os::ReadSome(fd, out + total, static_cast<size_t>(n - total));
    if (got < 0) return -1;
    // A read of 0 is the end of the file, so the count can fall short of n: asking 100 bytes of a
    // 60-byte file gives 60.
    if (got == 0) break;
    total += got;
  }
  return total;
}
// The first call, with no buffer, gives the length; one more byte leaves room for the terminating
// null the second call writes, which the resize then cuts off.
std::string Utf8(const char16_t* path) {
  std::string out(WideToUtf8(path, nullptr, 0) + 1, '\0');
  WideToUtf8(path, out.data(), out.size());
  out.resize(out.size() - 1);
  return out;
}
}  // namespace

// Returns -1 for a handle that names no open file; otherwise the stream is closed and the handle
// retired, so its number is never handed out again.
int ReleaseFile(int32_t handle) {
  auto it = Files().find(handle);
  if (it == Files().end()) return -1;
  std::fclose(it->second);
  Files().erase(it);
  RetireHandle(handle);
  return 0;
}

// The map is cleared only after the loop, because erasing entries inside the range-for would break
// its iteration.
void ReleaseAllFiles() {
  for (auto& [handle, file] : Files()) {
    std::fclose(file);
    RetireHandle(handle);
  }
  Files().clear();
}

}  // namespace plat

// Returns 0 on failure, with the reason recorded for LoadFailureReason; handles start at 1, so 0
// never names a file.
int32_t OpenFileForRead(const char* utf8Path) {
  std::string why;
  FILE* f = plat::OpenRegularFileStream(utf8Path, nullptr, &why);
  if (!f) {
    plat::SetLoadFailure(why);
    return 0;
  }
  const int32_t h = plat::NewHandle(plat::HandleKind::File);
  plat::Files()[h] = f;
  return h;
}

// A null path gives 0 without recording any failure.
int32_t OpenFileForRead(const char16_t* path) {
  return path ? OpenFileForRead(plat::Utf8(path).c_str()) : 0;
}

int64_t FileSizeOf(const char* utf8Path) { return utf8Path ? os::RegularFileSize(utf8Path) : -1; }

int64_t FileSizeOf(const char16_t* path) {
  return path ? FileSizeOf(plat::Utf8(path).c_str()) : -1;
}

// Returns the bytes read, fewer at the end of the file. An unknown handle, a negative n or a null
// buffer with n > 0 give -1 with no reason recorded; only a stream error records one.
int64_t ReadFileBytes(void* buffer, int64_t n, int32_t handle) {
  auto it = plat::Files().find(handle);
  if (it == plat::Files().end() || n < 0 || (n > 0 && !buffer)) return -1;
  const size_t got = std::fread(buffer, 1, static_cast<size_t>(n), it->second);
  if (got < static_cast<size_t>(n) && std::ferror(it->second)) {
    plat::SetLoadFailure(std::strerror(errno));
    return -1;
  }
  return static_cast<int64_t>(got);
}

// -1 means only that the file is missing, with no failure recorded; -2 covers bad arguments, any
// other refusal and read errors. The descriptor is closed whether or not the read worked.
int64_t ReadFileHead(const char* utf8Path, void* buffer, int64_t n) {
  if (n < 0 || (n > 0 && !buffer)) return -2;
  plat::FileRefusal refusal = plat::FileRefusal::None;
  std::string why;
  const int fd = plat::OpenRegularFile(utf8Path, &refusal, &why);
  if (fd < 0) {
    if (refusal == plat::FileRefusal::Missing) return -1;
    plat::SetLoadFailure(why);
    return -2;
  }
  const int64_t got = plat::ReadUpTo(fd, buffer, n);
  if (got < 0) plat::SetLoadFailure(std::strerror(errno));
  os::CloseFile(fd);
  return got < 0 ? -2 : got;
}
