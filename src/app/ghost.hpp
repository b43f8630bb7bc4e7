#pragma once
// The ghost of a best run: the run replayed in an engine of its own beside the level being played,
// stepped so that its scene time follows the live level's, so its figure moves as that run did,
// pose for pose. It is presentation: the live game never sees it (its own trace, rules and
// random numbers are untouched), and nothing of the live game reaches it but the scene time.
// Its engine is silent: no trace, no log sink, its audio never mixed.
//
// Per drawn frame the front end calls follow(live scene time) after the live engine's frame,
// then reads figure() and drawn() to draw it. A frame of the ghost costs what a frame of the
// level costs headless (docs/performance.md); it allocates nothing more than that frame does.

#include <filesystem>
#include <memory>

#include "app/input_recording.hpp"
#include "platform/engine.hpp"
#include "platform/ref.hpp"
#include "platform/render/pose_blend.hpp"

namespace rl {

class Animator;
class GameObject;

class Ghost {
 public:
  // Starts the replay of `run`, a level run (its header has a start), with the game's assets at
  // `assets_root`. Throws LoadError when its scene cannot be loaded.
  Ghost(const InputRecording& run, const std::filesystem::path& assets_root);
  ~Ghost();
  Ghost(const Ghost&) = delete;
  Ghost& operator=(const Ghost&) = delete;

  // Plays the run's frames up to `scene_time`, the live level's time since it loaded (its first
  // frame is at 0). The run's frames keep their own deltas: at another frame rate the ghost
  // steps more or fewer of them per live frame.
  void follow(double scene_time);

  // The run's player character while it is on its level (null before its first frame and once
  // the run has left the level), and its animator.
  const GameObject* figure() const;
  const Animator* animator() const;
  // Where the figure is drawn at the live `scene_time` (blended between the ghost's last two fixed
  // steps, carried on by the time the live frame is ahead of the ghost's).
  DrawnPose drawn(double scene_time) const;
  // 1 while the run goes on, falling to 0 over its last half second (it fades out at its win).
  float opacity(double scene_time) const;

  // The time the run had left at the red line.
  float time_left() const { return time_left_; }
  const std::string& scene() const { return scene_; }
  Engine& engine() { return engine_; }

 private:
  Engine engine_;
  std::unique_ptr<InputReplay> replay_;
  std::string scene_;
  float time_left_ = 0.0f;
  double run_length_ = 0.0;  // seconds of scene time the run lasts
  bool started_ = false;     // the first frame ran
  Ref<GameObject> player_;
  const PoseBlend* blend_ = nullptr;
};

// The ghost of the best run kept for the level `live` has just loaded, when `enabled` (the
// player's setting) and one is kept that plays this game; null otherwise, quietly.
std::unique_ptr<Ghost> ghost_of_best_run(Engine& live, bool enabled);

}  // namespace rl
