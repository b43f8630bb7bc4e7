/*
 * Turns the JSON of an animator controller into an AnimatorController in which names are resolved
 * to indices, refusing a broken rule with a LoadError that names the file and the field. Text
 * passes from read_file() through parse() to from_json(), where a ControllerReader reads
 * parameters, clips, states, the default state and transitions in that order, since later sections
 * refer to earlier ones by name. finish() then derives the tables that need the whole file.
 * Curve::sample() and find() are lookups that rely on the ordering set up during the read.
 */
#include "platform/animation/animator_controller.hpp"

#include <algorithm>
#include <cmath>
#include <fstream>
#include <initializer_list>
#include <limits>
#include <sstream>

#include "platform/animation/animator_id.hpp"
#include "platform/json_file.hpp"
#include "platform/load_error.hpp"

namespace rl {

using nlohmann::json;

// The names match the spellings that read_parameters() accepts for "type", so error messages use
// the file's own words.
std::string_view parameter_kind_name(ParameterKind kind) {
  switch (kind) {
    case ParameterKind::Float:
      return "float";
    case ParameterKind::Int:
      return "int";
    case ParameterKind::Bool:
      return "bool";
    case ParameterKind::Trigger:
      return "trigger";
  }
  return "?";
}

// Interpolates linearly between keys and holds the end values outside them. With keys (0, 0),
// (0.5, 1), (1, 0), time 0.25 gives 0.5; time 0.5 lands on the second key, so u is 0 and the
// result is 1.
float Curve::sample(float time) const {
  if (keys.empty()) return 0.0f;
  if (time <= keys.front().time) return keys.front().value;
  if (time >= keys.back().time) return keys.back().value;
  // First key after `time`; keys are few, so a linear walk beats a binary search here.
  std::size_t i = 1;
  while (keys[i].time <= time) ++i;
  // The end checks above leave a.time <= time < b.time, so both keys exist and the divisor is
  // above zero.
  const CurveKey& a = keys[i - 1];
  const CurveKey& b = keys[i];
  const float u = (time - a.time) / (b.time - a.time);
  return a.value + (b.value - a.value) * u;
}

// Needs `ids` sorted. Stored indices are never negative, so (id, -1) sorts just before the pair of
// that id. In {(5, 1), (9, 0)}, 9 finds the second pair and gives 0; 7 also lands there, but the
// id differs and the result is -1.
int AnimatorController::find(const std::vector<std::pair<int, int>>& ids, int id) {
  auto it = std::lower_bound(ids.begin(), ids.end(), std::pair<int, int>(id, -1));
  return it != ids.end() && it->first == id ? it->second : -1;
}

namespace {

std::string in_quotes(std::string_view s) {
  std::string out = "\"";
  out += s;
  out += '"';
  return out;
}

// Escapes a key for a JSON pointer: "a/b~c" becomes "a~1b~0c". Working character by character
// keeps the added tildes from being escaped again.
std::string escape_pointer_key(std::string_view key) {
  std::string out;
  for (char c : key) {
    if (c == '~')
      out += "~0";
    else if (c == '/')
      out += "~1";
    else
      out += c;
  }
  return out;
}

}  // namespace

// Walks the JSON of one controller file, keeping the JSON pointer of the value it reads so that
// every refusal names the exact field.
class ControllerReader {
 public:
  // Results go straight into `out`, which is held by reference and must outlive the reader.
  ControllerReader(std::string file, AnimatorController& out) : file_(std::move(file)), c_(out) {}

  void read(const json& root);

 private:
  // Extends the path by one segment for as long as it lives. With "/states" as the path, index 2
  // makes it "/states/2", and the destructor cuts it back to 7 characters. Scopes must end in
  // reverse order of creation, as local variables do; a copy would cut the path a second time.
  class Scope {
   public:
    Scope(ControllerReader& r, std::string_view key) : r_(r), size_(r.path_.size()) {
      r_.path_ += '/';
      r_.path_ += escape_pointer_key(key);
    }
    Scope(ControllerReader& r, std::size_t index) : Scope(r, std::to_string(index)) {}
    ~Scope() { r_.path_.resize(size_); }
    Scope(const Scope&) = delete;
    Scope& operator=(const Scope&) = delete;

