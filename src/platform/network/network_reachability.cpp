/*
 * Combines the chosen reachability with the link state and traces a change only when the combined
 * value differs.
 */
#include "platform/network/network_reachability.hpp"

namespace rl {

const char* to_string(Reachability reachability) {
  switch (reachability) {
    case Reachability::none:
      return "none";
    case Reachability::carrier:
      return "carrier";
    case Reachability::lan:
      return "lan";
  }
  // Reached only by a value outside the enum.
  return "none";
}

bool parse_reachability(std::string_view name, Reachability& out) {
  for (Reachability r : {Reachability::none, Reachability::carrier, Reachability::lan}) {
    if (name == to_string(r)) {
      out = r;
      return true;
    }
  }
  // An unknown name leaves out untouched.
  return false;
}

void NetworkReachability::set(Reachability value) {
  // Read before the write for comparison: choosing carrier while the link is down reads none both
  // times, so nothing is traced.
  const Reachability before = reachability();
  value_ = value;
  changed(before);
}

void NetworkReachability::set_link(bool up) {
  const Reachability before = reachability();
  link_up_ = up;
  changed(before);
}

void NetworkReachability::changed(Reachability before) {
  const Reachability now = reachability();
  if (now != before && engine_.trace().on())
    engine_.trace().event("network").field("value", to_string(now));
}

}  // namespace rl
