#pragma once
// Network reachability: whether the device can reach the internet, and how. The game's buttons
// read it at the moment of a press (no network shows a no-internet panel instead). There is no
// real probe: it starts on the local network unless the command line says --offline, and the
// input script (or a test) switches it at run time. Every change is traced as
// {"event":"network","value":"none|carrier|lan"}.

#include <string_view>

#include "platform/engine.hpp"

namespace rl {

enum class Reachability {
  none,     // not reachable
  carrier,  // reachable through a carrier data network
  lan,      // reachable through a local area network
};

// "none", "carrier", "lan".
const char* to_string(Reachability reachability);
bool parse_reachability(std::string_view name, Reachability& out);

class NetworkReachability : public System {
 public:
  explicit NetworkReachability(Engine& engine, Reachability start = Reachability::lan)
      : engine_(engine), value_(start) {}

  Reachability reachability() const { return value_; }
  bool reachable() const { return value_ != Reachability::none; }
  void set(Reachability value);

 private:
  Engine& engine_;
  Reachability value_;
};

}  // namespace rl
