// Trace lines as the timeline reads them (--from-trace): the levels the trace enters, then the
// run read over the first one's plan (Game1's when it enters none) and drawn. A line that is no
// trace line is refused with its reason; a trace that is read must draw a picture of finite
// numbers (a NaN or an infinity in the SVG is a fault the reader let through).
#include <cstdlib>
#include <map>

#include "app/timeline/chart.hpp"
#include "app/timeline/drawing.hpp"
#include "app/timeline/level_tables.hpp"
#include "app/timeline/scene_objects.hpp"
#include "app/timeline/svg.hpp"
#include "app/timeline/trace_overlay.hpp"
#include "fuzz_engine.hpp"
#include "levels/level_catalogue.hpp"
#include "platform/assets.hpp"

namespace {

using namespace rl::timeline;

struct Level {
  LevelPlan plan;
  SceneObjects objects;
};

// The shipped levels, read once from the real assets.
const rl::LevelCatalogue& catalogue() {
  static const rl::LevelCatalogue levels =
      rl::LevelCatalogue::load(rl::AssetStore(rl::default_assets_root()));
  return levels;
}

// Each level's plan and object names, read once from the real assets.
const Level& level(const std::string& scene) {
  static std::map<std::string, Level> levels;
  auto it = levels.find(scene);
  if (it == levels.end()) {
    Level l{*level_plan(catalogue(), scene), {}};
    std::string error;
    if (!find_scene_objects(l.plan, l.objects, error)) std::abort();
    it = levels.emplace(scene, std::move(l)).first;
  }
  return it->second;
}

// A NaN or an infinity written as a number in the picture's markup (its texts left out: a name
// may say "nan").
bool has_non_finite_number(const std::string& svg) {
  bool in_text = false;
  for (std::size_t i = 0; i + 3 <= svg.size(); ++i) {
    if (svg[i] == '>') in_text = true;
    if (svg[i] == '<') in_text = false;
    if (in_text) continue;
    const std::string_view word(svg.data() + i, 3);
    if (word == "nan" || word == "inf") return true;
  }
  return false;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  setenv("REDLIGHT_ASSETS", REDLIGHT_SOURCE_DIR "/assets", 0);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view lines = rl::fuzz::bytes(data, size);
  std::vector<std::string> entered;
  std::string error;
  if (!trace_levels(lines, "fuzz.jsonl", level_scenes(catalogue()), entered, error)) return 0;
  const Level& l = level(entered.empty() ? std::string("Game1") : entered.front());
  RunOverlay run;
  if (!read_overlay(lines, "fuzz.jsonl", l.plan, l.objects, run, error)) return 0;
  const std::string svg = to_svg(draw_chart(make_chart(l.plan, &run)));
  if (has_non_finite_number(svg)) std::abort();
  return 0;
}
