// Faults survived: every reference written in a real scene (in its components' fields and
// overrides, and in the templates its objects are copies of) is, one at a time, left empty or
// pointed at an object destroyed right after the load, and the scene runs 60 s of game time.
// Nothing may crash or hang; each failure is logged once, with its repeat count at the end; in a
// level the countdown goes on (the clock shows every value of the faultless run, in order) and
// the watcher robot turns as in the faultless run, unless the fault took what drives them.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <map>
#include <set>

#include "hardening/game_run.hpp"
#include "levels/level_catalogue.hpp"
#include "platform/type_registry.hpp"
#include "real_levels.hpp"

namespace rl::testing {
namespace {

constexpr double kRunSeconds = 60.0;

// What the player does meanwhile, the same in every run: a run up the field, jumps and attacks
// before the first watch, then standing still (so the reference-holders of the motor, the
// weapon and the sounds all get used).
const json& player_script() {
  static const json s = json::parse(R"({"entries": [
    {"t": 0.5, "device": "touch", "left": [0, 1]},
    {"t": 1.0, "action2": true}, {"t": 1.3, "action2": false},
    {"t": 2.5, "left": [0.3, 1], "action1": true}, {"t": 2.8, "action1": false},
    {"t": 3.5, "action2": true}, {"t": 3.8, "action2": false},
    {"t": 4.5, "left": [0, 0], "action1": true}, {"t": 4.8, "action1": false},
    {"t": 5.5, "action1": true}, {"t": 5.8, "action1": false}
  ]})");
  return s;
}

// Points at the object a fault destroys, resolved by the scene loader like any reference.
class FaultProbe : public Component {
 public:
  Ref<GameObject> target;
  static void register_type(TypeRegistry& r) {
    r.add<FaultProbe>("FaultProbe").field("target", &FaultProbe::target);
  }
};

enum class FaultKind { removed, destroyed };

struct Fault {
  FaultKind kind = FaultKind::removed;
  std::string where;  // file and JSON path of the reference, for messages
  std::string ref;    // as written
  // A reference of the scene file: the JSON pointer of its value.
  std::string pointer;
  // A reference inside a template: set through an override on the scene's copy.
  std::string copy_pointer;  // the copy's entry in the scene file
  std::string child;         // path from the copy's root to the component's object ("": root)
  std::string type;          // the component's kind
  std::string field;         // the component's field holding the reference
  json field_value;          // that field's value with the reference emptied
  std::string copy_rest;     // the target's path inside the copy ("": the copy's root)
  std::map<std::string, std::string> copy_paths;  // the template's ids: paths in the copy
};

std::string describe(const Fault& f) {
  return std::string(f.kind == FaultKind::removed ? "removed " : "destroyed ") + f.where +
         " {\"ref\": \"" + f.ref + "\"}";
}

bool is_ref(const json& v) {
  return v.is_object() && v.size() == 1 && v.contains("ref") && v["ref"].is_string();
}

// Every {"ref": ...} under `v`, with its JSON pointer relative to `v`.
void find_refs(const json& v, const std::string& at,
               std::vector<std::pair<std::string, std::string>>& out) {
  if (is_ref(v)) {
    out.emplace_back(at, v["ref"].get<std::string>());
  } else if (v.is_object()) {
    for (auto it = v.begin(); it != v.end(); ++it) find_refs(it.value(), at + "/" + it.key(), out);
  } else if (v.is_array()) {
    for (std::size_t i = 0; i < v.size(); ++i) find_refs(v[i], at + "/" + std::to_string(i), out);
  }
}

// The name a file entry's object gets: its own, else its template root's, else the default.
std::string entry_name(const json& e) {
  if (e.contains("name")) return e["name"].get<std::string>();
  if (e.contains("template"))
    return entry_name(read_json_file(real_assets() / e["template"].get<std::string>())["object"]);
  return "GameObject";
}

std::string join(const std::string& a, const std::string& b) {
  return a.empty() ? b : b.empty() ? a : a + "/" + b;
}

// Ids of a template's objects and their paths from its root (its own file's ids only).
void template_ids(const json& e, const std::string& path, std::map<std::string, std::string>& ids) {
  if (e.contains("id")) ids[e["id"].get<std::string>()] = path;
  if (e.contains("children"))
    for (const json& c : e["children"]) template_ids(c, join(path, entry_name(c)), ids);
}

