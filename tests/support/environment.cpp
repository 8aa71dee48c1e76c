// Environment variables in tests (environment.h).
#include "tests/support/environment.h"

#include <cstdlib>

namespace test_env {

std::optional<std::string> Get(const char* name) {
  const char* value = std::getenv(name);
  if (value == nullptr) return std::nullopt;
  return std::string(value);
}

void Set(const char* name, const std::optional<std::string>& value) {
#ifdef _WIN32
  // An empty value removes the variable, as Windows has no empty ones.
  _putenv_s(name, value ? value->c_str() : "");
#else
  if (value)
    setenv(name, value->c_str(), 1);
  else
    unsetenv(name);
#endif
}

}  // namespace test_env
