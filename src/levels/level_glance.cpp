#include "levels/level_glance.hpp"

#include <algorithm>
#include <array>
#include <cmath>
#include <utility>

#include <glm/geometric.hpp>

#include "levels/level_catalogue.hpp"
#include "levels/player_level.hpp"
#include "levels/watch_schedule.hpp"
#include "levels/watcher_robot.hpp"
#include "platform/animation/animator.hpp"
#include "platform/audio/audio_source.hpp"
#include "platform/engine.hpp"
#include "player/player_controller.hpp"

namespace rl {

// One member of the level family: its controller, robot and watch schedule classes, reached
// through plain function pointers so that read() needs no template.
struct LevelMember {
  const LevelRow* row;
  Component* (*controller)(Engine&);
  float (*countdown)(const Component&);
  GameObject* (*panel_over)(const Component&);
  const Text* (*clock)(const Component&);
  bool (*reached_line)(const Component&, float& countdown);
  Animator* (*robot)(Engine&);
  AudioSource* (*cue)(Engine&);
};

namespace {

// The engine's Instance of a kind while its object is active.
template <class T>
T* instance_in(Engine& engine) {
  T* t = T::Instance(engine).get();
  return t && t->object().active_in_hierarchy() ? t : nullptr;
}

// The member of one level catalogue row.
template <std::size_t Row>
constexpr LevelMember member() {
  using Player = PlayerLevel<Row>;
  using Schedule = WatchSchedule<Row>;
  using Robot = typename Schedule::RobotClass;
  return {
      &kLevelRows[Row],
      [](Engine& e) -> Component* { return instance_in<Player>(e); },
      [](const Component& c) { return static_cast<const Player&>(c).countdown(); },
      [](const Component& c) { return static_cast<const Player&>(c).PanelOver.get(); },
      [](const Component& c) -> const Text* { return static_cast<const Player&>(c).Timer.get(); },
      [](const Component& c, float& countdown) {
        const auto& p = static_cast<const Player&>(c);
        countdown = p.line_countdown();
        return p.reached_line();
      },
      [](Engine& e) -> Animator* {
        Robot* r = instance_in<Robot>(e);
        return r ? r->object().template get_component<Animator>() : nullptr;
      },
      [](Engine& e) -> AudioSource* {
        Schedule* s = e.find_first<Schedule>();
        return s ? s->cue_sound.get() : nullptr;
      },
  };
}

template <std::size_t... Rows>
constexpr std::array<LevelMember, kLevelCount> members(std::index_sequence<Rows...>) {
  return {member<Rows>()...};
}

constexpr auto kMembers = members(std::make_index_sequence<kLevelCount>{});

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
  for (std::size_t i = 0; i < row.watch_count; ++i) consider(row.watch(i).hi, row.cue(i).hi, false);
  consider(kFinalTurn, row.final_cue.hi, true);
}
}  // namespace

void LevelGlancer::find(Engine& engine) {
  kind_ = nullptr;
  controller_.reset();
  robot_.reset();
  character_.reset();
  cue_.reset();
  line_.reset();
  motor_.reset();
  reason_ = CaughtReason::none;
  for (const LevelMember& m : kMembers) {
    Component* c = m.controller(engine);
    if (!c) continue;
    kind_ = &m;
    controller_ = c;
    robot_ = m.robot(engine);
    character_ = c->object().get_component<Animator>();
    motor_ = c->object().get_component<PlayerController>();
    cue_ = m.cue(engine);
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
  Component* controller = controller_.get();
  if (!kind_ || !controller) return glance_;
  LevelGlance& g = glance_;
  g.in_level = true;
  g.row = kind_->row;
  g.countdown = kind_->countdown(*controller);
  for (std::size_t i = 0; i < g.row->watch_count; ++i) {
    const Window check = g.row->check(i);
    if (check.holds(g.countdown)) {
      g.deadly = true;
      g.deadly_left = g.countdown - check.lo;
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
  g.finished = kind_->reached_line(*controller, g.finish_countdown);
  g.clock = kind_->clock(*controller);
  if (GameObject* panel = kind_->panel_over(*controller)) {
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
