// The buzzes a player feels through a level: one short as each watch begins, one long when
// caught, none with the setting off; read from the level display's glance of each drawn frame.

#include "app/windowed/window/haptics.hpp"

#include <gtest/gtest.h>

#include <vector>

#include "app/windowed/render/draw_list.hpp"
#include "app/windowed/render/scene_view.hpp"
#include "hardening/game_run.hpp"
#include "platform/input/input_service.hpp"

namespace rl {
namespace {

struct Buzz {
  double t;  // scene time
  int ms;
};

// Game1 drawn frame after frame for `seconds`, the player running from `run_from` seconds on.
std::vector<Buzz> buzzes(bool on, double run_from, double seconds) {
  testing::GameRun game;
  game.engine.load_scene_now("Game1");
  SceneView view(nullptr);
  DrawList list;
  Haptics haptics;
  std::vector<Buzz> out;
  haptics.buzz = [&](int ms) { out.push_back({game.engine.scene_time(), ms}); };
  auto* input = game.engine.system<InputService>();
  input->set_active_device(InputDeviceKind::touch);
  for (int i = 0; i < static_cast<int>(seconds * 60); ++i) {
    if (game.engine.scene_time() >= run_from) input->set_left_stick(InputDeviceKind::touch, {0, 1});
    game.engine.frame(1.0f / 60.0f);
    view.build(game.engine, ViewState{}, 640, 360, list);
    haptics.after_frame(view.glance(), on);
  }
  return out;
}

TEST(Haptics, AShortBuzzAsEachWatchBeginsAndALongOneWhenCaught) {
  // Standing through Game1's first two watches (countdown 40 and 30): two short buzzes.
  const std::vector<Buzz> standing = buzzes(true, 1e9, 22.0);
  ASSERT_EQ(standing.size(), 2u);
  for (const Buzz& b : standing) EXPECT_EQ(b.ms, Haptics::kTurnMs);
  EXPECT_NEAR(standing[0].t, 9.0, 1.1);
  EXPECT_NEAR(standing[1].t, 19.0, 1.1);

  // Running into the first watch: its short buzz, then the long one of the catch, and nothing
  // more while caught (the game-over panel, later watches).
  const std::vector<Buzz> caught = buzzes(true, 8.0, 22.0);
  ASSERT_EQ(caught.size(), 2u);
  EXPECT_EQ(caught[0].ms, Haptics::kTurnMs);
  EXPECT_EQ(caught[1].ms, Haptics::kCaughtMs);
  EXPECT_GE(caught[1].t, caught[0].t);
  EXPECT_LE(caught[1].t, caught[0].t + 1.1) << "caught in the watch's first second";

  EXPECT_TRUE(buzzes(false, 8.0, 22.0).empty()) << "the setting off";
}

}  // namespace
}  // namespace rl
