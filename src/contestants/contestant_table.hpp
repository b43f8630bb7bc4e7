#pragma once
// What one contestant class of a level is made of: the tag of the object it runs toward, the value
// its own countdown starts at, and its schedule of Idle, Run and Death entries. Runners end their
// schedule with one Death entry and spray blood through the second before it; finishers end with
// an Idle entry and never die. Every class of the family is this table and the one behaviour in
// contestant.hpp; the tables themselves are in contestant_members.hpp.

#include <array>
#include <cstddef>
#include <optional>
#include <string_view>

#include "levels/countdown.hpp"

namespace rl {

enum class ContestantAction : unsigned char { Idle, Run, Death };

struct ScheduleEntry {
  float threshold = 0.0f;  // seconds of the contestant's own countdown; applies at or below it
  ContestantAction action = ContestantAction::Idle;
};

struct ContestantTable {
  static constexpr std::size_t kMaxEntries = 11;  // the longest schedule (AnimWinG11)

  std::string_view name;         // the class name scene files use ("Anim1G1", "AnimWinG3")
  std::string_view level;        // level variant code ("G1", "G11", ...)
  std::string_view target_tag;   // tag of the object run toward
  float countdown_start = 0.0f;  // seconds
  std::array<ScheduleEntry, kMaxEntries> entries{};
  std::size_t entry_count = 0;

  constexpr const ScheduleEntry* begin() const { return entries.data(); }
  constexpr const ScheduleEntry* end() const { return entries.data() + entry_count; }
  constexpr const ScheduleEntry& last() const { return entries[entry_count - 1]; }
  // A runner dies at the end of its schedule; a finisher does not.
  constexpr bool is_runner() const {
    return entry_count > 0 && last().action == ContestantAction::Death;
  }

  // The second of blood that starts the death: [D - 1, D] for a Death entry at D ([0, 1] for
  // D = 1). Finishers have none.
  constexpr std::optional<Window> blood_window() const {
    if (!is_runner()) return std::nullopt;
    return Window{last().threshold - 1.0f, last().threshold};
  }

  // The entry whose state a frame at `countdown` leaves: the last one at or above it. The first
  // threshold is the start value, so every countdown the contestant shows has one.
  constexpr const ScheduleEntry* entry_at(float countdown) const {
    const ScheduleEntry* held = nullptr;
    for (const ScheduleEntry& e : *this)
      if (countdown <= e.threshold) held = &e;
    return held;
  }
};

// The shape every member table must have: thresholds strictly falling from the countdown start,
// Idle and Run alternating from an Idle first, and either one Death entry last (a runner, which
// may have an Idle entry before it) or an Idle entry last (a finisher).
constexpr bool well_formed(const ContestantTable& t) {
  if (t.name.empty() || t.target_tag.empty() || t.entry_count < 2 ||
      t.entry_count > ContestantTable::kMaxEntries)
    return false;
  if (t.entries[0].threshold != t.countdown_start || t.entries[0].action != ContestantAction::Idle)
    return false;
  const std::size_t alternating = t.is_runner() ? t.entry_count - 1 : t.entry_count;
  if (!t.is_runner() && t.last().action != ContestantAction::Idle) return false;
  for (std::size_t i = 0; i < t.entry_count; ++i) {
    if (i > 0 && !(t.entries[i].threshold < t.entries[i - 1].threshold)) return false;
    if (i < alternating) {
      const ContestantAction want = i % 2 == 0 ? ContestantAction::Idle : ContestantAction::Run;
      if (t.entries[i].action != want) return false;
    }
  }
  return true;
}

}  // namespace rl
