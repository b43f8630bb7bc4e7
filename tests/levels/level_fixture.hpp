#pragma once
// A level scene built for tests: the level rules' objects of one level variant (the player's
// controller on a player with PlayerInput and an animator, the level sound, the robot, the watch
// schedule, the panel holder, the panels and the game-over panel) in a throwaway assets folder,
// with the whole game installed. The test steps frames by explicit deltas and reads, frame by
// frame, what the trace recorded: the countdown the frame tested, blood copies, cue restarts, the
// robot's pose at the frame's end, panels shown.

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

#include "app/setup/setup.hpp"
#include "levels/level_catalogue.hpp"
#include "levels/player_level.hpp"
#include "platform/animation/animator.hpp"
#include "platform/engine.hpp"
#include "platform/input/input_service.hpp"
#include "platform/network/network_reachability.hpp"
#include "real_levels.hpp"
#include "temp_assets.hpp"

namespace rl::testing {

using nlohmann::json;

// The component kinds of one level layout, by the names scene files use.
struct LevelKinds {
  const LevelRow* row;
  const char* player;
  const char* robot;
  const char* watch;
  const char* panels;
  const char* over;
};

inline LevelKinds kinds_of(const LevelRow& row) {
  return {&row,
          row.player.c_str(),
          row.robot.c_str(),
          row.watch_schedule.c_str(),
          row.panels.c_str(),
          row.over.c_str()};
}

// Every shipped layout's kinds, in catalogue order.
inline const std::vector<LevelKinds>& all_level_kinds() {
  static const std::vector<LevelKinds> kinds = [] {
    std::vector<LevelKinds> k;
    for (const LevelRow& row : shipped_levels().levels()) k.push_back(kinds_of(row));
    return k;
  }();
  return kinds;
}

// A shipped layout named on purpose; an unknown code fails the test that asked.
inline const LevelKinds& level_kinds(std::string_view code) {
  for (const LevelKinds& k : all_level_kinds())
    if (k.row->code == code) return k;
  throw std::invalid_argument("the shipped levels have no layout " + std::string(code));
}

inline std::string read_file(const std::filesystem::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// What one frame did, as the trace and the components tell it.
struct FrameRecord {
  std::uint64_t frame = 0;
  double scene_time = 0.0;                 // the frame's scene time
  float countdown = 0.0f;                  // the player's countdown the frame's update tested
  int blood = 0;                           // blood copies spawned
  int cue_plays = 0;                       // cue sound (re)started
  bool turned = false;                     // robot turned at the frame's end
  std::vector<std::string> shown, hidden;  // objects whose own active flag changed
  std::vector<std::string> scenes;         // scenes loaded at the frame's end
  std::vector<std::string> texts;          // clock values written
  bool shows(const std::string& name) const {
    return std::find(shown.begin(), shown.end(), name) != shown.end();
  }
};

class LevelHarness {
 public:
  LevelHarness() : engine(make_config()) {
    assets.copy_levels();
    install_game(engine);
    engine.log().add_sink(log.sink());
    engine.trace().open_memory();
    copy_asset("animators/robot.json");
    assets.write("animators/player_test.json", R"({
      "parameters": [{"name": "Death", "type": "bool"}],
      "clips": {"stand": {"length": 1, "loop": true}},
      "states": [{"name": "Standing", "clip": "stand"}],
      "default_state": "Standing"})");
    assets.write("templates/blood.json", R"({"object": {"name": "Blood", "lifetime": 1.5}})");
    assets.write("audio/test.json", R"({"length": 0.5})");
  }

  EngineConfig make_config() {
    EngineConfig c;
    c.assets_root = assets.root();
    return c;
  }
  void copy_asset(const std::string& path) {
    assets.write(path, read_file(std::filesystem::path(REDLIGHT_SOURCE_DIR) / "assets" / path));
  }

  static json ref(const std::string& id) { return json{{"ref", id}}; }
  static json object(const std::string& id, const std::string& name,
                     json components = json::array(), json children = json::array()) {
    json o{{"id", id}, {"name", name}};
    if (!components.empty()) o["components"] = components;
    if (!children.empty()) o["children"] = children;
    return o;
  }
  static json comp(const std::string& type, json fields = json::object()) {
    json c{{"type", type}};
    if (!fields.empty()) c["fields"] = fields;
    return c;
  }

  // The level scene of `kinds`: everything its level rules need. Without `with_watch` the watch
  // schedule is left out (so the only delayed calls are the player controller's).
  json level_scene(const LevelKinds& k, bool with_watch = true) const {
    json objects = json::array();
    objects.push_back(object("rig", "Rig", json::array({comp("FreeLookRig")})));
    objects.push_back(
        object("player", "Player",
               json::array({comp("PlayerInput", {{"keyboardAndMouseCamera1", ref("rig")}}),
                            comp("Animator", {{"controller", "animators/player_test.json"}}),
                            comp(k.player, {{"Timer", ref("clock")},
                                            {"blood", "templates/blood.json"},
                                            {"PanelOver", ref("panel_over")},
                                            {"Panel123", ref("panel123")},
                                            {"PanelText", ref("panel_text")}})})));
    objects.push_back(
        object("level_sound", "LevelSound",
               json::array({comp("AudioSource", {{"clip", "audio/test.json"}, {"loop", true}}),
                            comp("Audi")})));
    objects.push_back(object(
        "robot", "Robot",
        json::array({comp("Animator", {{"controller", "animators/robot.json"}}), comp(k.robot)})));
    if (with_watch)
      objects.push_back(object("watch", "WatchSchedule",
                               json::array({comp("AudioSource", {{"clip", "audio/test.json"}}),
                                            comp(k.watch, {{"Timer", ref("clock2")}})})));
    objects.push_back(object("panels", "LevelPanels",
                             json::array({comp(k.panels, {{"PanelRed", ref("panel_red")},
                                                          {"PanelWin", ref("panel_win")}})})));
    objects.push_back(object("clock", "Clock", json::array({comp("Text")})));
    objects.push_back(object("clock2", "ScheduleClock", json::array({comp("Text")})));
    objects.push_back(object("panel123", "Panel123"));
    objects.push_back(object("panel_text", "PanelText"));
    objects.push_back(object("panel_red", "PanelRed"));
    objects.push_back(object("panel_win", "PanelWin"));
    json over = object("panel_over", "PanelOver",
                       json::array({comp(k.over, {{"PanelInternet", ref("over_internet")}})}),
                       json::array({object("over_internet", "PanelInternet")}));
    objects.push_back(over);
    objects.push_back(object("line", "FinishLine"));
    objects.back()["tag"] = "LigneRed";
    return json{{"objects", objects}};
  }

  // Writes `scenes` (name -> file) plus an empty scene for every other name of the build, sets
  // the scene list and loads `first`.
  void install_scenes(const std::map<std::string, json>& scenes, const std::string& first) {
    std::vector<std::string> names = {"Menu"};
    for (const LevelRow& row : shipped_levels().levels()) names.push_back(row.scene);
    for (const std::string& win : shipped_levels().win_scenes()) names.push_back(win);
    for (const auto& [name, file] : scenes) {
      if (std::find(names.begin(), names.end(), name) == names.end()) names.push_back(name);
    }
    for (const std::string& n : names) {
      auto it = scenes.find(n);
      assets.write("scenes/" + n + ".json",
                   it != scenes.end() ? it->second.dump() : std::string(R"({"objects": []})"));
    }
    engine.set_scene_list(names);
    engine.load_scene_now(first);
  }

  void load_level(const LevelKinds& k, bool with_watch = true) {
    kinds_ = &k;
    install_scenes({{std::string(k.row->scene), level_scene(k, with_watch)}},
                   std::string(k.row->scene));
  }

  // --- reading the level ---
  // The countdown the next frame's update tests (the start value before the controller starts).
  float countdown() const {
    float c = 0.0f;
    engine.for_each_object([&](GameObject& o) {
      for (const auto& comp : o.components())
        if (comp->type().name == kinds_->player)
          c = comp->started() ? read_countdown(*comp) : kinds_->row->countdown_start;
    });
    return c;
  }
  bool robot_turned() const {
    for (const auto& o : engine.scene()->objects())
      if (o->name() == "Robot")
        if (auto* a = o->get_component<Animator>())
          return a->get_bool(std::string_view("Rotation"));
    return false;
  }
  GameObject& named(const std::string& name) const {
    GameObject* o = engine.find_object(name);
    if (!o) throw std::runtime_error("no object " + name);
    return *o;
  }

  void set_stick(Vec2 v) {
    InputService* input = engine.system<InputService>();
    input->set_active_device(InputDeviceKind::touch);
    input->set_left_stick(InputDeviceKind::touch, v);
  }
  void set_network(Reachability r) { engine.system<NetworkReachability>()->set(r); }

  // Steps one frame and returns what it did.
  FrameRecord step(float dt) {
    FrameRecord r;
    r.frame = engine.frame_count();
    if (kinds_) r.countdown = countdown();
    engine.frame(dt);
    r.scene_time = engine.scene_time();
    const std::string& mem = engine.trace().memory();
    std::istringstream in(mem.substr(read_));
    read_ = mem.size();
    for (std::string line; std::getline(in, line);) {
      if (line.empty()) continue;
      const json e = json::parse(line);
      lines.push_back(e);
      const std::string ev = e["event"];
      if (ev == "spawn" && e["template"] == "templates/blood.json") ++r.blood;
      if (ev == "audio" && e["object"] == "WatchSchedule" && e["action"] == "play") ++r.cue_plays;
      if (ev == "active") (e["value"].get<bool>() ? r.shown : r.hidden).push_back(e["object"]);
      if (ev == "scene") r.scenes.push_back(e["name"]);
      if (ev == "text" && e["object"] == "Clock") r.texts.push_back(e["value"]);
    }
    r.turned = robot_turned();
    return r;
  }
  std::vector<FrameRecord> run(int frames, float dt) {
    std::vector<FrameRecord> out;
    for (int i = 0; i < frames; ++i) out.push_back(step(dt));
    return out;
  }
  // Steps frames of `dt` and then one shorter one, so that the next frame tests exactly
  // `target` (reached by exact float subtraction while the countdown is within a factor of two).
  std::vector<FrameRecord> run_to(float target, float dt = 1.0f / 60.0f) {
    std::vector<FrameRecord> out;
    while (countdown() - dt > target) out.push_back(step(dt));
    if (countdown() > target) out.push_back(step(countdown() - target));
    return out;
  }
  // Lines of the trace with this event (read so far).
  std::vector<json> events(const std::string& name) const {
    std::vector<json> out;
    for (const json& e : lines)
      if (e["event"] == name) out.push_back(e);
    return out;
  }

  TempAssets assets;
  LogCapture log;
  Engine engine;
  std::vector<json> lines;

 private:
  static float read_countdown(const Component& c) {
    return static_cast<const PlayerLevel&>(c).countdown();
  }
  const LevelKinds* kinds_ = nullptr;
  std::size_t read_ = 0;
};

}  // namespace rl::testing
