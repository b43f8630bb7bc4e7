// What the contestants cost.
//
// BM_Game1WithContestants plays "Game1" as committed (the player, the level rules, the robot and
// its five contestants) for its 50 s of countdown at 60 frames per second, trace off, in an engine
// that has played it before; the player runs while the robot rests and stands through every
// watch. BM_Game1Bare makes, in the same binary, the crowd updates and collision queries of that
// level by hand, with no engine around them: the same floor and agents on a NavCrowd asked for
// the same destinations, stops and falls every frame; the same colliders in a PhysicsWorld and,
// every fixed step, the player's ground ray and a capsule move of the displacement the engine's
// player made (recorded from a level played through the engine), the contestants' capsules synced
// to their agents and the triggers updated. The ratio of the two is what the engine, the
// animators and the game's scripts add; BM_Game1EngineOverBare plays the two in turns so that a
// busy machine slows both alike.
//
// BM_Runners puts N runners (the four runner classes of level G1 by turns) on one field and plays
// the first 24 s of their countdown: standing, running, stopping for the first watch, the first
// two falls. "scripts" runners are the contestant component, its agent and an animator that does
// not advance (what the runner scripts and the crowd cost); "whole" runners are the game's
// contestant template (capsule collider kept in the collision world, animator advancing,
// renderer). Counters give the time per frame over every frame and over frames that spawn no
// blood, and heap allocations per frame in those frames: operator new, Recast/Detour's and
// Bullet's own allocators counted apart.

#include <benchmark/benchmark.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "alloc_counter.hpp"
#include "app/setup/setup.hpp"
#include "contestants/contestant.hpp"
#include "levels/countdown.hpp"
#include "levels/level_catalogue.hpp"
#include "levels/player_level.hpp"
#include "platform/engine.hpp"
#include "platform/input/input_service.hpp"
#include "platform/navigation/nav_allocations.hpp"
#include "platform/navigation/nav_crowd.hpp"
#include "platform/navigation/nav_mesh.hpp"
#include "platform/physics/character_capsule.hpp"
#include "platform/physics/physics_allocations.hpp"
#include "platform/physics/physics_world.hpp"

namespace rl {
namespace {

using json = nlohmann::json;
using Clock = std::chrono::steady_clock;

constexpr float kDt = 1.0f / 60.0f;
constexpr float kFixedStep = 0.02f;
constexpr int kLevelFrames = 3000;  // Game1's 50 s
constexpr int kFirstSecond = 60;

double seconds_since(Clock::time_point t0) {
  return std::chrono::duration<double>(Clock::now() - t0).count();
}

std::string read_file(const std::string& path) {
  std::ifstream f(path, std::ios::binary);
  std::stringstream s;
  s << f.rdbuf();
  return s.str();
}

struct Allocations {
  std::uint64_t heap = 0, nav = 0, bullet = 0;
  static Allocations now() {
    return {bench::allocations(), navigation_allocation_count(), physics_allocation_count()};
  }
  Allocations operator-(const Allocations& o) const {
    return {heap - o.heap, nav - o.nav, bullet - o.bullet};
  }
  Allocations& operator+=(const Allocations& o) {
    heap += o.heap;
    nav += o.nav;
    bullet += o.bullet;
    return *this;
  }
};

// Frames timed and counted, split by whether they spawned or removed a blood copy (or follow a
// frame that spawned one: the copy's components join the engine's frame lists at the next
// frame's start).
struct FrameTally {
  double seconds = 0.0, quiet_seconds = 0.0;
  std::uint64_t frames = 0, quiet_frames = 0, spawn_frames = 0;
  Allocations quiet, spawning;

