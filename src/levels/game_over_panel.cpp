#include "levels/game_over_panel.hpp"

#include "ads/ad_controller.hpp"
#include "levels/network_gate.hpp"
#include "platform/engine.hpp"
#include "platform/type_registry.hpp"

namespace rl {

template <const OverTable& Table>
void GameOverPanel<Table>::register_type(TypeRegistry& r) {
  r.add<GameOverPanel>(std::string(Table.name))
      .field("PanelInternet", &GameOverPanel::PanelInternet)
      .template method<&GameOverPanel::Restart>("Restart");
}

template <const OverTable& Table>
void GameOverPanel<Table>::start() {
  if (!Instance) Instance = this;
  PanelInternet->set_active(false);
}

template <const OverTable& Table>
void GameOverPanel<Table>::Restart() {
  if (!network_gate(engine())) {
    PanelInternet->set_active(true);
    return;
  }
  engine().load_scene(Table.level.retry_scene);
  if constexpr (Table.level.retry_advert == RetryAdvert::rewarded)
    AdController::Instance->Showreward();
}

template class GameOverPanel<kOver1>;
template class GameOverPanel<kOver11>;
template class GameOverPanel<kOver2>;
template class GameOverPanel<kOver22>;
template class GameOverPanel<kOver3>;
template class GameOverPanel<kOver4>;

}  // namespace rl
