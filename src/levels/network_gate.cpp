/*
 * Asks the engine's reachability service afresh at each call; a missing service throws, so it
 * cannot pass for being offline.
 */
#include "levels/network_gate.hpp"

#include <stdexcept>

#include "platform/network/network_reachability.hpp"

namespace rl {

bool network_gate(Engine& engine) {
  const NetworkReachability* network = engine.system<NetworkReachability>();
  if (!network) throw std::logic_error("no network reachability service is installed");
  return network->reachable();
}

}  // namespace rl
