#pragma once
// The game-over panel controller of a level (Over1, Over11, Over2, Over22, Over3, Over4).
// Restart() is bound to the panel's retry button: behind the network gate it loads the retry
// scene (the other layout of levels 1 and 2, the same scene for levels 3 and 4) and asks the ad
// controller for a rewarded video, except from "Game1", whose retry shows none. Sits on the
// game-over panel that the player's level controller opens. One class per level layout (its
// `over` name, with the layout's row as its data); each keeps its own Instance. (The player's
// controller has over methods of the same names; they are different things.)

#include "levels/level_catalogue.hpp"
#include "platform/component.hpp"
#include "platform/ref.hpp"

namespace rl {

class Engine;
class GameObject;
class TypeRegistry;

class GameOverPanel : public Component {
 public:
  static constexpr const char* kKindName = "GameOverPanel";
  static void register_kind(TypeRegistry& registry, const LevelRow& row);

  // The controller of a kind: registered at start when none is alive. Nothing reads it (each
  // engine keeps its own).
  static Ref<GameOverPanel> Instance(Engine& engine, const TypeInfo& kind);
  Ref<GameObject> PanelInternet;  // the panel's no-internet panel, from the scene

  void start() override;
  void Restart();
};

}  // namespace rl
