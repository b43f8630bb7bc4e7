/*
 * Runs the play clock of an effect and traces its play and stop requests. While it plays, update()
 * adds each frame's time, and at duration the clock either wraps or the run ends. A stopped clock
 * keeps its place, and the finished flag tells play() whether to carry on or begin again at 0.
 */
#include "platform/render/particle_effect.hpp"

#include <cmath>

#include "platform/engine.hpp"
#include "platform/game_object.hpp"
#include "platform/type_registry.hpp"

namespace rl {

void ParticleEffect::register_type(TypeRegistry& r) {
  r.add<ParticleEffect>("ParticleEffect")
      .reusable()
      .field("duration", &ParticleEffect::duration)
      .field("loop", &ParticleEffect::loop)
      .field("play_on_awake", &ParticleEffect::play_on_awake)
      .field("colour", &ParticleEffect::colour)
      .field("count", &ParticleEffect::count)
      .field("speed", &ParticleEffect::speed)
      .field("size", &ParticleEffect::size)
      .method<&ParticleEffect::play>("play")
      .method<&ParticleEffect::stop>("stop");
}

void ParticleEffect::trace(const char* action) const {
  Trace& t = engine().trace();
  if (!t.on()) return;
  t.event("effect")
      .field("object", object().name())
      .field("action", action)
      .field("position", object().position());
}

void ParticleEffect::play() {
  if (finished_) {
    time_ = 0.0f;
    finished_ = false;
  }
  playing_ = true;
  trace("play");
}

void ParticleEffect::stop() {
  // Stopping an idle effect adds no trace event, whereas play() traces every call.
  if (!playing_) return;
  playing_ = false;
  trace("stop");
}

void ParticleEffect::rewind() {
  time_ = 0.0f;
  finished_ = false;
}

void ParticleEffect::start() {
  if (play_on_awake) play();
}

void ParticleEffect::update() {
  if (!playing_) return;
  time_ += engine().delta_time();
  if (time_ < duration) return;
  // With a duration of 1, a clock at 2.25 wraps to 0.25. A zero duration ends the run even when
  // looping, as fmod by zero gives NaN.
  if (loop && duration > 0.0f) {
    // fmod, not repeated subtraction: a tiny duration leaves time_ unchanged by a subtraction.
    time_ = std::fmod(time_, duration);
    return;
  }
  // A finished run stops quietly: its end is part of the effect, not a stop request.
  playing_ = false;
  finished_ = true;
}

}  // namespace rl
