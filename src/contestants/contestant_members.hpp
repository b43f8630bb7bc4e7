#pragma once
// The contestant classes of every level: one row per class, read as "Idle 50, Run 49, Death 40".
// Runners die at the upper end of a watch window (or at 1, with the level's time-out); each
// finisher stops in every watch window and stands for good before the countdown runs out.
// Anim1G3 and Anim4G3 count from 50 in a level that counts from 30: they keep the schedules of
// Anim1G1 and Anim4G1, so their moments fall 20 seconds of the level's clock earlier than the
// numbers say.

#include <array>
#include <cstddef>
#include <initializer_list>
#include <string_view>

#include "contestants/contestant_table.hpp"
#include "levels/level_catalogue.hpp"

namespace rl {

namespace members {

constexpr ScheduleEntry Idle(float t) {
  return {t, ContestantAction::Idle};
}
constexpr ScheduleEntry Run(float t) {
  return {t, ContestantAction::Run};
}
constexpr ScheduleEntry Death(float t) {
  return {t, ContestantAction::Death};
}

constexpr ContestantTable make(std::string_view name, std::string_view level, std::string_view tag,
                               float start, std::initializer_list<ScheduleEntry> schedule) {
  ContestantTable t{.name = name, .level = level, .target_tag = tag, .countdown_start = start};
  for (const ScheduleEntry& e : schedule) t.entries[t.entry_count++] = e;
  return t;
}

}  // namespace members

// clang-format off
inline constexpr auto kContestantRows = std::to_array<ContestantTable>({
    // Runners.
    members::make("Anim1G1", "G1", "Rebot", 50,
        {members::Idle(50), members::Run(49), members::Death(40)}),
    members::make("Anim2G1", "G1", "Robot1", 50,
        {members::Idle(50), members::Run(49), members::Idle(40), members::Run(37), members::Death(30)}),
    members::make("Anim3G1", "G1", "Robot2", 50,
        {members::Idle(50), members::Run(49), members::Idle(40), members::Run(36), members::Idle(30),
         members::Run(25), members::Death(17)}),
    members::make("Anim4G1", "G1", "Robot3", 50,
        {members::Idle(50), members::Run(49), members::Idle(40), members::Run(36), members::Idle(30),
         members::Run(25), members::Idle(17), members::Death(1)}),

    members::make("Anim1G11", "G11", "Robot1", 50,
        {members::Idle(50), members::Run(49), members::Idle(45), members::Run(41), members::Idle(35),
         members::Run(30), members::Idle(22), members::Death(1)}),
    members::make("Anim2G11", "G11", "Robot1", 50,
        {members::Idle(50), members::Run(49), members::Idle(45), members::Run(42), members::Death(35)}),
    members::make("Anim3G11", "G11", "Robot2", 50,
        {members::Idle(50), members::Run(49), members::Idle(45), members::Run(41), members::Idle(35),
         members::Run(30), members::Death(22)}),
    members::make("Anim4G11", "G11", "Robot3", 50,
        {members::Idle(50), members::Run(49), members::Idle(45), members::Run(41), members::Idle(35),
         members::Run(30), members::Idle(22), members::Death(1)}),

    members::make("Anim1G2", "G2", "Rebot", 40,
        {members::Idle(40), members::Run(39), members::Death(30)}),
    members::make("Anim2", "G2", "Robot1", 40,
        {members::Idle(40), members::Run(39), members::Idle(30), members::Run(27), members::Death(20)}),
    members::make("Anim3G2", "G2", "Robot2", 40,
        {members::Idle(40), members::Run(39), members::Idle(30), members::Run(26), members::Idle(20),
         members::Run(15), members::Death(7)}),
    members::make("Anim4G2", "G2", "Robot3", 40,
        {members::Idle(40), members::Run(39), members::Idle(30), members::Run(26), members::Idle(20),
         members::Run(15), members::Idle(7), members::Death(1)}),

    members::make("Anim1G22", "G22", "Rebot", 40,
        {members::Idle(40), members::Run(37), members::Death(28)}),
    members::make("Anim2G22", "G22", "Robot1", 40,
        {members::Idle(40), members::Run(37), members::Idle(28), members::Run(25), members::Death(18)}),
    members::make("Anim3G22", "G22", "Robot2", 40,
        {members::Idle(40), members::Run(37), members::Idle(28), members::Run(24), members::Idle(18),
         members::Run(13), members::Death(5)}),
    members::make("Anim4G22", "G22", "Robot3", 40,
        {members::Idle(40), members::Run(37), members::Idle(28), members::Run(24), members::Idle(18),
         members::Run(13), members::Idle(5), members::Death(1)}),

    members::make("Anim1G3", "G3", "Rebot", 50,
        {members::Idle(50), members::Run(49), members::Death(40)}),
    members::make("Anim2G3", "G3", "Robot1", 30,
        {members::Idle(30), members::Run(29), members::Idle(20), members::Run(17), members::Death(10)}),
    members::make("Anim3G3", "G3", "Robot1", 30,
        {members::Idle(30), members::Run(29), members::Death(20)}),
    members::make("Anim4G3", "G3", "Robot3", 50,
        {members::Idle(50), members::Run(49), members::Idle(40), members::Run(36), members::Idle(30),
         members::Run(25), members::Idle(17), members::Death(1)}),

    members::make("Anim1G4", "G4", "Rebot", 25,
        {members::Idle(25), members::Run(24), members::Idle(15), members::Run(12), members::Death(9)}),

    // Finishers: all run toward "Rebot".
    members::make("AnimWinG1", "G1", "Rebot", 50,
        {members::Idle(50), members::Run(49), members::Idle(40), members::Run(36), members::Idle(30),
         members::Run(25), members::Idle(17), members::Run(15), members::Idle(13)}),
    members::make("AnimWinG11", "G11", "Rebot", 50,
        {members::Idle(50), members::Run(49), members::Idle(45), members::Run(41), members::Idle(35),
         members::Run(31), members::Idle(22), members::Run(20), members::Idle(18), members::Run(15),
         members::Idle(7)}),
    members::make("AnimWinG2", "G2", "Rebot", 40,
        {members::Idle(40), members::Run(39), members::Idle(30), members::Run(26), members::Idle(20),
         members::Run(15), members::Idle(7), members::Run(5), members::Idle(3)}),
    members::make("AnimWinG22", "G22", "Rebot", 40,
        {members::Idle(40), members::Run(37), members::Idle(28), members::Run(24), members::Idle(18),
         members::Run(13), members::Idle(5), members::Run(3), members::Idle(1)}),
    members::make("AnimWinG3", "G3", "Rebot", 30,
        {members::Idle(30), members::Run(29), members::Idle(20), members::Run(17), members::Idle(10),
         members::Run(7), members::Idle(3)}),
});
// clang-format on

inline constexpr std::size_t kContestantCount = kContestantRows.size();

// Every class by address, runners then finishers, in level order.
inline constexpr auto kContestantTables = [] {
  std::array<const ContestantTable*, kContestantCount> rows{};
  for (std::size_t i = 0; i < kContestantCount; ++i) rows[i] = &kContestantRows[i];
  return rows;
}();

// The index of the class named `name` ("Anim1G1"); kContestantCount when there is none.
constexpr std::size_t contestant_index(std::string_view name) {
  for (std::size_t i = 0; i < kContestantCount; ++i)
    if (kContestantRows[i].name == name) return i;
  return kContestantCount;
}

// The table of a class named on purpose (tests, tools); an unknown name does not compile where a
// constant is needed.
constexpr const ContestantTable& contestant_table(std::string_view name) {
  const std::size_t i = contestant_index(name);
  if (i == kContestantCount) throw "no contestant class of that name";
  return kContestantRows[i];
}

constexpr bool all_well_formed() {
  for (std::size_t i = 0; i < kContestantCount; ++i) {
    if (!well_formed(kContestantRows[i])) return false;
    if (level_index(kContestantRows[i].level) == kLevelCount) return false;
    for (std::size_t j = 0; j < i; ++j)
      if (kContestantRows[j].name == kContestantRows[i].name) return false;
  }
  return true;
}
static_assert(all_well_formed(),
              "a contestant table breaks the schedule's shape, repeats a name or names no level");

}  // namespace rl