bool scene_overrides(const json& copy, const std::string& child, const std::string& type,
                     const std::string& field) {
  if (!copy.contains("overrides")) return false;
  for (const json& ov : copy["overrides"])
    if (ov.value("object", std::string()) == child && ov["type"] == type &&
        ov["fields"].contains(field))
      return true;
  return false;
}

// The references of a template copied by the scene entry at `copy_pointer`.
void template_faults(const json& copy, const std::string& copy_pointer, std::vector<Fault>& out) {
  const std::string file = copy["template"].get<std::string>();
  const json root = read_json_file(real_assets() / file)["object"];
  std::map<std::string, std::string> ids;
  template_ids(root, "", ids);
  std::vector<std::pair<const json*, std::string>> stack{{&root, ""}};
  std::vector<std::string> pointers{"/object"};
  while (!stack.empty()) {
    const auto [e, path] = stack.back();
    const std::string at = pointers.back();
    stack.pop_back();
    pointers.pop_back();
    if (e->contains("components")) {
      const json& list = (*e)["components"];
      for (std::size_t i = 0; i < list.size(); ++i) {
        if (!list[i].contains("fields")) continue;
        const std::string type = list[i]["type"];
        for (auto it = list[i]["fields"].begin(); it != list[i]["fields"].end(); ++it) {
          if (scene_overrides(copy, path, type, it.key())) continue;  // the scene's value wins
          std::vector<std::pair<std::string, std::string>> refs;
          find_refs(it.value(), "", refs);
          for (const auto& [sub, ref] : refs) {
            const std::string id = ref.substr(0, ref.find('/'));
            if (!ids.count(id)) continue;  // would not load in the first place
            Fault f;
            f.where =
                file + ":" + at + "/components/" + std::to_string(i) + "/fields/" + it.key() + sub;
            f.ref = ref;
            f.copy_pointer = copy_pointer;
            f.child = path;
            f.type = type;
            f.field = it.key();
            f.field_value = it.value();
            if (sub.empty())
              f.field_value = nullptr;
            else
              f.field_value[json::json_pointer(sub)] = nullptr;
            f.copy_paths = ids;
            f.copy_rest =
                join(ids[id], ref.find('/') == std::string::npos ? std::string()
                                                                 : ref.substr(ref.find('/') + 1));
            for (FaultKind k : {FaultKind::removed, FaultKind::destroyed}) {
              f.kind = k;
              out.push_back(f);
            }
          }
        }
      }
    }
    if (e->contains("children")) {
      const json& list = (*e)["children"];
      for (std::size_t i = 0; i < list.size(); ++i) {
        if (list[i].contains("template")) continue;  // a template within: its own file's ids
        stack.push_back({&list[i], join(path, entry_name(list[i]))});
        pointers.push_back(at + "/children/" + std::to_string(i));
      }
    }
  }
}

// Every fault of a scene file.
void scene_faults(const json& e, const std::string& at, const std::string& file,
                  std::vector<Fault>& out) {
  for (const char* list_key : {"components", "overrides"}) {
    if (!e.contains(list_key)) continue;
    const json& list = e[list_key];
    for (std::size_t i = 0; i < list.size(); ++i) {
      if (!list[i].contains("fields")) continue;
      const std::string base = at + "/" + list_key + "/" + std::to_string(i) + "/fields";
      std::vector<std::pair<std::string, std::string>> refs;
      find_refs(list[i]["fields"], "", refs);
      for (const auto& [sub, ref] : refs) {
        Fault f;
        f.where = file + ":" + base + sub;
        f.ref = ref;
        f.pointer = base + sub;
        for (FaultKind k : {FaultKind::removed, FaultKind::destroyed}) {
          f.kind = k;
          out.push_back(f);
        }
      }
    }
  }
  if (e.contains("template")) template_faults(e, at, out);
  if (e.contains("children"))
    for (std::size_t i = 0; i < e["children"].size(); ++i)
      scene_faults(e["children"][i], at + "/children/" + std::to_string(i), file, out);
}

// A template's references in a field value, rewritten to name the same objects from the scene.
void to_scene_scope(json& v, const std::string& copy_id,
                    const std::map<std::string, std::string>& paths) {
  if (is_ref(v)) {
    const std::string ref = v["ref"];
    const auto slash = ref.find('/');
    const std::string rest = slash == std::string::npos ? "" : ref.substr(slash + 1);
    v["ref"] = join(copy_id, join(paths.at(ref.substr(0, slash)), rest));
  } else if (v.is_structured()) {
    for (auto& item : v) to_scene_scope(item, copy_id, paths);
  }
}

