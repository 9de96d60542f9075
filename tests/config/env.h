// Sets an environment variable for a test's scope.
#pragma once

#include <stdlib.h>

namespace vesk::config::testing {

class Env {
 public:
  Env(const char* name, const char* value) : name_(name) { setenv(name, value, 1); }
  ~Env() { unsetenv(name_); }
  Env(const Env&) = delete;
  Env& operator=(const Env&) = delete;

 private:
  const char* name_;
};

}  // namespace vesk::config::testing
