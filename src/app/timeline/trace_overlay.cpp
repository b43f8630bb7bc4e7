/*
 * Rebuilds what a run did in a level from its trace, one JSON object per line. TraceLines cuts the
 * text into lines and checks them, and both public functions make a single pass through it.
 * read_overlay() waits for the first "scene" line that names the level, collects until a scene
 * line names another, and turns scene time into countdown as it goes. What depends on the end of a
 * frame is settled when the frame number changes, and what depends on the end of the visit after
 * the loop.
 */
#include "app/timeline/trace_overlay.hpp"

#include <algorithm>
#include <cmath>
#include <map>
#include <nlohmann/json.hpp>
#include <optional>

#include "app/timeline/level_tables.hpp"
#include "platform/json_file.hpp"
#include "platform/load_error.hpp"

namespace rl::timeline {

namespace {

// A countdown this close to a window's end counts as inside it: the trace keeps scene time to
// single precision, and the countdown it gives back can be off by a few millionths.
constexpr float kWindowSlack = 0.002f;
// Cue restarts closer together than this are one stretch of restarts.
constexpr float kCueGap = 0.1f;
// Changes of the character's forward speed smaller than this are not drawn.
constexpr float kSpeedStep = 0.01f;

// The four required fields are copied out by TraceLines::check(), so they hold good only after it
// passed; optional fields are looked up in `json`.
struct Line {
  std::uint64_t frame = 0;
  double t = 0.0;
  std::string scene, event;
  nlohmann::json json;
};

// The lines of a trace one by one, each checked as a trace line.
class TraceLines {
 public:
  // Neither argument is copied: the text and the source string must both outlive the reader.
  TraceLines(std::string_view text, const std::string& source) : rest_(text), source_(source) {}

  // Reads the next trace line; false at the end, or with `error` set for a line that is none.
  bool next(Line& out, std::string& error) {
    while (!rest_.empty()) {
      const std::size_t end = rest_.find('\n');
      const std::string_view text = rest_.substr(0, end);
      // A last line without a newline gives npos; substr() then takes all that remains, and this
      // empties the rest so the loop ends.
      rest_.remove_prefix(end == std::string_view::npos ? rest_.size() : end + 1);
      // Counted before blank lines are skipped, so the number in an error matches the line in the
      // file.
      ++number_;
      if (text.empty()) continue;
      const std::string where = source_ + " line " + std::to_string(number_);
      // Checked before parsing, so an oversized line never reaches the JSON reader.
      if (text.size() > kMaxTraceLineBytes) {
        error = where + ": longer than " + byte_size_text(kMaxTraceLineBytes);
        return false;
      }
      try {
        out.json = parse_json_text(text, where, kMaxTraceLineDepth,
                                   kJsonMemoryPerByte * kMaxTraceLineBytes);
      } catch (const LoadError& e) {
        error = where + ": " + (e.path().empty() ? "" : e.path() + ": ") + e.reason();
        return false;
      }
      if (!check(out, where, error)) return false;
      return true;
    }
    // The end of the text leaves `error` untouched. Callers clear it before the loop and tell the
    // end from a bad line by whether it is still empty.
    return false;
  }

 private:
  static bool check(Line& out, const std::string& where, std::string& error) {
    const auto& j = out.json;
    // The order matters: `j` is const, and operator[] on a const JSON object needs the key to
    // exist, so each contains() stands before its lookup.
    if (!j.is_object() || !j.contains("frame") || !j["frame"].is_number_unsigned() ||
        !j.contains("t") || !j["t"].is_number() || !j.contains("scene") ||
        !j["scene"].is_string() || !j.contains("event") || !j["event"].is_string()) {
      error = where + ": not a trace line (it needs \"frame\", \"t\", \"scene\" and \"event\")";
      return false;
    }
    out.frame = j["frame"].get<std::uint64_t>();
    out.t = j["t"].get<double>();
    out.scene = j["scene"].get<std::string>();
    out.event = j["event"].get<std::string>();
    // The negated range also turns away a NaN, for which both comparisons are false.
    if (!(out.t >= 0.0 && out.t <= kMaxTraceSeconds)) {
      error = where + ": \"t\" is not a number of seconds from 0 to 10000000";
      return false;
    }
    // Only a numeric "value" is bounded; a boolean one or none passes. The bound keeps the later
    // narrowing to float within range.
    if (const auto value = j.find("value"); value != j.end() && value->is_number() &&
                                            !(std::fabs(value->get<double>()) <= kMaxTraceValue)) {
      error = where + ": \"value\" is not a number from -1000000 to 1000000";
      return false;
    }
    return true;
  }