  void add(double s, bool spawned, const Allocations& a, bool counted) {
    seconds += s;
    ++frames;
    if (!counted) return;
    if (spawned) {
      ++spawn_frames;
      spawning += a;
    } else {
      ++quiet_frames;
      quiet_seconds += s;
      quiet += a;
    }
  }
  FrameTally& operator+=(const FrameTally& t) {
    seconds += t.seconds;
    quiet_seconds += t.quiet_seconds;
    frames += t.frames;
    quiet_frames += t.quiet_frames;
    spawn_frames += t.spawn_frames;
    quiet += t.quiet;
    spawning += t.spawning;
    return *this;
  }
  void report(benchmark::State& state) const {
    auto per = [](double n, std::uint64_t d) { return d ? n / static_cast<double>(d) : 0.0; };
    state.counters["us_per_frame"] = per(seconds * 1e6, frames);
    state.counters["us_per_quiet_frame"] = per(quiet_seconds * 1e6, quiet_frames);
    state.counters["heap_allocs_per_quiet_frame"] =
        per(static_cast<double>(quiet.heap), quiet_frames);
    state.counters["nav_allocs_per_quiet_frame"] =
        per(static_cast<double>(quiet.nav), quiet_frames);
    state.counters["bullet_allocs_per_quiet_frame"] =
        per(static_cast<double>(quiet.bullet), quiet_frames);
    state.counters["blood_frames"] = static_cast<double>(spawn_frames);
    // Blood copies spawned and removed: nothing once a level's first copies have gone.
    state.counters["heap_allocs_per_blood_frame"] =
        per(static_cast<double>(spawning.heap), spawn_frames);
  }
};

// ------------------------------------------------------------------------------------------------
// Game1 through the engine

EngineConfig game_config() {
  EngineConfig c;
  c.assets_root = std::string(REDLIGHT_SOURCE_DIR) + "/assets";
  return c;
}

// The levels the game ships.
const LevelCatalogue& shipped_levels() {
  static const LevelCatalogue catalogue =
      LevelCatalogue::load(AssetStore(game_config().assets_root));
  return catalogue;
}

// The careful player: runs while the robot rests, stops half a second before each watch.
bool player_goes(float countdown, float z, float stop_z) {
  for (const Watch& w : shipped_levels().row("G1")->watches)
    if (w.watch.lo <= countdown && countdown <= w.watch.hi + 0.5f) return false;
  return countdown > 1.0f && z < stop_z;
}

// `player_path`, when given, gets the player's displacement in each frame (outside the timing).
FrameTally play_game1(Engine& engine, std::vector<Vec3>* player_path = nullptr) {
  engine.load_scene_now("Game1");
  if (player_path) player_path->assign(kLevelFrames, Vec3(0.0f));
  InputService& input = *engine.system<InputService>();
  input.set_active_device(InputDeviceKind::touch);
  const float stop_z = engine.find_with_tag("LigneRed")->position().z - 12.0f;
  FrameTally tally;
  std::size_t objects = engine.scene()->objects().size();
  bool spawned_before = false;
  for (int i = 0; i < kLevelFrames; ++i) {
    const auto* player = engine.find_first<PlayerLevel>();
    const float c = player && player->started() ? player->countdown() : 50.0f;
    const Vec3 was = player ? player->object().position() : Vec3(0.0f);
    const bool go = player && player_goes(c, was.z, stop_z);
    input.set_left_stick(InputDeviceKind::touch, go ? Vec2{0.0f, 1.0f} : Vec2{0.0f, 0.0f});
    const Allocations before = Allocations::now();
    const auto t0 = Clock::now();
    engine.frame(kDt);
    const double s = seconds_since(t0);
    const Allocations made = Allocations::now() - before;
    if (player_path) {
      if (const auto* p = engine.find_first<PlayerLevel>())
        (*player_path)[i] = p->object().position() - was;
    }
    const std::size_t now = engine.scene()->objects().size();
    const bool spawned = now > objects;
    // A copy's components join the frame lists at the next frame's start: that frame is the
    // copy's too, and so is the one that removes it.
    tally.add(s, now != objects || spawned_before, made, i >= kFirstSecond);
    spawned_before = spawned;
    objects = now;
  }
  return tally;
}

void BM_Game1WithContestants(benchmark::State& state) {
  install_navigation_allocation_counter();
  install_physics_allocation_counter();
  Engine engine(game_config());
  install_game(engine);
  engine.load_scene_list("scenes/scenes.json");
  play_game1(engine);  // the first level grows the engine's containers once
  FrameTally total;
  for (auto _ : state) {
    const FrameTally t = play_game1(engine);
    state.SetIterationTime(t.seconds);
    total += t;
  }
  total.report(state);
  state.counters["blood_frames"] =
      static_cast<double>(total.spawn_frames) / static_cast<double>(state.iterations());
}
BENCHMARK(BM_Game1WithContestants)->UseManualTime()->Unit(benchmark::kMillisecond);

// ------------------------------------------------------------------------------------------------
// Game1 by hand: the same crowd and collision work with no engine

// Game1's layout as its scene file has it: the floor, the red line, the contestants' starts,
// speeds and targets.
struct Game1Layout {
  Vec3 floor_center{0.0f}, floor_size{0.0f};
  Vec3 line_center{0.0f}, line_size{0.0f};
  struct Runner {
    const ContestantTable* table;
    Vec3 start;
    float speed;
    Vec3 target;
  };
  std::vector<Runner> runners;
  NavAgentParams agent;  // the template's agent
  float capsule_radius = 0.3f, capsule_height = 1.8f;
};

Vec3 vec(const json& j) {
  return {j[0].get<float>(), j[1].get<float>(), j[2].get<float>()};
}

const ContestantTable* table_named(std::string_view name) {
  return shipped_levels().contestant(name);
}

Game1Layout read_game1() {
  const std::string root = std::string(REDLIGHT_SOURCE_DIR) + "/assets/";
  const json scene = json::parse(read_file(root + "scenes/Game1.json"));
  const json tmpl = json::parse(read_file(root + "templates/contestant.json"));
  Game1Layout l;
  for (const json& c : tmpl["object"]["components"]) {
    const json& f = c["fields"];
    if (c["type"] == "NavAgent") {
      l.agent.radius = f["radius"];
      l.agent.height = f["height"];
      l.agent.acceleration = f["acceleration"];
      l.agent.stopping_distance = f["stopping_distance"];
    } else if (c["type"] == "CapsuleCollider") {
      l.capsule_radius = f["radius"];
      l.capsule_height = f["height"];
    }
  }
  std::map<std::string, Vec3> targets;
  for (const json& o : scene["objects"]) {
    if (o.contains("tag") && o["tag"] != "LigneRed" && o.contains("position"))
      targets[o["tag"]] = vec(o["position"]);
  }
  for (const json& o : scene["objects"]) {
    const std::string id = o.value("id", "");
    if (id == "floor") {
      l.floor_center = vec(o["position"]);
      for (const json& c : o["components"])
        if (c["type"] == "NavSurface") l.floor_size = vec(c["fields"]["size"]);
    } else if (id == "finish_line") {
      l.line_center = vec(o["position"]);
      for (const json& c : o["components"])
        if (c["type"] == "BoxCollider") l.line_size = vec(c["fields"]["size"]);
    } else if (o.value("template", "") == "templates/contestant.json") {
      const ContestantTable* t = table_named(o["components"][0]["type"].get<std::string>());
      l.runners.push_back({t, vec(o["position"]), o["overrides"][0]["fields"]["speed"],
                           targets.at(std::string(t->target_tag))});
    }
  }
  return l;
}

// The level's work without the engine: the runners' decisions are made inline from their tables
// (the same calls on the crowd as the components make). The player is a capsule of the player's
// settings that, every fixed step, casts the motor's ground ray while grounded and moves by the
// displacement the player made in that frame of a Game1 played through the engine (its animation
// root motion on the ground), pushed down by the motor's sticking gravity. The contestants'
// capsules follow their agents when those moved, and the triggers are updated, as the physics
// service does every fixed step and after every frame.
class BareGame1 {
 public:
  BareGame1(const Game1Layout& l, const std::vector<Vec3>& player_path)
      : layout_(l), path_(player_path) {
    NavGeometry g;
    g.add_box_top(l.floor_center, 0.5f * l.floor_size, identity_rotation());
    NavMeshSettings ms;
    ms.agent_radius = l.agent.radius;
    ms.agent_height = l.agent.height;
    mesh_ = std::make_unique<NavMesh>(NavMesh::build(g, ms));
    NavCrowdSettings cs;
    cs.max_agents = 64;
    cs.max_agent_radius = 1.0f;
    crowd_ = std::make_unique<NavCrowd>(*mesh_, cs);

    ColliderDesc floor;
    floor.shape = ColliderShape::box(0.5f * l.floor_size);
    floor.position = l.floor_center;
    world_.add(floor);
    ColliderDesc line;
    line.shape = ColliderShape::box(0.5f * l.line_size);
    line.position = l.line_center;
    line.trigger = true;
    world_.add(line);
    // The player template's character controller.
    CharacterSettings cs2;
    cs2.radius = 0.3f;
    cs2.height = 1.8f;
    cs2.center = {0.0f, 0.9f, 0.0f};
    cs2.slope_limit = 45.0f;
    cs2.step_offset = 0.3f;
    cs2.skin_width = 0.05f;
    player_ = std::make_unique<CharacterCapsule>(world_, cs2, Vec3(0.0f));
  }

