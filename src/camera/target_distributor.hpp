#pragma once
// Divides the horizontal plane around its object into `arcsCount` equal arcs (slots) and hands
// them out to registered followers: each follower that asks gets the arc toward the point it
// wants to reach, else the nearest free arc on either side, as long as a ray from just above the
// target along the arc, as long as the follower's horizontal distance, meets no collider.
// Execution order -1: the assignment pass runs in the late update before ordinary components'
// late updates, which may read their `assignedSlot` after it. Tables are rebuilt at every enable.
//
// Bad values never reach outside the tables: `arcsCount` below 1 leaves no arcs (every search
// gives -1), and an index outside 0..arcsCount-1 given to GetDirection, FreeIndex or found in a
// follower's `assignedSlot` is ignored (GetDirection gives a zero vector). Each of these is an
// error in the log naming the object, the first time per enable.

#include <memory>
#include <vector>

#include "platform/component.hpp"
#include "platform/math.hpp"
#include "platform/ref.hpp"

namespace rl {

class TypeRegistry;

class TargetDistributor : public Component {
 public:
  static constexpr const char* kKindName = "TargetDistributor";
  static constexpr int kExecutionOrder = -1;
  static constexpr float kRayHeight = 0.4f;  // units above the target the rays start from
  static void register_type(TypeRegistry& registry);

  // One follower's request, created only by RegisterNewFollower. Shared: the owner keeps it after
  // the distributor forgets it (a re-enable), and it still names its distributor.
  struct TargetFollower {
    bool requireSlot = false;  // the owner wants a slot
    int assignedSlot = -1;     // arc index, -1 for none; written by the assignment pass
    Vec3 requiredPoint{0.0f};  // world point the owner wants to reach
    Ref<TargetDistributor> distributor;
  };

  int arcsCount = 0;  // arcs around the target; the scene sets it to 1 or more

  std::shared_ptr<TargetFollower> RegisterNewFollower();
  // Frees the follower's arc (when it names one) and removes it from the list if it is there.
  // Its `assignedSlot` is left as it was.
  void UnregisterFollower(const TargetFollower& follower);
  // Unit horizontal direction of arc `index`'s centre line (arc 0 along +z, anticlockwise seen
  // from above).
  Vec3 GetDirection(int index) const;
  // Finds, takes and returns an arc for the follower, or -1 when none is free and clear.
  int GetFreeArcIndex(const TargetFollower& follower);
  void FreeIndex(int index);

  // Inspection for tests and tools.
  bool is_free(int index) const;
  const std::vector<std::shared_ptr<TargetFollower>>& followers() const { return m_Followers; }
  float arc_degree() const { return arcDegree; }
  int arc_count() const { return static_cast<int>(m_WorldDirection.size()); }

  void enable() override;
  void late_update() override;

 protected:
  std::vector<Vec3> m_WorldDirection;  // unit, horizontal
  std::vector<bool> m_FreeArcs;
  float arcDegree = 0.0f;  // degrees per arc
  std::vector<std::shared_ptr<TargetFollower>> m_Followers;

 private:
  bool qualifies(int arc, const Vec3& origin, float distance) const;
  bool ray_blocked(const Vec3& origin, const Vec3& direction, float distance) const;
  // True when `index` names an arc; otherwise logs (first time per enable) and returns false.
  bool valid_index(int index, const char* operation) const;

  mutable bool m_ReportedBadIndex = false;
  bool m_ReportedBadPoint = false;
};

}  // namespace rl