   private:
    ControllerReader& r_;
    std::size_t size_;
  };

  // The path is handed to the error before unwinding runs the Scope destructors that shorten it.
  [[noreturn]] void fail(const std::string& reason) const { throw LoadError(file_, path_, reason); }

  // Refuses unknown keys so that a misspelt optional field is not silently ignored. Missing fields
  // are left to required().
  void expect_object(const json& j, std::initializer_list<std::string_view> allowed) {
    if (!j.is_object()) fail(std::string("expected an object, found ") + j.type_name());
    for (auto it = j.begin(); it != j.end(); ++it) {
      if (it.key() == "comment") {  // notes for the reader, as in scene files
        Scope s(*this, it.key());
        string(it.value());
        continue;
      }
      if (std::find(allowed.begin(), allowed.end(), it.key()) == allowed.end()) {
        // Points the error at the offending key instead of at the object around it.
        Scope s(*this, it.key());
        fail("unknown field");
      }
    }
  }
  const json& expect_array(const json& j) {
    if (!j.is_array()) fail(std::string("expected an array, found ") + j.type_name());
    return j;
  }
  // Null means the key is absent. A JSON null in the file gives a valid pointer, which the typed
  // readers then refuse. The pointer refers into the document and owns nothing.
  static const json* optional(const json& obj, std::string_view key) {
    auto it = obj.find(key);
    return it == obj.end() ? nullptr : &*it;
  }
  const json& required(const json& obj, std::string_view key) {
    auto it = obj.find(key);
    if (it == obj.end()) {
      // Adds the absent key to the path, so the error names the field that is missing.
      Scope s(*this, key);
      fail("missing field");
    }
    return *it;
  }
  std::string string(const json& j) {
    if (!j.is_string()) fail(std::string("expected a string, found ") + j.type_name());
    return j.get<std::string>();
  }
  std::string name(const json& j) {
    std::string s = string(j);
    if (s.empty()) fail("expected a non-empty name");
    return s;
  }
  float number(const json& j) {
    if (!j.is_number()) fail(std::string("expected a number, found ") + j.type_name());
    const double d = j.get<double>();
    // Checked as a double, before narrowing: 1e39 is finite here but above the largest float,
    // about 3.4e38.
    if (!std::isfinite(d) || std::abs(d) > std::numeric_limits<float>::max())
      fail("number out of range");
    return static_cast<float>(d);
  }
  float positive(const json& j) {
    const float v = number(j);
    // Tested after narrowing, so a value as small as 1e-60, which becomes 0 as a float, is refused
    // too.
    if (!(v > 0.0f)) fail("expected a number above 0");
    return v;
  }
  float non_negative(const json& j) {
    const float v = number(j);
    if (v < 0.0f) fail("expected a number of at least 0");
    return v;
  }
  int whole(const json& j) {
    // A number written as 3.0 is a floating-point value in JSON and is refused.
    if (!j.is_number_integer())
      fail(std::string("expected a whole number, found ") + j.type_name());
    // Read in 64 bits first, so that 3000000000 is refused instead of wrapping to a negative int.
    const auto v = j.get<std::int64_t>();
    if (v < std::numeric_limits<int>::min() || v > std::numeric_limits<int>::max())
      fail("whole number out of range");
    return static_cast<int>(v);
  }
  bool boolean(const json& j) {
    if (!j.is_boolean()) fail(std::string("expected true or false, found ") + j.type_name());
    return j.get<bool>();
  }
  Vec3 vec3(const json& j) {
    if (!j.is_array() || j.size() != 3) fail("expected an array of 3 numbers");
    Vec3 v;
    for (std::size_t i = 0; i < 3; ++i) {
      // Makes an error name the component, for example ".../velocity/1" for the second.
      Scope s(*this, i);
      v[static_cast<int>(i)] = number(j[i]);
    }
    return v;
  }

