/*
 * Plays a kept run beside the live level. The constructor sets up a private engine from the
 * recording's header, loads the scene and attaches the replay; follow() then advances that engine,
 * and the drawing queries read where it has got to. ghost_of_best_run() makes one only for a scene
 * in the level catalogue that has a usable kept run.
 */
#include "app/ghost.hpp"

#include <algorithm>

#include "app/best_runs.hpp"
#include "app/headless.hpp"
#include "app/setup/setup.hpp"
#include "levels/level_catalogue.hpp"
#include "platform/due_time.hpp"
#include "platform/load_error.hpp"
#include "player/player_controller.hpp"

namespace rl {

namespace {

EngineConfig config_of(const InputRecording& run, const std::filesystem::path& assets_root) {
  EngineConfig c;
  c.seed = run.header.seed;
  c.assets_root = assets_root;
  return c;
}

// The run fades out over its last half second: its win scene loads at its end.
constexpr double kFadeSeconds = 0.5;

}  // namespace

Ghost::Ghost(const InputRecording& run, const std::filesystem::path& assets_root)
    : engine_(config_of(run, assets_root)),
      scene_(run.header.scene),
      time_left_(run.header.time_left.value_or(0.0f)) {
  install_game(engine_);
  HeadlessOptions services;
  services.ads = run.header.ads;
  services.ad_seconds = run.header.ad_seconds;
  services.offline = run.header.offline;
  configure_services(engine_, services);
  blend_ = &engine_.add_system<PoseBlend>();
  engine_.load_scene_list("scenes/scenes.json");
  if (run.header.start)
    engine_.start_scene_at(scene_, *run.header.start);
  else
    engine_.load_scene_now(scene_);
  replay_ = std::make_unique<InputReplay>(engine_, run);
  // Scene time at the run's last frame: the first frame is at 0.
  for (std::size_t i = 1; i < run.deltas.size(); ++i) run_length_ += run.deltas[i];
  if (auto* player = engine_.find_first<PlayerController>())
    player_ = Ref<GameObject>(player->object());
}

Ghost::~Ghost() = default;

void Ghost::follow(double scene_time) {
  while (!replay_->finished()) {
    // The first frame runs unconditionally, and later ones only once their end is due. With
    // recorded deltas of 1/30 s and a live game at 60 frames a second, about every second call
    // steps.
    if (started_ && !is_due(engine_.scene_time() + replay_->next_delta(), scene_time)) break;
    engine_.frame(replay_->before_frame());
    started_ = true;
  }
}

const GameObject* Ghost::figure() const {
  // The run's win loads another scene, so the name is compared before the player is handed out.
  if (!started_ || engine_.scene_name() != scene_) return nullptr;
  return player_.get();
}

const Animator* Ghost::animator() const {
  const GameObject* o = figure();
  return o ? o->get_component<Animator>() : nullptr;
}

DrawnPose Ghost::drawn(double scene_time) const {
  const GameObject* o = figure();
  if (!o) return {};
  const double ahead = std::max(0.0, scene_time - engine_.scene_time());
  // If the ghost stands a quarter into a fixed step and the live time is half a step ahead, the
  // fraction is 0.75. The limit of 1 keeps the figure from being drawn past its last computed
  // pose.
  const float fraction = static_cast<float>(
      std::clamp(engine_.fixed_step_fraction() + ahead / engine_.fixed_delta_time(), 0.0, 1.0));
  return blend_->drawn(*o, fraction);
}

float Ghost::opacity(double scene_time) const {
  // For a run of 20 s this gives 0.5 at 19.75 s.
  return static_cast<float>(std::clamp((run_length_ - scene_time) / kFadeSeconds, 0.0, 1.0));
}

std::unique_ptr<Ghost> ghost_of_best_run(Engine& live, bool enabled) {
  if (!enabled || !level_catalogue(live).of_scene(live.scene_name())) return nullptr;
  std::optional<InputRecording> best = BestRuns::load(live.scene_name(), live);
  if (!best) return nullptr;
  try {
    return std::make_unique<Ghost>(*best, live.assets().root());
  } catch (const LoadError&) {
    return nullptr;  // a scene it names no longer loads: as stale as a changed fingerprint
  }
}

}  // namespace rl
