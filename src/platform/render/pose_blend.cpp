/*
 * Records where each object stands at the start and end of a fixed step, then takes the unreached
 * part of that movement off its current pose for drawing. before_fixed_step() must run first,
 * since fixed_step() copies its start pose into the pair to blend. Entries are indexed by handle
 * slot, and generations tell whether a slot still belongs to the same object.
 */
#include "platform/render/pose_blend.hpp"

#include <glm/gtc/quaternion.hpp>

#include "platform/game_object.hpp"

namespace rl {

void PoseBlend::before_fixed_step(Engine& engine) {
  if (!engine.scene()) return;
  for (const auto& holder : engine.scene()->objects()) {
    const GameObject& o = *holder;
    const Handle h = o.handle();
    if (h.index == 0) continue;
    // Grows past the index so that the next new slots need no resize.
    if (h.index >= entries_.size()) entries_.resize(h.index + 64);
    Entry& e = entries_[h.index];
    e.start_generation = h.generation;
    e.start = o.position();
    e.start_rotation = o.rotation();
  }
}

void PoseBlend::fixed_step(Engine& engine) {
  if (!engine.scene()) return;
  for (const auto& holder : engine.scene()->objects()) {
    const GameObject& o = *holder;
    const Handle h = o.handle();
    if (h.index == 0 || h.index >= entries_.size()) continue;
    Entry& e = entries_[h.index];
    if (e.start_generation != h.generation) {
      // Spawned during the step: nothing to blend from.
      e.generation = 0;
      continue;
    }
    e.generation = h.generation;
    e.from = e.start;
    e.from_rotation = e.start_rotation;
    e.to = o.position();
    e.to_rotation = o.rotation();
    const Vec3 d = e.to - e.from;
    const float step = glm::dot(d, d);
    // Compares squared lengths: a move of 1.5 gives 2.25, under the limit of 4, and blends; a move
    // of 3 gives 9 and does not.
    e.moved = step > 0.0f && step < kTeleportDistance * kTeleportDistance;
    // An object that turned on the spot still needs blending.
    if (!e.moved && step == 0.0f) e.moved = e.from_rotation != e.to_rotation;
  }
}

void PoseBlend::scene_unloading(Engine&) {
  for (Entry& e : entries_) e.generation = e.start_generation = 0;
}

const PoseBlend::Entry* PoseBlend::entry_of(const GameObject& o) const {
  const Handle h = o.handle();
  if (h.index == 0 || h.index >= entries_.size()) return nullptr;
  const Entry& e = entries_[h.index];
  return e.generation == h.generation && e.moved ? &e : nullptr;
}

Vec3 PoseBlend::drawn_position(const GameObject& o, float fraction) const {
  const Entry* e = entry_of(o);
  if (!e) return o.position();
  // A step from 0 to 1 at fraction 0.25 is drawn 0.75 back, at 0.25. Movement made since the step
  // is kept.
  return o.position() - (1.0f - fraction) * (e->to - e->from);
}

DrawnPose PoseBlend::drawn(const GameObject& o, float fraction) const {
  const Entry* e = entry_of(o);
  if (!e) return {o.position(), o.rotation()};
  // The rotation the step has yet to reach, taken off the pose now.
  const Quat blended = glm::slerp(e->from_rotation, e->to_rotation, fraction);
  // At fraction 1 this leaves the current rotation unchanged.
  const Quat rest = blended * glm::inverse(e->to_rotation);
  return {o.position() - (1.0f - fraction) * (e->to - e->from),
          glm::normalize(rest * o.rotation())};
}

}  // namespace rl