  // A parameter by name at the current path; `want` (if given) is the kind it must have.
  int parameter_named(const json& j, const ParameterKind* want) {
    const std::string n = string(j);
    const int index = c_.find_parameter(animator_id(n));
    // A different name may have the same identifier, so a match by identifier counts only when the
    // name agrees. This works only once the parameters are read.
    if (index < 0 || c_.parameters_[static_cast<std::size_t>(index)].name != n)
      fail("unknown parameter " + in_quotes(n));
    const ParameterKind kind = c_.parameters_[static_cast<std::size_t>(index)].initial.kind;
    if (want && kind != *want)
      fail("parameter " + in_quotes(n) + " is a " + std::string(parameter_kind_name(kind)) +
           " parameter; expected a " + std::string(parameter_kind_name(*want)) + " parameter");
    return index;
  }
  // Needs the complete list of states, which is why the default state and the transitions are read
  // after it.
  int state_named(const json& j) {
    const std::string n = string(j);
    const int index = c_.find_state(animator_id(n));
    if (index < 0 || c_.states_[static_cast<std::size_t>(index)].name != n)
      fail("unknown state " + in_quotes(n));
    return index;
  }

  void read_parameters(const json& list);
  void read_clips(const json& clips);
  void read_clip(const std::string& clip_name, const json& j, Clip& clip);
  void read_states(const json& list, const std::vector<std::string>& clip_names);
  void read_transitions(const json& list);
  Condition read_condition(const json& j);
  void finish();

  // Records `id` for a new entry named `n` of one kind, refusing duplicates and clashes.
  void claim_id(std::vector<std::pair<int, int>>& ids, const std::vector<std::string>& names,
                const std::string& n, const char* what) {
    const int id = animator_id(n);
    if (id == 0) fail(std::string(what) + " name " + in_quotes(n) + " has identifier 0; rename it");
    // The check runs over the entries claimed so far and tells a repeated name from two different
    // names with one identifier, since the cures differ.
    for (const auto& [other_id, index] : ids) {
      if (other_id != id) continue;
      const std::string& other = names[static_cast<std::size_t>(index)];
      if (other == n) fail(std::string("duplicate ") + what + " name " + in_quotes(n));
      fail(std::string(what) + " names " + in_quotes(n) + " and " + in_quotes(other) +
           " share an identifier; rename one");
    }
    // The index is the number of earlier claims, so the caller must append its entry and its name
    // once per claim, in the same order.
    ids.emplace_back(id, static_cast<int>(ids.size()));
    // Sorted after each claim because lookups by identifier already happen while the file is being
    // read. Sorting moves the pairs, not the indices stored in them.
    std::sort(ids.begin(), ids.end());
  }

