#pragma once
// Every recording a front end keeps of a run, told the same things at the same moments: the
// session's (--record-input) and the level runs' (best runs, ghosts, shared runs). Either may be
// absent. The front end calls begin_frame() before the window's events, the presses as they
// happen, frame() right before engine.frame(dt) and after_frame() right after it.

#include "app/input_recording.hpp"
#include "app/level_runs.hpp"

namespace rl {

struct Recorders {
  InputRecorder* session = nullptr;
  LevelRuns* levels = nullptr;

  void begin_frame(const InputService* input) {
    if (session) session->begin_frame(input);
    if (levels) levels->begin_frame(input);
  }
  void click_at(const Vec2& point, const Vec2& screen) {
    if (session) session->click_at(point, screen);
    if (levels) levels->click_at(point, screen);
  }
  void close_advert() {
    if (session) session->close_advert();
    if (levels) levels->close_advert();
  }
  void to_menu() {
    if (session) session->to_menu();
    if (levels) levels->to_menu();
  }
  // `fed` as each recorder takes it: null when a script or the autoplay player fed the session
  // (the session keeps the script; the autoplay is not recorded), while the level runs record
  // the autoplay player's values as a player's (a script's belong to the whole session).
  void frame(float dt, const InputService* session_fed, const InputService* levels_fed) {
    if (session) session->frame(dt, session_fed);
    if (levels) levels->frame(dt, levels_fed);
  }
  void after_frame() {
    if (levels) levels->after_frame();
  }
};

}  // namespace rl
