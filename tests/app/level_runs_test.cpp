// Level runs: a whole game played by the autoplay player is cut into its levels, and each level
// run replays on its own, in a fresh engine started where the recorded one stood as the level
// loaded, to the very trace the whole game wrote over that level: every pose, every fall, the
// win on the same frame.

#include <gtest/gtest.h>

#include <cstdio>
#include <sstream>

#include "app/autoplay.hpp"
#include "app/level_runs.hpp"
#include "app/setup/pose_trace.hpp"
#include "app/setup/setup.hpp"
#include "levels/level_catalogue.hpp"
#include "platform/engine.hpp"
#include "platform/input/input_service.hpp"
#include "real_levels.hpp"

namespace rl {
namespace {

EngineConfig config(std::uint64_t seed) {
  EngineConfig c;
  c.seed = seed;
  c.assets_root = std::filesystem::path(REDLIGHT_SOURCE_DIR) / "assets";
  return c;
}

// An engine as the headless front end sets one up, its trace (with poses) in memory.
void set_up(Engine& engine) {
  engine.trace().open_memory();
  install_game(engine);
  engine.add_system<PoseTrace>(PoseTrace::game_kinds());
  engine.load_scene_list("scenes/scenes.json");
}

// The lines of a level run's frames in a trace: after the frame that loaded the level (its load
// may have come earlier, under an advert) up to the load of the scene that followed it (the next
// frame's input is fed right after that line).
std::string run_lines(const std::string& trace, std::uint64_t first, std::uint64_t last,
                      std::string_view next_scene) {
  std::istringstream in(trace);
  std::string out;
  const std::string end = "\"event\":\"scene\",\"name\":\"" + std::string(next_scene) + "\"";
  for (std::string line; std::getline(in, line);) {
    const std::uint64_t frame = std::stoull(line.substr(line.find(':') + 1));
    if (frame <= first || frame > last) continue;
    out += line + "\n";
    if (frame == last && line.find(end) != std::string::npos) break;
  }
  return out;
}

struct PlayedGame {
  std::string trace;
  std::vector<InputRecording> won;
};

PlayedGame autoplay_game(std::uint64_t seed) {
  Engine engine(config(seed));
  set_up(engine);
  engine.load_scene_now("Menu");
  RecordingHeader session;
  session.seed = seed;
  LevelRuns runs(engine, session);
  std::FILE* quiet = std::fopen("/dev/null", "w");
  PlayedGame game;
  {
    Autoplay autoplay(engine, quiet);
    auto* input = engine.system<InputService>();
    const float dt = 1.0f / 60.0f;
    for (int f = 0; f < 60 * 600 && !autoplay.finished(); ++f) {
      runs.begin_frame(input);
      autoplay.before_frame();
      runs.frame(dt, input);
      engine.frame(dt);
      autoplay.after_frame();
      runs.after_frame();
      if (auto won = runs.take_won()) game.won.push_back(std::move(*won));
    }
    EXPECT_TRUE(autoplay.succeeded());
  }
  std::fclose(quiet);
  game.trace = engine.trace().memory();
  return game;
}

std::string replay_trace(const InputRecording& run) {
  Engine engine(config(run.header.seed));
  set_up(engine);
  engine.start_scene_at(run.header.scene, *run.header.start);
  InputReplay replay(engine, run);
  while (!replay.finished()) engine.frame(replay.before_frame());
  return engine.trace().memory();
}

TEST(LevelRuns, EachLevelOfAWholeGameReplaysOnItsOwnToTheGamesOwnTrace) {
  for (std::uint64_t seed : {1u, 3u}) {
    SCOPED_TRACE("seed " + std::to_string(seed));
    const PlayedGame game = autoplay_game(seed);
    ASSERT_EQ(game.won.size(), static_cast<std::size_t>(testing::shipped_levels().level_count()));
    for (std::size_t i = 0; i < game.won.size(); ++i) {
      const InputRecording& run = game.won[i];
      SCOPED_TRACE(run.header.scene);
      const LevelRow* row = testing::shipped_levels().of_scene(run.header.scene);
      ASSERT_NE(row, nullptr);
      EXPECT_EQ(row->level, static_cast<int>(i) + 1);
      ASSERT_TRUE(run.header.start && run.header.time_left);
      EXPECT_GT(*run.header.time_left, 0.0f);
      EXPECT_LT(*run.header.time_left, row->countdown_start);
      // The run's frames: from the one that loaded the level to the one that loaded its win.
      const std::uint64_t first = run.header.start->frame;
      const std::uint64_t last = first + run.deltas.size();
      const std::string replayed = run_lines(replay_trace(run), first, last, row->win_scene);
      const std::string played = run_lines(game.trace, first, last, row->win_scene);
      ASSERT_GT(played.size(), 10000u);
      EXPECT_TRUE(replayed == played) << "the replay's trace differs from the game's";
      EXPECT_NE(replayed.find("\"event\":\"scene\",\"name\":\"" + std::string(row->win_scene)),
                std::string::npos);
    }
  }
}

}  // namespace
}  // namespace rl
