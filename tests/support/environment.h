// Environment variables in tests: one set for a while and put back after,
// and the variable that names the folder of the user's written files on this
// system.
#pragma once

#include <optional>
#include <string>

namespace test_env {

// The game writes its files outside the portable layout under this
// variable's folder (the first one the platform looks at).
#ifdef _WIN32
inline constexpr char kUserDataVariable[] = "LOCALAPPDATA";
#else
inline constexpr char kUserDataVariable[] = "XDG_DATA_HOME";
#endif

std::optional<std::string> Get(const char* name);
// Sets the variable, or removes it for nullopt.
void Set(const char* name, const std::optional<std::string>& value);

// Sets a variable for the object's lifetime (unset for nullopt).
class Scoped {
 public:
  Scoped(const char* name, const std::optional<std::string>& value) : name_(name), old_(Get(name)) {
    Set(name, value);
  }
  ~Scoped() { Set(name_, old_); }
  Scoped(const Scoped&) = delete;
  Scoped& operator=(const Scoped&) = delete;

 private:
  const char* name_;
  std::optional<std::string> old_;
};

}  // namespace test_env
