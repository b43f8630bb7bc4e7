/*
 * Draws one level as a picture file, with a run laid over it when there is one. timeline_data()
 * first checks the flags, then gets trace text by playing a run or reading a saved trace, picks
 * the level, and reads the overlay from that text. run_timeline() turns the result into a chart,
 * then a drawing, then bytes, and writes them. A failure prints its reason through fail() and
 * comes back as false, with an exit code set before the steps it covers.
 */
#include "app/timeline/timeline_command.hpp"

#include <filesystem>
#include <fstream>
#include <iostream>
#include <sstream>

#include "app/timeline/drawing.hpp"
#include "app/timeline/level_tables.hpp"
#include "app/timeline/raster.hpp"
#include "app/timeline/scene_objects.hpp"
#include "app/timeline/svg.hpp"
#include "app/timeline/trace_overlay.hpp"
#include "levels/level_catalogue.hpp"
#include "platform/assets.hpp"
#include "platform/file_identity.hpp"
#include "platform/file_write.hpp"
#include "platform/json_file.hpp"
#include "platform/load_error.hpp"

namespace rl::timeline {

namespace {

constexpr int kBadFlags = 2;
constexpr int kFailed = 1;

// Everything it prints passes through printable(): names and lines come from outside.
bool fail(const std::string& message) {
  std::cerr << "redlight: " << printable(message) << "\n";
  // The fixed false lets a bool function report and give up in one statement.
  return false;
}

std::string known_levels(const LevelCatalogue& catalogue) {
  std::string s;
  for (const std::string& scene : level_scenes(catalogue)) s += (s.empty() ? "" : ", ") + scene;
  return s;
}

// The strict > refuses a name that is nothing but the suffix: ".svg" has 4 characters, not more
// than 4. Case counts, so "a.SVG" does not match.
bool ends_with(const std::string& s, const char* suffix) {
  const std::string x = suffix;
  return s.size() > x.size() && s.compare(s.size() - x.size(), x.size(), x) == 0;
}

// An empty path is an option not given, so it matches nothing. Only `b` is tested for "-", because
// `a` is the picture's name and has passed the suffix check by then.
bool same_file(const std::string& a, const std::string& b) {
  return !a.empty() && !b.empty() && b != "-" && rl::same_file(a, b);
}

}  // namespace

bool timeline_data(const HeadlessOptions& options, const TimelineOptions& timeline,
                   TimelineData& out, int& exit_code) {
  // Holds for the flag checks; a catalogue that cannot be loaded sets kFailed itself.
  exit_code = kBadFlags;
  if (!ends_with(timeline.file, ".svg") && !ends_with(timeline.file, ".png"))
    return fail("--timeline: \"" + timeline.file + "\" must end in .svg or .png");
  for (const std::string* input :
       {&timeline.from_trace, &options.input, &options.replay, &options.trace}) {
    // The picture replaces its target, so this comes before any run is played or trace read.
    if (same_file(timeline.file, *input))
      return fail("--timeline: " + timeline.file + " is also one of the run's files");
  }
  // A played run goes first: from_trace is read only when this is false.
  const bool played = options.autoplay || !options.input.empty() || !options.replay.empty();
  LevelCatalogue catalogue;
  try {
    catalogue = LevelCatalogue::load(AssetStore(default_assets_root()));
  } catch (const LoadError& e) {
    exit_code = kFailed;
    return fail(e.what());
  }
  if (!options.scene.empty() && !level_plan(catalogue, options.scene))
    return fail("--timeline: \"" + options.scene + "\" is no level scene (the levels are " +
                known_levels(catalogue) + ")");
  if (options.scene.empty() && !played && timeline.from_trace.empty())
    return fail("--timeline: which level? Give --scene (" + known_levels(catalogue) +
                "), or a run or a trace to take its first level from");

  exit_code = kFailed;
  std::string lines;
  std::string source;
  if (played) {
    // The run hands its trace over as text, so from here on it is read exactly like a saved one.
    HeadlessOptions run = options;
    run.headless = true;
    run.trace_lines = &lines;
    out.run_exit = run_headless(run);
    // Only a run without any trace line stops here. One that failed after tracing something is
    // still drawn, and its exit code is kept in run_exit.
    if (lines.empty()) {
      exit_code = out.run_exit != 0 ? out.run_exit : kFailed;
      return fail("--timeline: the run traced nothing to draw");
    }
    source = options.autoplay          ? std::string("autoplay")
             : !options.replay.empty() ? "replay " + options.replay
                                       : "input script " + options.input;
  } else if (!timeline.from_trace.empty()) {
    try {
      lines = read_text_file(timeline.from_trace, timeline.from_trace, kMaxTraceBytes);
    } catch (const LoadError& e) {
      return fail("--from-trace: " + std::string(e.what()));
    }
    source = "trace " + timeline.from_trace;
  }

  std::string scene = options.scene;
  if (scene.empty()) {
    std::vector<std::string> levels;
    std::string error;
    if (!trace_levels(lines, source, level_scenes(catalogue), levels, error)) return fail(error);
    if (levels.empty())
      return fail(source + " enters no level (the levels are " + known_levels(catalogue) + ")");
    scene = levels.front();
  }
  // The dereference relies on the scene being known: a named one was checked above, and one from
  // the trace is in level_scenes(), which must list only scenes level_plan() accepts.
  out.plan = *level_plan(catalogue, scene);
  if (!played && timeline.from_trace.empty()) {
    exit_code = 0;
    return true;
  }
  SceneObjects objects;
  std::string error;
  if (!find_scene_objects(out.plan, objects, error)) return fail(error);
  RunOverlay run;
  if (!read_overlay(lines, source, out.plan, objects, run, error)) return fail(error);
  // Set only once the whole overlay was read, so out.run never holds half a run.
  out.run = std::move(run);
  exit_code = 0;
  return true;
}

int run_timeline(const HeadlessOptions& options, const TimelineOptions& timeline) {
  TimelineData data;
  int code = 0;
  if (!timeline_data(options, timeline, data, code)) return code;
  const Drawing drawing = draw_chart(make_chart(data.plan, data.run ? &*data.run : nullptr));
  std::string bytes, error;
  // timeline_data() let only the two suffixes through, so the else branch means .svg. Fonts are
  // looked up for PNG alone.
  if (ends_with(timeline.file, ".png")) {
    FontFiles fonts;
    if (!find_fonts(fonts, error) || !to_png(drawing, fonts, bytes, error)) {
      fail("--timeline: " + error);
      return kFailed;
    }
  } else {
    bytes = to_svg(drawing);
  }
  // The bytes are complete before the target is touched, so a failed rendering leaves an older
  // picture as it was.
  if (!write_file_replacing(timeline.file, bytes, error)) {
    fail("--timeline: " + error);
    return kFailed;
  }
  std::cerr << "redlight: drew " << data.plan.scene << (data.run ? " with the run" : "") << " to "
            << printable(timeline.file) << "\n";
  // The run's own result, not the drawing's: a run that ended with 1 is drawn and still returns 1.
  return data.run_exit;
}

}  // namespace rl::timeline
