#pragma once
// Cuts a played session into level runs: each level, from its first frame to the scene that
// follows it, recorded as a run that replays on its own in a fresh engine (its header says where
// the engine's clocks and random generator stood as the level began to load). A run that reached
// the red line carries its time left; it is what the best-run store keeps and what "Share run"
// sends. Runs are recorded only from the input library's values (a player, the autoplay player):
// a session driven by an input script has none, since the script's entries belong to the whole
// session.
//
// The front end calls it around every frame as it calls an InputRecorder: begin_frame() before
// the window's events, the presses as they happen, frame() right before engine.frame(dt) and
// after_frame() right after it. A level that loads under a video advert starts its run at its
// first frame that is not held.

#include <optional>
#include <vector>

#include "app/input_recording.hpp"
#include "levels/level_result.hpp"

namespace rl {

class Engine;
class InputService;

class LevelRuns {
 public:
  // `session` gives the advert settings and the seed the runs' headers repeat.
  LevelRuns(Engine& engine, RecordingHeader session);

  void begin_frame(const InputService* input);
  void click_at(const Vec2& point, const Vec2& screen);
  void close_advert();
  void to_menu();
  // `fed`: the input library as the player fed it; null when a script fed it (no runs then).
  void frame(float dt, const InputService* fed);
  void after_frame();

  // The run in progress, if a level is being played.
  const InputRecording* current() const;
  // A run that just reached the red line, once (the next call gives nothing until another does).
  std::optional<InputRecording> take_won();

 private:
  void end_run();

  struct PendingClick {
    Vec2 point, screen;
  };

  Engine& engine_;
  RecordingHeader session_;
  std::uint64_t scene_loads_ = 0;  // the input library's count of the scene last seen
  bool level_pending_ = false;     // a level scene loaded; its run starts at its first frame
  std::optional<InputRecorder> run_;
  std::vector<PendingClick> pending_clicks_;  // this frame's presses, before a run started
  LevelResult win_before_;  // the last win as the run began: a new one is this run's
  std::optional<InputRecording> won_;
};

}  // namespace rl