  std::string_view rest_;
  const std::string& source_;
  std::size_t number_ = 0;
};

// A missing field and one of another type both read as empty, so callers can compare names without
// testing for the key. `j` must be a JSON object, which check() has ensured.
std::string string_field(const nlohmann::json& j, const char* key) {
  auto it = j.find(key);
  return it != j.end() && it->is_string() ? it->get<std::string>() : std::string();
}

// Check windows are tried in order and before the time-out window, so the first match wins where
// they meet. With a check from 19 to 20, a countdown of 20.001 still falls in it and 20.003 does
// not.
Catch catch_at(const LevelPlan& plan, float c) {
  for (std::size_t i = 0; i < plan.checks.size(); ++i)
    if (plan.checks[i].lo - kWindowSlack <= c && c <= plan.checks[i].hi + kWindowSlack)
      return {c, static_cast<int>(i), true};
  if (plan.time_out.lo - kWindowSlack <= c && c <= plan.time_out.hi + kWindowSlack)
    return {c, -1, true};
  return {c, -1, false};
}

// A contestant's three bools as the trace last set them; the state is the strongest one set.
struct Bools {
  // Death outranks Run, and Run outranks Idle: with Idle and Death both set the state is fall.
  // With none set there is no state, and the last one recorded stands.
  bool idle = false, run = false, death = false;
  std::optional<ContestantState> state() const {
    if (death) return ContestantState::fall;
    if (run) return ContestantState::run;
    if (idle) return ContestantState::stand;
    return std::nullopt;
  }
};

}  // namespace

// Names are added to `levels` without clearing it, and one already there is skipped. When a later
// line is bad, those found before it stay in the list although the result is false.
bool trace_levels(std::string_view lines, const std::string& source,
                  const std::vector<std::string>& known, std::vector<std::string>& levels,
                  std::string& error) {
  TraceLines in(lines, source);
  Line line;
  error.clear();
  while (in.next(line, error)) {
    if (line.event != "scene") continue;
    const std::string name = string_field(line.json, "name");
    if (std::find(known.begin(), known.end(), name) != known.end() &&
        std::find(levels.begin(), levels.end(), name) == levels.end())
      levels.push_back(name);
  }
  return error.empty();
}

bool read_overlay(std::string_view lines, const std::string& source, const LevelPlan& plan,
                  const SceneObjects& objects, RunOverlay& out, std::string& error) {
  out = RunOverlay{};
  out.source = source;
  // The field starts at 1 in the struct; here it counts entries, and 0 after the loop means the
  // level was never entered.
  out.visits = 0;
  std::map<std::string, std::size_t> contestant_of;  // object name -> index in out.contestants
  for (const ContestantPlan& c : plan.contestants) {
    out.contestants.push_back({c.name, {}});
    for (const auto& [kind, object] : objects.contestants)
      if (kind == c.name) contestant_of[object] = out.contestants.size() - 1;
  }
  std::vector<Bools> bools(out.contestants.size());
  std::vector<bool> pending(out.contestants.size(), false);
  // Judges the contestants once per frame, because a frame may set their bools on several lines.
  // If Idle is still set while one line clears Run and the next sets Death, judging line by line
  // would record a stand before the fall. A state equal to the last one recorded adds nothing.
  auto flush = [&](float c) {
    for (std::size_t i = 0; i < bools.size(); ++i) {
      if (!pending[i]) continue;
      pending[i] = false;
      const auto s = bools[i].state();
      auto& changes = out.contestants[i].changes;
      if (s && (changes.empty() || changes.back().state != *s)) changes.push_back({c, *s});
    }
  };

  const float start = plan.countdown_start;
  // Lines are collected while `inside` is true and `left` is false. `left` is never reset, so only
  // the first visit is drawn; the loop still runs to the end to count later visits and to check
  // every line.
  bool inside = false, left = false;
  bool player_dead = false;
  bool turned = false;
  float turned_since = 0.0f;
  float speed = 0.0f;
  std::uint64_t first_frame = 0, last_frame = 0, end_frame = 0;
  double first_t = 0.0, last_t = 0.0;
  std::uint64_t frame = 0;
  float c = start;
  std::vector<std::string> visited;
  TraceLines in(lines, source);
  Line line;
  error.clear();
  while (in.next(line, error)) {
    if (line.event == "scene") {
      const std::string name = string_field(line.json, "name");
      if (std::find(visited.begin(), visited.end(), name) == visited.end()) visited.push_back(name);
      if (name == plan.scene) ++out.visits;
      if (inside && !left && name != plan.scene) {
        left = true;
        out.next_scene = name;
        end_frame = line.frame;
      } else if (name == plan.scene && out.visits == 1) {
        inside = true;
        first_frame = last_frame = frame = line.frame;
        first_t = last_t = 0.0;
      }
      continue;
    }
    if (!inside || left || line.scene != plan.scene) continue;
    // Must come before `c` moves on: it still holds the countdown of the frame just finished,
    // which is when the pending changes took effect.
    if (line.frame != frame) flush(c);
    frame = line.frame;
    // In a level that counts from 30, a line at t 12.5 gives 17.5.
    c = start - static_cast<float>(line.t);
    last_frame = line.frame;
    last_t = line.t;
    const auto& j = line.json;
    const std::string object = string_field(j, "object");

    // The time-out window catches whoever is still in the level, whatever the input.
    const bool timed_out = std::any_of(out.catches.begin(), out.catches.end(),
                                       [](const Catch& k) { return k.in_window && k.check < 0; });
    // Any line in the window dates this catch, whatever its event, and timed_out keeps later lines
    // from adding another.
    if (!timed_out && c <= plan.time_out.hi + kWindowSlack && c >= plan.time_out.lo - kWindowSlack)
      out.catches.push_back({c, -1, true});

    if (line.event == "anim") {
      const std::string param = string_field(j, "param");
      const auto value = j.find("value");
      if (value == j.end()) continue;
      if (object == objects.player) {
        if (param == "Death" && value->is_boolean()) {
          const bool dead = value->get<bool>();
          const Catch k = catch_at(plan, c);
          // The time-out catch may have been added just above or on an earlier line, so a Death in
          // that same window is not listed a second time.
          const bool counted =
              k.in_window && k.check < 0 &&
              std::any_of(out.catches.begin(), out.catches.end(),
                          [](const Catch& o) { return o.in_window && o.check < 0; });
          // Only the change from false to true is a catch; a Death set again while it holds adds
          // none.
          if (dead && !player_dead && !counted) out.catches.push_back(k);
          player_dead = dead;
        } else if (param == "ForwardSpeed" && value->is_number()) {
          const float v = value->get<float>();
          // Compared with the last recorded speed, not the last traced one, so slow drift still
          // shows: from 0, values of 0.004 and 0.008 are skipped and 0.012 is recorded.
          if (std::fabs(v - speed) >= kSpeedStep) {
            out.speed.push_back({c, v});
            speed = v;
          }
        }
      } else if (object == objects.robot && param == "Rotation" && value->is_boolean()) {
        if (value->get<bool>() && !turned) {
          turned = true;
          turned_since = c;
        } else if (!value->get<bool>() && turned) {
          // The countdown falls, so the later moment is the low end: turned at 20 and back at 15
          // gives 15 to 20.
          out.robot_turned.push_back({c, turned_since});
          turned = false;
        }
      } else if (auto it = contestant_of.find(object);
                 it != contestant_of.end() && value->is_boolean()) {
        Bools& b = bools[it->second];
        const bool v = value->get<bool>();
        if (param == "Idle") b.idle = v;
        if (param == "Run") b.run = v;
        if (param == "Death") b.death = v;
        pending[it->second] = true;
      }
    } else if (line.event == "audio" && object == objects.watch_schedule &&
               string_field(j, "action") == "play") {
      // Restarts at 25.00, 24.95 and 24.60 give two stretches: the first gap of 0.05 extends the
      // window down to 24.95, while 0.35 opens a new one.
      if (!out.cue_played.empty() && out.cue_played.back().lo - c <= kCueGap)
        out.cue_played.back().lo = c;
      else
        out.cue_played.push_back({c, c});
    }
  }
  // A bad line anywhere refuses the trace, even one after the level was left.
  if (!error.empty()) return false;
  if (out.visits == 0) {
    std::string seen;
    for (const std::string& s : visited) seen += (seen.empty() ? "" : ", ") + s;
    error = source + " holds no frame of " + plan.scene +
            (seen.empty() ? std::string(" (it enters no scene)") : " (it enters " + seen + ")");
    return false;
  }
  // No later line closes the last frame, so its changes are recorded here.
  flush(c);
  // The frame that loaded the next scene is the level's last; the trace stamps it with the new
  // scene's time, so its countdown follows from the frames before it.
  float ended = c;
  // Extends the mean frame time to the frame that left. Entered at frame 100, with a last line at
  // frame 700 and t 10, a frame takes 10/600 s; leaving at frame 701 gives about 10.017, so a
  // count from 30 ends near 19.983. The comparisons keep the unsigned differences from wrapping
  // and the divisor above zero.
  if (left && end_frame > last_frame) {
    const double dt = last_frame > first_frame
                          ? (last_t - first_t) / static_cast<double>(last_frame - first_frame)
                          : 0.0;
    ended = start - static_cast<float>(last_t + dt * static_cast<double>(end_frame - last_frame));
  }
  out.ended = ended;
  // A turn still held when the visit ends is closed there, but not below 0.
  if (turned) out.robot_turned.push_back({std::max(ended, 0.0f), turned_since});
  if (left && out.next_scene == plan.win_scene) {
    out.win = ended;
    // Worked back from the win, not read from the trace: a win at 10 with a delay of 2 puts the
    // touch at 12, as earlier moments have higher countdowns.
    out.red_line = ended + plan.win_delay;
  }
  // Highest countdown first, which is the order in which they happened.
  std::sort(out.catches.begin(), out.catches.end(),
            [](const Catch& a, const Catch& b) { return a.at > b.at; });
  return true;
}

}  // namespace rl::timeline
