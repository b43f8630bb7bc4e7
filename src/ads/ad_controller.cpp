/*
 * Forwards the calls of scene buttons to the engine's advert service, passing placement ids that
 * are registered as fields. A video's outcome comes back through a callback into HandleShowResult,
 * while the banner is first shown by a routine that start() launches.
 */
#include "ads/ad_controller.hpp"

#include <stdexcept>
#include <string_view>

#include "platform/engine.hpp"
#include "platform/type_registry.hpp"

namespace rl {

namespace {

// Evaluated at compile time by the static_assert below, so a bad id stops the build: "123456"
// fails on its length, "12345a7" on its sixth character.
constexpr bool seven_digits(std::string_view id) {
  if (id.size() != 7) return false;
  for (char c : id)
    if (c < '0' || c > '9') return false;
  return true;
}
static_assert(seven_digits(REDLIGHT_AD_GAME_ID),
              "REDLIGHT_AD_GAME_ID must be the advert network's seven-digit game id");

// Seconds between two checks of the banner's readiness.
constexpr float kBannerPoll = 0.5f;

}  // namespace

void AdController::register_type(TypeRegistry& r) {
  r.add<AdController>("orvaneadsRVB")
      .field("rewardId", &AdController::rewardId)
      .field("videoId", &AdController::videoId)
      .field("bannerId", &AdController::bannerId)
      .method<&AdController::Showvideo>("Showvideo")
      .method<&AdController::Showreward>("Showreward")
      .method<&AdController::Showbanner>("Showbanner")
      .method<&AdController::Hidebanner>("Hidebanner");
}

// Looks the service up on every call; callers never get a null, since a missing service throws
// std::logic_error.
AdvertService& AdController::service() const {
  AdvertService* s = engine().system<AdvertService>();
  if (!s) throw std::logic_error("no advert service is installed");
  return *s;
}

Ref<AdController> AdController::Instance(Engine& engine) {
  return engine.instance<AdController>();
}

void AdController::start() {
  engine().set_instance(*this);
  AdvertService& ads = service();
  // Only initialise is skipped on an unsupported device: the banner wait still starts, and goes on
  // for as long as is_ready stays false.
  if (ads.is_supported()) ads.initialise(gameId, true);
  start_routine(ShowBannerWhenReady());
  ads.banner_set_position(BannerPosition::bottom_center);
  engine().keep_across_loads(object());
}

// Fetches the service again after each wait, so no reference to it is held while the routine is
// suspended.
Routine AdController::ShowBannerWhenReady() {
  while (!service().is_ready(bannerId)) co_await seconds(kBannerPoll);
  service().banner_show(bannerId);
}

void AdController::show(const std::string& placement) {
  // The outcome comes back in a later frame; the controller may be gone by then.
  service().show(placement, [self = Ref<AdController>(this)](AdShowResult result) {
    // An outcome that arrives after the controller is gone is dropped without a log line.
    if (AdController* c = self.get()) c->HandleShowResult(static_cast<int>(result));
  });
}

void AdController::Showvideo() {
  show(videoId);
}

void AdController::Showreward() {
  show(rewardId);
}

// Asks for the banner at once, without the readiness check the routine makes.
void AdController::Showbanner() {
  service().banner_show(bannerId);
}

void AdController::Hidebanner() {
  service().banner_hide(false);
}

void AdController::HandleShowResult(int result) {
  switch (result) {
    case static_cast<int>(AdShowResult::failed):
      engine().log().error("Video failed to show");
      break;
    case static_cast<int>(AdShowResult::skipped):
      engine().log().warning("Video was skipped - Do NOT reward the player");
      break;
    case static_cast<int>(AdShowResult::finished):
      engine().log().info("Video completed - Offer a reward to the player");
      break;
    default:
      break;
  }
}

}  // namespace rl
