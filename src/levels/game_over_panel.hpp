#pragma once
// The game-over panel controller of a level (Over1, Over11, Over2, Over22, Over3, Over4).
// Restart() is bound to the panel's retry button: behind the network gate it loads the retry
// scene (the other layout of levels 1 and 2, the same scene for levels 3 and 4) and asks the ad
// controller for a rewarded video, except from "Game1", whose retry shows none. Sits on the
// game-over panel that the player's level controller opens. Each class keeps its own Instance.
// (The player's controller has over methods of the same names; they are different things.)

#include <string_view>

#include "levels/level_catalogue.hpp"
#include "platform/component.hpp"
#include "platform/game_object.hpp"
#include "platform/ref.hpp"

namespace rl {

class TypeRegistry;

struct OverTable {
  std::string_view name;  // the class name scene files use
  const LevelRow& level;  // its retry scene and advert
};

inline constexpr OverTable kOver1{"Over1", kLevelG1};
inline constexpr OverTable kOver11{"Over11", kLevelG11};
inline constexpr OverTable kOver2{"Over2", kLevelG2};
inline constexpr OverTable kOver22{"Over22", kLevelG22};
inline constexpr OverTable kOver3{"Over3", kLevelG3};
inline constexpr OverTable kOver4{"Over4", kLevelG4};

template <const OverTable& Table>
class GameOverPanel : public Component {
 public:
  static constexpr const char* kKindName = Table.name.data();
  static constexpr const OverTable& kTable = Table;
  static void register_type(TypeRegistry& registry);

  // The controller: registered at start when none is alive. Nothing reads it.
  static inline Ref<GameOverPanel> Instance;
  Ref<GameObject> PanelInternet;  // the panel's no-internet panel, from the scene

  void start() override;
  void Restart();
};

using Over1 = GameOverPanel<kOver1>;
using Over11 = GameOverPanel<kOver11>;
using Over2 = GameOverPanel<kOver2>;
using Over22 = GameOverPanel<kOver22>;
using Over3 = GameOverPanel<kOver3>;
using Over4 = GameOverPanel<kOver4>;

extern template class GameOverPanel<kOver1>;
extern template class GameOverPanel<kOver11>;
extern template class GameOverPanel<kOver2>;
extern template class GameOverPanel<kOver22>;
extern template class GameOverPanel<kOver3>;
extern template class GameOverPanel<kOver4>;

}  // namespace rl
