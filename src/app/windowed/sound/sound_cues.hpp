#pragma once
// The front end's own sounds, played from what the game shows rather than from its audio
// sources, so the rules' trace stays as it is: a contestant's fall (its animator's "Death" bool
// turning on), the watcher robot's turn and its turn back (its animator entering the turning
// states), and the menu's music. Falls are panned and quieter the further they are from the
// camera. A System only for its scene hooks; the front end calls after_frame() once the frame
// has run, with the feed it plays through.

#include <memory>
#include <vector>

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
  void after_frame(Engine& engine, AudioFeed& feed);

  // How loud a sound `distance` units from the camera plays, 0..1.
  static float attenuation(float distance);

 private:
  enum class Watch { fall, robot };
  struct Watched {
    Ref<Animator> animator;
    Watch what = Watch::fall;
    bool was = false;             // fall: "Death" was on
    const void* state = nullptr;  // robot: the state name's storage last frame
  };
  void rescan(Engine& engine, AudioFeed& feed);

  std::shared_ptr<const AudioClip> fall_, turn_, menu_music_;
  std::vector<Watched> watched_;
  bool rescan_ = true;
};

}  // namespace rl
