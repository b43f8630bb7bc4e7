/*
 * Carries sound commands from the game thread to the sound card's thread and mixes the voices they
 * start. play(), stop(), set_volume() and stop_all() bound their arguments, turn seconds into
 * frames and push a command into a ring; nothing is heard until the next mix() takes it. mix()
 * applies the waiting commands to the voices, adds the voices into the output, and last runs the
 * limiter over the sum. publish() and may_read() work the other way: they tell the game thread
 * which buffers the voices still hold, so that it knows when one can be freed.
 */
#include "app/windowed/sound/audio_mixer.hpp"

#include <algorithm>
#include <cmath>

#include "app/windowed/sound/sound_bank.hpp"

namespace rl {

bool AudioMixer::push(const Command& c) {
  // Head and tail count up freely and are masked at use, so 260 lands in slot 4; their unsigned
  // difference is the number of waiting commands even after the counters wrap.
  const std::uint32_t head = head_.load(std::memory_order_relaxed);
  if (head - tail_.load(std::memory_order_acquire) >= kQueueSize) {
    ++dropped_;
    return false;
  }
  queue_[head & (kQueueSize - 1)] = c;
  // The slot is filled before this release store, which pairs with the acquire load in mix(); the
  // other way round the sound card's thread could read a half-written command.
  head_.store(head + 1, std::memory_order_release);
  return true;
}

bool AudioMixer::play(const SoundBuffer& sound, float pitch, float volume, bool loop,
                      float delay_seconds, std::uint64_t source, bool one_shot, float pan,
                      float fade_in_seconds) {
  Command c;
  c.op = Op::play;
  c.sound = &sound;
  // A pitch of 0 or below would never finish; the game's pitches are 0.5..2.
  c.pitch = std::clamp(pitch, 0.05f, 8.0f);
  c.volume = std::clamp(volume, 0.0f, 1.0f);
  c.loop = loop;
  c.one_shot = one_shot;
  c.pan = std::isfinite(pan) ? std::clamp(pan, -1.0f, 1.0f) : 0.0f;
  c.delay_frames = static_cast<std::int64_t>(std::max(0.0f, delay_seconds) * rate_ + 0.5f);
  const float fade =
      std::isfinite(fade_in_seconds) ? std::clamp(fade_in_seconds, 0.0f, 10.0f) : 0.0f;
  c.fade_frames = static_cast<std::int64_t>(fade * rate_ + 0.5f);
  c.source = source;
  return push(c);
}

bool AudioMixer::stop(std::uint64_t source, float fade_seconds) {
  Command c;
  c.op = Op::stop;
  c.source = source;
  const float fade = std::isfinite(fade_seconds) ? std::clamp(fade_seconds, 0.0f, 10.0f) : 0.0f;
  c.fade_frames = static_cast<std::int64_t>(std::max(fade, kDeclickSeconds) * rate_ + 0.5f);
  return push(c);
}

bool AudioMixer::set_volume(std::uint64_t source, float volume, float seconds) {
  Command c;
  c.op = Op::volume;
  c.source = source;
  c.volume = std::isfinite(volume) ? std::clamp(volume, 0.0f, 1.0f) : 0.0f;
  const float glide = std::isfinite(seconds) ? std::clamp(seconds, 0.0f, 10.0f) : 0.0f;
  // The declick time is the floor (192 frames at 48 kHz), which also keeps the count above 0 for
  // the division in apply().
  c.fade_frames = static_cast<std::int64_t>(std::max(glide, kDeclickSeconds) * rate_ + 0.5f);
  return push(c);
}

bool AudioMixer::stop_all() {
  Command c;
  c.op = Op::stop_all;
  return push(c);
}

// A voice still waiting for its start goes at once; a sounding one fades out (a fade already
// running is only ever shortened).
void AudioMixer::release(Voice& v, std::int64_t frames) {
  if (!v.sound) return;
  if (v.delay_frames > 0 || frames <= 0) {
    v.sound = nullptr;
    return;
  }
  if (v.release > 0 && v.release <= frames) return;
  v.release = frames;
  v.release_total = frames;
}

void AudioMixer::apply(const Command& c) {
  const auto declick = static_cast<std::int64_t>(kDeclickSeconds * rate_ + 0.5f);
  switch (c.op) {
    case Op::stop_all:
      for (Voice& v : voices_) release(v, declick);
      return;
    case Op::stop:
      for (Voice& v : voices_)
        if (v.sound && v.source == c.source) release(v, c.fade_frames);
      return;
    case Op::volume:
      for (Voice& v : voices_) {
        if (!v.sound || v.source != c.source) continue;
        v.gliding = c.fade_frames;
        v.volume_target = c.volume;
        v.volume_step = (c.volume - v.volume) / static_cast<float>(c.fade_frames);
      }
      return;
    case Op::play:
      break;
  }
  // The old voice keeps its slot while it fades, so both can sound together. This comes before the
  // check for an empty buffer, so an empty sound still ends the source's previous voice.
  if (!c.one_shot) {
    for (Voice& v : voices_)
      if (v.sound && v.source == c.source && !v.one_shot) release(v, declick);
  }
  if (c.sound->samples.empty()) return;
  Voice* slot = nullptr;
  for (Voice& v : voices_) {
    if (!v.sound) {
      slot = &v;
      break;
    }
  }
  if (!slot) {  // all busy: the oldest voice gives way
    slot = &*std::min_element(voices_.begin(), voices_.end(),
                              [](const Voice& a, const Voice& b) { return a.started < b.started; });
  }
  slot->sound = c.sound;
  slot->position = 0.0;
  // A 24 kHz sound at pitch 1 on a 48 kHz output moves half a sample per frame.
  slot->step = static_cast<double>(c.pitch) * c.sound->rate / rate_;
  // A fade-in is a glide from 0 to the volume. Glides count down in the sample loop of mix(), so
  // it begins once the delay has run out.
  slot->volume = c.fade_frames > 0 ? 0.0f : c.volume;
  slot->volume_target = c.volume;
  slot->gliding = c.fade_frames;
  slot->volume_step = c.fade_frames > 0 ? c.volume / static_cast<float>(c.fade_frames) : 0.0f;
  // The pan lowers the far channel and never raises the near one: 0.5 gives left 0.5 and right 1,
  // and the centre gives 1 for both.
  slot->left = std::min(1.0f, 1.0f - c.pan);
  slot->right = std::min(1.0f, 1.0f + c.pan);
  slot->release = 0;
  slot->release_total = 0;
  slot->loop = c.loop;
  slot->one_shot = c.one_shot;
  slot->delay_frames = c.delay_frames;
  slot->source = c.source;
  slot->started = ++started_;
}

void AudioMixer::mix(float* out, int frames, int channels) {
  std::uint32_t tail = tail_.load(std::memory_order_relaxed);
  const std::uint32_t head = head_.load(std::memory_order_acquire);
  for (; tail != head; ++tail) apply(queue_[tail & (kQueueSize - 1)]);
  // This has to come before the tail moves: once may_read() no longer finds a command in the
  // queue, it must find the command's sound among the published voices.
  publish();
  tail_.store(tail, std::memory_order_release);

  const int samples = frames * channels;
  std::fill(out, out + samples, 0.0f);
  const float gain = gain_.load(std::memory_order_relaxed);
  int busy = 0;
  for (Voice& v : voices_) {
    if (!v.sound) continue;
    const float* data = v.sound->samples.data();
    const auto size = static_cast<std::int64_t>(v.sound->samples.size());
    // A piece still being made plays up to where it is made, and waits there.
    const auto made = static_cast<std::int64_t>(v.sound->made());
    int frame = 0;
    // The voice starts inside a block, on its exact frame: a delay of 700 with blocks of 512
    // leaves the first silent and starts at frame 188 of the second.
    if (v.delay_frames > 0) {
      const std::int64_t wait = std::min<std::int64_t>(v.delay_frames, frames);
      v.delay_frames -= wait;
      frame = static_cast<int>(wait);
    }
    float volume = v.volume * gain;
    const float left = channels == 2 ? v.left : 1.0f;
    const float right = channels == 2 ? v.right : 1.0f;
    for (; frame < frames; ++frame) {
      auto i = static_cast<std::int64_t>(v.position);
      if (i >= size) {
        if (!v.loop) {
          v.sound = nullptr;
          break;
        }
        // Subtracting the length instead of setting 0 keeps the fraction, so the loop stays in
        // time: 1000.25 in a sound of 1000 samples goes on at 0.25.
        v.position -= static_cast<double>(size);
        i = static_cast<std::int64_t>(v.position);
      }
      // Interpolation needs sample i + 1 as well. The voice keeps its slot and position, adds
      // nothing more to this block and tries again in the next mix.
      if (made < size && i + 1 >= made) break;
      const auto frac = static_cast<float>(v.position - static_cast<double>(i));
      const float a = data[i];
      const float b = i + 1 < size ? data[i + 1] : (v.loop ? data[0] : 0.0f);
      if (v.gliding > 0) {
        // The last frame takes the target itself, so rounding in the summed steps leaves no error
        // behind.
        v.volume = --v.gliding == 0 ? v.volume_target : v.volume + v.volume_step;
        volume = v.volume * gain;
      }
      float s = (a + (b - a) * frac) * volume;
      if (v.release > 0) {
        s *= static_cast<float>(v.release) / static_cast<float>(v.release_total);
        if (--v.release == 0) {
          v.sound = nullptr;
          break;
        }
      }
      float* o = out + frame * channels;
      o[0] += s * left;
      if (channels > 1) o[1] += s * right;
      for (int ch = 2; ch < channels; ++ch) o[ch] += s;
      v.position += v.step;
    }
    if (v.sound) ++busy;
  }

  // The limiter: a block whose sum would pass the ceiling is scaled down at once, as a whole;
  // afterwards the gain comes back to 1 gradually, ramped across each block.
  float peak = 0.0f;
  for (int i = 0; i < samples; ++i) peak = std::max(peak, std::abs(out[i]));
  if (peak > peak_.load(std::memory_order_relaxed)) peak_.store(peak, std::memory_order_relaxed);
  const float from = limit_;
  float to = std::min(1.0f, limit_ + static_cast<float>(frames) / (kLimiterRecovery * rate_));
  // A peak of 1.96 gives a gain of 0.5. A silent block fails the test, so there is no division by
  // 0.
  if (peak * to > kCeiling) to = kCeiling / peak;
  if (to < from) {
    limit_ = to;
    limited_.fetch_add(1, std::memory_order_relaxed);
    // The whole block takes the lower gain, since a ramp down would leave its early samples above
    // the ceiling.
    for (int i = 0; i < samples; ++i) out[i] *= to;
  } else {
    limit_ = to;
    if (from < 1.0f) {
      // The ramp ends on the new gain in the last frame, where the next block picks it up. It only
      // rises, and its end already fits this block's peak.
      const float step = frames > 0 ? (to - from) / static_cast<float>(frames) : 0.0f;
      for (int f = 0; f < frames; ++f)
        for (int ch = 0; ch < channels; ++ch) out[f * channels + ch] *= from + step * (f + 1);
    }
  }
  for (int i = 0; i < samples; ++i) out[i] = std::clamp(out[i], -kCeiling, kCeiling);
  busy_.store(busy, std::memory_order_relaxed);
  // Voices that ended in this mix let go of their buffers here; until now they stayed published,
  // which at worst delays a free.
  publish();
  mixed_.fetch_add(static_cast<std::uint64_t>(frames), std::memory_order_relaxed);
}

void AudioMixer::publish() {
  for (std::size_t i = 0; i < voices_.size(); ++i)
    reading_[i].store(voices_[i].sound, std::memory_order_release);
}

bool AudioMixer::may_read(const SoundBuffer& sound) const {
  // The voices published before the tail moved are seen with it: a sound on neither side of the
  // tail is read by no voice and will be by none, the game thread sending it no more.
  const std::uint32_t tail = tail_.load(std::memory_order_acquire);
  const std::uint32_t head = head_.load(std::memory_order_relaxed);
  for (std::uint32_t i = tail; i != head; ++i) {
    const Command& c = queue_[i & (kQueueSize - 1)];
    if (c.op == Op::play && c.sound == &sound) return true;
  }
  return std::any_of(reading_.begin(), reading_.end(),
                     [&](const auto& r) { return r.load(std::memory_order_acquire) == &sound; });
}

}  // namespace rl
