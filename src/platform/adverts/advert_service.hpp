#pragma once
// The advert service, simulated: there is no real advert network here. It answers the operations
// the game's ad controller calls and plays "videos" on the game clock:
//
//   is_supported()               false only when the behaviour is `unsupported`
//   initialise(game id, test)    starts loading; every placement is ready `load_seconds` later
//   is_ready(placement)          the placement has an advert loaded
//   show(placement, callback)    returns at once; the callback runs later, in a frame, on the game
//                                thread, with finished, skipped or failed
//   banner_show / banner_hide(destroy) / banner_set_position(anchor)
//
// How a video ends is chosen by the behaviour (--ads finish|skip|fail|unsupported) and the
// video's length (--ad-seconds): finish reports `finished` after the length; skip reports
// `skipped` halfway through; fail reports `failed` in the next frame. A video on screen covers
// the game as it does on a phone: the service holds the engine's scene (Engine::hold_scene) from
// the next frame until the video's result is reported, so no game time passes under it, and it
// times videos and placement loading on the application clock (Engine::app_time), which runs on.
// Banners hold nothing. A video asked for before
// the service is initialised or before its placement is ready, or while another video plays,
// fails in the next frame. The windowed front end draws the playing video and the banner from
// the read-outs below. Every operation is traced as {"event":"ad","action":…}; the game id is
// kept but never written anywhere.

#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/engine.hpp"

namespace rl {

// Numbering as the advert network reports it.
enum class AdShowResult { failed = 0, skipped = 1, finished = 2 };

// The seven banner anchors, in the advert network's order and numbering.
enum class BannerPosition {
  top_left = 0,
  top_center = 1,
  top_right = 2,
  bottom_left = 3,
  bottom_center = 4,
  bottom_right = 5,
  center = 6,
};

enum class AdBehaviour { finish, skip, fail, unsupported };

struct AdvertSettings {
  AdBehaviour behaviour = AdBehaviour::finish;
  float video_seconds = 5.0f;  // seconds a video lasts (0: it ends in the next frame)
  float load_seconds = 1.0f;   // seconds from initialise until placements are ready
};

const char* to_string(AdShowResult result);
const char* to_string(BannerPosition position);
const char* to_string(AdBehaviour behaviour);
// "finish", "skip", "fail", "unsupported".
bool parse_ad_behaviour(std::string_view name, AdBehaviour& out);

class AdvertService : public System {
 public:
  using ResultCallback = std::function<void(AdShowResult)>;

  explicit AdvertService(Engine& engine, AdvertSettings settings = {});
  void configure(const AdvertSettings& settings) { settings_ = settings; }
  const AdvertSettings& settings() const { return settings_; }

  // --- what the game calls ---
  bool is_supported() const { return settings_.behaviour != AdBehaviour::unsupported; }
  // Initialising again (a second controller) is traced and changes nothing else. Ignored when
  // not supported.
  void initialise(std::string_view game_id, bool test_mode);
  bool is_ready(std::string_view placement) const;
  void show(std::string_view placement, ResultCallback on_result);
  // Shows the banner of `placement` once it is ready (at once when it already is).
  void banner_show(std::string_view placement);
  // Hides the banner; `destroy` also drops the loaded banner, so a later show loads it again.
  void banner_hide(bool destroy);
  void banner_set_position(BannerPosition position);

  // --- read-outs for the front end and tests ---
  bool initialised() const { return initialised_; }
  bool test_mode() const { return test_mode_; }
  bool banner_visible() const;
  BannerPosition banner_position() const { return banner_position_; }
  const std::string& banner_placement() const { return banner_placement_; }
  // The video on screen, or empty; and how far through it is (0..1).
  const std::string& video_placement() const;
  float video_progress() const;
  std::size_t videos_shown() const { return videos_shown_; }
  // The player closed the video on screen (the windowed front end's skip button): it reports
  // `skipped` in the next frame, or what it was going to report once it had played to its end.
  // False when no video is on screen.
  bool close_video();

  void frame(Engine& engine) override;
  void held_frame(Engine& engine) override;

 private:
  struct Video {
    std::string placement;
    ResultCallback on_result;
    AdShowResult result = AdShowResult::failed;
    double started = 0.0;
    double due = 0.0;               // application time the result is reported
    std::uint64_t asked_frame = 0;  // never reported in the frame it was asked for
    bool on_screen = false;         // a failed request never reaches the screen
  };
  void trace_action(const char* action, std::string_view placement) const;
  void report_due(Engine& engine);

  Engine& engine_;
  AdvertSettings settings_;
  std::string game_id_;  // held for the advert network; never logged or traced
  bool initialised_ = false;
  bool test_mode_ = false;
  double ready_at_ = 0.0;
  std::vector<Video> videos_;
  std::vector<Video> reporting_;
  std::size_t videos_shown_ = 0;
  std::string banner_placement_;
  bool banner_wanted_ = false;
  double banner_ready_at_ = 0.0;
  BannerPosition banner_position_ = BannerPosition::top_center;  // until the game sets one
};

}  // namespace rl
