#pragma once
// The next-level controller of a win scene (Win1, Win11, Win2, Win22, Win3). nextLevel() is
// bound to the scene's next-level button: it loads the next level and asks the ad controller for
// an interstitial. Win1, Win2 and Win3 are behind the network gate and show their no-internet
// panel when it fails; Win11 and Win22 have no gate and no panel. "Win4" has no controller: it
// ends the game. Each class keeps its own Instance.

#include <string_view>

#include "platform/component.hpp"
#include "platform/game_object.hpp"
#include "platform/ref.hpp"

namespace rl {

class TypeRegistry;

struct WinTable {
  std::string_view name;        // the class name scene files use
  std::string_view next_scene;  // the level the button loads
  bool gated = true;            // behind the network gate, with a no-internet panel
};

inline constexpr WinTable kWin1{"Win1", "Game2", true};
inline constexpr WinTable kWin11{"Win11", "Game2", false};
inline constexpr WinTable kWin2{"Win2", "Game3", true};
inline constexpr WinTable kWin22{"Win22", "Game3", false};
inline constexpr WinTable kWin3{"Win3", "Game4", true};

template <const WinTable& Table>
class WinController : public Component {
 public:
  static constexpr const char* kKindName = Table.name.data();
  static constexpr const WinTable& kTable = Table;
  static void register_type(TypeRegistry& registry);

  // The controller: registered at start when none is alive. Nothing reads it.
  static inline Ref<WinController> Instance;
  // The no-internet panel, from the scene; only the gated classes have this field.
  Ref<GameObject> PanelInternet;

  void start() override;
  void nextLevel();
};

using Win1 = WinController<kWin1>;
using Win11 = WinController<kWin11>;
using Win2 = WinController<kWin2>;
using Win22 = WinController<kWin22>;
using Win3 = WinController<kWin3>;

extern template class WinController<kWin1>;
extern template class WinController<kWin11>;
extern template class WinController<kWin2>;
extern template class WinController<kWin22>;
extern template class WinController<kWin3>;

}  // namespace rl
