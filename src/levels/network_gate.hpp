#pragma once
// The network gate of the scene-flow buttons: the press goes on only when the network is
// reachable (by carrier data or a local network), read at the moment of the press. It never waits
// or retries; a failed gate shows the controller's no-internet panel and does nothing else.

namespace rl {

class Engine;

// Whether the engine's reachability service reports a network. An engine without the service
// installed is a setup fault: it throws, and the press fails like any broken step.
bool network_gate(Engine& engine);

}  // namespace rl
