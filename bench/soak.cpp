// The soak: 1,000 consecutive scene loads cycling through every scene of the build, then 200
// complete games played by the autoplay player back to back, all in one process and one engine.
// After every load it checks that nothing of the unloaded scene is left (every live handle belongs
// to an object or component of the running scenes; delayed calls and routines as many as the
// first time that scene loaded), that no blood copy outlives its lifetime, and it samples the
// resident and peak memory, which must stay flat after the first cycle. The advert controller the
// menu builds on its first load stays for the whole soak, as it does for a player's whole run.
// Prints the figures; exits 1 when a check fails.
//
//   build/default/bench/soak [--loads N] [--games N] [--seconds-per-load S]

#include <sys/resource.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "app/autoplay.hpp"
#include "app/setup/setup.hpp"
#include "platform/engine.hpp"
#include "platform/handle.hpp"
#include "platform/scene_builder.hpp"

namespace rl {
namespace {

constexpr float kDt = 1.0f / 60.0f;
constexpr double kFlatBytes = 2.0 * 1024 * 1024;  // growth allowed after the first cycle

double resident_mib() {
  long pages = 0, resident = 0;
  if (std::FILE* f = std::fopen("/proc/self/statm", "r")) {
    if (std::fscanf(f, "%ld %ld", &pages, &resident) != 2) resident = 0;
    std::fclose(f);
  }
  return static_cast<double>(resident) * static_cast<double>(sysconf(_SC_PAGESIZE)) / 1048576.0;
}

double peak_mib() {
  rusage u{};
  getrusage(RUSAGE_SELF, &u);
  return static_cast<double>(u.ru_maxrss) / 1024.0;
}

// Watches every blood copy: none may be alive longer than the template's lifetime (plus the
// frame in which it falls due).
class BloodWatch : public System {
 public:
  explicit BloodWatch(float lifetime) : lifetime_(lifetime) {}
  int order() const override { return 10000; }
  void late_frame(Engine& engine) override {
    const double now = engine.time();
    seen_now_.clear();
    engine.for_each_object([&](GameObject& o) {
      if (o.name() != "Blood" || o.parent()) return;
      const Handle h = o.handle();
      const std::uint64_t key = (static_cast<std::uint64_t>(h.index) << 32) | h.generation;
      auto [it, fresh] = born_.try_emplace(key, now);
      seen_now_.push_back(key);
      if (!fresh && now - it->second > static_cast<double>(lifetime_) + kDt + 1e-6) {
        if (overdue_++ == 0)
          std::fprintf(stderr, "soak: a blood copy lived %.3f s (lifetime %.2f s) in %s\n",
                       now - it->second, static_cast<double>(lifetime_),
                       engine.scene_name().c_str());
      }
      longest_ = std::max(longest_, now - it->second);
    });
    if (born_.size() > 4 * seen_now_.size() + 64) {
      std::map<std::uint64_t, double> keep;
      for (std::uint64_t k : seen_now_) keep[k] = born_[k];
      total_ += born_.size() - keep.size();
      born_.swap(keep);
    }
  }
  std::size_t copies() const { return total_ + born_.size(); }
  int overdue() const { return overdue_; }
  double longest() const { return longest_; }

