#pragma once
// The game's ad controller (registered as "orvaneadsRVB"). One lives from the menu scene on and
// survives every scene load; the scene-flow buttons reach it through Instance. At start it
// initialises the advert service (when the device supports it) in test mode, sets the banner to the
// bottom centre and waits, polling every half second, for the banner to be ready to show it.
// Showvideo() (an interstitial) and Showreward() (a rewarded video) return at once; the video's
// outcome only goes to the log. Does nothing per frame. Needs the AdvertService installed in the
// engine.

#include <string>

#include "platform/adverts/advert_service.hpp"
#include "platform/component.hpp"
#include "platform/ref.hpp"
#include "platform/routine.hpp"

namespace rl {

class Engine;
class TypeRegistry;

class AdController : public Component {
 public:
  static constexpr const char* kKindName = "orvaneadsRVB";
  static void register_type(TypeRegistry& registry);

  // The controller that started last (set unconditionally at start) (each engine keeps its own).
  static Ref<AdController> Instance(Engine& engine);

 private:
  // The advert network's id for this game: a build setting (CMake REDLIGHT_AD_GAME_ID), not a
  // scene field. Never logged.
  std::string gameId = REDLIGHT_AD_GAME_ID;

 public:
  std::string rewardId = "RewardOrvane";       // placement of the rewarded video
  std::string videoId = "InterstitialOrvane";  // placement of the interstitial
  std::string bannerId = "BannerOrvane";       // placement of the banner

  void start() override;
  void Showvideo();
  void Showreward();
  void Showbanner();
  // Hides the banner but keeps it (destroy flag false), so Showbanner() can bring it back.
  void Hidebanner();

 private:
  friend struct AdControllerProbe;  // tests hand the result handler values of their own
  // Logs a video's outcome: 0 failed (error), 1 skipped (warning), 2 finished (info); any other
  // value logs nothing.
  void HandleShowResult(int result);
  // The banner wait: shows the banner as soon as it is ready, checking every 0.5 s.
  Routine ShowBannerWhenReady();
  void show(const std::string& placement);
  AdvertService& service() const;
};

}  // namespace rl
