#include "app/timeline/level_tables.hpp"

#include "contestants/contestant_members.hpp"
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
  return ContestantState::stand;
}

ContestantPlan contestant_plan(const ContestantTable& t, float level_start) {
  ContestantPlan c;
  c.name = std::string(t.name);
  c.target_tag = std::string(t.target_tag);
  c.finisher = !t.is_runner();
  c.offset = t.countdown_start - level_start;
  for (const ScheduleEntry& e : t)
    c.entries.push_back({e.threshold - c.offset, state_of(e.action)});
  if (auto blood = t.blood_window()) c.blood = Window{blood->lo - c.offset, blood->hi - c.offset};
  return c;
}

}  // namespace

std::optional<LevelPlan> level_plan(std::string_view scene) {
  const LevelRow* row = level_of_scene(scene);
  if (!row) return std::nullopt;
  LevelPlan p;
  p.scene = std::string(row->scene);
  p.code = std::string(row->code);
  p.level = row->level;
  p.countdown_start = row->countdown_start;
  p.final_cue = row->final_cue;
  p.final_turn = kFinalTurn;
  p.time_out = kTimeOutWindow;
  p.win_scene = std::string(row->win_scene);
  p.win_delay = kWinDelay;
  // The watch schedule, the player's controller and the robot of a level are its row's classes.
  p.watch_kind = std::string(row->watch_schedule);
  p.player_kind = std::string(row->player);
  p.robot_kind = std::string(row->robot);
  for (std::size_t w = 0; w < row->watch_count; ++w) {
    p.watches.push_back(row->watch(w));
    p.cues.push_back(row->cue(w));
    p.checks.push_back(row->check(w));
  }
  for (const ContestantTable* t : kContestantTables)
    if (t->level == row->code) p.contestants.push_back(contestant_plan(*t, p.countdown_start));
  return p;
}

std::vector<std::string> level_scenes() {
  std::vector<std::string> out;
  for (const LevelRow* row : kLevels) out.emplace_back(row->scene);
  return out;
}

}  // namespace rl::timeline
