#pragma once
// The autoplay player of `redlight --headless --autoplay`: plays the whole game by itself, the
// way a careful person would. On the menu it presses start; in a level it runs toward the red
// line while the watcher robot rests, lets go of the stick half a second before each watch and
// stands still until the robot has turned back; on a win scene it presses the next-level button;
// if it is ever caught it presses retry. It ends on the last level's win scene (the catalogue's
// last: "Win4" as the game ships), or when a no-internet panel leaves it nowhere to go. The levels
// it plays are the level catalogue's layouts (assets/levels/);
// a scene that is neither one of them, a win scene nor the menu is refused, not guessed at. It
// prints one line per second of the run (scene, clock, robot, player, or the advert playing: no
// game time passes under one) and a summary at the end.
//
// It drives the game only through the front end's ways in (the touch device's stick and clicks
// on buttons by name) and reads the game's state without changing it.

#include <cstdint>
#include <cstdio>
#include <string>

#include "platform/math.hpp"

namespace rl {

class Engine;
class GameObject;
class LevelCatalogue;
struct LevelRow;

class Autoplay {
 public:
  Autoplay(Engine& engine, std::FILE* out);
  ~Autoplay();
  Autoplay(const Autoplay&) = delete;
  Autoplay& operator=(const Autoplay&) = delete;

  // Sets the stick and queues the clicks for the coming frame.
  void before_frame();
  // Notes what the frame did; prints the line of every second of the run that passed.
  void after_frame();
  bool finished() const { return finished_; }
  // True when the game reached its end (the last win scene), or stopped where it had to (no
  // network).
  bool succeeded() const { return succeeded_; }
  // Prints the summary; `wall_seconds` and `peak_kib` come from the caller's clock and the OS.
  void print_summary(double wall_seconds, long peak_kib) const;

 private:
  void on_scene(const std::string& scene);
  void play_level(const LevelRow& row);
  void click(const char* name);
  void stop(const std::string& why, bool success);
  void print_second();
  Vec2 stick_toward(const GameObject& player, const Vec3& goal) const;

  Engine& engine_;
  const LevelCatalogue& catalogue_;
  std::FILE* out_;
  int log_sink_ = 0;
  std::string scene_;
  double scene_started_ = 0.0;  // game time the current scene loaded
  bool pressed_ = false;        // this scene's button was pressed
  double pressed_at_ = 0.0;
  Vec2 stick_{0.0f};
  const char* player_state_ = "-";
  long long next_second_ = 1;
  bool finished_ = false;
  bool succeeded_ = false;
  std::string ending_;
  // Tallies for the summary.
  int levels_won_ = 0;
  int catches_ = 0;
  int retries_ = 0;
  int adverts_finished_ = 0, adverts_skipped_ = 0, adverts_failed_ = 0;
  int errors_ = 0;
  bool caught_this_level_ = false;
  double over_seen_at_ = -1.0;
  float last_countdown_ = 0.0f;  // the level's countdown when last read  // game time the game-over
                                 // panel showed; negative: not yet
  std::string route_;            // the scenes played, in order
};

}  // namespace rl
