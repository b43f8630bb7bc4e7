#pragma once
// The level sound (registered as "Audi"): plays from the level's start until the first game-over
// call stops it. Sits on an object of every level scene with an AudioSource (the level music);
// the player's level controller reaches it through Instance. Does nothing per frame.

#include "platform/audio/audio_source.hpp"
#include "platform/component.hpp"
#include "platform/ref.hpp"

namespace rl {

class Engine;
class TypeRegistry;

class LevelSound : public Component {
 public:
  static constexpr const char* kKindName = "Audi";
  static void register_type(TypeRegistry& registry);

  // The level sound: registered at start when none is alive (each engine keeps its own).
  static Ref<LevelSound> Instance(Engine& engine);
  Ref<AudioSource> source;  // the own object's source, taken at start

  void start() override;
  // Stops the level sound. Called by name as "Aud".
  void Aud();
};

}  // namespace rl
