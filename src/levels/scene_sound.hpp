#pragma once
// A scene sound (registered as "aud"): plays from its scene's start until soun() stops it (bound
// to a button or a scene event). Sits on an object with an AudioSource; does nothing per frame.
// Registers as Instance unconditionally, so the last one started is Instance; nothing reads it.

#include "platform/audio/audio_source.hpp"
#include "platform/component.hpp"
#include "platform/ref.hpp"

namespace rl {

class Engine;
class TypeRegistry;

class SceneSound : public Component {
 public:
  static constexpr const char* kKindName = "aud";
  static void register_type(TypeRegistry& registry);

  // The last one started (each engine keeps its own).
  static Ref<SceneSound> Instance(Engine& engine);
  Ref<AudioSource> sound;  // the own object's source, taken at start

  void start() override;
  // Stops the sound (nothing changes when it has already ended). Called by name as "soun".
  void soun();
};

}  // namespace rl
