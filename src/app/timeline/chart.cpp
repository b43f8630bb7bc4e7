/*
 * Turns a level's plan, and optionally one run of it, into lanes of bars and marks whose times
 * stay in countdown seconds. make_chart fills the cue, robot and player lanes from the plan, adds
 * what the run did, then passes each contestant to contestant_lane with its played record, matched
 * by name. Since the countdown falls, a bar begins at hi and ends at lo. Bars may reach past 0;
 * contestant_lane also spells out the state changes there in the lane's note.
 */
#include "app/timeline/chart.hpp"

#include <cmath>
#include <cstdio>

namespace rl::timeline {

namespace {

const char* const kDash = "\xe2\x80\x93";  // an en dash between the two ends of a window

std::string range_text(const Window& w) {
  return seconds_text(w.hi) + kDash + seconds_text(w.lo);
}

Style style_of(ContestantState s) {
  switch (s) {
    case ContestantState::stand:
      return Style::stand;
    case ContestantState::run:
      return Style::run;
    case ContestantState::fall:
      return Style::fall;
  }
  return Style::stand;
}

const char* verb_of(ContestantState s) {
  switch (s) {
    case ContestantState::stand:
      return "stands";
    case ContestantState::run:
      return "runs";
    case ContestantState::fall:
      return "falls";
  }
  return "";
}

Lane contestant_lane(const ContestantPlan& c, const PlayedContestant* played, float run_end) {
  Lane lane;
  lane.kind = LaneKind::contestant;
  lane.title = c.name;
  lane.subtitle = std::string(c.finisher ? "finisher" : "runner") + " \xe2\x86\x92 " + c.target_tag;
  std::string beyond;
  for (std::size_t i = 0; i < c.entries.size(); ++i) {
    // Entries run down the countdown, each holding until the next. With entries at 40, 25 and -3
    // the bars are 40 to 25 and 25 to -3; the third gets no bar and goes into the note with its
    // verb and -3.
    const PlanEntry& e = c.entries[i];
    // The last entry holds from its moment on; draw it to the axis's end.
    const float lo = i + 1 < c.entries.size() ? c.entries[i + 1].at : std::min(e.at, 0.0f);
    if (e.at > 0.0f || i == 0) lane.plan.push_back({e.at, lo, style_of(e.state), {}});
    if (e.at <= 0.0f) {
      beyond += beyond.empty() ? "after 0: " : ", ";
      beyond += std::string(verb_of(e.state)) + " at " + seconds_text(e.at);
    }
  }
  if (c.blood) {
    lane.blood.push_back({c.blood->hi, c.blood->lo, Style::blood, {}});
    if (c.blood->hi <= 0.0f) beyond += ", blood " + range_text(*c.blood);
  }
  // An offset of 1.5 reads "own clock +1.5 s" and one of -2 reads "own clock -2 s": seconds_text
  // writes a minus but no plus, so the plus is added here.
  if (c.offset != 0.0f) {
    // Its clock runs apart from the level's: say so before what that moves off the axis.
    const std::string own =
        "own clock " + std::string(c.offset > 0 ? "+" : "") + seconds_text(c.offset) + " s";
    beyond = beyond.empty() ? own : own + "  \xc2\xb7  " + beyond;
  }
  lane.note = beyond;
  if (c.finisher) lane.marks.push_back({0.0f, MarkKind::finisher, "finishes"});
  if (played) {
    for (std::size_t i = 0; i < played->changes.size(); ++i) {
      const StateChange& s = played->changes[i];
      const float lo = i + 1 < played->changes.size() ? played->changes[i + 1].at : run_end;
      lane.played.push_back({s.at, lo, style_of(s.state), {}});
    }
  }
  return lane;
}

}  // namespace

// Rounds to a tenth first and then decides whether a decimal is needed: 2.46 becomes 2.5, while
// 39.98 becomes 40. Whole values are printed as integers, so -0.04 gives 0 and not -0.
std::string seconds_text(float s) {
  char buf[32];
  const float rounded = std::round(s * 10.0f) / 10.0f;
  if (rounded == std::round(rounded))
    std::snprintf(buf, sizeof buf, "%d", static_cast<int>(std::lround(rounded)));
  else
    std::snprintf(buf, sizeof buf, "%.1f", static_cast<double>(rounded));
  return buf;
}

std::string moment_text(float s) {
  char buf[32];
  std::snprintf(buf, sizeof buf, "%.2f", static_cast<double>(s));
  return buf;
}

// The order of the tests matters: check is read only for a catch inside a window. A negative check
// means the time-out; any other value indexes plan.checks, so the catch has to belong to this same
// plan.
std::string catch_text(const LevelPlan& plan, const Catch& c) {
  if (!c.in_window) return "no window";
  if (c.check < 0) return "time-out " + range_text(plan.time_out);
  return "check " + range_text(plan.checks[static_cast<std::size_t>(c.check)]);
}

Chart make_chart(const LevelPlan& plan, const RunOverlay* run) {
  Chart chart;
  chart.start = plan.countdown_start;
  chart.has_run = run != nullptr;
  chart.run_end = run ? run->ended : 0.0f;
  chart.title = plan.scene + "  \xc2\xb7  level " + std::to_string(plan.level) + ", layout " +
                plan.code + "  \xc2\xb7  countdown from " + seconds_text(plan.countdown_start) +
                " s";

  // The initialisers go by position through the nine fields of Lane, so a field added or moved
  // there must be matched in the four lanes built this way.
  Lane cue{LaneKind::level, "Cue sound", "restarts every frame", {}, {}, {}, {}, {}, {}};
  for (const Window& w : plan.cues) cue.plan.push_back({w.hi, w.lo, Style::cue, range_text(w)});
  cue.plan.push_back({plan.final_cue.hi, plan.final_cue.lo, Style::final_cue,
                      "final " + range_text(plan.final_cue)});

  Lane robot{LaneKind::level, "Watcher robot", "turned to watch", {}, {}, {}, {}, {}, {}};
  for (const Window& w : plan.watches)
    robot.plan.push_back({w.hi, w.lo, Style::watch, range_text(w)});
  robot.plan.push_back({plan.final_turn, 0.0f, Style::final_turn, "final turn"});

  Lane player{LaneKind::level, "Player", "caught when", {}, {}, {}, {}, {}, {}};
  for (const Window& w : plan.checks)
    player.plan.push_back({w.hi, w.lo, Style::check, range_text(w)});
  player.plan.push_back({plan.time_out.hi, plan.time_out.lo, Style::time_out, "time-out"});

  Lane speed{LaneKind::speed, "Player speed", "units/s", {}, {}, {}, {}, {}, {}};
  if (run) {
    for (const Window& w : run->cue_played) cue.played.push_back({w.hi, w.lo, Style::cue, {}});
    for (const Window& w : run->robot_turned)
      robot.played.push_back({w.hi, w.lo, Style::watch, {}});
    for (const Catch& c : run->catches)
      player.marks.push_back({c.at, MarkKind::caught, "caught: " + catch_text(plan, c)});
    if (run->red_line) player.marks.push_back({*run->red_line, MarkKind::red_line, "red line"});
    if (run->win) player.marks.push_back({*run->win, MarkKind::win, "win"});
    // Marked only when no further scene followed and the countdown was still above 0; an end at or
    // past 0 is told in the subtitle alone.
    if (run->next_scene.empty() && run->ended > 0.0f)
      player.marks.push_back({run->ended, MarkKind::run_end, "run ends"});
    speed.speed = run->speed;

    std::string summary = "Played: " + run->source;
    if (run->visits > 1) summary += " (its first of " + std::to_string(run->visits) + " visits)";
    if (run->win) summary += "  \xc2\xb7  won with " + moment_text(*run->win) + " s left";
    if (run->catches.empty()) {
      summary += "  \xc2\xb7  no catch";
    } else {
      for (const Catch& c : run->catches)
        summary += "  \xc2\xb7  caught at " + moment_text(c.at) + " (" + catch_text(plan, c) + ")";
    }
    if (!run->next_scene.empty() && !run->win) summary += "  \xc2\xb7  then " + run->next_scene;
    // An end at 2.5 reads "run ends at 2.50"; an end at -3 reads "run ends 3 s after 0".
    if (run->next_scene.empty())
      summary += run->ended >= 0.0f
                     ? "  \xc2\xb7  run ends at " + moment_text(run->ended)
                     : "  \xc2\xb7  run ends " + seconds_text(-run->ended) + " s after 0";
    chart.subtitle = summary;
  } else {
    chart.subtitle = "Plan: the windows and schedules of the level's tables";
  }

  // The lanes are moved out here, so their bars and marks must be complete by now. The order of
  // these calls is the order down the picture.
  chart.lanes.push_back(std::move(cue));
  chart.lanes.push_back(std::move(robot));
  chart.lanes.push_back(std::move(player));
  if (run) chart.lanes.push_back(std::move(speed));
  // A contestant without a record in the run keeps a null played and gets no second row. If two
  // records share a name the later one is used, as the search does not stop at the first.
  for (std::size_t i = 0; i < plan.contestants.size(); ++i) {
    const PlayedContestant* played = nullptr;
    if (run)
      for (const PlayedContestant& p : run->contestants)
        if (p.name == plan.contestants[i].name) played = &p;
    chart.lanes.push_back(contestant_lane(plan.contestants[i], played, run ? run->ended : 0.0f));
  }
  return chart;
}

}  // namespace rl::timeline
