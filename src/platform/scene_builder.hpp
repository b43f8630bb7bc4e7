#pragma once
// Builds scene objects from JSON: whole scene files and templates (objects kept as files to be
// copied into a scene when spawned). The build is all-or-nothing: objects are made into a scene
// that is not running yet, and any fault throws LoadError naming the file, the JSON path of the
// field and the reason, so the caller throws the half-built scene away and keeps the old one.
//
// A scene file:   {"objects": [ <object>, ... ]}
// A template:     {"object": <object>}
// An object:      {"id": "clock", "name": "Clock", "tag": "…", "layer": "Default" | 0,
//                  "active": true, "position": [x,y,z], "rotation": [euler degrees],
//                  "scale": [x,y,z], "template": "templates/player.json",
//                  "components": [{"type": "Text", "enabled": true, "fields": {…}}],
//                  "overrides": [{"object": "Child/Path", "type": "Kind", "fields": {…}}],
//                  "children": [ <object>, ... ], "comment": "…"}
// A template's root object may also carry "lifetime": seconds (a spawned copy removes itself
// then); no other object may. Keeping an object across scene loads is the code's call
// (Engine::keep_across_loads), not a scene field: any other key is refused.
// References in fields: {"ref": "id"} or {"ref": "id/Child/Grandchild"}, ids of the same file.
// "template" starts the object as a copy of the template (its root's components and children);
// the entry's own values, components and overrides are applied on top.

#include <cstdint>
#include <memory>
#include <string>

#include <nlohmann/json.hpp>

#include "platform/assets.hpp"

namespace rl {

// What one scene file or one template copy may make, counting every object its templates bring
// in: a few templates that each copy the next twenty times would otherwise make millions. Sized
// for the largest scene a level may be: a crowd of 10,000 copies of a figure of three objects and
// six components (a contestant: its capsule, agent, animator and class, its body and its clock),
// beside 10,000 objects and 50,000 components of its own.
inline constexpr std::size_t kMaxCrowd = 10000;
inline constexpr std::size_t kMaxBuildObjects = 10000 + 3 * kMaxCrowd;     // 40,000
inline constexpr std::size_t kMaxBuildComponents = 50000 + 6 * kMaxCrowd;  // 110,000

class Engine;
class GameObject;
class Scene;

class Template {
 public:
  static Template load(const nlohmann::json& j, const std::string& file, AssetStore& assets);
  const std::string& path() const { return path_; }
  const nlohmann::json& root() const { return root_; }
  // Seconds a spawned copy lives before it removes itself (0: until its scene ends).
  float lifetime() const { return lifetime_; }
  // Different for every template loaded (a copy keeps it): tells two templates apart that came
  // to stand at the same address.
  std::uint64_t serial() const { return serial_; }

 private:
  std::string path_;
  nlohmann::json root_;
  float lifetime_ = 0.0f;
  std::uint64_t serial_ = 0;
};

class SceneBuilder {
 public:
  explicit SceneBuilder(Engine& engine) : engine_(engine) {}

  // Reads a whole scene file into `scene` (which must not be running yet). `again`: the scene was
  // loaded before in this run, so its root objects marked "once": true are left out.
  void build_scene(const nlohmann::json& file, const std::string& file_name, Scene& scene,
                   bool again = false);
  // Makes a copy of a template in `scene`; returns its root (not yet activated).
  GameObject& build_template(const Template& tmpl, Scene& scene);
  // Checks a template by building it into a scratch scene.
  void validate(const Template& tmpl);

 private:
  Engine& engine_;
};

}  // namespace rl