 private:
  float lifetime_;
  std::map<std::uint64_t, double> born_;
  std::vector<std::uint64_t> seen_now_;
  std::size_t total_ = 0;
  int overdue_ = 0;
  double longest_ = 0.0;
};

struct Census {
  std::size_t objects = 0, components = 0, handles = 0, calls = 0, routines = 0;
};

Census census(Engine& engine) {
  Census c;
  engine.for_each_object([&](GameObject& o) {
    ++c.objects;
    c.components += o.components().size();
  });
  c.handles = engine.handles().live_count();
  c.calls = engine.pending_calls();
  c.routines = engine.routines().running();
  return c;
}

int failures = 0;

void fail(const std::string& what) {
  if (failures++ < 20) std::fprintf(stderr, "soak: %s\n", what.c_str());
}

// Right after a load: every live handle is an object or component of the running scenes, and
// the scene starts with as many calls and routines as it did the first time it loaded.
void check_load(Engine& engine, std::map<std::string, Census>& first) {
  const Census c = census(engine);
  if (c.handles != c.objects + c.components)
    fail("after loading " + engine.scene_name() + ": " + std::to_string(c.handles) +
         " live handles for " + std::to_string(c.objects) + " objects and " +
         std::to_string(c.components) + " components");
  auto [it, fresh] = first.try_emplace(engine.scene_name(), c);
  if (fresh) return;
  const Census& f = it->second;
  if (c.objects != f.objects || c.components != f.components || c.calls != f.calls ||
      c.routines != f.routines)
    fail("loading " + engine.scene_name() + " again: " + std::to_string(c.objects) + " objects, " +
         std::to_string(c.calls) + " calls, " + std::to_string(c.routines) +
         " routines (the first time " + std::to_string(f.objects) + ", " + std::to_string(f.calls) +
         ", " + std::to_string(f.routines) + ")");
}

struct Memory {
  double first_cycle_peak = 0.0, first_cycle_resident = 0.0;
  double max_resident_after = 0.0, last_resident = 0.0;
};

void report_memory(const char* what, const Memory& m) {
  std::printf(
      "  %s: resident %.1f MiB after the first cycle, at most %.1f MiB later, %.1f MiB at "
      "the end (%+.2f MiB); peak %.1f MiB after the first cycle, %.1f MiB at the end\n",
      what, m.first_cycle_resident, m.max_resident_after, m.last_resident,
      m.last_resident - m.first_cycle_resident, m.first_cycle_peak, peak_mib());
  if (m.max_resident_after - m.first_cycle_resident > kFlatBytes / 1048576.0)
    fail(std::string(what) + ": resident memory grew after the first cycle");
}

int soak(int loads, int games, double seconds_per_load) {
  Engine engine;
  install_game(engine);
  engine.load_scene_list("scenes/scenes.json");
  const auto blood = engine.assets().load<Template>("templates/blood.json", "soak", "");
  auto& watch = engine.add_system<BloodWatch>(blood->lifetime());
  std::map<std::string, Census> first;
  const std::vector<std::string>& scenes = engine.scene_list();
  const auto wall = std::chrono::steady_clock::now();

  // --- consecutive loads ---
  Memory loads_memory;
  const int frames = static_cast<int>(seconds_per_load / kDt + 0.5);
  for (int i = 0; i < loads; ++i) {
    const std::string& name = scenes[static_cast<std::size_t>(i) % scenes.size()];
    engine.load_scene_now(name);
    check_load(engine, first);
    for (int f = 0; f < frames; ++f) engine.frame(kDt);
    if ((i + 1) % static_cast<int>(scenes.size()) == 0) {
      const double r = resident_mib();
      if (i + 1 == static_cast<int>(scenes.size())) {
        loads_memory.first_cycle_resident = r;
        loads_memory.first_cycle_peak = peak_mib();
      }
      loads_memory.max_resident_after = std::max(loads_memory.max_resident_after, r);
      loads_memory.last_resident = r;
    }
  }
  const double loads_wall =
      std::chrono::duration<double>(std::chrono::steady_clock::now() - wall).count();
  std::printf("soak: %d scene loads over %zu scenes, %.2f s of game each, in %.1f s\n", loads,
              scenes.size(), seconds_per_load, loads_wall);
  report_memory("loads", loads_memory);

  // --- whole games ---
  std::FILE* quiet = std::fopen("/dev/null", "w");
  Memory games_memory;
  int won = 0;
  double game_time = 0.0;
  std::uint64_t game_frames = 0;
  const auto games_start = std::chrono::steady_clock::now();
  first.clear();
  std::string scene_seen;
  for (int g = 0; g < games; ++g) {
    engine.load_scene_now(scenes.front());
    const double start = engine.time();
    const std::uint64_t start_frame = engine.frame_count();
    {
      Autoplay player(engine, quiet);
      scene_seen.clear();
      for (int f = 0; f < 200000 && !player.finished(); ++f) {
        if (engine.scene_name() != scene_seen) {
          scene_seen = engine.scene_name();
          check_load(engine, first);
        }
        player.before_frame();
        engine.frame(kDt);
        player.after_frame();
      }
      if (player.succeeded())
        ++won;
      else
        fail("game " + std::to_string(g) + " did not end on its own");
    }
    game_time += engine.time() - start;
    game_frames += engine.frame_count() - start_frame;
    const double r = resident_mib();
    if (g == 0) {
      games_memory.first_cycle_resident = r;
      games_memory.first_cycle_peak = peak_mib();
    }
    games_memory.max_resident_after = std::max(games_memory.max_resident_after, r);
    games_memory.last_resident = r;
  }
  std::fclose(quiet);
  const double games_wall =
      std::chrono::duration<double>(std::chrono::steady_clock::now() - games_start).count();
  std::printf(
      "soak: %d autoplay games, %d won; %.0f s of game in %llu frames, in %.1f s (%.0fx "
      "real time)\n",
      games, won, game_time, static_cast<unsigned long long>(game_frames), games_wall,
      game_time / std::max(games_wall, 1e-9));
  report_memory("games", games_memory);
  const Census end = census(engine);
  std::printf("  at the end: %zu live handles, %zu objects, %zu delayed calls, %zu routines\n",
              end.handles, end.objects, end.calls, end.routines);
  std::printf("  blood copies: %zu seen, the longest-lived %.3f s (lifetime %.2f s), %d overdue\n",
              watch.copies(), watch.longest(), static_cast<double>(blood->lifetime()),
              watch.overdue());
  if (watch.overdue() > 0) fail("blood copies outlived their lifetime");
  std::printf("soak: %s\n", failures == 0 ? "ok" : "FAILED");
  return failures == 0 ? 0 : 1;
}

}  // namespace
}  // namespace rl

int main(int argc, char** argv) {
  int loads = 1000, games = 200;
  double seconds = 2.0;
  for (int i = 1; i + 1 < argc; i += 2) {
    if (!std::strcmp(argv[i], "--loads"))
      loads = std::atoi(argv[i + 1]);
    else if (!std::strcmp(argv[i], "--games"))
      games = std::atoi(argv[i + 1]);
    else if (!std::strcmp(argv[i], "--seconds-per-load"))
      seconds = std::atof(argv[i + 1]);
    else {
      std::fprintf(stderr, "usage: soak [--loads N] [--games N] [--seconds-per-load S]\n");
      return 2;
    }
  }
  return rl::soak(loads, games, seconds);
}
