// The ghost of a best run: kept per layout and replaced only by a better run, drawn on the next
// try pose for pose as the run was drawn, off by the player's setting, and dropped quietly when
// the kept run no longer plays this game.

#include <gtest/gtest.h>

#include <cstdio>

#include "app/autoplay.hpp"
#include "app/best_runs.hpp"
#include "app/config_home.hpp"
#include "app/ghost.hpp"
#include "app/level_runs.hpp"
#include "app/run_link.hpp"
#include "app/setup/setup.hpp"
#include "app/stored_text.hpp"
#include "platform/engine.hpp"
#include "platform/input/input_service.hpp"
#include "platform/render/pose_blend.hpp"
#include "player/player_controller.hpp"
#include "real_levels.hpp"

namespace rl {
namespace {

using testing::ConfigHome;
using testing::shipped_assets;
using testing::ShippedScene;

// A live game as the windowed front end runs it (poses blended for drawing), in `scene`.
struct LiveGame {
  explicit LiveGame(const std::string& scene) : engine(ShippedScene::config()) {
    install_game(engine);
    blend = &engine.add_system<PoseBlend>();
    engine.load_scene_list("scenes/scenes.json");
    engine.load_scene_now(scene);
  }
  const GameObject& player() const { return engine.find_first<PlayerController>()->object(); }
  DrawnPose drawn() const { return blend->drawn(player(), engine.fixed_step_fraction()); }
  Engine engine;
  const PoseBlend* blend = nullptr;
};

struct PlayedRun {
  InputRecording run;
  std::vector<DrawnPose> drawn;  // the player as each of the run's frames drew it
};

// Game1 won by the autoplay player, at 60 frames a second, and its player's drawn poses.
const PlayedRun& won_game1() {
  static const PlayedRun played = [] {
    PlayedRun out;
    LiveGame live("Game1");
    LevelRuns runs(live.engine, RecordingHeader{});
    std::FILE* quiet = std::fopen("/dev/null", "w");
    {
      Autoplay autoplay(live.engine, quiet);
      auto* input = live.engine.system<InputService>();
      for (int f = 0; f < 60 * 60; ++f) {
        runs.begin_frame(input);
        autoplay.before_frame();
        runs.frame(1.0f / 60.0f, input);
        live.engine.frame(1.0f / 60.0f);
        autoplay.after_frame();
        runs.after_frame();
        if (auto won = runs.take_won()) {
          out.run = std::move(*won);
          break;
        }
        out.drawn.push_back(live.drawn());
      }
    }
    std::fclose(quiet);
    return out;
  }();
  return played;
}

bool same_pose(const DrawnPose& a, const DrawnPose& b) {
  return a.position == b.position && a.rotation == b.rotation;
}

TEST(Ghost, OnTheNextTryTheGhostIsDrawnAsTheRunWasPoseForPose) {
  const PlayedRun& best = won_game1();
  ASSERT_TRUE(best.run.header.time_left);
  ASSERT_EQ(best.drawn.size() + 1, best.run.deltas.size());
  // The next try at the same frame rate: the player stands still, the ghost runs. The live
  // game's trace is the one it writes with no ghost beside it.
  std::string alone;
  {
    LiveGame live("Game1");
    live.engine.trace().open_memory();
    for (std::size_t i = 0; i <= best.drawn.size(); ++i) live.engine.frame(1.0f / 60.0f);
    alone = live.engine.trace().memory();
  }
  {
    LiveGame live("Game1");
    live.engine.trace().open_memory();
    Ghost ghost(best.run, shipped_assets());
    EXPECT_EQ(ghost.figure(), nullptr) << "no pose before the level's first frame";
    for (std::size_t i = 0; i < best.drawn.size(); ++i) {
      live.engine.frame(1.0f / 60.0f);
      ghost.follow(live.engine.scene_time());
      ASSERT_NE(ghost.figure(), nullptr) << "frame " << i;
      ASSERT_TRUE(same_pose(ghost.drawn(live.engine.scene_time()), best.drawn[i])) << "frame " << i;
    }
    EXPECT_FLOAT_EQ(ghost.time_left(), *best.run.header.time_left);
    EXPECT_LT(ghost.opacity(live.engine.scene_time()), 0.1f) << "it fades out at its win";
    // The live player never moved: the ghost's run is its own.
    EXPECT_GT(best.drawn.back().position.z - live.player().position().z, 100.0f);
    live.engine.frame(1.0f / 60.0f);
    ghost.follow(live.engine.scene_time());
    EXPECT_EQ(ghost.figure(), nullptr) << "the run has left the level";
    EXPECT_TRUE(live.engine.trace().memory() == alone) << "the ghost changed the live game";
  }
  // At twice the frame rate the ghost steps every other frame, and is drawn in between.
  {
    LiveGame live("Game1");
    Ghost ghost(best.run, shipped_assets());
    const float dt = 1.0f / 120.0f;
    for (std::size_t i = 0; i + 1 < 2 * best.drawn.size(); ++i) {
      live.engine.frame(dt);
      ghost.follow(live.engine.scene_time());
      const DrawnPose pose = ghost.drawn(live.engine.scene_time());
      if (i % 2 == 0) {
        // 2k frames of 1/120 s sum to k frames of 1/60 s only to rounding: near, not equal.
        ASSERT_LT(glm::length(pose.position - best.drawn[i / 2].position), 1e-3f) << i;
      } else {
        const Vec3 a = best.drawn[i / 2].position, b = best.drawn[i / 2 + 1].position;
        ASSERT_LE(glm::length(pose.position - a), glm::length(b - a) + 1e-3f) << i;
        ASSERT_LE(glm::length(pose.position - b), glm::length(b - a) + 1e-3f) << i;
      }
    }
  }
}

TEST(Ghost, TheBestRunIsKeptAndReplacedOnlyByABetterOne) {
  ConfigHome home;
  LiveGame live("Menu");
  auto run_with = [](float left) {
    InputRecording r = won_game1().run;
    r.header.time_left = left;
    return r;
  };
  std::string error;
  EXPECT_FALSE(BestRuns::load("Game1", live.engine));
  EXPECT_TRUE(BestRuns::offer(run_with(6.0f), live.engine, error)) << error;
  EXPECT_FALSE(BestRuns::offer(run_with(4.5f), live.engine, error)) << "a worse run";
  EXPECT_FALSE(BestRuns::offer(run_with(6.0f), live.engine, error)) << "only as good";
  EXPECT_EQ(*BestRuns::load("Game1", live.engine)->header.time_left, 6.0f);
  EXPECT_TRUE(BestRuns::offer(run_with(8.25f), live.engine, error)) << error;
  const std::optional<InputRecording> kept = BestRuns::load("Game1", live.engine);
  ASSERT_TRUE(kept);
  EXPECT_EQ(*kept->header.time_left, 8.25f);
  EXPECT_EQ(kept->deltas, won_game1().run.deltas);
  // Each layout keeps its own.
  EXPECT_FALSE(BestRuns::load("Game11", live.engine));
  // What is kept is the link's form: a player can open it as a link.
  std::string read_error;
  const auto text = read_stored_text(BestRuns::stored_name("Game1"), 1 << 20, read_error);
  ASSERT_TRUE(text);
  EXPECT_TRUE(text->starts_with("run="));
}

TEST(Ghost, TheSettingTurnsItOffAndAKeptRunThatNoLongerPlaysIsDropped) {
  ConfigHome home;
  std::string error;
  {
    LiveGame live("Game1");
    EXPECT_EQ(ghost_of_best_run(live.engine, true), nullptr) << "nothing kept yet";
    ASSERT_TRUE(BestRuns::offer(won_game1().run, live.engine, error)) << error;
  }
  {
    LiveGame live("Game1");
    EXPECT_EQ(ghost_of_best_run(live.engine, false), nullptr) << "ghosts are off";
    const std::unique_ptr<Ghost> ghost = ghost_of_best_run(live.engine, true);
    ASSERT_NE(ghost, nullptr);
    EXPECT_EQ(ghost->scene(), "Game1");
  }
  {
    LiveGame live("Game11");
    EXPECT_EQ(ghost_of_best_run(live.engine, true), nullptr) << "another layout's run";
  }
  // A kept run of another version of the game (or of other game files) would not play the same:
  // it is as none, and the next run to reach the line takes its place however slow.
  {
    LiveGame live("Game1");
    InputRecording stale = won_game1().run;
    stale.header.game->version = "0.9";
    stale.header.time_left = 20.0f;
    ASSERT_TRUE(write_stored_text(BestRuns::stored_name("Game1"),
                                  run_link("", stale, live.engine.assets()).substr(1), error));
    EXPECT_EQ(ghost_of_best_run(live.engine, true), nullptr);
    InputRecording slower = won_game1().run;
    slower.header.time_left = 0.5f;
    EXPECT_TRUE(BestRuns::offer(slower, live.engine, error)) << error;
    EXPECT_NE(ghost_of_best_run(live.engine, true), nullptr);
  }
  // A kept run that cannot be read any more (damaged, or of a game that wrote runs another way)
  // is as none too: no ghost, no message, and the next run to reach the line takes its place.
  const std::string name = BestRuns::stored_name("Game1");
  std::string read_error;
  std::string text = *read_stored_text(name, 1 << 20, read_error);
  text[text.size() / 2] = text[text.size() / 2] == 'A' ? 'B' : 'A';
  ASSERT_TRUE(write_stored_text(name, text, error)) << error;
  LiveGame live("Game1");
  EXPECT_EQ(ghost_of_best_run(live.engine, true), nullptr);
  InputRecording slower = won_game1().run;
  slower.header.time_left = 0.5f;
  EXPECT_TRUE(BestRuns::offer(slower, live.engine, error)) << error;
}

}  // namespace
}  // namespace rl
