// Writing whole files (file_write.h).
#include "shell/file_write.h"

#include "platform/os.h"

bool WriteAllBytes(int fd, const uint8_t* data, size_t size) {
  while (size > 0) {
    const int64_t n = os::WriteSome(fd, data, size);
    if (n <= 0) return false;
    data += n;
    size -= static_cast<size_t>(n);
  }
  return true;
}
