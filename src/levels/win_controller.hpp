#pragma once
// The next-level controller of a win scene (Win1, Win11, Win2, Win22, Win3). nextLevel() is
// bound to the scene's next-level button: it loads the next level and asks the ad controller for
// an interstitial. Win1, Win2 and Win3 are behind the network gate and show their no-internet
// panel when it fails; Win11 and Win22 have no gate and no panel. A win scene uses the gated
// controller of its own name; the win scene of the last level ("Win4") has none: it ends the
// game. One class per row below; each keeps its own Instance. The scene generator reads the rows.

#include <array>
#include <cstddef>
#include <string>
#include <string_view>

#include "ads/ad_controller.hpp"
#include "levels/level_catalogue.hpp"
#include "levels/network_gate.hpp"
#include "platform/component.hpp"
#include "platform/engine.hpp"
#include "platform/game_object.hpp"
#include "platform/ref.hpp"
#include "platform/type_registry.hpp"

namespace rl {

struct WinRow {
  std::string_view name;        // the class name scene files use
  std::string_view next_scene;  // the level the button loads
  bool gated = true;            // behind the network gate, with a no-internet panel
};

// clang-format off
inline constexpr auto kWinRows = std::to_array<WinRow>({
    {.name = "Win1", .next_scene = "Game2", .gated = true},
    {.name = "Win11", .next_scene = "Game2", .gated = false},
    {.name = "Win2", .next_scene = "Game3", .gated = true},
    {.name = "Win22", .next_scene = "Game3", .gated = false},
    {.name = "Win3", .next_scene = "Game4", .gated = true},
});
// clang-format on

inline constexpr std::size_t kWinCount = kWinRows.size();

// The index of a controller row by class name; kWinCount when there is none.
constexpr std::size_t win_index(std::string_view name) {
  for (std::size_t i = 0; i < kWinCount; ++i)
    if (kWinRows[i].name == name) return i;
  return kWinCount;
}

constexpr bool win_rows_well_formed() {
  for (std::size_t i = 0; i < kWinCount; ++i) {
    if (!is_level_scene(kWinRows[i].next_scene)) return false;
    for (std::size_t j = 0; j < i; ++j)
      if (kWinRows[j].name == kWinRows[i].name) return false;
  }
  return true;
}
static_assert(win_rows_well_formed(), "a next-level row repeats a name or leads to no level");

template <std::size_t Row>
class WinController : public Component {
 public:
  static constexpr const WinRow& kRow = kWinRows[Row];
  static constexpr const char* kKindName = kRow.name.data();
  static void register_type(TypeRegistry& registry);

  // The controller: registered at start when none is alive. Nothing reads it (each engine keeps its
  // own).
  static Ref<WinController> Instance(Engine& engine) { return engine.instance<WinController>(); }
  // The no-internet panel, from the scene; only the gated classes have this field.
  Ref<GameObject> PanelInternet;

  void start() override;
  void nextLevel();
};

template <std::size_t Row>
void WinController<Row>::register_type(TypeRegistry& r) {
  auto b = r.add<WinController>(std::string(kRow.name));
  if constexpr (kRow.gated) b.field("PanelInternet", &WinController::PanelInternet);
  b.template method<&WinController::nextLevel>("nextLevel");
}

template <std::size_t Row>
void WinController<Row>::start() {
  engine().claim_instance(*this);
  if constexpr (kRow.gated) PanelInternet->set_active(false);
}

template <std::size_t Row>
void WinController<Row>::nextLevel() {
  if constexpr (kRow.gated) {
    if (!network_gate(engine())) {
      PanelInternet->set_active(true);
      return;
    }
  }
  engine().load_scene(kRow.next_scene);
  AdController::Instance(engine())->Showvideo();
}

}  // namespace rl
