/*
 * Hands out handles from one counter starting at 1, so none is reused and 0 never names anything,
 * and keeps each live handle's kind so that ReleaseHandle can pass it to the graph, sound or file
 * registry that owns it.
 */
#include <unordered_map>

#include "platform/internal.h"

namespace plat {

namespace {
int32_t g_nextHandle = 1;
std::unordered_map<int32_t, HandleKind>& Kinds() {
  static std::unordered_map<int32_t, HandleKind> kinds;
  return kinds;
}
}  // namespace

int32_t NewHandle(HandleKind kind) {
  const int32_t h = g_nextHandle++;
  Kinds()[h] = kind;
  return h;
}

HandleKind KindOf(int32_t handle) {
  auto it = Kinds().find(handle);
  return it == Kinds().end() ? HandleKind::None : it->second;
}

void RetireHandle(int32_t handle) { Kinds().erase(handle); }

}  // namespace plat

int ReleaseHandle(int32_t handle) {
  switch (plat::KindOf(handle)) {
    case plat::HandleKind::Graph:
      return plat::ReleaseGraph(handle);
    case plat::HandleKind::Sound:
      return plat::ReleaseSound(handle);
    case plat::HandleKind::File:
      return plat::ReleaseFile(handle);
    default:
      return -1;
  }
}
