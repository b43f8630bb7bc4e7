/*
 * Plays adverts as a list of timed results. show() settles the outcome and the due time at once
 * and queues the request in videos_; report_due(), run from both frame hooks, later moves due
 * requests to reporting_, releases the scene and calls the callbacks. At most one queued entry is
 * on screen at a time. Banners share the loading check but keep their own flags and are never
 * queued.
 */
#include "platform/adverts/advert_service.hpp"

#include <algorithm>

#include "platform/due_time.hpp"

namespace rl {

const char* to_string(AdShowResult result) {
  switch (result) {
    case AdShowResult::failed:
      return "failed";
    case AdShowResult::skipped:
      return "skipped";
    case AdShowResult::finished:
      return "finished";
  }
  return "failed";
}

const char* to_string(BannerPosition position) {
  static constexpr const char* kNames[] = {"top_left",    "top_center",    "top_right",
                                           "bottom_left", "bottom_center", "bottom_right",
                                           "center"};
  // The enumerator's number is the index, so the names must stay in enum order: bottom_center is 4
  // and picks the fifth.
  return kNames[static_cast<int>(position)];
}

const char* to_string(AdBehaviour behaviour) {
  switch (behaviour) {
    case AdBehaviour::finish:
      return "finish";
    case AdBehaviour::skip:
      return "skip";
    case AdBehaviour::fail:
      return "fail";
    case AdBehaviour::unsupported:
      return "unsupported";
  }
  return "finish";
}

// Compares against to_string(), so parsing and printing share one spelling. An unknown name leaves
// `out` untouched.
bool parse_ad_behaviour(std::string_view name, AdBehaviour& out) {
  for (AdBehaviour b :
       {AdBehaviour::finish, AdBehaviour::skip, AdBehaviour::fail, AdBehaviour::unsupported}) {
    if (name == to_string(b)) {
      out = b;
      return true;
    }
  }
  return false;
}

AdvertService::AdvertService(Engine& engine, AdvertSettings settings)
    : engine_(engine), settings_(settings) {
  videos_.reserve(8);
  reporting_.reserve(8);
}

void AdvertService::trace_action(const char* action, std::string_view placement) const {
  Trace& t = engine_.trace();
  if (!t.on()) return;
  auto e = t.event("ad");
  e.field("action", action);
  if (!placement.empty()) e.field("placement", placement);
}

void AdvertService::initialise(std::string_view game_id, bool test_mode) {
  if (!is_supported()) return;
  if (engine_.trace().on())
    engine_.trace().event("ad").field("action", "init").field("test_mode", test_mode);
  if (initialised_) return;
  game_id_ = std::string(game_id);
  test_mode_ = test_mode;
  initialised_ = true;
  // Set by the first call only: initialised at 2.0 with 1 s of loading, placements are ready from
  // 3.0, and a second call at 2.5 does not move that.
  ready_at_ = engine_.app_time() + static_cast<double>(settings_.load_seconds);
}

bool AdvertService::is_ready(std::string_view placement) const {
  return initialised_ && !placement.empty() && engine_.app_time() >= ready_at_;
}

void AdvertService::show(std::string_view placement, ResultCallback on_result) {
  trace_action("show", placement);
  Video v;
  v.placement = std::string(placement);
  v.on_result = std::move(on_result);
  v.started = engine_.app_time();
  v.asked_frame = engine_.frame_count();
  // Only a video on screen counts as busy; failed requests still waiting to be reported do not
  // block a new one.
  const bool busy =
      std::any_of(videos_.begin(), videos_.end(), [](const Video& o) { return o.on_screen; });
  // A failed request is due at once but still goes through the queue, so its callback never runs
  // inside show().
  if (!is_ready(placement) || busy || settings_.behaviour == AdBehaviour::fail) {
    v.result = AdShowResult::failed;
    v.due = v.started;
  } else {
    v.on_screen = true;
    ++videos_shown_;
    // The video covers the game: the scene waits under it from the next frame on.
    engine_.hold_scene(true);
    // A negative setting counts as 0. With 5 s asked for at 10.0, `finish` is due at 15.0 and
    // `skip` at 12.5.
    const double length = std::max(0.0f, settings_.video_seconds);
    if (settings_.behaviour == AdBehaviour::skip) {
      v.result = AdShowResult::skipped;
      v.due = v.started + length * 0.5;
    } else {
      v.result = AdShowResult::finished;
      v.due = v.started + length;
    }
  }
  videos_.push_back(std::move(v));
}

void AdvertService::banner_show(std::string_view placement) {
  trace_action("banner_show", placement);
  // The reload wait left by a destroy belongs to the old placement, so a different one starts
  // without it.
  if (placement != banner_placement_) banner_ready_at_ = 0.0;
  banner_placement_ = std::string(placement);
  banner_wanted_ = true;
}

void AdvertService::banner_hide(bool destroy) {
  if (engine_.trace().on())
    engine_.trace().event("ad").field("action", "banner_hide").field("destroy", destroy);
  banner_wanted_ = false;
  // Reloading counts from the hide, not from the next show: destroyed at 20.0 with 1 s of loading,
  // a banner shown at 20.4 appears at 21.0.
  if (destroy) banner_ready_at_ = engine_.app_time() + static_cast<double>(settings_.load_seconds);
}

void AdvertService::banner_set_position(BannerPosition position) {
  banner_position_ = position;
  if (engine_.trace().on())
    engine_.trace()
        .event("ad")
        .field("action", "banner_position")
        .field("position", to_string(position));
}

bool AdvertService::banner_visible() const {
  return banner_wanted_ && is_ready(banner_placement_) && engine_.app_time() >= banner_ready_at_;
}

const std::string& AdvertService::video_placement() const {
  // Static, so the reference returned for "no video" stays valid after the call.
  static const std::string kNone;
  for (const Video& v : videos_)
    if (v.on_screen) return v.placement;
  return kNone;
}

float AdvertService::video_progress() const {
  for (const Video& v : videos_) {
    if (!v.on_screen) continue;
    const double length = v.due - v.started;
    // A video of no length reads as played through, which also avoids dividing by zero.
    if (length <= 0.0) return 1.0f;
    return static_cast<float>(std::clamp((engine_.app_time() - v.started) / length, 0.0, 1.0));
  }
  return 0.0f;
}

bool AdvertService::close_video() {
  for (Video& v : videos_) {
    if (!v.on_screen) continue;
    // A 5 s video closed after 3 s turns to `skipped`; one already past its due time keeps its
    // result. The report itself is left to report_due().
    if (!is_due(v.due, engine_.app_time())) v.result = AdShowResult::skipped;
    v.due = engine_.app_time();
    return true;
  }
  return false;
}

void AdvertService::frame(Engine& engine) {
  report_due(engine);
}

// Results must come due under a held scene too, since report_due() is what releases the hold.
void AdvertService::held_frame(Engine& engine) {
  report_due(engine);
}

void AdvertService::report_due(Engine& engine) {
  if (videos_.empty()) return;
  const double now = engine.app_time();
  const std::uint64_t frame = engine.frame_count();
  // Results are reported after the list is settled: a callback may ask for another video.
  for (auto it = videos_.begin(); it != videos_.end();) {
    // The frame test keeps a request that is due at once, such as a failed one, from being
    // reported in the frame it was asked for.
    if (it->asked_frame < frame && is_due(it->due, now)) {
      reporting_.push_back(std::move(*it));
      it = videos_.erase(it);
    } else {
      ++it;
    }
  }
  if (reporting_.empty()) return;
  // The game goes on once no video covers it; a callback that asks for another one holds it again.
  if (std::none_of(videos_.begin(), videos_.end(), [](const Video& v) { return v.on_screen; }))
    engine.hold_scene(false);
  // A callback that calls show() adds to videos_, not to this list, so the loop's references stay
  // valid.
  for (Video& v : reporting_) {
    if (engine.trace().on())
      engine.trace()
          .event("ad")
          .field("action", "result")
          .field("placement", v.placement)
          .field("result", to_string(v.result));
    if (!v.on_result) continue;
    // A callback that throws a standard exception is logged, and the results after it are still
    // reported.
    try {
      v.on_result(v.result);
    } catch (const std::exception& e) {
      engine.log().error(std::string("advert result callback failed: ") + e.what());
    }
  }
  reporting_.clear();
}

}  // namespace rl
