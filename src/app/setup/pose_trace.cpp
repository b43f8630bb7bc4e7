/*
 * Writes "pose" and "grounded" events to the engine's trace. Each fixed step, frame and late frame
 * compares grounded flags with the last ones seen, and the late frame also writes poses when one
 * is due in scene time.
 */
#include "app/setup/pose_trace.hpp"

#include <algorithm>
#include <cmath>

#include "platform/due_time.hpp"
#include "platform/game_object.hpp"
#include "platform/type_registry.hpp"
#include "player/player_controller.hpp"

namespace rl {

void TracePose::register_type(TypeRegistry& r) {
  r.add<TracePose>("TracePose");
}

PoseTrace::PoseTrace(Kinds kinds) : kinds_(std::move(kinds)) {
  // Added to whatever kinds the caller gave, so the marker works with each set.
  kinds_.names.push_back(TracePose::kKindName);
  grounded_.reserve(8);
}

PoseTrace::Kinds PoseTrace::game_kinds() {
  return {{PlayerController::kKindName, "NavAgent"}, {"Rebot"}};
}

bool PoseTrace::traced(const GameObject& o) const {
  for (const auto& c : o.components()) {
    const std::string& kind = c->type().name;
    if (std::find(kinds_.names.begin(), kinds_.names.end(), kind) != kinds_.names.end())
      return true;
    for (const std::string& p : kinds_.prefixes)
      if (kind.rfind(p, 0) == 0) return true;
  }
  return false;
}

// Poses are counted per scene; grounded_ needs no reset, as check_grounded drops handles that no
// longer resolve.
void PoseTrace::scene_loaded(Engine&) {
  next_pose_ = 0;
}

void PoseTrace::check_grounded(Engine& engine) {
  if (!engine.trace().on()) return;
  engine.for_each_object([&](GameObject& o) {
    if (!o.active_in_hierarchy()) return;
    const PlayerController* pc = o.get_component<PlayerController>();
    if (!pc) return;
    auto it = std::find_if(grounded_.begin(), grounded_.end(),
                           [&](const Watch& w) { return w.object == o.handle(); });
    if (it == grounded_.end()) {
      // First sight: the motor starts grounded; a character that is not is a change.
      grounded_.push_back({o.handle(), true});
      // push_back may have moved the storage, so the iterator is taken again.
      it = grounded_.end() - 1;
    }
    if (it->grounded != pc->grounded()) {
      it->grounded = pc->grounded();
      engine.trace().event("grounded").field("object", o.name()).field("value", it->grounded);
    }
  });
  std::erase_if(grounded_,
                [](const Watch& w) { return HandleTable::resolve(w.object) == nullptr; });
}

void PoseTrace::fixed_step(Engine& engine) {
  check_grounded(engine);
}

void PoseTrace::frame(Engine& engine) {
  check_grounded(engine);
}

void PoseTrace::late_frame(Engine& engine) {
  check_grounded(engine);
  // Multiplying the index, rather than adding up intervals, keeps rounding errors from building
  // up.
  auto due = [this] { return static_cast<double>(next_pose_) * kInterval; };
  // A long frame gives one pose per object, not a backlog: going from 0.05 to 0.35 s with
  // next_pose_ at 1 passes 0.1, 0.2 and 0.3, writes once and leaves 4.
  if (!engine.trace().on() || !is_due(due(), engine.scene_time())) return;
  while (is_due(due(), engine.scene_time())) ++next_pose_;
  engine.for_each_object([&](GameObject& o) {
    if (!o.active_in_hierarchy() || !traced(o)) return;
    // Yaw is 0 facing +z and 90 facing +x.
    const Vec3 f = o.forward();
    engine.trace()
        .event("pose")
        .field("object", o.name())
        .field("position", o.position())
        .field("yaw", std::atan2(f.x, f.z) * kRadToDeg);
  });
}

}  // namespace rl
