// The contestant rows of the four designed levels as the level designers wrote them down, one
// line per class, held on purpose against the level files the game ships. Only these rows are
// checked: rows a level file adds are not the design's to restate. (A level file's schedules are
// checked for their shape when it is read: level_files_test.cpp.)

#include <gtest/gtest.h>

#include <charconv>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "levels/level_catalogue.hpp"
#include "real_levels.hpp"

namespace rl {
namespace {

// One expected table row. Schedule and blood are held as text, so the loaded table is rendered in
// the same notation and compared whole: a missing entry, a swapped order or a changed threshold
// each fails, and the failure prints both texts.
struct Row {
  std::string_view name, level, tag;
  // The class's own countdown, not its level's: Anim1G3 starts at 50 while Anim2G3 in the same
  // level starts at 30. In each row it equals the threshold of the first schedule entry.
  float start;
  std::string_view schedule;  // "Idle 50, Run 49, Death 40"
  std::string_view blood;     // "39-40", or "" for a finisher
};

// clang-format off
constexpr Row kRows[] = {
    {"Anim1G1", "G1", "Rebot", 50, "Idle 50, Run 49, Death 40", "39-40"},
    {"Anim2G1", "G1", "Robot1", 50, "Idle 50, Run 49, Idle 40, Run 37, Death 30", "29-30"},
    {"Anim3G1", "G1", "Robot2", 50, "Idle 50, Run 49, Idle 40, Run 36, Idle 30, Run 25, Death 17", "16-17"},
    {"Anim4G1", "G1", "Robot3", 50, "Idle 50, Run 49, Idle 40, Run 36, Idle 30, Run 25, Idle 17, Death 1", "0-1"},
    {"Anim1G11", "G11", "Robot1", 50, "Idle 50, Run 49, Idle 45, Run 41, Idle 35, Run 30, Idle 22, Death 1", "0-1"},
    {"Anim2G11", "G11", "Robot1", 50, "Idle 50, Run 49, Idle 45, Run 42, Death 35", "34-35"},
    {"Anim3G11", "G11", "Robot2", 50, "Idle 50, Run 49, Idle 45, Run 41, Idle 35, Run 30, Death 22", "21-22"},
    {"Anim4G11", "G11", "Robot3", 50, "Idle 50, Run 49, Idle 45, Run 41, Idle 35, Run 30, Idle 22, Death 1", "0-1"},
    {"Anim1G2", "G2", "Rebot", 40, "Idle 40, Run 39, Death 30", "29-30"},
    {"Anim2", "G2", "Robot1", 40, "Idle 40, Run 39, Idle 30, Run 27, Death 20", "19-20"},
    {"Anim3G2", "G2", "Robot2", 40, "Idle 40, Run 39, Idle 30, Run 26, Idle 20, Run 15, Death 7", "6-7"},
    {"Anim4G2", "G2", "Robot3", 40, "Idle 40, Run 39, Idle 30, Run 26, Idle 20, Run 15, Idle 7, Death 1", "0-1"},
    {"Anim1G22", "G22", "Rebot", 40, "Idle 40, Run 37, Death 28", "27-28"},
    {"Anim2G22", "G22", "Robot1", 40, "Idle 40, Run 37, Idle 28, Run 25, Death 18", "17-18"},
    {"Anim3G22", "G22", "Robot2", 40, "Idle 40, Run 37, Idle 28, Run 24, Idle 18, Run 13, Death 5", "4-5"},
    {"Anim4G22", "G22", "Robot3", 40, "Idle 40, Run 37, Idle 28, Run 24, Idle 18, Run 13, Idle 5, Death 1", "0-1"},
    {"Anim1G3", "G3", "Rebot", 50, "Idle 50, Run 49, Death 40", "39-40"},
    {"Anim2G3", "G3", "Robot1", 30, "Idle 30, Run 29, Idle 20, Run 17, Death 10", "9-10"},
    {"Anim3G3", "G3", "Robot1", 30, "Idle 30, Run 29, Death 20", "19-20"},
    {"Anim4G3", "G3", "Robot3", 50, "Idle 50, Run 49, Idle 40, Run 36, Idle 30, Run 25, Idle 17, Death 1", "0-1"},
    {"Anim1G4", "G4", "Rebot", 25, "Idle 25, Run 24, Idle 15, Run 12, Death 9", "8-9"},
    {"AnimWinG1", "G1", "Rebot", 50, "Idle 50, Run 49, Idle 40, Run 36, Idle 30, Run 25, Idle 17, Run 15, Idle 13", ""},
    {"AnimWinG11", "G11", "Rebot", 50, "Idle 50, Run 49, Idle 45, Run 41, Idle 35, Run 31, Idle 22, Run 20, Idle 18, Run 15, Idle 7", ""},
    {"AnimWinG2", "G2", "Rebot", 40, "Idle 40, Run 39, Idle 30, Run 26, Idle 20, Run 15, Idle 7, Run 5, Idle 3", ""},
    {"AnimWinG22", "G22", "Rebot", 40, "Idle 40, Run 37, Idle 28, Run 24, Idle 18, Run 13, Idle 5, Run 3, Idle 1", ""},
    {"AnimWinG3", "G3", "Rebot", 30, "Idle 30, Run 29, Idle 20, Run 17, Idle 10, Run 7, Idle 3", ""},
};
// clang-format on

std::string format_threshold(float t) {
  // std::to_string gives a float six decimals, so 40 arrives as "40.000000", is cut to "40." and
  // then to "40"; 16.5 would stay "16.5". The point stops the search for the last non-zero
  // character, so 0 becomes "0" and not an empty string.
  std::string s = std::to_string(t);
  s.erase(s.find_last_not_of('0') + 1);
  if (s.back() == '.') s.pop_back();
  return s;
}

// Joins the entries in table order, in exactly the notation of Row::schedule; a change to the
// separators or the number format here makes the rows of kRows fail.
std::string schedule_text(const ContestantTable& t) {
  std::string s;
  for (const ScheduleEntry& e : t) {
    if (!s.empty()) s += ", ";
    s += to_string(e.action);
    s += ' ';
    s += format_threshold(e.threshold);
  }
  return s;
}

std::string blood_text(const ContestantTable& t) {
  const auto w = t.blood_window();
  // Low end first: a Death at 40 gives "39-40". A table without a window gives the empty string,
  // which is how kRows writes a finisher.
  return w ? format_threshold(w->lo) + "-" + format_threshold(w->hi) : std::string();
}

TEST(ContestantTables, EveryDesignedClassMatchesItsRow) {
  std::set<std::string_view> names;
  for (const Row& row : kRows) {
    SCOPED_TRACE(std::string(row.name));
    const ContestantTable* t = testing::shipped_levels().contestant(row.name);
    // Has to be an ASSERT, because the checks below dereference t; a missing class therefore ends
    // the test and later rows go unchecked.
    ASSERT_NE(t, nullptr);
    // Catches a class listed twice in kRows, which would otherwise pass unnoticed.
    EXPECT_TRUE(names.insert(row.name).second);
    EXPECT_EQ(t->level, row.level);
    EXPECT_EQ(t->target_tag, row.tag);
    // Exact float equality works here because the starts are small whole numbers, which a float
    // holds exactly.
    EXPECT_EQ(t->countdown_start, row.start);
    EXPECT_EQ(schedule_text(*t), row.schedule);
    EXPECT_EQ(blood_text(*t), row.blood);
    // The empty blood text doubles as the finisher mark, so is_runner() must agree with it.
    EXPECT_EQ(t->is_runner(), !row.blood.empty());
  }
}

// The blood window is the second ending at the Death entry, both ends included.
TEST(ContestantTables, BloodWindowEndsCount) {
  const Window w = *testing::shipped_contestant("Anim1G1").blood_window();
  EXPECT_TRUE(w.holds(40.0f));
  EXPECT_TRUE(w.holds(39.0f));
  // A thousandth is far above a float's spacing near 40, so these two values really lie outside
  // the window.
  EXPECT_FALSE(w.holds(40.001f));
  EXPECT_FALSE(w.holds(38.999f));
  // Death at 1 puts the low end exactly at 0.
  EXPECT_EQ(*testing::shipped_contestant("Anim4G1").blood_window(), (Window{0.0f, 1.0f}));
  // The schedule of AnimWinG1 ends in Idle 13 and has no Death entry, so there is no window at
  // all, rather than an empty one.
  EXPECT_FALSE(testing::shipped_contestant("AnimWinG1").blood_window().has_value());
}

}  // namespace
}  // namespace rl
