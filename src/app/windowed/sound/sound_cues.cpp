#include "app/windowed/sound/sound_cues.hpp"

#include <algorithm>
#include <cmath>
#include <string_view>

#include <glm/geometric.hpp>

#include "app/windowed/screens/hud_view.hpp"
#include "app/windowed/sound/audio_feed.hpp"
#include "platform/adverts/advert_service.hpp"
#include "platform/animation/animator.hpp"
#include "platform/audio/audio_clip.hpp"
#include "platform/audio/audio_source.hpp"
#include "platform/camera/camera_placement.hpp"
#include "platform/game_object.hpp"
#include "platform/render/scene_look.hpp"

namespace rl {

namespace {

// Which animators are watched, by their controller file.
constexpr std::string_view kContestant = "animators/contestant.json";
constexpr std::string_view kRobot = "animators/robot.json";
constexpr std::string_view kMenuScene = "Menu";
constexpr float kTurnVolume = 0.7f;
constexpr float kTickVolume = 1.0f;
constexpr float kCheerVolume = 0.6f;
constexpr float kStingVolume = 0.7f;
constexpr float kDuckSeconds = 0.4f;   // the menu music's glide down under an advert and back up
constexpr float kHushSeconds = 0.25f;  // the level's music fading out at a catch
constexpr double kLamentAfter = 1.5;   // seconds from the catch (the sting's) to the lament
constexpr float kLamentFadeIn = 2.0f;  // it comes in slowly, under the sting's tail
constexpr float kLamentVolume = 0.3f;
constexpr float kTurnBackPitch = 0.8f;   // the same motor, lower, on the way back
constexpr float kFallPitchStep = 0.04f;  // falls of one frame, apart in pitch

}  // namespace

SoundCues::SoundCues(Engine& engine)
    : fall_(engine.assets().load<AudioClip>("audio/fall.json")),
      turn_(engine.assets().load<AudioClip>("audio/robot_turn.json")),
      menu_music_(engine.assets().load<AudioClip>("audio/menu_music.json")),
      tick_(engine.assets().load<AudioClip>("audio/clock_tick.json")),
      sting_(engine.assets().load<AudioClip>("audio/caught_sting.json")),
      cheer_(engine.assets().load<AudioClip>("audio/cheer.json")),
      lament_(engine.assets().load<AudioClip>("audio/music_caught.json")) {
  watched_.reserve(64);
  falls_.reserve(64);
}

float SoundCues::attenuation(float distance) {
  return 1.0f / (1.0f + std::max(0.0f, distance) / 12.0f);
}

void SoundCues::scene_loaded(Engine&) {
  rescan_ = true;
}

void SoundCues::scene_unloading(Engine&) {
  watched_.clear();
  rescan_ = true;
}

void SoundCues::rescan(Engine& engine, AudioFeed& feed) {
  rescan_ = false;
  watched_.clear();
  caught_ = finished_ = false;
  ticked_ = kNotTicked;
  feed.hush_music(false);
  for (const auto& clip : {fall_, turn_, tick_, sting_, cheer_}) feed.warm(*clip);
  // The menu's music is made as the menu is heard, not under a level.
  const AudioClip* menu = engine.scene_name() == kMenuScene ? menu_music_.get() : nullptr;
  // The scene's look may bring its own music, heard in place of the level sound's.
  const AudioClip* look_music = nullptr;
  if (const SceneLook* look = engine.find_first<SceneLook>(); look && look->music)
    look_music = look->music.get();
  feed.set_music_override(look_music);
  // The piece the scene's sources play (the look's in their clip's place), if any does.
  const AudioClip* piece = nullptr;
  engine.for_each_object([&](GameObject& o) {
    const auto* source = o.get_component<AudioSource>();
    if (!piece && source && source->clip && source->clip->kind == ClipKind::music)
      piece = look_music ? look_music : source->clip.get();
  });
  // The pieces heard in other scenes go: the bank keeps the ones this scene plays, the menu's
  // and what the front end plays now (a lament running on into a retry).
  feed.keep_music({menu, piece});
  for (const AudioClip* p : {menu, piece})
    if (p) feed.warm(*p);
  // Every other clip the scene can play was loaded with it: each is made now rather than on its
  // first play, in the middle of the level.
  engine.assets().for_each_loaded<AudioClip>([&](const AudioClip& clip) {
    if (clip.kind != ClipKind::music) feed.warm(clip);
  });
  engine.for_each_object([&](GameObject& o) {
    auto* animator = o.get_component<Animator>();
    if (!animator || !animator->controller) return;
    const std::string& path = animator->controller.path();
    if (path == kContestant)
      watched_.push_back(
          {.animator = animator, .what = Watch::fall, .was = animator->get_bool("Death")});
    else if (path == kRobot)
      watched_.push_back({.animator = animator,
                          .what = Watch::robot,
                          .state = animator->current_state_name().data()});
  });
}

void SoundCues::after_frame(Engine& engine, AudioFeed& feed) {
  if (rescan_) rescan(engine, feed);
  if (const auto* service = engine.system<AudioService>()) feed.sync(*service, engine.time());

  level_moments(engine, feed);
  // The front end's own music: the menu's on the menu; after a catch, once the sting has rung
  // out, the lament under the fallen body and the game-over panel.
  const AudioClip* own = nullptr;
  float volume = kMusicVolume;
  float fade_in = AudioFeed::kMusicFadeIn;
  if (engine.scene_name() == kMenuScene) {
    own = menu_music_.get();
  } else if (caught_ && engine.scene_time() >= caught_at_ + kLamentAfter) {
    own = lament_.get();
    volume = kLamentVolume;
    fade_in = kLamentFadeIn;
  }
  if (own) {
    feed.play_music(*own, volume, fade_in);
    // Ducked, not stopped, while a video advert plays over it.
    const auto* ads = engine.system<AdvertService>();
    const bool covered = ads && !ads->video_placement().empty();
    feed.set_music_volume(covered ? volume * kMusicDucked / kMusicVolume : volume, kDuckSeconds);
  } else if (feed.music()) {
    feed.stop_music(0.6f);
  }

  const auto* placement = engine.system<CameraPlacement>();
  const CameraPose* camera = placement && placement->pose().valid ? &placement->pose() : nullptr;
  falls_.clear();
  for (Watched& w : watched_) {
    Animator* a = w.animator.get();
    if (!a) continue;
    if (w.what == Watch::fall) {
      const bool dead = a->get_bool("Death");
      if (dead && !w.was) {
        Fall f;
        if (camera) {
          const Vec3 to = a->object().position() - camera->position;
          const Vec3 ahead = camera->look_at - camera->position;
          const Vec3 right{ahead.z, 0.0f, -ahead.x};  // x is right of +z
          f.volume = attenuation(glm::length(to));
          if (glm::length(to) > 1e-3f && glm::length(right) > 1e-3f)
            f.pan = 0.8f * glm::dot(glm::normalize(right), glm::normalize(to));
        }
        if (falls_.size() < falls_.capacity()) falls_.push_back(f);
      }
      w.was = dead;
      continue;
    }
    const std::string_view state = a->current_state_name();
    if (state.data() == w.state) continue;
    w.state = state.data();
    if (state == "TurnToWatch") feed.play(*turn_, kTurnVolume);
    if (state == "TurnBack") feed.play(*turn_, kTurnVolume, 0.0f, kTurnBackPitch);
  }
  // A crowd caught by one watch falls in one frame: the falls share the loudness of about one
  // (the same thud at once would add up past what the mix can hold), each a little apart in
  // pitch so they are heard as many.
  const float share = 1.0f / std::sqrt(static_cast<float>(std::max<std::size_t>(1, falls_.size())));
  const float middle = 0.5f * static_cast<float>(std::min<std::size_t>(falls_.size(), 5) - 1);
  for (std::size_t i = 0; i < falls_.size(); ++i) {
    const float spread = static_cast<float>(i % 5) - middle;
    feed.play(*fall_, falls_[i].volume * share, falls_[i].pan, 1.0f + kFallPitchStep * spread);
  }
}

void SoundCues::level_moments(Engine& engine, AudioFeed& feed) {
  const LevelGlance& g = glancer_.read(engine);
  if (!g.in_level) return;
  // At the catch the music stops short and the sting sounds in its place; at the line, a cheer.
  if (g.caught && !caught_ && !g.finished) {
    feed.hush_music(true, kHushSeconds);
    feed.play(*sting_, kStingVolume);
    caught_at_ = engine.scene_time();
    feed.warm(*lament_);  // its first stretch, made under the sting rather than at its start
  }
  caught_ = g.caught && !g.finished;
  if (g.finished && !finished_) feed.play(*cheer_, kCheerVolume);
  finished_ = g.finished;
  // A tick for each of the clock's last seconds, as the display changes to it.
  const int whole = static_cast<int>(std::ceil(g.countdown));
  if (!g.caught && !g.finished && g.countdown > 0.0f && whole <= static_cast<int>(kClockTicks) &&
      whole < ticked_) {
    feed.play(*tick_, kTickVolume, 0.0f, whole <= 3 ? 1.25f : 1.0f);
    ticked_ = whole;
  }
}

}  // namespace rl
