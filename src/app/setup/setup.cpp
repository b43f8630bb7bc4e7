/*
 * Brings an engine to the state the game runs in, then applies the launch options to it.
 * install_game loads the levels, then adds the systems and registers the component kinds with the
 * engine's type registry. The catalogue has to be filled first because the level and contestant
 * kinds are registered from it. configure_services works on systems already in the engine, so it
 * belongs after install_game; a system it does not find is skipped without an error.
 */
#include "app/setup/setup.hpp"

#include "app/headless.hpp"

#include "app/setup/pose_trace.hpp"

#include "ads/ads_registration.hpp"
#include "camera/camera_components.hpp"
#include "contestants/contestant.hpp"
#include "levels/level_catalogue.hpp"
#include "levels/levels_registration.hpp"
#include "platform/adverts/advert_service.hpp"
#include "platform/animation/animator.hpp"
#include "platform/animation/animator_system.hpp"
#include "platform/audio/audio_source.hpp"
#include "platform/camera/camera_placement.hpp"
#include "platform/camera/free_look_rig.hpp"
#include "platform/camera/virtual_camera.hpp"
#include "platform/engine.hpp"
#include "platform/input/input_service.hpp"
#include "platform/navigation/navigation_system.hpp"
#include "platform/network/network_reachability.hpp"
#include "platform/physics/physics_system.hpp"
#include "platform/render/particle_effect.hpp"
#include "platform/render/renderer.hpp"
#include "platform/render/scene_look.hpp"
#include "platform/ui/ui_service.hpp"
#include "player/player_registration.hpp"

namespace rl {

void install_game(Engine& engine) {
  // The levels first: a faulty level file stops the install before anything is added.
  LevelCatalogue& catalogue = level_catalogue(engine);
  // The name is a reference, so this fills the object that level_catalogue(engine) returned and
  // not a local copy. When load throws, the assignment does not happen and the catalogue keeps its
  // former content.
  catalogue = LevelCatalogue::load(engine.assets());
  TypeRegistry& registry = engine.registry();
  // Platform services and their component kinds.
  engine.add_system<InputService>(engine);
  engine.add_system<AudioService>();
  engine.add_system<AnimatorSystem>();
  Animator::register_type(registry);
  engine.add_system<PhysicsSystem>();
  register_physics_components(registry);
  engine.add_system<NavigationSystem>();
  register_navigation_components(registry);
  AudioSource::register_type(registry);
  FreeLookRig::register_type(registry);
  VirtualCamera::register_type(registry);
  engine.add_system<CameraPlacement>();
  Renderer::register_type(registry);
  ParticleEffect::register_type(registry);
  SceneLook::register_type(registry);
  engine.add_system<UiService>(engine);
  engine.add_system<NetworkReachability>(engine);
  engine.add_system<AdvertService>(engine);
  register_ui_components(registry);
  // Game component kinds, one block per subsystem.
  register_player_components(registry);
  TracePose::register_type(registry);
  register_camera_components(registry);
  register_ads_components(registry);
  register_levels_components(registry, catalogue);
  register_contestant_components(registry, catalogue);
}

void configure_services(Engine& engine, const HeadlessOptions& options) {
  if (AdvertService* ads = engine.system<AdvertService>()) {
    // Starts from the service's current settings, so the fields other than the behaviour and the
    // video length go back through configure as they were.
    AdvertSettings settings = ads->settings();
    parse_ad_behaviour(options.ads, settings.behaviour);
    settings.video_seconds = static_cast<float>(options.ad_seconds);
    ads->configure(settings);
  }
  // Without the flag the reachability is left as the service has it.
  if (options.offline)
    if (NetworkReachability* network = engine.system<NetworkReachability>())
      network->set(Reachability::none);
}

}  // namespace rl
