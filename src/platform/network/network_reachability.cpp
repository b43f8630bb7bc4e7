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
  return "none";
}

bool parse_reachability(std::string_view name, Reachability& out) {
  for (Reachability r : {Reachability::none, Reachability::carrier, Reachability::lan}) {
    if (name == to_string(r)) {
      out = r;
      return true;
    }
  }
  return false;
}

void NetworkReachability::set(Reachability value) {
  if (value == value_) return;
  value_ = value;
  if (engine_.trace().on()) engine_.trace().event("network").field("value", to_string(value));
}

}  // namespace rl
