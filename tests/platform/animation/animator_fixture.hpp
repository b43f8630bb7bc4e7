#pragma once
// A small controller that exercises every feature of the animator: a walk that loops, moves by
// the "Speed" parameter and drives "FootFall"; a jump that does not loop and ends by exit time;
// an any-state death; an int-selected turn. Clip lengths and steps are powers of two so that
// times add up exactly.

#include <memory>
#include <string>

#include <nlohmann/json.hpp>

#include "platform/animation/animator_controller.hpp"

namespace rl::test {

inline const char* kMachineJson = R"({
  "parameters": [
    {"name": "Speed", "type": "float"},
    {"name": "Grounded", "type": "bool", "default": true},
    {"name": "Jump", "type": "trigger"},
    {"name": "Death", "type": "bool"},
    {"name": "Mode", "type": "int"},
    {"name": "FootFall", "type": "float"},
    {"name": "TurnRate", "type": "float", "default": 1}
  ],
  "clips": {
    "idle": {"length": 1, "loop": true},
    "walk": {"length": 0.5, "loop": true,
             "root_motion": {"velocity": [0, 0, 1], "velocity_scale": "Speed"},
             "curves": {"FootFall": [[0, 0], [0.25, 1], [0.5, 0]]},
             "events": [{"time": 0.25, "method": "Step", "int": 1},
                        {"time": 0, "method": "Step", "int": 0}]},
    "jump": {"length": 0.5, "root_motion": {"velocity": [0, 0, 2]},
             "events": [{"time": 0.375, "method": "Peak"}, {"time": 0.5, "method": "Top"}]},
    "land": {"length": 0.25},
    "turn": {"length": 1, "loop": true,
             "root_motion": {"velocity": [0, 0, 4], "angular_velocity": 90,
                             "angular_scale": "TurnRate"}},
    "die": {"length": 2}
  },
  "states": [
    {"name": "Idle", "clip": "idle"},
    {"name": "Walk", "clip": "walk", "tag": "Moving"},
    {"name": "Jump", "clip": "jump", "tag": "Air"},
    {"name": "Land", "clip": "land"},
    {"name": "Turn", "clip": "turn"},
    {"name": "Dead", "clip": "die", "tag": "BlockInput"}
  ],
  "default_state": "Idle",
  "transitions": [
    {"from": "*", "to": "Dead", "conditions": [{"parameter": "Death", "test": "true"}],
     "duration": 0.25},
    {"from": "Idle", "to": "Walk",
     "conditions": [{"parameter": "Speed", "test": "greater", "value": 0.5}], "duration": 0.25},
    {"from": "Walk", "to": "Idle",
     "conditions": [{"parameter": "Speed", "test": "less", "value": 0.5}], "duration": 0.25},
    {"from": "Idle", "to": "Jump", "conditions": [{"parameter": "Jump", "test": "set"}]},
    {"from": "Walk", "to": "Jump", "conditions": [{"parameter": "Jump", "test": "set"}]},
    {"from": "Jump", "to": "Land", "exit_time": 1,
     "conditions": [{"parameter": "Grounded", "test": "true"}], "duration": 0.125},
    {"from": "Land", "to": "Idle", "exit_time": 0.5, "duration": 0.125},
    {"from": "Idle", "to": "Turn",
     "conditions": [{"parameter": "Mode", "test": "equals", "value": 2}]},
    {"from": "Turn", "to": "Idle",
     "conditions": [{"parameter": "Mode", "test": "not_equals", "value": 2}]}
  ]
})";

// The machine, optionally starting in another state.
inline std::shared_ptr<const AnimatorController> machine(
    const std::string& default_state = "Idle") {
  nlohmann::json j = nlohmann::json::parse(kMachineJson);
  j["default_state"] = default_state;
  return std::make_shared<const AnimatorController>(
      AnimatorController::from_json(j, "animators/machine.json"));
}

}  // namespace rl::test
