#pragma once
// The front end's own sounds, played from what the game shows rather than from its audio
// sources, so the rules' trace stays as it is: a contestant's fall (its animator's "Death" bool
// turning on), the watcher robot's turn and its turn back (its animator entering the turning
// states), the menu's music (ducked while a video advert plays over the menu), and what a level's
// moments sound like: the scene look's own music in place of the level sound, a tick for each of
// the clock's last five seconds, at a catch the music cut short and a sting in its place (then,
// once it has rung out, a quiet lament of the front end's own under the game-over panel), and a
// crowd's cheer at the red line. Falls are panned and quieter the further they are from the
// camera. A System only for its scene hooks; the front end calls after_frame() once the frame has
// run, with the feed it plays through (which it syncs with the game's voices).

#include <memory>
#include <vector>

#include "levels/level_glance.hpp"
#include "platform/engine.hpp"
#include "platform/ref.hpp"

namespace rl {

class Animator;
class AudioFeed;
struct AudioClip;

class SoundCues : public System {
 public:
  // The clips, loaded from the engine's assets; a missing one throws LoadError.
  explicit SoundCues(Engine& engine);

  void scene_loaded(Engine& engine) override;
  void scene_unloading(Engine& engine) override;
  // Once the frame has run: a new scene is looked over first (what to watch, the look's music
  // in place of the level sound's, so its first voices already play as they should), then the
  // feed is synced with the game's voices, then the front end's own sounds play for what the
  // frame showed.
  void after_frame(Engine& engine, AudioFeed& feed);

  // How loud a sound `distance` units from the camera plays, 0..1.
  static float attenuation(float distance);

  // The menu music's volume, and under a video advert.
  static constexpr float kMusicVolume = 0.45f;
  static constexpr float kMusicDucked = 0.12f;

 private:
  enum class Watch { fall, robot };
  struct Watched {
    Ref<Animator> animator;
    Watch what = Watch::fall;
    bool was = false;             // fall: "Death" was on
    const void* state = nullptr;  // robot: the state name's storage last frame
  };
  void rescan(Engine& engine, AudioFeed& feed);
  void level_moments(Engine& engine, AudioFeed& feed);

  std::shared_ptr<const AudioClip> fall_, turn_, menu_music_, tick_, sting_, cheer_, lament_;
  struct Fall {
    float volume = 1.0f, pan = 0.0f;
  };
  std::vector<Watched> watched_;
  std::vector<Fall> falls_;  // this frame's, played together once all are known
  bool rescan_ = true;
  LevelGlancer glancer_;
  bool caught_ = false, finished_ = false;
  double caught_at_ = 0.0;  // the scene time of the catch
  static constexpr int kNotTicked = 1 << 20;
  int ticked_ = kNotTicked;  // the whole second last ticked
};

}  // namespace rl