  void reset() {
    for (Agent& a : agents_) crowd_->remove_agent(a.id);
    agents_.clear();
    for (const Game1Layout::Runner& r : layout_.runners) {
      NavAgentParams p = layout_.agent;
      p.speed = r.speed;
      Agent a{r.table, *crowd_->add_agent(r.start, p), r.target, r.table->countdown_start, {}, {}};
      ColliderDesc d;
      d.shape = ColliderShape::capsule(layout_.capsule_radius, layout_.capsule_height);
      a.pose = r.start + kCapsuleCenter;
      d.position = a.pose;
      a.collider = world_.add(d);
      agents_.push_back(a);
    }
    player_->set_position(Vec3(0.0f));
    grounded_ = false;
    frame_ = 0;
    pending_ = Vec3(0.0f);
    accumulator_ = 0.0;
  }

  void frame() {
    // The player's displacement in this frame, made by the fixed step that runs in it.
    if (frame_ < path_.size()) pending_ += path_[frame_];
    ++frame_;
    // Fixed steps: the player's ground ray and move, the capsules synced, the triggers.
    accumulator_ += kDt;
    while (accumulator_ + 1e-6 >= kFixedStep) {
      accumulator_ -= kFixedStep;
      Vec3 step(pending_.x, 0.0f, pending_.z);
      pending_ = Vec3(0.0f);
      if (grounded_) {
        const Vec3 origin = player_->position() + kUp * 0.5f;
        const auto hit = world_.raycast(origin, -kUp, 1.0f, kAllLayers, TriggerQuery::kIgnore);
        if (hit) step = project_on_plane(step, hit->normal);
      }
      step += -kPlayerGravity * kStickingGravity * kUp * kFixedStep;
      grounded_ = player_->move(step).grounded;
      sync_capsules();
      world_.update_triggers();
      benchmark::DoNotOptimize(world_.trigger_events().size());
    }
    // The runners' calls, then the crowd.
    for (Agent& a : agents_) {
      const Vec3 at = crowd_->position(a.id);
      if (glm::distance(a.target, at) > kContestantRunDistance)
        crowd_->set_destination(a.id, a.target);
      const ScheduleEntry* e = a.table->entry_at(a.countdown);
      if (e->action == ContestantAction::Death) {
        crowd_->set_speed(a.id, 0.0f);
      } else {
        crowd_->set_stopped(a.id, e->action == ContestantAction::Idle);
      }
      lower_countdown(a.countdown, kDt);
    }
    crowd_->update(kDt);
    for (const Agent& a : agents_) {
      benchmark::DoNotOptimize(crowd_->position(a.id));
      benchmark::DoNotOptimize(crowd_->velocity(a.id));
    }
    // After the frame: the capsules synced again.
    sync_capsules();
  }

