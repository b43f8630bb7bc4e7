#pragma once
// The body of a walking character: an upright capsule that moves only when its owner calls
// move(), once per fixed step (the player motor does from its root-motion hook), sliding along
// walls, climbing steps up to step_offset, standing on slopes up to slope_limit, and reporting
// whether it ended on ground. It is a collider like the others (rays hit it, it enters triggers),
// but it stays upright whatever the object's rotation and ignores the object's scale. Moving the
// object by other means (a respawn) places the capsule there at the next move or fixed step.

#include <memory>

#include "platform/physics/character_capsule.hpp"
#include "platform/physics/collider.hpp"

namespace rl {

class CharacterController : public Collider {
 public:
  static constexpr const char* kKindName = "CharacterController";
  static void register_type(TypeRegistry& registry);

  // --- settings (scene fields); `center` is the capsule centre's offset from the object's
  // position along the world axes ---
  float radius = 0.5f;        // metres
  float height = 2.0f;        // metres end to end, caps included
  float slope_limit = 45.0f;  // degrees; steeper ground is a wall
  float step_offset = 0.3f;   // metres; ledges up to this high are walked onto
  float skin_width = 0.08f;   // metres kept between the capsule and what it touches

  // Moves the object by `displacement` metres with collide-and-slide; does nothing while the
  // component is disabled. The object's position is the result.
  MoveResult move(const Vec3& displacement);
  // The last move ended on ground no steeper than the slope limit.
  bool grounded() const { return grounded_; }
  // What the last move touched.
  const MoveResult& last_move() const { return last_; }

  void sync() override;
  void enable() override;

 protected:
  ColliderShape shape() const override;
  bool shape_is(const ColliderShape&) const override { return true; }  // follow_object() reshapes
  ColliderId create(PhysicsWorld& world) override;
  void release() override;

 private:
  CharacterSettings settings() const;
  void follow_object();

  std::unique_ptr<CharacterCapsule> capsule_;
  MoveResult last_;
  bool grounded_ = false;
  int layer_ = -1;
};

}  // namespace rl
