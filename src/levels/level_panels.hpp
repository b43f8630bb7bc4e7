#pragma once
// The level panel holder (Manager1, Manager11, Manager2, Manager3, Manager4): keeps the level's
// red panel, shown by the watch schedule from the countdown's last second on, and a win panel
// shown only on request. Both start hidden. Scene component of a level ("Game22" uses Manager2);
// does nothing per frame. Each class keeps its own Instance.

#include <string_view>

#include "platform/component.hpp"
#include "platform/game_object.hpp"
#include "platform/ref.hpp"

namespace rl {

class TypeRegistry;

struct PanelTable {
  std::string_view name;
};

inline constexpr PanelTable kManager1{"Manager1"};
inline constexpr PanelTable kManager11{"Manager11"};
inline constexpr PanelTable kManager2{"Manager2"};
inline constexpr PanelTable kManager3{"Manager3"};
inline constexpr PanelTable kManager4{"Manager4"};

template <const PanelTable& Table>
class LevelPanels : public Component {
 public:
  static constexpr const char* kKindName = Table.name.data();
  static void register_type(TypeRegistry& registry);

  // The level's panel holder: registered at start when none is alive.
  static inline Ref<LevelPanels> Instance;
  Ref<GameObject> PanelRed;  // the red panel, from the scene
  Ref<GameObject> PanelWin;  // a win panel, from the scene

  void start() override;
  void panelred();  // shows PanelRed
  void panelwin();  // shows PanelWin (for a scene's button or event)
};

using Manager1 = LevelPanels<kManager1>;
using Manager11 = LevelPanels<kManager11>;
using Manager2 = LevelPanels<kManager2>;
using Manager3 = LevelPanels<kManager3>;
using Manager4 = LevelPanels<kManager4>;

extern template class LevelPanels<kManager1>;
extern template class LevelPanels<kManager11>;
extern template class LevelPanels<kManager2>;
extern template class LevelPanels<kManager3>;
extern template class LevelPanels<kManager4>;

}  // namespace rl
