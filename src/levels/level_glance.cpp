#include "levels/level_glance.hpp"

#include <algorithm>
#include <cmath>
#include <string>

#include <glm/geometric.hpp>

#include "levels/level_catalogue.hpp"
#include "levels/player_level.hpp"
#include "levels/watch_schedule.hpp"
#include "levels/watcher_robot.hpp"
#include "platform/animation/animator.hpp"
#include "platform/audio/audio_source.hpp"
#include "platform/engine.hpp"
#include "platform/type_registry.hpp"
#include "player/player_controller.hpp"

namespace rl {

namespace {

// The engine's Instance of a kind while its object is active.
template <class T>
T* active_instance(Engine& engine, const std::string& kind_name) {
  const TypeInfo* kind = engine.registry().find(kind_name);
  T* t = kind ? static_cast<T*>(engine.instance(*kind)) : nullptr;
  return t && t->object().active_in_hierarchy() ? t : nullptr;
}

bool bool_parameter(const Animator& a, int id) {
  const AnimatorRuntime* r = a.runtime();
  return r && r->has_parameter(id) && r->get_bool(id);
}

// The turn announced at countdown `c`: from the start of a watch's cue (its window's top) until
// the watch, and from the final cue's top until the final turn. Seconds until it, 0 for none.
void announced_turn(const LevelRow& row, float c, LevelGlance& g) {
  auto consider = [&](float turn, float cue_top, bool last) {
    if (c > turn && c <= cue_top && (g.turn_in == 0.0f || c - turn < g.turn_in)) {
      g.turn_in = c - turn;
      g.last_turn = last;
    }
  };
  for (const Watch& w : row.watches) consider(w.watch.hi, w.cue.hi, false);
  consider(kFinalTurn, row.final_cue.hi, true);
}
}  // namespace

void LevelGlancer::find(Engine& engine) {
  row_ = nullptr;
  controller_.reset();
  robot_.reset();
  character_.reset();
  cue_.reset();
  line_.reset();
  motor_.reset();
  reason_ = CaughtReason::none;
  for (const LevelRow& row : level_catalogue(engine).levels()) {
    PlayerLevel* c = active_instance<PlayerLevel>(engine, row.player);
    if (!c) continue;
    row_ = &row;
    controller_ = c;
    if (WatcherRobot* r = active_instance<WatcherRobot>(engine, row.robot))
      robot_ = r->object().get_component<Animator>();
    character_ = c->object().get_component<Animator>();
    motor_ = c->object().get_component<PlayerController>();
    if (const TypeInfo* kind = engine.registry().find(row.watch_schedule))
      if (auto* s = static_cast<WatchSchedule*>(engine.find_first(*kind))) cue_ = s->cue_sound;
    line_ = engine.find_with_tag("LigneRed");
    start_ = c->object().position();
    return;
  }
}

const LevelGlance& LevelGlancer::read(Engine& engine) {
  // A new scene (or the same one loaded again, whose clock starts over) is looked up afresh; a
  // level's components are found once its controller has started.
  const bool new_scene = engine.scene() != scene_ || engine.scene_time() < scene_time_;
  scene_ = engine.scene();
  scene_time_ = engine.scene_time();
  if (new_scene || !controller_) find(engine);

  glance_ = {};
  PlayerLevel* controller = controller_.get();
  if (!row_ || !controller) return glance_;
  LevelGlance& g = glance_;
  g.in_level = true;
  g.row = row_;
  g.countdown = controller->countdown();
  for (const Watch& w : g.row->watches) {
    if (w.check.holds(g.countdown)) {
      g.deadly = true;
      g.deadly_left = g.countdown - w.check.lo;
    }
  }
  if (kTimeOutWindow.holds(g.countdown)) {
    g.deadly = true;
    g.deadly_left = g.countdown - kTimeOutWindow.lo;
  }
  g.final_turn = g.countdown <= kFinalTurn;
  if (Animator* robot = robot_.get()) {
    g.robot = &robot->object();
    g.robot_turned =
        bool_parameter(*robot, animator_id("Rotation")) || robot->current_state_name() != "Idle";
  }
  if (!g.deadly && !g.final_turn)
    announced_turn(*g.row, g.countdown, g);
  else
    g.last_turn = g.final_turn;
  if (AudioSource* cue = cue_.get()) g.cue_sounding = cue->is_playing();
  g.player = &controller->object();
  if (Animator* character = character_.get())
    g.caught = bool_parameter(*character, animator_id("Death"));
  if (g.caught && reason_ == CaughtReason::none) {
    // The rules caught the player in the frame just run, which tested the countdown one frame
    // delta above the one stored now: the time-out window is [0, 1], every check window lies
    // well above it.
    reason_ = g.countdown + engine.frame_delta_time() <= kTimeOutWindow.hi + 1e-4f
                  ? CaughtReason::time_ran_out
                  : CaughtReason::moved;
  }
  g.reason = reason_;
  g.finished = controller->reached_line();
  g.finish_countdown = controller->line_countdown();
  g.clock = controller->Timer.get();
  if (GameObject* panel = controller->PanelOver.get()) {
    g.panel_over = panel;
    g.game_over = panel->active_in_hierarchy();
  }
  if (auto* motor = static_cast<PlayerController*>(motor_.get())) g.can_attack = motor->canAttack;
  if (GameObject* line = line_.get()) {
    g.finish_line = line;
    // Along the field, from where the player started to the line.
    Vec3 along = line->position() - start_;
    along.y = 0.0f;
    const float length = std::max(1e-3f, glm::length(along));
    along /= length;
    g.distance = std::max(0.0f, glm::dot(line->position() - g.player->position(), along));
    g.progress = std::clamp(1.0f - g.distance / length, 0.0f, 1.0f);
  }
  return glance_;
}

}  // namespace rl
