#pragma once
// Points XDG_CONFIG_HOME at a throwaway folder for one test and puts it back after, so what the
// game keeps between runs (settings, stored texts, best runs) goes there.

#include <cstdlib>
#include <string>

#include "temp_assets.hpp"

namespace rl::testing {

struct ConfigHome {
  TempAssets dir;
  std::string old;
  bool had = false;
  ConfigHome() {
    if (const char* v = std::getenv("XDG_CONFIG_HOME")) had = true, old = v;
    setenv("XDG_CONFIG_HOME", dir.root().c_str(), 1);
  }
  ~ConfigHome() {
    if (had)
      setenv("XDG_CONFIG_HOME", old.c_str(), 1);
    else
      unsetenv("XDG_CONFIG_HOME");
  }
  ConfigHome(const ConfigHome&) = delete;
  ConfigHome& operator=(const ConfigHome&) = delete;
};

}  // namespace rl::testing
