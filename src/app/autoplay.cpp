#include "app/autoplay.hpp"

#include <cmath>
#include <string_view>

#include "levels/countdown.hpp"
#include "levels/level_catalogue.hpp"
#include "levels/menu.hpp"
#include "levels/player_level.hpp"
#include "levels/watcher_robot.hpp"
#include "platform/adverts/advert_service.hpp"
#include "platform/animation/animator.hpp"
#include "platform/camera/camera_placement.hpp"
#include "platform/due_time.hpp"
#include "platform/engine.hpp"
#include "platform/input/input_service.hpp"
#include "platform/ui/ui_service.hpp"

namespace rl {

namespace {

// The stick is let go this long (seconds of countdown) before a watch window opens.
constexpr float kStopLead = 0.5f;
// Seconds a scene is shown before its button is pressed (the menu waits for the adverts to load).
constexpr double kMenuWait = 1.5;
constexpr double kWinWait = 2.0;
constexpr double kRetryWait = 1.0;
// Seconds after a press with no scene change before a shown no-internet panel counts as a dead
// end.
constexpr double kDeadEndWait = 2.0;
// A level retried this often is given up.
constexpr int kMaxRetries = 5;

// What the autoplay reads of a level scene: nothing of it is changed.
struct LevelView {
  bool ready = false;  // the level's controller has started
  float countdown = 0.0f;
  GameObject* player = nullptr;
  bool robot_turned = false;
  bool over_shown = false;
  bool caught = false;
};

LevelView view_level(Engine& engine, const LevelRow& row) {
  LevelView v;
  const TypeInfo* player_kind = engine.registry().find(row.player);
  const TypeInfo* robot_kind = engine.registry().find(row.robot);
  const auto* p =
      player_kind ? static_cast<PlayerLevel*>(engine.find_first(*player_kind)) : nullptr;
  if (!p || !p->started()) return v;
  v.ready = true;
  v.countdown = p->countdown();
  v.player = &p->object();
  if (const auto* r =
          robot_kind ? static_cast<WatcherRobot*>(engine.find_first(*robot_kind)) : nullptr)
    v.robot_turned = r->turned();
  if (GameObject* over = p->PanelOver.get()) v.over_shown = over->active_in_hierarchy();
  if (Animator* a = p->object().get_component<Animator>())
    v.caught = a->get_bool(std::string_view("Death"));
  return v;
}

bool watch_near(const LevelRow& row, float c) {
  for (const Watch& w : row.watches)
    if (w.watch.lo <= c && c <= w.watch.hi + kStopLead) return true;
  return false;
}

bool panel_shown(Engine& engine, std::string_view name) {
  bool shown = false;
  engine.for_each_object([&](GameObject& o) {
    if (o.name() == name && o.active_in_hierarchy()) shown = true;
  });
  return shown;
}

}  // namespace

Autoplay::Autoplay(Engine& engine, std::FILE* out)
    : engine_(engine), catalogue_(level_catalogue(engine)), out_(out) {
  // Line by line, so the lines and the log's keep their order.
  std::setvbuf(out_, nullptr, _IOLBF, 0);
  // The ad controller's three outcomes and every error are counted from the log.
  log_sink_ = engine_.log().add_sink([this](LogLevel level, std::string_view message) {
    if (message.starts_with("Video completed"))
      ++adverts_finished_;
    else if (message.starts_with("Video was skipped"))
      ++adverts_skipped_;
    else if (message.starts_with("Video failed"))
      ++adverts_failed_;
    else if (level == LogLevel::error)
      ++errors_;
  });
}

Autoplay::~Autoplay() {
  engine_.log().remove_sink(log_sink_);
}

void Autoplay::click(const char* name) {
  if (UiService* ui = engine_.system<UiService>()) ui->click(name);
  pressed_ = true;
  pressed_at_ = engine_.time();
}

void Autoplay::stop(const std::string& why, bool success) {
  finished_ = true;
  succeeded_ = success;
  ending_ = why;
  std::fprintf(out_, "autoplay: %s\n", why.c_str());
}

void Autoplay::on_scene(const std::string& scene) {
  if (catalogue_.of_scene(scene_) && catalogue_.is_win_scene(scene))
    std::fprintf(out_, "autoplay: %s won with %s on the clock\n", scene_.c_str(),
                 std::string(CountdownText(last_countdown_).view()).c_str());
  scene_ = scene;
  scene_started_ = engine_.time();
  pressed_ = false;
  caught_this_level_ = false;
  over_seen_at_ = -1.0;
  route_ += (route_.empty() ? "" : " > ") + scene;
  if (catalogue_.is_win_scene(scene)) ++levels_won_;
  std::fprintf(out_, "autoplay: scene %s\n", scene.c_str());
}

Vec2 Autoplay::stick_toward(const GameObject& player, const Vec3& goal) const {
  // The stick is read relative to the camera: up pushes along the camera's flat forward.
  Vec3 to = goal - player.position();
  to.y = 0.0f;
  to = normalized(to);
  Vec3 forward = kForward;
  if (const CameraPlacement* camera = engine_.system<CameraPlacement>();
      camera && camera->pose().valid) {
    Vec3 f = camera->pose().look_at - camera->pose().position;
    f.y = 0.0f;
    if (glm::length(f) > 1e-3f) forward = normalized(f);
  }
  const Vec3 right{forward.z, 0.0f, -forward.x};
  return Vec2{glm::dot(to, right), glm::dot(to, forward)};
}

void Autoplay::play_level(const LevelRow& row) {
  const LevelView v = view_level(engine_, row);
  stick_ = Vec2{0.0f};
  if (!v.ready) {
    player_state_ = "waiting";
    return;
  }
  if (v.caught && !caught_this_level_) {
    caught_this_level_ = true;
    ++catches_;
    std::fprintf(out_, "autoplay: caught in %s at countdown %.2f\n", scene_.c_str(),
                 static_cast<double>(v.countdown));
  }
  if (v.over_shown) {
    player_state_ = "game over";
    if (over_seen_at_ < 0.0) over_seen_at_ = engine_.time();
    if (pressed_ || engine_.time() - over_seen_at_ < kRetryWait) return;
    if (retries_ >= kMaxRetries) {
      stop("retried " + std::to_string(retries_) + " times; giving up", false);
      return;
    }
    ++retries_;
    click("Restart");
    return;
  }
  if (v.caught) {
    player_state_ = "caught";
    return;
  }
  // The countdown the next frame's update will test.
  const float c = v.countdown;
  last_countdown_ = c;
  const GameObject* line = engine_.find_with_tag("LigneRed");
  if (!line) {
    player_state_ = "no red line";
    return;
  }
  const bool go = c > kTimeOutWindow.hi && !watch_near(row, c) && !v.robot_turned;
  if (go) {
    const Vec3 goal{line->position().x, v.player->position().y, line->position().z + 2.0f};
    stick_ = stick_toward(*v.player, goal);
    player_state_ = "running";
  } else {
    player_state_ = "still";
  }
}

void Autoplay::before_frame() {
  // Under a video advert the game cannot be touched.
  if (finished_ || engine_.hold_asked()) return;
  if (engine_.scene_name() != scene_) on_scene(engine_.scene_name());
  const double shown = engine_.time() - scene_started_;
  stick_ = Vec2{0.0f};
  player_state_ = "-";

  if (const LevelRow* row = catalogue_.of_scene(scene_)) {
    play_level(*row);
  } else if (catalogue_.is_last_win_scene(scene_)) {
    if (shown >= kWinWait) stop("the game is won: \"" + scene_ + "\" reached", true);
  } else if (catalogue_.is_win_scene(scene_)) {
    if (!pressed_ && shown >= kWinWait) click("nextLevel");
  } else if (engine_.find_first<Menu>()) {
    if (!pressed_ && shown >= kMenuWait) click("StartButton");
  } else {
    // Not a level of the catalogue, a win scene or the menu: nothing here it knows how to play.
    stop("cannot play \"" + scene_ +
             "\": it is not a level of the catalogue, a win scene or the menu",
         false);
  }

  // A press that changed nothing and left a no-internet panel up goes nowhere.
  if (pressed_ && !finished_ && engine_.time() - pressed_at_ >= kDeadEndWait &&
      panel_shown(engine_, "PanelInternet")) {
    stop("no network: the press in \"" + scene_ +
             "\" shows the no-internet panel and the game goes nowhere",
         true);
  }

  if (InputService* input = engine_.system<InputService>()) {
    input->set_active_device(InputDeviceKind::touch);
    input->set_left_stick(InputDeviceKind::touch, stick_);
  }
}

void Autoplay::after_frame() {
  // One line a second of the program's run, adverts included (no game time passes under them).
  while (is_due(static_cast<double>(next_second_), engine_.app_time())) {
    print_second();
    ++next_second_;
  }
}

void Autoplay::print_second() {
  std::fprintf(out_, "[%4llds] %-7s", next_second_, engine_.scene_name().c_str());
  if (const LevelRow* row = catalogue_.of_scene(engine_.scene_name())) {
    const LevelView v = view_level(engine_, *row);
    const GameObject* line = engine_.find_with_tag("LigneRed");
    const float z = v.player ? v.player->position().z : 0.0f;
    std::fprintf(out_, " clock %-7s robot %-7s player %-9s at %6.1f of %.0f",
                 std::string(CountdownText(v.countdown).view()).c_str(),
                 v.robot_turned ? "watches" : "rests", player_state_, static_cast<double>(z),
                 line ? static_cast<double>(line->position().z) : 0.0);
  } else if (const AdvertService* ads = engine_.system<AdvertService>();
             ads && !ads->video_placement().empty()) {
    std::fprintf(out_, " advert %s playing", ads->video_placement().c_str());
  }
  std::fprintf(out_, "\n");
}

void Autoplay::print_summary(double wall_seconds, long peak_kib) const {
  std::fprintf(out_, "\nautoplay summary\n");
  std::fprintf(out_, "  ending:       %s\n", ending_.empty() ? "time ran out" : ending_.c_str());
  std::fprintf(out_, "  route:        %s\n", route_.c_str());
  std::fprintf(out_, "  levels won:   %d of %d\n", levels_won_, catalogue_.level_count());
  std::fprintf(out_, "  caught:       %d times, %d retries\n", catches_, retries_);
  std::fprintf(out_, "  adverts:      %d finished, %d skipped, %d failed\n", adverts_finished_,
               adverts_skipped_, adverts_failed_);
  std::fprintf(out_, "  errors:       %d logged\n", errors_);
  std::fprintf(out_, "  game time:    %.1f s in %llu frames (and %.1f s under adverts)\n",
               engine_.time(), static_cast<unsigned long long>(engine_.frame_count()),
               engine_.app_time() - engine_.time());
  std::fprintf(out_, "  wall time:    %.3f s\n", wall_seconds);
  if (peak_kib > 0) std::fprintf(out_, "  peak memory:  %.1f MiB\n", peak_kib / 1024.0);
}

}  // namespace rl
