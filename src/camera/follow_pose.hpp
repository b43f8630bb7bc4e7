#pragma once
// The copy the follow components share: world position, then world rotation, read afresh from
// the followed object. Scale and anything relative to a parent are left alone, so a follower
// under a moving parent still lands exactly on the followed pose.

#include "platform/game_object.hpp"

namespace rl {

inline void copy_world_pose(GameObject& follower, const GameObject& followed) {
  follower.set_position(followed.position());
  follower.set_rotation(followed.rotation());
}

}  // namespace rl