  std::string file_;
  std::string path_;
  AnimatorController& c_;
  std::vector<std::string> parameter_names_;
  std::vector<std::string> state_names_;
};

void ControllerReader::read(const json& root) {
  c_.file_ = file_;
  expect_object(root, {"parameters", "clips", "states", "default_state", "transitions"});
  if (const json* p = optional(root, "parameters")) {
    Scope s(*this, "parameters");
    read_parameters(*p);
  }
  {
    // required() adds the key to the path itself, so it is called before the Scope opens; the
    // other way round, missing clips would be reported at "/clips/clips". The same order is kept
    // throughout the reader.
    const json& clips = required(root, "clips");
    Scope s(*this, "clips");
    read_clips(clips);
  }
  std::vector<std::string> clip_names;
  // Same order as c_.clips_, so a position in this list is also a clip index.
  for (const Clip& clip : c_.clips_) clip_names.push_back(clip.name);
  {
    const json& states = required(root, "states");
    Scope s(*this, "states");
    read_states(states, clip_names);
  }
  {
    const json& d = required(root, "default_state");
    Scope s(*this, "default_state");
    c_.default_state_ = state_named(d);
  }
  if (const json* t = optional(root, "transitions")) {
    Scope s(*this, "transitions");
    read_transitions(*t);
  }
  // Comes last because it needs all clips and the final number of parameters.
  finish();
}

void ControllerReader::read_parameters(const json& list) {
  expect_array(list);
  for (std::size_t i = 0; i < list.size(); ++i) {
    Scope s(*this, i);
    const json& j = list[i];
    expect_object(j, {"name", "type", "default"});
    ParameterDef p;
    {
      const json& n = required(j, "name");
      Scope f(*this, "name");
      p.name = name(n);
      // Claimed before the name joins parameter_names_, so the name is not compared with itself.
      claim_id(c_.parameter_ids_, parameter_names_, p.name, "parameter");
      p.id = animator_id(p.name);
    }
    {
      const json& type = required(j, "type");
      Scope f(*this, "type");
      const std::string t = string(type);
      if (t == "float")
        p.initial.kind = ParameterKind::Float;
      else if (t == "int")
        p.initial.kind = ParameterKind::Int;
      else if (t == "bool")
        p.initial.kind = ParameterKind::Bool;
      else if (t == "trigger")
        p.initial.kind = ParameterKind::Trigger;
      else
        fail("unknown parameter type " + in_quotes(t) + "; expected float, int, bool or trigger");
    }
    // Read after the type, which decides both how the value is parsed and which member receives
    // it. Without a default, the member keeps its initial value.
    if (const json* d = optional(j, "default")) {
      Scope f(*this, "default");
      switch (p.initial.kind) {
        case ParameterKind::Float:
          p.initial.number = number(*d);
          break;
        case ParameterKind::Int:
          p.initial.integer = whole(*d);
          break;
        case ParameterKind::Bool:
        case ParameterKind::Trigger:
          p.initial.flag = boolean(*d);
          break;
      }
    }
    // Copied before the definition is moved away on the next line; both lists must grow together
    // to keep the indices equal.
    parameter_names_.push_back(p.name);
    c_.parameters_.push_back(std::move(p));
  }
}

void ControllerReader::read_clips(const json& clips) {
  if (!clips.is_object())
    fail(std::string("expected an object of clips by name, found ") + clips.type_name());
  if (clips.empty()) fail("expected at least one clip");
  // This JSON type iterates its keys in sorted order, so clip indices follow the names, not the
  // order in the file.
  for (auto it = clips.begin(); it != clips.end(); ++it) {
    Scope s(*this, it.key());
    if (it.key().empty()) fail("expected a non-empty clip name");
    Clip clip;
    read_clip(it.key(), it.value(), clip);
    c_.clips_.push_back(std::move(clip));
  }
}

void ControllerReader::read_clip(const std::string& clip_name, const json& j, Clip& clip) {
  expect_object(j, {"length", "loop", "root_motion", "curves", "events"});
  clip.name = clip_name;
  {
    const json& len = required(j, "length");
    Scope s(*this, "length");
    // Read first, because the curve key times and event times below are checked against it.
    clip.length = positive(len);
  }
  if (const json* loop = optional(j, "loop")) {
    Scope s(*this, "loop");
    clip.loop = boolean(*loop);
  }
  const ParameterKind float_kind = ParameterKind::Float;
  if (const json* rm = optional(j, "root_motion")) {
    Scope s(*this, "root_motion");
    expect_object(*rm, {"velocity", "velocity_scale", "angular_velocity", "angular_scale"});
    if (const json* v = optional(*rm, "velocity")) {
      Scope f(*this, "velocity");
      clip.velocity = vec3(*v);
    }
    if (const json* v = optional(*rm, "velocity_scale")) {
      Scope f(*this, "velocity_scale");
      // Stored as a parameter index; only a float parameter is accepted as a scale.
      clip.velocity_scale = parameter_named(*v, &float_kind);
    }
    if (const json* v = optional(*rm, "angular_velocity")) {
      Scope f(*this, "angular_velocity");
      clip.angular_velocity = number(*v);
    }
    if (const json* v = optional(*rm, "angular_scale")) {
      Scope f(*this, "angular_scale");
      clip.angular_scale = parameter_named(*v, &float_kind);
    }
  }
  if (const json* curves = optional(j, "curves")) {
    Scope s(*this, "curves");
    if (!curves->is_object())
      fail(std::string("expected an object of curves by parameter, found ") + curves->type_name());
    for (auto it = curves->begin(); it != curves->end(); ++it) {
      Scope f(*this, it.key());
      Curve curve;
      // The key is the parameter's name, wrapped as a JSON string to go through the same check as
      // named values. Object keys are unique, so a clip has at most one curve per parameter.
      curve.parameter = parameter_named(json(it.key()), &float_kind);
      const json& keys = expect_array(it.value());
      if (keys.empty()) fail("expected at least one key");
      for (std::size_t k = 0; k < keys.size(); ++k) {
        Scope ks(*this, k);
        if (!keys[k].is_array() || keys[k].size() != 2)
          fail("expected a key [time, value] of 2 numbers");
        CurveKey key;
        {
          Scope t(*this, std::size_t{0});
          key.time = number(keys[k][0]);
          // Both ends are allowed: in a 2 s clip, keys at 0 and 2 are valid.
          if (key.time < 0.0f || key.time > clip.length)
            fail("key time outside the clip [0, length]");
          // Equal times are refused as well, since Curve::sample() divides by the distance between
          // neighbouring keys. Times 0, 0.5, 0.5 fail at the third key.
          if (!curve.keys.empty() && !(key.time > curve.keys.back().time))
            fail("key times must increase");
        }
        {
          Scope v(*this, std::size_t{1});
          key.value = number(keys[k][1]);
        }
        curve.keys.push_back(key);
      }
      clip.curves.push_back(std::move(curve));
    }
  }
  if (const json* events = optional(j, "events")) {
    Scope s(*this, "events");
    expect_array(*events);
    for (std::size_t i = 0; i < events->size(); ++i) {
      Scope e(*this, i);
      const json& ev = (*events)[i];
      expect_object(ev, {"time", "method", "int"});
      AnimationEvent event;
      {
        const json& t = required(ev, "time");
        Scope f(*this, "time");
        event.time = number(t);
        if (event.time < 0.0f || event.time > clip.length)
          fail("event time outside the clip [0, length]");
      }
      {
        const json& m = required(ev, "method");
        Scope f(*this, "method");
        event.method = name(m);
      }
      if (const json* a = optional(ev, "int")) {
        Scope f(*this, "int");
        event.argument = whole(*a);
        // Tells an event written with "int": 0 from one without an argument.
        event.has_argument = true;
      }
      clip.events.push_back(std::move(event));
    }
    // Events may be listed in any order, unlike curve keys. The stable sort keeps the file's order
    // for events at the same time.
    std::stable_sort(
        clip.events.begin(), clip.events.end(),
        [](const AnimationEvent& a, const AnimationEvent& b) { return a.time < b.time; });
  }
}

void ControllerReader::read_states(const json& list, const std::vector<std::string>& clip_names) {
  expect_array(list);
  if (list.empty()) fail("expected at least one state");
  for (std::size_t i = 0; i < list.size(); ++i) {
    Scope s(*this, i);
    const json& j = list[i];
    expect_object(j, {"name", "tag", "clip", "speed"});
    StateDef st;
    {
      const json& n = required(j, "name");
      Scope f(*this, "name");
      st.name = name(n);
      // Reserved because read_transitions() takes "*" in "from" as any state.
      if (st.name == "*") fail("\"*\" stands for any state and cannot name one");
      claim_id(c_.state_ids_, state_names_, st.name, "state");
      st.id = animator_id(st.name);
    }
    if (const json* t = optional(j, "tag")) {
      Scope f(*this, "tag");
      st.tag = string(*t);
      // Several states may share a tag, so it is not claimed like a name.
      st.tag_id = animator_id(st.tag);
      if (!st.tag.empty() && st.tag_id == 0)
        fail("tag " + in_quotes(st.tag) + " has identifier 0; rename it");
    }
    {
      const json& clip = required(j, "clip");
      Scope f(*this, "clip");
      const std::string n = string(clip);
      auto it = std::find(clip_names.begin(), clip_names.end(), n);
      if (it == clip_names.end()) fail("unknown clip " + in_quotes(n));
      // The position found is the clip's index in c_.clips_, since read() built the list from it.
      st.clip = static_cast<int>(it - clip_names.begin());
    }
    if (const json* sp = optional(j, "speed")) {
      Scope f(*this, "speed");
      // Zero is allowed; only a negative speed is refused.
      st.speed = non_negative(*sp);
    }
    state_names_.push_back(st.name);
    c_.states_.push_back(std::move(st));
  }
}

// Resolves the parameter first, because its kind decides which tests fit and whether a value is
// needed.
Condition ControllerReader::read_condition(const json& j) {
  expect_object(j, {"parameter", "test", "value"});
  Condition c;
  ParameterKind kind;
  {
    const json& p = required(j, "parameter");
    Scope f(*this, "parameter");
    c.parameter = parameter_named(p, nullptr);
    kind = c_.parameters_[static_cast<std::size_t>(c.parameter)].initial.kind;
  }
  const json& test = required(j, "test");
  std::string t;
  {
    Scope f(*this, "test");
    t = string(test);
    using T = Condition::Test;
    // A row pairs a test's spelling with the parameter kinds it may be used on, so a new test
    // needs only its row here and its enumerator.
    struct Name {
      const char* name;
      T test;
      bool floats, ints, bools, triggers;
    };
    static constexpr Name kTests[] = {
        {"true", T::True, false, false, true, false},
        {"false", T::False, false, false, true, false},
        {"set", T::Set, false, false, false, true},
        {"greater", T::Greater, true, true, false, false},
        {"less", T::Less, true, true, false, false},
        {"equals", T::Equals, false, true, false, false},
        {"not_equals", T::NotEquals, false, true, false, false},
    };
    const Name* found = nullptr;
    for (const Name& n : kTests)
      if (t == n.name) found = &n;
    if (!found)
      fail("unknown test " + in_quotes(t) +
           "; expected true, false, set, greater, less, equals or not_equals");
    // For example, "equals" has `ints` alone set: it passes on an int parameter and is refused on
    // a float one.
    const bool fits = (kind == ParameterKind::Float && found->floats) ||
                      (kind == ParameterKind::Int && found->ints) ||
                      (kind == ParameterKind::Bool && found->bools) ||
                      (kind == ParameterKind::Trigger && found->triggers);
    if (!fits)
      fail("test " + in_quotes(t) + " does not apply to " + std::string(parameter_kind_name(kind)) +
           " parameter " + in_quotes(c_.parameters_[static_cast<std::size_t>(c.parameter)].name));
    c.test = found->test;
  }
  // Numeric tests must have a value and the others must not, so a stray value is an error and not
  // ignored.
  const bool compares = kind == ParameterKind::Float || kind == ParameterKind::Int;
  const json* value = optional(j, "value");
  if (compares) {
    if (!value) {
      Scope f(*this, "value");
      fail("missing field");
    }
    Scope f(*this, "value");
    if (kind == ParameterKind::Float)
      c.number = number(*value);
    else
      c.integer = whole(*value);
  } else if (value) {
    Scope f(*this, "value");
    fail("test " + in_quotes(t) + " takes no value");
  }
  return c;
}

void ControllerReader::read_transitions(const json& list) {
  expect_array(list);
  for (std::size_t i = 0; i < list.size(); ++i) {
    Scope s(*this, i);
    const json& j = list[i];
    expect_object(j,
                  {"from", "to", "conditions", "exit_time", "duration", "offset", "can_restart"});
    Transition t;
    {
      const json& from = required(j, "from");
      Scope f(*this, "from");
      // -1 stands for any state. "to" has no such case: there "*" is looked up as a state name and
      // refused, since no state may have it.
      t.from = from.is_string() && from.get<std::string>() == "*" ? -1 : state_named(from);
    }
    {
      const json& to = required(j, "to");
      Scope f(*this, "to");
      t.to = state_named(to);
    }
    if (const json* conds = optional(j, "conditions")) {
      Scope f(*this, "conditions");
      expect_array(*conds);
      for (std::size_t k = 0; k < conds->size(); ++k) {
        Scope cs(*this, k);
        t.conditions.push_back(read_condition((*conds)[k]));
      }
    }
    if (const json* e = optional(j, "exit_time")) {
      Scope f(*this, "exit_time");
      t.exit_time = non_negative(*e);
      // A separate flag is needed because 0 is a valid exit time.
      t.has_exit_time = true;
    }
    if (const json* d = optional(j, "duration")) {
      Scope f(*this, "duration");
      t.duration = non_negative(*d);
    }
    if (const json* o = optional(j, "offset")) {
      Scope f(*this, "offset");
      t.offset = non_negative(*o);
      // Only the offset has this upper bound; exit time and duration may exceed 1.
      if (t.offset > 1.0f) fail("expected a normalised time in [0, 1]");
    }
    if (const json* r = optional(j, "can_restart")) {
      Scope f(*this, "can_restart");
      t.can_restart = boolean(*r);
      // Refused for the field's mere presence, so even `false` is an error on a transition from a
      // named state.
      if (t.from != -1) fail("only transitions from any state (\"*\") take can_restart");
    }
    // Without a gate the transition would fire on every update (and from any state, forever).
    if (t.from == -1 && t.conditions.empty()) fail("a transition from any state needs conditions");
    if (t.conditions.empty() && !t.has_exit_time)
      fail("a transition needs conditions or an exit time");
    // Taken before the transition is appended, so it is the index the transition is about to get.
    const int index = static_cast<int>(c_.transitions_.size());
    // Each transition is stored once in c_.transitions_; its source state, or the any-state list,
    // keeps just the index, in file order.
    if (t.from == -1)
      c_.any_state_transitions_.push_back(index);
    else
      c_.states_[static_cast<std::size_t>(t.from)].transitions.push_back(index);
    c_.transitions_.push_back(std::move(t));
  }
}

// Collects the parameters that curves drive and gives each clip a table in the same order. If the
// first clip has a curve for parameter 3 and the second one for parameter 1, driven_ is {1, 3} and
// the tables are {-1, 0} and {0, -1}.
void ControllerReader::finish() {
  std::vector<bool> driven(c_.parameters_.size(), false);
  for (const Clip& clip : c_.clips_) {
    for (const Curve& curve : clip.curves) driven[static_cast<std::size_t>(curve.parameter)] = true;
    // The largest number of events in one clip, not the total over the clips.
    c_.max_clip_events_ = std::max(c_.max_clip_events_, clip.events.size());
  }
  for (std::size_t p = 0; p < driven.size(); ++p)
    if (driven[p]) c_.driven_.push_back(static_cast<int>(p));
  for (Clip& clip : c_.clips_) {
    // Every clip gets the same table size, with -1 where it has no curve for that driven
    // parameter.
    clip.curve_for_driven.assign(c_.driven_.size(), -1);
    for (std::size_t k = 0; k < c_.driven_.size(); ++k)
      for (std::size_t ci = 0; ci < clip.curves.size(); ++ci)
        if (clip.curves[ci].parameter == c_.driven_[k])
          clip.curve_for_driven[k] = static_cast<int>(ci);
  }
}

// The reader throws at the first broken rule, so a half-read controller is never returned.
AnimatorController AnimatorController::from_json(const json& j, const std::string& file) {
  AnimatorController c;
  ControllerReader reader(file, c);
  reader.read(j);
  return c;
}

AnimatorController AnimatorController::parse(std::string_view text, const std::string& file) {
  json j;
  try {
    j = parse_json_limited(text, file);
  } catch (const json::parse_error& e) {
    std::size_t line = 1, column = 1;
    const std::size_t end = std::min<std::size_t>(e.byte > 0 ? e.byte - 1 : 0, text.size());
    for (std::size_t i = 0; i < end; ++i) {
      if (text[i] == '\n') {
        ++line;
        column = 1;
      } else {
        ++column;
      }
    }
    // The field path is empty because no field can be named before the text parses.
    throw LoadError(
        file, "",
        "malformed JSON at line " + std::to_string(line) + ", column " + std::to_string(column));
  }
  return from_json(j, file);
}

// The path's text doubles as the file name in the errors of both reading and parsing.
AnimatorController AnimatorController::read_file(const std::filesystem::path& path) {
  return parse(read_text_file(path, path.string()), path.string());
}

}  // namespace rl
