#include "app/level_runs.hpp"

#include "levels/level_catalogue.hpp"
#include "platform/engine.hpp"
#include "platform/input/input_service.hpp"

namespace rl {

namespace {

std::uint64_t scene_loads(Engine& engine) {
  const auto* input = engine.system<InputService>();
  return input ? input->scene_loads() : 0;
}

}  // namespace

LevelRuns::LevelRuns(Engine& engine, RecordingHeader session)
    : engine_(engine), session_(std::move(session)) {
  session_.start.reset();
  session_.time_left.reset();
  // Made before the start scene's first frame: a level the game starts in is played from it.
  scene_loads_ = scene_loads(engine_);
  level_pending_ = level_catalogue(engine_).of_scene(engine_.scene_name()) != nullptr;
}

void LevelRuns::begin_frame(const InputService* input) {
  pending_clicks_.clear();
  if (run_) run_->begin_frame(input);
}

void LevelRuns::click_at(const Vec2& point, const Vec2& screen) {
  if (run_)
    run_->click_at(point, screen);
  else if (level_pending_)
    pending_clicks_.push_back({point, screen});  // the level may start with this very frame
}

void LevelRuns::close_advert() {
  // A close that lets a held level start is not the level's: its run starts after it.
  if (run_) run_->close_advert();
}

void LevelRuns::to_menu() {
  if (run_) run_->to_menu();
}

void LevelRuns::frame(float dt, const InputService* fed) {
  if (!fed) {
    // An input script drives this session: its entries belong to the whole session, not to one
    // level, so no level run could replay without it.
    run_.reset();
    level_pending_ = false;
    return;
  }
  if (level_pending_ && !engine_.scene_held()) {
    level_pending_ = false;
    RecordingHeader header = session_;
    header.scene = engine_.scene_name();
    // The clocks and random numbers as the level began to load; frames held under an advert
    // since then moved only the frame count and the application clock, so the run starts as if
    // it had loaded right before this frame.
    SceneStart start = engine_.scene_start();
    const std::uint64_t frame = engine_.frame_count();
    start.in_frame = frame > 0;
    start.frame = frame > 0 ? frame - 1 : 0;
    start.app_time = engine_.app_time();
    header.start = start;
    win_before_ = last_win(engine_);
    run_.emplace(std::move(header), std::nullopt);
    for (const PendingClick& c : pending_clicks_) run_->click_at(c.point, c.screen);
  }
  if (run_) run_->frame(dt, fed);
}

void LevelRuns::after_frame() {
  const std::uint64_t loads = scene_loads(engine_);
  if (loads == scene_loads_) return;
  // This frame's end loaded a scene: the run of the level it left is over.
  scene_loads_ = loads;
  if (run_) end_run();
  level_pending_ = level_catalogue(engine_).of_scene(engine_.scene_name()) != nullptr;
}

void LevelRuns::end_run() {
  const LevelRow* row = level_catalogue(engine_).of_scene(run_->recording().header.scene);
  const LevelResult& last = last_win(engine_);
  const bool won = row && engine_.scene_name() == row->win_scene && last.level == row->level &&
                   !(last.controller == win_before_.controller);
  if (won) {
    won_ = run_->recording();
    won_->header.time_left = last.countdown;
    won_->header.game = recording_game(engine_);
  }
  run_.reset();
}

const InputRecording* LevelRuns::current() const {
  return run_ ? &run_->recording() : nullptr;
}

std::optional<InputRecording> LevelRuns::take_won() {
  std::optional<InputRecording> out = std::move(won_);
  won_.reset();
  return out;
}

}  // namespace rl
