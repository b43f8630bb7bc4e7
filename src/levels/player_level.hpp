#pragma once
// The player's level controller (PlayerG1 ... PlayerG4): it runs the level's countdown and clock,
// catches the player who moves in a check window (the first second of each watch) or is still on
// the field in the last second, opens the game-over panel four seconds after each catch and loads
// the win scene one second after the red line is touched. Sits on the player character, next to
// PlayerInput and the character's Animator (bool "Death"); its update() runs every frame, and the
// character's collider entering a trigger tagged "LigneRed" reaches trigger_enter(). Needs the
// level sound in the scene. Every class of the family is this template over its member table; each
// keeps its own Instance.

#include <string_view>

#include "levels/countdown.hpp"
#include "levels/level_catalogue.hpp"
#include "platform/animation/animator.hpp"
#include "platform/animation/animator_id.hpp"
#include "platform/assets.hpp"
#include "platform/component.hpp"
#include "platform/ref.hpp"
#include "platform/scene_builder.hpp"
#include "platform/ui/text.hpp"

namespace rl {

class TypeRegistry;

struct PlayerTable {
  std::string_view name;  // the class name scene files use
  const LevelRow& level;
  std::string_view over_method;  // "Over1": opens the game-over panel, 4 s after a catch
  std::string_view invoke_over;  // "InvokeOver1": schedules it
  std::string_view win_method;   // "Win1": loads the win scene, 1 s after the red line
  std::string_view invoke_win;   // "InvokeWin1": schedules it

  // The check windows, in descending order: the first second of each watch window.
  constexpr std::size_t check_count() const { return level.watch_count; }
  constexpr Window check(std::size_t i) const { return level.check(i); }
};

inline constexpr PlayerTable kPlayerG1{"PlayerG1",    kLevelG1, "Over1",
                                       "InvokeOver1", "Win1",   "InvokeWin1"};
inline constexpr PlayerTable kPlayerG11{"PlayerG11",    kLevelG11, "Over11",
                                        "InvokeOver11", "Win1",    "InvokeWin1"};
inline constexpr PlayerTable kPlayerG2{"PlayerG2",    kLevelG2, "Over2",
                                       "InvokeOver2", "Win2",   "InvokeWin2"};
inline constexpr PlayerTable kPlayerG22{"PlayerG22",    kLevelG22, "Over22",
                                        "InvokeOver22", "Win2",    "InvokeWin2"};
inline constexpr PlayerTable kPlayerG3{"PlayerG3",    kLevelG3, "Over3",
                                       "InvokeOver3", "Win3",   "InvokeWin3"};
inline constexpr PlayerTable kPlayerG4{"PlayerG4",    kLevelG4, "Over4",
                                       "InvokeOver4", "Win4",   "InvokeWin4"};

// Seconds from a catch to the game-over panel, and from the red line to the win scene.
inline constexpr float kOverDelay = 4.0f;
inline constexpr float kWinDelay = 1.0f;
// The blood copy appears this far above the player (units).
inline constexpr float kBloodRaise = 1.0f;

template <const PlayerTable& Table>
class PlayerLevel : public Component {
 public:
  static constexpr const char* kKindName = Table.name.data();
  static constexpr const PlayerTable& kTable = Table;
  static void register_type(TypeRegistry& registry);

  // The controller of the level: registered at start when none is alive. Nothing reads it.
  static inline Ref<PlayerLevel> Instance;

 private:
  Ref<Animator> anim;  // the character's animator, found at start

 public:
  Ref<Text> Timer;  // the clock, from the scene

 private:
  float CountDown = 0.0f;  // seconds of the level's countdown

 public:
  Asset<Template> blood;      // the blood effect spawned at each catch
  Ref<GameObject> PanelOver;  // the game-over panel (it carries the level's Over controller)
  Ref<GameObject> Panel123;   // level display panels, shown while the level runs, hidden at a
  Ref<GameObject> PanelText;  // catch

  void start() override;
  void update() override;
  void trigger_enter(GameObject& other) override;

  // Sets the animator bool "Death".
  void Death();
  // One blood copy 1 unit above the player, unrotated, not parented and not kept.
  void hit();
  // Schedules one more call of the over method, 4 s from now.
  void InvokeOver();
  // The over method: shows PanelOver and stops the level sound.
  void Over();
  // Schedules one more call of the win method, 1 s from now.
  void InvokeWin();
  // The win method: loads the level's win scene.
  void Win();

  // The countdown as this frame's update left it (seconds), for tools and tests.
  float countdown() const { return CountDown; }

 private:
  void death_sequence();
  static constexpr int kHashDeath = animator_id("Death");
};

using PlayerG1 = PlayerLevel<kPlayerG1>;
using PlayerG11 = PlayerLevel<kPlayerG11>;
using PlayerG2 = PlayerLevel<kPlayerG2>;
using PlayerG22 = PlayerLevel<kPlayerG22>;
using PlayerG3 = PlayerLevel<kPlayerG3>;
using PlayerG4 = PlayerLevel<kPlayerG4>;

extern template class PlayerLevel<kPlayerG1>;
extern template class PlayerLevel<kPlayerG11>;
extern template class PlayerLevel<kPlayerG2>;
extern template class PlayerLevel<kPlayerG22>;
extern template class PlayerLevel<kPlayerG3>;
extern template class PlayerLevel<kPlayerG4>;

}  // namespace rl
