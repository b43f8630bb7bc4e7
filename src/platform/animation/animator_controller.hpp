#pragma once
// An animator controller: the read-only description of a state machine, loaded from a JSON file
// under assets/animators/ and shared by every animator that plays it. It holds the parameters
// (with their defaults), the clips (length, loop, root motion, float curves, events), the states
// (name, tag, clip, speed) and the transitions. AnimatorRuntime plays it.
//
// File format (every field not marked optional is required; unknown fields are refused, except
// "comment", a string any object of the file may carry for its reader):
//
//   {
//     "parameters": [                                     optional
//       {"name": "ForwardSpeed", "type": "float", "default": 0},   "default" optional
//       {"name": "Grounded", "type": "bool", "default": true},
//       {"name": "Combo", "type": "int"},
//       {"name": "MeleeAttack", "type": "trigger"}
//     ],
//     "clips": {
//       "Run": {
//         "length": 0.8,                                   seconds, > 0
//         "loop": true,                                    optional, default false
//         "root_motion": {                                 optional
//           "velocity": [0, 0, 1],                         units/s in the object's local space
//           "velocity_scale": "ForwardSpeed",              optional float parameter multiplying it
//           "angular_velocity": 0,                         optional, degrees/s about up (+ turns
//           "angular_scale": "TurnRate"                    forward toward +x); optional scale
//         },
//         "curves": {"FootFall": [[0, 0], [0.2, 1], [0.4, 0]]},   optional; [clip seconds, value]
//         "events": [{"time": 0.3, "method": "MeleeAttackStart", "int": 1}]   optional; "int" too
//       }
//     },
//     "states": [
//       {"name": "Locomotion", "clip": "Run", "tag": "BlockInput", "speed": 1}  tag, speed optional
//     ],
//     "default_state": "Locomotion",
//     "transitions": [                                    optional
//       {"from": "Locomotion", "to": "Airborne",          "from": "*" means any state
//        "conditions": [{"parameter": "Grounded", "test": "false"}],          optional
//        "exit_time": 0.9,                                optional, normalised time of "from"
//        "duration": 0.1,                                 optional, seconds, default 0
//        "offset": 0,                                     optional, normalised start of "to"
//        "can_restart": false}                            optional, any-state transitions only
//     ]
//   }
//
// Condition tests by parameter type: bool "true" | "false"; trigger "set"; float "greater" |
// "less" with a number "value"; int "greater" | "less" | "equals" | "not_equals" with a whole
// number "value". Comparisons are strict.

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

#include "platform/math.hpp"

namespace rl {

enum class ParameterKind : std::uint8_t { Float, Int, Bool, Trigger };

// "float", "int", "bool", "trigger".
std::string_view parameter_kind_name(ParameterKind kind);

// A parameter's value; the field that matters follows `kind` (flag for bools and triggers).
struct ParameterValue {
  ParameterKind kind = ParameterKind::Float;
  float number = 0.0f;
  int integer = 0;
  bool flag = false;
};

struct ParameterDef {
  std::string name;
  int id = 0;  // animator_id(name)
  ParameterValue initial;
};

struct CurveKey {
  float time = 0.0f;  // clip seconds
  float value = 0.0f;
};

// A float curve of a clip, written into a float parameter while the clip plays.
struct Curve {
  int parameter = -1;          // index into the controller's parameters
  std::vector<CurveKey> keys;  // at least one, times strictly increasing

  // Linear between keys, held flat before the first key and after the last.
  float sample(float time) const;
};

struct AnimationEvent {
  float time = 0.0f;  // clip seconds, in [0, length]
  std::string method;
  int argument = 0;
  bool has_argument = false;
};

struct Clip {
  std::string name;
  float length = 1.0f;  // seconds
  bool loop = false;
  Vec3 velocity{0.0f};            // root motion, units/s in local space, times the scale parameter
  int velocity_scale = -1;        // float parameter index, or -1 for none
  float angular_velocity = 0.0f;  // degrees/s about up, times the scale parameter
  int angular_scale = -1;
  std::vector<Curve> curves;
  std::vector<AnimationEvent> events;  // sorted by time (file order among equal times)
  // For each of the controller's curve-driven parameters, the index into `curves` of this clip's
  // curve for it, or -1 when this clip leaves it at its initial value.
  std::vector<int> curve_for_driven;
};

struct Condition {
  enum class Test : std::uint8_t { True, False, Set, Greater, Less, Equals, NotEquals };
  int parameter = -1;
  Test test = Test::True;
  float number = 0.0f;  // float comparisons
  int integer = 0;      // int comparisons
};

struct Transition {
  int from = -1;  // state index, or -1 for any state
  int to = -1;
  std::vector<Condition> conditions;
  bool has_exit_time = false;
  float exit_time = 0.0f;    // normalised time of the source state
  float duration = 0.0f;     // seconds of cross-fade; 0 switches at once
  float offset = 0.0f;       // normalised time the target starts at
  bool can_restart = false;  // any-state: may fire while the target is already playing
};

struct StateDef {
  std::string name;
  int id = 0;  // animator_id(name): the short-name identifier
  std::string tag;
  int tag_id = 0;  // animator_id(tag), 0 without a tag
  int clip = -1;
  float speed = 1.0f;            // clip seconds per second
  std::vector<int> transitions;  // indices into the controller's transitions, file order
};

class AnimatorController {
 public:
  // The controller described by `json`; `file` names it in errors. Throws LoadError naming the
  // file, the JSON path of the faulty field and the reason.
  static AnimatorController from_json(const nlohmann::json& json, const std::string& file);
  // Parses `text` first; malformed JSON is a LoadError with its line and column.
  static AnimatorController parse(std::string_view text, const std::string& file);
  // Reads a file from disk (tools and tests; the game goes through the asset store).
  static AnimatorController read_file(const std::filesystem::path& path);
  // The asset store's entry point.
  template <class Store>
  static AnimatorController load(const nlohmann::json& json, const std::string& file, Store&) {
    return from_json(json, file);
  }

  const std::string& file() const { return file_; }
  const std::vector<ParameterDef>& parameters() const { return parameters_; }
  const std::vector<Clip>& clips() const { return clips_; }
  const std::vector<StateDef>& states() const { return states_; }
  const std::vector<Transition>& transitions() const { return transitions_; }
  const std::vector<int>& any_state_transitions() const { return any_state_transitions_; }
  // Float parameters written by some clip's curve, in parameter order.
  const std::vector<int>& driven_parameters() const { return driven_; }
  int default_state() const { return default_state_; }
  // The most events any one clip has (sizes the runtime's event queue).
  std::size_t max_clip_events() const { return max_clip_events_; }

  // Index of the parameter / state with this identifier, or -1.
  int find_parameter(int id) const { return find(parameter_ids_, id); }
  int find_state(int id) const { return find(state_ids_, id); }

 private:
  friend class ControllerReader;
  static int find(const std::vector<std::pair<int, int>>& ids, int id);

  std::string file_;
  std::vector<ParameterDef> parameters_;
  std::vector<Clip> clips_;
  std::vector<StateDef> states_;
  std::vector<Transition> transitions_;
  std::vector<int> any_state_transitions_;
  std::vector<int> driven_;
  int default_state_ = 0;
  std::size_t max_clip_events_ = 0;
  std::vector<std::pair<int, int>> parameter_ids_;  // (id, index) sorted by id
  std::vector<std::pair<int, int>> state_ids_;
};

}  // namespace rl
