// The player character's per-fixed-step work on the Field scene: one PlayerController fixed step
// with the root-motion step it drives (ground ray, character move), and one melee sweep of four
// attack points among 100 colliders. Each reports ns per call and heap allocations per call in
// steady state (operator new and Bullet's own allocator, counted apart).

#include <benchmark/benchmark.h>

#include <cmath>
#include <string>

#include "alloc_counter.hpp"
#include "allocation_watch.hpp"
#include "app/setup/setup.hpp"
#include "platform/engine.hpp"
#include "platform/input/input_service.hpp"
#include "platform/physics/physics_allocations.hpp"
#include "platform/physics/sphere_collider.hpp"
#include "player/damageable.hpp"
#include "player/melee_weapon.hpp"
#include "player/player_controller.hpp"

namespace rl {
namespace {

EngineConfig game_config() {
  EngineConfig c;
  c.assets_root = std::string(REDLIGHT_SOURCE_DIR) + "/assets";
  return c;
}

using bench::AllocationWatch;

// Keldra on the Field, running at full stick while the camera heading turns a degree per step,
// so the character runs in a circle of about 9 units (over the floor and the step, footsteps
// sounding) and never leaves the field. Each iteration is one fixed step of the motor followed
// by the root-motion step the animator would deliver (a run's displacement at the current speed).
void BM_PlayerControllerFixedStep(benchmark::State& state) {
  install_physics_allocation_counter();
  Engine engine(game_config());
  install_game(engine);
  engine.load_scene_list("scenes/scenes.json");
  engine.load_scene_now("Field");
  auto* input = engine.system<InputService>();
  input->set_left_stick(InputDeviceKind::touch, {0.0f, 1.0f});
  for (int i = 0; i < 100; ++i) engine.frame(0.02f);  // up to speed, everything warmed
  GameObject& keldra = *engine.find_object("Keldra");
  auto& motor = *keldra.get_component<PlayerController>();
  auto& rig = *engine.find_object("KeyboardAndMouseFreeLookRig")->get_component<FreeLookRig>();
  const float dt = engine.fixed_delta_time();
  // A first lap outside the measurement: every sound voice and contact has been made once.
  for (int i = 0; i < 400; ++i) {
    rig.horizontal_axis.value += 1.0f;
    motor.fixed_step();
    motor.root_motion(keldra.forward() * (motor.forward_speed() * dt), identity_rotation());
  }
  AllocationWatch watch;
  for (auto _ : state) {
    rig.horizontal_axis.value += 1.0f;
    motor.fixed_step();
    motor.root_motion(keldra.forward() * (motor.forward_speed() * dt), identity_rotation());
    benchmark::DoNotOptimize(keldra.position());
  }
  watch.report(state);
  state.counters["grounded"] = motor.grounded() ? 1.0 : 0.0;
}
BENCHMARK(BM_PlayerControllerFixedStep);

// The same fixed step as a whole engine frame of the Field (animator update, physics sync,
// trigger pass, the other components), for scale.
void BM_FieldFrame(benchmark::State& state) {
  install_physics_allocation_counter();
  Engine engine(game_config());
  install_game(engine);
  engine.load_scene_list("scenes/scenes.json");
  engine.load_scene_now("Field");
  engine.system<InputService>()->set_left_stick(InputDeviceKind::touch, {0.0f, 1.0f});
  auto& rig = *engine.find_object("KeyboardAndMouseFreeLookRig")->get_component<FreeLookRig>();
  for (int i = 0; i < 500; ++i) {
    rig.horizontal_axis.value += 1.0f;
    engine.frame(0.02f);
  }
  AllocationWatch watch;
  for (auto _ : state) {
    rig.horizontal_axis.value += 1.0f;
    engine.frame(0.02f);
  }
  watch.report(state);
}
BENCHMARK(BM_FieldFrame);

// A weapon with four attack points held in a 10 x 10 grid of Damageable spheres on the target
// layer, one unit apart: each sweep hits several of them (hit sound and pooled effect each).
void BM_MeleeSweep(benchmark::State& state) {
  install_physics_allocation_counter();
  Engine engine(game_config());
  install_game(engine);
  engine.load_scene_list("scenes/scenes.json");
  engine.load_scene_now("Field");
  GameObject& weapon_object = engine.create_object("Weapon");
  weapon_object.set_position({0.0f, 30.0f, 0.0f});
  auto& source = engine.add_component<AudioSource>(weapon_object);
  (void)source;
  auto& hit_audio = engine.add_component<RandomAudioPlayer>(weapon_object);
  hit_audio.defaultBank.clips.emplace_back(engine.assets().load<AudioClip>("audio/hit.json"),
                                           "audio/hit.json");
  const int enemy = layer_from_name("Enemy");
  for (int i = 0; i < 100; ++i) {
    GameObject& t = engine.create_object("Target" + std::to_string(i));
    t.set_layer(enemy);
    t.set_position({static_cast<float>(i % 10) - 4.5f, 30.0f, static_cast<float>(i / 10) - 4.5f});
    engine.add_component<SphereCollider>(t).radius = 0.3f;
    engine.add_component<Damageable>(t);
  }
  auto& weapon = engine.add_component<MeleeWeapon>(weapon_object);
  weapon.targetLayers = 1u << enemy;
  weapon.hitAudio = &hit_audio;
  for (int i = 0; i < 4; ++i) {
    MeleeWeapon::AttackPoint p;
    p.radius = 0.3f;
    p.offset = {0.0f, 0.0f, 0.5f * static_cast<float>(i)};
    p.attackRoot = &weapon_object;
    weapon.attackPoints.push_back(p);
  }
  engine.frame(0.02f);  // colliders into the world
  weapon.BeginAttack(false);
  float angle = 0.0f;
  auto swing = [&] {
    // The weapon swings about its vertical axis, 3 degrees a step, so the points keep moving.
    angle += 3.0f;
    weapon_object.set_rotation(angle_axis(angle, kUp));
    weapon.fixed_step();
  };
  for (int i = 0; i < 500; ++i) swing();
  AllocationWatch watch;
  for (auto _ : state) swing();
  watch.report(state);
  // How many hits a sweep makes, counted apart with the trace on.
  engine.trace().open_memory();
  for (int i = 0; i < 120; ++i) swing();
  const std::string& lines = engine.trace().memory();
  std::size_t hits = 0;
  for (std::size_t at = lines.find("\"audio\""); at != std::string::npos;
       at = lines.find("\"audio\"", at + 1))
    ++hits;
  state.counters["hits_per_sweep"] = static_cast<double>(hits) / 120.0;
}
BENCHMARK(BM_MeleeSweep);

}  // namespace
}  // namespace rl

BENCHMARK_MAIN();