// The scene file with the fault applied (and a probe naming what to destroy). `changed` is the
// JSON path of the emptied value.
json apply(const Fault& f, json scene, std::string& changed) {
  std::string probe_ref = f.ref;
  changed = f.pointer;
  if (!f.copy_pointer.empty()) {
    json& copy = scene[json::json_pointer(f.copy_pointer)];
    if (!copy.contains("id")) copy["id"] = "fault_copy";
    const std::string copy_id = copy["id"];
    probe_ref = join(copy_id, f.copy_rest);
    if (f.kind == FaultKind::removed) {
      json value = f.field_value;
      to_scene_scope(value, copy_id, f.copy_paths);
      json ov{{"type", f.type}, {"fields", {{f.field, value}}}};
      if (!f.child.empty()) ov["object"] = f.child;
      if (!copy.contains("overrides")) copy["overrides"] = json::array();
      changed = f.copy_pointer + "/overrides/" + std::to_string(copy["overrides"].size()) +
                "/fields/" + f.field;
      copy["overrides"].push_back(ov);
    }
  } else if (f.kind == FaultKind::removed) {
    scene[json::json_pointer(f.pointer)] = nullptr;
  }
  if (f.kind == FaultKind::destroyed)
    scene["objects"].push_back(
        {{"name", "FaultProbe"},
         {"components", json::array({{{"type", "FaultProbe"},
                                      {"fields", {{"target", {{"ref", probe_ref}}}}}}})}});
  return scene;
}

// What a run shows of the countdown and the robot, and what it logged.
struct Outcome {
  std::vector<std::string> clock;  // the level clock's values, in order, repeats dropped
  std::vector<std::pair<std::uint64_t, bool>> robot;  // (frame, value) of the robot's turns
  std::vector<std::string> errors;
  std::set<std::string> failed_kinds;  // component kinds whose hooks failed
  std::string destroyed;               // name of the object the fault destroyed
  std::string refused;                 // the loader's error when it refused the scene
  std::string refused_at;              // and the JSON path it named
};

Outcome run_scene(const std::string& scene, const json& file, const Fault* fault) {
  GameRun run;
  FaultProbe::register_type(run.engine.registry());
  Outcome o;
  try {
    run.engine.load_scene_json(file, scene);
  } catch (const LoadError& e) {
    o.refused = e.what();
    o.refused_at = e.path();
    return o;
  }
  if (fault && fault->kind == FaultKind::destroyed) {
    FaultProbe* probe = run.engine.find_first<FaultProbe>();
    GameObject* target = probe ? probe->target.get() : nullptr;
    EXPECT_NE(target, nullptr) << describe(*fault) << ": the probe found nothing to destroy";
    if (target) {
      o.destroyed = target->name();
      run.engine.destroy(*target);
    }
  }
  run.play(
      player_script(), scene, kRunSeconds, [](std::size_t) { return 1.0f / 60.0f; }, [] {});
  for (const json& e : run.trace_lines()) {
    const std::string ev = e["event"];
    if (ev == "text" && e["object"] == "Clock" && (o.clock.empty() || o.clock.back() != e["value"]))
      o.clock.push_back(e["value"]);
    if (ev == "anim" && e["object"] == "Robot" && e["param"] == "Rotation")
      o.robot.emplace_back(e["frame"].get<std::uint64_t>(), e["value"].get<bool>());
  }
  for (const auto& line : run.log.lines) {
    if (line.level != LogLevel::error) continue;
    o.errors.push_back(line.message);
    if (const auto on = line.message.find(" on \"");
        on != std::string::npos && line.message.find("\" failed in ") != std::string::npos)
      o.failed_kinds.insert(line.message.substr(0, on));
  }
  return o;
}

struct Tally {
  int tried = 0, survived = 0, reported = 0, refused = 0;
};

// True when every value of `want` comes in `got` in the same order (others may come between).
bool in_order(const std::vector<std::string>& want, const std::vector<std::string>& got) {
  std::size_t i = 0;
  for (const std::string& g : got)
    if (i < want.size() && g == want[i]) ++i;
  return i == want.size();
}

