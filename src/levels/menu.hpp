#pragma once
// The menu scene's start button controller. StartButton() is bound to the start button: behind
// the network gate it plays the start sound, asks the ad controller for an interstitial and loads
// "Game1" six seconds later (through InvokeStart). Sits on an object with an AudioSource (the
// start sound); needs the ad controller, which the menu scene also carries.

#include "platform/audio/audio_source.hpp"
#include "platform/component.hpp"
#include "platform/game_object.hpp"
#include "platform/ref.hpp"

namespace rl {

class TypeRegistry;

// Seconds from the start press to loading the first level.
inline constexpr float kStartDelay = 6.0f;

class Menu : public Component {
 public:
  static constexpr const char* kKindName = "Menu";
  static void register_type(TypeRegistry& registry);

  Ref<GameObject> PanelInternet;  // the no-internet panel, from the scene

  void start() override;
  void StartButton();
  void InvokeStart();  // loads "Game1"

  // Game time at which the first level loads after a press that passed the gate (the first such
  // press); negative before one. Read by the front end to say what is happening.
  double start_due() const { return start_due_; }

 private:
  Ref<AudioSource> start_sound;  // the start sound: the own object's source, taken at start
  double start_due_ = -1.0;
};

}  // namespace rl
