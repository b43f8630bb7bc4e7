#pragma once
// The game-over panel controller of a level (Over1, Over11, Over2, Over22, Over3, Over4).
// Restart() is bound to the panel's retry button: behind the network gate it loads the retry
// scene (the other layout of levels 1 and 2, the same scene for levels 3 and 4) and asks the ad
// controller for a rewarded video, except from "Game1", whose retry shows none. Sits on the
// game-over panel that the player's level controller opens. One class per level catalogue row;
// each keeps its own Instance. (The player's controller has over methods of the same names; they
// are different things.)

#include <cstddef>
#include <string>

#include "ads/ad_controller.hpp"
#include "levels/level_catalogue.hpp"
#include "levels/network_gate.hpp"
#include "platform/component.hpp"
#include "platform/engine.hpp"
#include "platform/game_object.hpp"
#include "platform/ref.hpp"
#include "platform/type_registry.hpp"

namespace rl {

template <std::size_t Row>
class GameOverPanel : public Component {
 public:
  static constexpr const LevelRow& kRow = kLevelRows[Row];
  static constexpr const char* kKindName = kRow.over.data();
  static void register_type(TypeRegistry& registry);

  // The controller: registered at start when none is alive. Nothing reads it (each engine keeps its
  // own).
  static Ref<GameOverPanel> Instance(Engine& engine) { return engine.instance<GameOverPanel>(); }
  Ref<GameObject> PanelInternet;  // the panel's no-internet panel, from the scene

  void start() override;
  void Restart();
};

template <std::size_t Row>
void GameOverPanel<Row>::register_type(TypeRegistry& r) {
  r.add<GameOverPanel>(std::string(kRow.over))
      .field("PanelInternet", &GameOverPanel::PanelInternet)
      .template method<&GameOverPanel::Restart>("Restart");
}

template <std::size_t Row>
void GameOverPanel<Row>::start() {
  engine().claim_instance(*this);
  PanelInternet->set_active(false);
}

template <std::size_t Row>
void GameOverPanel<Row>::Restart() {
  if (!network_gate(engine())) {
    PanelInternet->set_active(true);
    return;
  }
  engine().load_scene(kRow.retry_scene);
  if constexpr (kRow.retry_advert == RetryAdvert::rewarded)
    AdController::Instance(engine())->Showreward();
}

}  // namespace rl
