#pragma once
// Network reachability: whether the device can reach the internet, and how. The game's buttons
// read it at the moment of a press (no network shows a no-internet panel instead). It starts on
// the local network unless the command line says --offline, and the input script (or a test)
// switches it at run time; where the platform knows its own link (a browser's navigator.onLine),
// a link that is down makes it none too. Every change of what it reads is traced as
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

  Reachability reachability() const { return link_up_ ? value_ : Reachability::none; }
  bool reachable() const { return reachability() != Reachability::none; }
  void set(Reachability value);
  // The device's own link: while it is down nothing is reachable, whatever was set; back up,
  // what was set reads again.
  void set_link(bool up);

 private:
  void changed(Reachability before);

  Engine& engine_;
  Reachability value_;
  bool link_up_ = true;
};

}  // namespace rl
