/*
 * Looks a scene up in the level catalogue and turns its row into a LevelPlan, adding the
 * final-turn, time-out and win-delay constants, which do not depend on the row. The contestants of
 * that row are converted one by one, their times moved from their own countdown to the level's, so
 * that the whole plan can be read on a single clock.
 */
#include "app/timeline/level_tables.hpp"

#include "levels/countdown.hpp"
#include "levels/level_catalogue.hpp"
#include "levels/player_level.hpp"

namespace rl::timeline {

namespace {

ContestantState state_of(ContestantAction a) {
  switch (a) {
    case ContestantAction::Idle:
      return ContestantState::stand;
    case ContestantAction::Run:
      return ContestantState::run;
    case ContestantAction::Death:
      return ContestantState::fall;
  }
  // Reached only by a value outside the listed actions; it counts as standing.
  return ContestantState::stand;
}

ContestantPlan contestant_plan(const ContestantTable& t, float level_start) {
  ContestantPlan c;
  c.name = t.name;
  c.target_tag = t.target_tag;
  c.finisher = !t.is_runner();
  // How far the contestant's countdown runs ahead of the level's. With starts of 95 and 90 the
  // offset is 5, so a threshold of 60 on the contestant's clock becomes 55 on the level's.
  c.offset = t.countdown_start - level_start;
  for (const ScheduleEntry& e : t)
    c.entries.push_back({e.threshold - c.offset, state_of(e.action)});
  if (auto blood = t.blood_window()) c.blood = Window{blood->lo - c.offset, blood->hi - c.offset};
  return c;
}

}  // namespace

std::optional<LevelPlan> level_plan(const LevelCatalogue& catalogue, std::string_view scene) {
  const LevelRow* row = catalogue.of_scene(scene);
  if (!row) return std::nullopt;
  LevelPlan p;
  p.scene = row->scene;
  p.code = row->code;
  p.level = row->level;
  p.countdown_start = row->countdown_start;
  p.final_cue = row->final_cue;
  p.final_turn = kFinalTurn;
  p.time_out = kTimeOutWindow;
  p.win_scene = row->win_scene;
  p.win_delay = kWinDelay;
  // The watch schedule, the player's controller and the robot of a level are its row's classes.
  p.watch_kind = row->watch_schedule;
  p.player_kind = row->player;
  p.robot_kind = row->robot;
  // The three lists grow together, so one index means the same watch in each of them.
  for (const Watch& w : row->watches) {
    p.watches.push_back(w.watch);
    p.cues.push_back(w.cue);
    p.checks.push_back(w.check);
  }
  for (const ContestantTable& t : catalogue.contestants_of(*row))
    p.contestants.push_back(contestant_plan(t, p.countdown_start));
  return p;
}

std::vector<std::string> level_scenes(const LevelCatalogue& catalogue) {
  std::vector<std::string> out;
  for (const LevelRow& row : catalogue.levels()) out.push_back(row.scene);
  return out;
}

}  // namespace rl::timeline
