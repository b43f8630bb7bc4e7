#pragma once
// The click sound of the UI buttons (registered as "Button"): audButton(), bound to a button's
// click, plays the click clip once over whatever the source already plays, so quick clicks
// overlap. Sits on an object with an AudioSource; does nothing per frame. Registers as Instance
// unconditionally; nothing reads it. The UI's clickable element itself is the platform's UiButton.

#include "platform/assets.hpp"
#include "platform/audio/audio_clip.hpp"
#include "platform/audio/audio_source.hpp"
#include "platform/component.hpp"
#include "platform/ref.hpp"

namespace rl {

class Engine;
class TypeRegistry;

class ButtonClickSound : public Component {
 public:
  static constexpr const char* kKindName = "Button";
  static void register_type(TypeRegistry& registry);

  // The last one started (each engine keeps its own).
  static Ref<ButtonClickSound> Instance(Engine& engine);
  Asset<AudioClip> sounButton;  // the click clip, from the scene
  Ref<AudioSource> source;      // the own object's source, taken at start

  void start() override;
  // Plays sounButton once, at full volume, over what already sounds.
  void audButton();
};

}  // namespace rl
