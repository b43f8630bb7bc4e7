/*
 * Runs the retry button of a level's game-over panel: the layout row attached to the kind at
 * registration decides which scene is loaded and whether a rewarded video is asked for.
 */
#include "levels/game_over_panel.hpp"

#include "ads/ad_controller.hpp"
#include "levels/network_gate.hpp"
#include "platform/engine.hpp"
#include "platform/game_object.hpp"
#include "platform/type_registry.hpp"

namespace rl {

void GameOverPanel::register_kind(TypeRegistry& r, const LevelRow& row) {
  // Registered once per layout under row.over, so one C++ class serves several kinds, told apart
  // by their row.
  r.add<GameOverPanel>(row.over)
      .data(row)
      .field("PanelInternet", &GameOverPanel::PanelInternet)
      .method<&GameOverPanel::Restart>("Restart");
}

Ref<GameOverPanel> GameOverPanel::Instance(Engine& engine, const TypeInfo& kind) {
  return engine.instance<GameOverPanel>(kind);
}

void GameOverPanel::start() {
  engine().claim_instance(*this);
  PanelInternet->set_active(false);
}

void GameOverPanel::Restart() {
  // A closed gate leaves before the scene load and the advert.
  if (!network_gate(engine())) {
    PanelInternet->set_active(true);
    return;
  }
  const LevelRow& row = type().data<LevelRow>();
  engine().load_scene(row.retry_scene);
  if (row.retry_advert != RetryAdvert::rewarded) return;
  // As the win scenes: without a menu before the level there is no ad controller, and no advert.
  if (Ref<AdController> ads = AdController::Instance(engine())) ads->Showreward();
}

}  // namespace rl