  Vec3 player_position() const { return player_->position(); }

  void remove_colliders() {
    for (const Agent& a : agents_) world_.remove(a.collider);
  }

 private:
  static constexpr Vec3 kCapsuleCenter{0.0f, 0.9f, 0.0f};
  static constexpr float kPlayerGravity = 20.0f;   // the player's gravity, units/s^2
  static constexpr float kStickingGravity = 0.3f;  // share of it that holds a grounded player down

  struct Agent {
    const ContestantTable* table;
    NavAgentId id;
    Vec3 target;
    float countdown;
    ColliderId collider;
    Vec3 pose;  // the capsule's position in the world as last set
  };

  // Like a collider's sync: the world is told only of capsules whose agent moved.
  void sync_capsules() {
    for (Agent& a : agents_) {
      const Vec3 p = crowd_->position(a.id) + kCapsuleCenter;
      if (p == a.pose) continue;
      a.pose = p;
      world_.set_pose(a.collider, p, identity_rotation());
    }
  }

  const Game1Layout& layout_;
  const std::vector<Vec3>& path_;
  std::unique_ptr<NavMesh> mesh_;
  std::unique_ptr<NavCrowd> crowd_;
  PhysicsWorld world_;
  std::unique_ptr<CharacterCapsule> player_;
  std::vector<Agent> agents_;
  bool grounded_ = false;
  std::size_t frame_ = 0;
  Vec3 pending_{0.0f};
  double accumulator_ = 0.0;
};

// The player's displacement in each frame of Game1 played through the engine.
std::vector<Vec3> record_player_path() {
  Engine engine(game_config());
  install_game(engine);
  engine.load_scene_list("scenes/scenes.json");
  std::vector<Vec3> path;
  play_game1(engine, &path);
  return path;
}

void BM_Game1Bare(benchmark::State& state) {
  install_navigation_allocation_counter();
  install_physics_allocation_counter();
  const Game1Layout layout = read_game1();
  const std::vector<Vec3> path = record_player_path();
  BareGame1 bare(layout, path);
  FrameTally total;
  for (auto _ : state) {
    bare.remove_colliders();
    bare.reset();
    double level = 0.0;
    for (int i = 0; i < kLevelFrames; ++i) {
      const Allocations before = Allocations::now();
      const auto t0 = Clock::now();
      bare.frame();
      const double s = seconds_since(t0);
      level += s;
      total.add(s, false, Allocations::now() - before, i >= kFirstSecond);
    }
    state.SetIterationTime(level);
  }
  total.report(state);
  state.counters["runners"] = static_cast<double>(layout.runners.size());
  // How far up the field the player ended, by hand and through the engine.
  Vec3 engine_end(0.0f);
  for (const Vec3& d : path) engine_end += d;
  state.counters["player_end_z"] = bare.player_position().z;
  state.counters["engine_player_end_z"] = engine_end.z;
}
BENCHMARK(BM_Game1Bare)->UseManualTime()->Unit(benchmark::kMillisecond);

// The two in turns, a level of each per iteration, so that a busy machine slows both alike: the
// ratio of their frame times is the figure to read.
void BM_Game1EngineOverBare(benchmark::State& state) {
  install_navigation_allocation_counter();
  install_physics_allocation_counter();
  Engine engine(game_config());
  install_game(engine);
  engine.load_scene_list("scenes/scenes.json");
  std::vector<Vec3> path;
  play_game1(engine, &path);
  const Game1Layout layout = read_game1();
  BareGame1 bare(layout, path);
  double engine_seconds = 0.0, bare_seconds = 0.0;
  std::uint64_t engine_frames = 0, bare_frames = 0;
  for (auto _ : state) {
    const FrameTally e = play_game1(engine);
    bare.remove_colliders();
    bare.reset();
    FrameTally b;
    for (int i = 0; i < kLevelFrames; ++i) {
      const auto t0 = Clock::now();
      bare.frame();
      b.add(seconds_since(t0), false, {}, i >= kFirstSecond);
    }
    state.SetIterationTime(e.quiet_seconds + b.quiet_seconds);
    engine_seconds += e.quiet_seconds;
    engine_frames += e.quiet_frames;
    bare_seconds += b.quiet_seconds;
    bare_frames += b.quiet_frames;
  }
  // Per frame, frames without blood on the engine's side.
  const double engine_frame = engine_seconds / static_cast<double>(engine_frames);
  const double bare_frame = bare_seconds / static_cast<double>(bare_frames);
  state.counters["engine_us_per_frame"] = engine_frame * 1e6;
  state.counters["bare_us_per_frame"] = bare_frame * 1e6;
  state.counters["ratio"] = engine_frame / bare_frame;
}
BENCHMARK(BM_Game1EngineOverBare)->UseManualTime()->Iterations(20)->Unit(benchmark::kMillisecond);

// ------------------------------------------------------------------------------------------------
// N runners on one field

constexpr int kStressFrames = 24 * 60;  // countdown 50 to 26: two watches, two falls

// A field of its own: the game's contestant template and controller, a floor 80 units wide and
// 440 long, the runners in rows of 50 behind the start, the four targets at the far end. "scripts"
// runners drop the template's collider and its children (body renderer, clock).
std::filesystem::path write_runner_field(int count, bool whole) {
  const std::filesystem::path root =
      std::filesystem::temp_directory_path() /
      ("redlight-runners-" + std::to_string(count) + (whole ? "-whole" : "-scripts"));
  std::filesystem::create_directories(root / "scenes");
  std::filesystem::create_directories(root / "templates");
  std::filesystem::create_directories(root / "animators");
  std::filesystem::create_directories(root / "materials");
  const std::string src = std::string(REDLIGHT_SOURCE_DIR) + "/assets/";
  for (const char* f :
       {"animators/contestant.json", "materials/contestant.json", "templates/blood.json"})
    std::ofstream(root / f) << read_file(src + f);
  json tmpl = json::parse(read_file(src + "templates/contestant.json"));
  if (!whole) {
    json& o = tmpl["object"];
    json kept = json::array();
    for (json& c : o["components"]) {
      if (c["type"] == "CapsuleCollider") continue;
      kept.push_back(c);
    }
    o["components"] = kept;
    o.erase("children");
  }
  std::ofstream(root / "templates/contestant.json") << tmpl.dump();
  std::ofstream(root / "scenes/scenes.json") << R"({"scenes": ["Runners"]})";

  const char* classes[] = {"Anim1G1", "Anim2G1", "Anim3G1", "Anim4G1"};
  const char* tags[] = {"Rebot", "Robot1", "Robot2", "Robot3"};
  json objects = json::array();
  objects.push_back(
      {{"id", "floor"},
       {"name", "Floor"},
       {"position", {0.0, -0.5, 180.0}},
       {"components", {{{"type", "NavSurface"}, {"fields", {{"size", {80, 1, 440}}}}}}}});
  objects.push_back({{"id", "clock"},
                     {"name", "Clock"},
                     {"active", false},
                     {"components", {{{"type", "Text"}}}}});
  // A level always has its camera: the camera service finds the rig at once.
  objects.push_back({{"id", "camera"},
                     {"name", "Camera"},
                     {"position", {0.0, 5.0, -20.0}},
                     {"components",
                      {{{"type", "FreeLookRig"}, {"fields", {{"follow", {{"ref", "runner0"}}}}}},
                       {{"type", "VirtualCamera"}}}}});
  for (int i = 0; i < 4; ++i)
    objects.push_back({{"id", std::string("target_") + tags[i]},
                       {"name", tags[i]},
                       {"tag", tags[i]},
                       {"position", {-30.0 + 20.0 * i, 0.0, 360.0}}});
  constexpr int kAbreast = 50;
  for (int i = 0; i < count; ++i) {
    const std::string id = "runner" + std::to_string(i);
    objects.push_back({{"id", id},
                       {"name", id},
                       {"template", "templates/contestant.json"},
                       {"position", {-36.75 + 1.5 * (i % kAbreast), 0.0, -1.5 * (i / kAbreast)}},
                       {"components",
                        {{{"type", classes[i % 4]},
                          {"fields",
                           {{"agent", {{"ref", id}}},
                            {"Timer", {{"ref", "clock"}}},
                            {"blood", "templates/blood.json"}}}}}}});
  }
  std::ofstream(root / "scenes/Runners.json") << json{{"objects", objects}}.dump();
  return root;
}

void BM_Runners(benchmark::State& state) {
  install_navigation_allocation_counter();
  install_physics_allocation_counter();
  const int count = static_cast<int>(state.range(0));
  const bool whole = state.range(1) != 0;
  EngineConfig config;
  config.assets_root = write_runner_field(count, whole);
  Engine engine(config);
  install_game(engine);
  engine.load_scene_list("scenes/scenes.json");
  FrameTally total;
  auto play = [&](FrameTally* tally) {
    engine.load_scene_now("Runners");
    std::size_t objects = engine.scene()->objects().size();
    bool spawned_before = false;
    for (int i = 0; i < kStressFrames; ++i) {
      const Allocations before = Allocations::now();
      const auto t0 = Clock::now();
      engine.frame(kDt);
      const double s = seconds_since(t0);
      const Allocations made = Allocations::now() - before;
      const std::size_t now = engine.scene()->objects().size();
      const bool spawned = now > objects;
      if (tally) tally->add(s, now != objects || spawned_before, made, i >= kFirstSecond);
      spawned_before = spawned;
      objects = now;
    }
  };
  play(nullptr);  // grows the engine's containers once
  for (auto _ : state) {
    FrameTally t;
    play(&t);
    state.SetIterationTime(t.seconds);
    total += t;
  }
  total.report(state);
  state.counters["blood_frames"] =
      static_cast<double>(total.spawn_frames) / static_cast<double>(state.iterations());
}
BENCHMARK(BM_Runners)
    ->ArgsProduct({{10, 100, 1000}, {0, 1}})
    ->ArgNames({"runners", "whole"})
    ->UseManualTime()
    ->Iterations(3)
    ->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace rl

BENCHMARK_MAIN();