std::map<std::string, Tally>& tallies() {
  static std::map<std::string, Tally> t;
  return t;
}

class SceneFaults : public ::testing::TestWithParam<std::string> {
 protected:
  static void TearDownTestSuite() {
    Tally all;
    for (const auto& [scene, t] : tallies()) {
      std::printf(
          "faults in %-7s tried %4d, survived %4d (refused at load %3d), reported in the log %4d\n",
          scene.c_str(), t.tried, t.survived, t.refused, t.reported);
      all.tried += t.tried;
      all.survived += t.survived;
      all.refused += t.refused;
      all.reported += t.reported;
    }
    std::printf(
        "faults in all     tried %4d, survived %4d (refused at load %3d), reported in the log "
        "%4d\n",
        all.tried, all.survived, all.refused, all.reported);
  }
};

TEST_P(SceneFaults, EveryReferenceLostOrDestroyedIsSurvived) {
  const std::string scene = GetParam();
  const std::string file = "scenes/" + scene + ".json";
  const json original = read_json_file(real_assets() / file);
  std::vector<Fault> faults;
  const json& objects = original["objects"];
  for (std::size_t i = 0; i < objects.size(); ++i)
    scene_faults(objects[i], "/objects/" + std::to_string(i), file, faults);

  const Outcome clean = run_scene(scene, original, nullptr);
  ASSERT_TRUE(clean.errors.empty()) << scene << " logs errors without a fault: " << clean.errors[0];
  const LevelRow* level = shipped_levels().of_scene(scene);
  if (level) {
    ASSERT_FALSE(clean.clock.empty()) << scene << ": no clock in the trace";
    ASSERT_FALSE(clean.robot.empty()) << scene << ": the robot never turns";
  }
  const std::string watch_kind = level ? "TimerSoundBlood" + std::string(level->code) : "";

  Tally& tally = tallies()[scene];
  for (const Fault& f : faults) {
    SCOPED_TRACE(describe(f));
    ++tally.tried;
    std::string changed;
    const json faulty = apply(f, original, changed);
    const Outcome o = run_scene(scene, faulty, &f);
    if (!o.refused.empty()) {
      // A loader may refuse an empty value where one makes no sense (a button's binding needs
      // an object): with an error naming the field, leaving the running scene as it was.
      EXPECT_EQ(f.kind, FaultKind::removed) << "refused: " << o.refused;
      EXPECT_EQ(o.refused_at.substr(0, changed.size()), changed) << "refused: " << o.refused;
      if (f.kind == FaultKind::removed && o.refused_at.starts_with(changed)) {
        ++tally.refused;
        ++tally.survived;
      }
      continue;
    }
    bool ok = true;
    // Each failure is logged once when it happens and once more with its count at the end.
    std::map<std::string, int> seen;
    for (const std::string& e : o.errors) ++seen[e];
    for (const auto& [message, n] : seen) {
      EXPECT_EQ(n, 1) << "logged " << n << " times: " << message;
      ok = ok && n == 1;
      if (const auto r = message.rfind(" (repeated "); r != std::string::npos) {
        EXPECT_TRUE(seen.count(message.substr(0, r)))
            << "a count with no first report: " << message;
      }
    }
    if (!o.failed_kinds.empty()) ++tally.reported;
    if (level) {
      // The countdown goes on unless the clock itself is gone: every value it showed comes
      // in order (a controller stuck on a lost reference may write its own value in between).
      if (o.destroyed != "Clock") {
        EXPECT_TRUE(in_order(clean.clock, o.clock))
            << "the countdown did not go on: " << ::testing::PrintToString(o.clock);
        ok = ok && in_order(clean.clock, o.clock);
      }
      // The robot turns as before unless the watch schedule lost what it needs.
      if (!o.failed_kinds.count(watch_kind) && o.destroyed != "WatchSchedule" &&
          o.destroyed != "Robot") {
        EXPECT_EQ(o.robot, clean.robot) << "the robot did not go on";
        ok = ok && o.robot == clean.robot;
      }
    }
    if (ok) ++tally.survived;
  }
  EXPECT_GT(tally.tried, 0) << scene << " has no references to take away";
}

INSTANTIATE_TEST_SUITE_P(RealScenes, SceneFaults, ::testing::ValuesIn(real_scene_list()),
                         [](const auto& info) { return info.param; });

}  // namespace
}  // namespace rl::testing
