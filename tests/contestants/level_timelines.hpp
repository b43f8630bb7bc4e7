#pragma once
// The designed levels' timelines as the level designers wrote them: at which value of the
// level's clock each contestant stands, runs or falls. Runners row by row; finishers as their
// bands. Restated on purpose for the six designed layouts only: a level added by a file has no
// designed timeline to be held against (its rows are checked for their shape when read).

#include <ostream>
#include <string_view>
#include <vector>

namespace rl::testing {

enum class Stance { stands, runs, dies };

struct TimelineRow {
  float moment;  // the level's countdown
  std::vector<std::string_view> who;
  Stance stance;
};

struct LevelTimeline {
  std::string_view level;
  float countdown_start;
  std::vector<TimelineRow> runners;
  std::string_view finisher;        // class name, empty in G4
  std::string_view finisher_bands;  // "stands 50–49; runs 49–40; ...; stands for good from 13"
};

inline void PrintTo(const LevelTimeline& l, std::ostream* os) {
  *os << l.level;
}

inline const std::vector<LevelTimeline>& level_timelines() {
  using enum Stance;
  static const std::vector<LevelTimeline> levels = {
      {"G1",
       50,
       {{50, {"Anim1G1", "Anim2G1", "Anim3G1", "Anim4G1"}, stands},
        {49, {"Anim1G1", "Anim2G1", "Anim3G1", "Anim4G1"}, runs},
        {40, {"Anim1G1"}, dies},
        {40, {"Anim2G1", "Anim3G1", "Anim4G1"}, stands},
        {37, {"Anim2G1"}, runs},
        {36, {"Anim3G1", "Anim4G1"}, runs},
        {30, {"Anim2G1"}, dies},
        {30, {"Anim3G1", "Anim4G1"}, stands},
        {25, {"Anim3G1", "Anim4G1"}, runs},
        {17, {"Anim3G1"}, dies},
        {17, {"Anim4G1"}, stands},
        {1, {"Anim4G1"}, dies}},
       "AnimWinG1",
       "stands 50–49; runs 49–40; stops 40–36; runs 36–30; stops 30–25; runs 25–17; stops 17–15; "
       "runs 15–13; stands for good from 13"},
      {"G11",
       50,
       {{50, {"Anim1G11", "Anim2G11", "Anim3G11", "Anim4G11"}, stands},
        {49, {"Anim1G11", "Anim2G11", "Anim3G11", "Anim4G11"}, runs},
        {45, {"Anim1G11", "Anim2G11", "Anim3G11", "Anim4G11"}, stands},
        {42, {"Anim2G11"}, runs},
        {41, {"Anim1G11", "Anim3G11", "Anim4G11"}, runs},
        {35, {"Anim2G11"}, dies},
        {35, {"Anim1G11", "Anim3G11", "Anim4G11"}, stands},
        {30, {"Anim1G11", "Anim3G11", "Anim4G11"}, runs},
        {22, {"Anim3G11"}, dies},
        {22, {"Anim1G11", "Anim4G11"}, stands},
        {1, {"Anim1G11", "Anim4G11"}, dies}},
       "AnimWinG11",
       "stands 50–49; runs 49–45; stops 45–41; runs 41–35; stops 35–31; runs 31–22; stops 22–20; "
       "runs 20–18; stops 18–15; runs 15–7; stands for good from 7"},
      {"G2",
       40,
       {{40, {"Anim1G2", "Anim2", "Anim3G2", "Anim4G2"}, stands},
        {39, {"Anim1G2", "Anim2", "Anim3G2", "Anim4G2"}, runs},
        {30, {"Anim1G2"}, dies},
        {30, {"Anim2", "Anim3G2", "Anim4G2"}, stands},
        {27, {"Anim2"}, runs},
        {26, {"Anim3G2", "Anim4G2"}, runs},
        {20, {"Anim2"}, dies},
        {20, {"Anim3G2", "Anim4G2"}, stands},
        {15, {"Anim3G2", "Anim4G2"}, runs},
        {7, {"Anim3G2"}, dies},
        {7, {"Anim4G2"}, stands},
        {1, {"Anim4G2"}, dies}},
       "AnimWinG2",
       "stands 40–39; runs 39–30; stops 30–26; runs 26–20; stops 20–15; runs 15–7; stops 7–5; "
       "runs 5–3; stands for good from 3"},
      {"G22",
       40,
       {{40, {"Anim1G22", "Anim2G22", "Anim3G22", "Anim4G22"}, stands},
        {37, {"Anim1G22", "Anim2G22", "Anim3G22", "Anim4G22"}, runs},
        {28, {"Anim1G22"}, dies},
        {28, {"Anim2G22", "Anim3G22", "Anim4G22"}, stands},
        {25, {"Anim2G22"}, runs},
        {24, {"Anim3G22", "Anim4G22"}, runs},
        {18, {"Anim2G22"}, dies},
        {18, {"Anim3G22", "Anim4G22"}, stands},
        {13, {"Anim3G22", "Anim4G22"}, runs},
        {5, {"Anim3G22"}, dies},
        {5, {"Anim4G22"}, stands},
        {1, {"Anim4G22"}, dies}},
       "AnimWinG22",
       "stands 40–37; runs 37–28; stops 28–24; runs 24–18; stops 18–13; runs 13–5; stops 5–3; "
       "runs 3–1; stands for good from 1"},
      // Anim1G3 and Anim4G3 count 20 above the level; Anim4G3's last two moments come after the
      // level's clock has run out (its own 17 and 1).
      {"G3",
       30,
       {{30, {"Anim1G3", "Anim2G3", "Anim3G3", "Anim4G3"}, stands},
        {29, {"Anim1G3", "Anim2G3", "Anim3G3", "Anim4G3"}, runs},
        {20, {"Anim1G3", "Anim3G3"}, dies},
        {20, {"Anim2G3", "Anim4G3"}, stands},
        {17, {"Anim2G3"}, runs},
        {16, {"Anim4G3"}, runs},
        {10, {"Anim2G3"}, dies},
        {10, {"Anim4G3"}, stands},
        {5, {"Anim4G3"}, runs},
        {-3, {"Anim4G3"}, stands},
        {-19, {"Anim4G3"}, dies}},
       "AnimWinG3",
       "stands 30–29; runs 29–20; stops 20–17; runs 17–10; stops 10–7; runs 7–3; stands for good "
       "from 3"},
      {"G4",
       25,
       {{25, {"Anim1G4"}, stands},
        {24, {"Anim1G4"}, runs},
        {15, {"Anim1G4"}, stands},
        {12, {"Anim1G4"}, runs},
        {9, {"Anim1G4"}, dies}},
       "",
       ""},
  };
  return levels;
}

}  // namespace rl::testing
