/*
 * Plays sounds by adding voices into an interleaved float buffer, steered by commands that cross a
 * lock-free ring. play, stop and stop_all only queue a command, so nothing is heard to change
 * until the next mix call drains the ring through apply. Voices are touched on the mixing side
 * alone and so need no lock. A voice with a null sound is free.
 */
#include "app/windowed/audio_mixer.hpp"

#include <algorithm>
#include <cmath>

#include "app/windowed/sound_bank.hpp"

namespace rl {

bool AudioMixer::push(const Command& c) {
  const std::uint32_t head = head_.load(std::memory_order_relaxed);
  // The counters run on past the ring size and unsigned subtraction gives the fill level even
  // across the wrap: head 2 and tail 4294967295 give 3.
  if (head - tail_.load(std::memory_order_acquire) >= kQueueSize) {
    ++dropped_;
    return false;
  }
  queue_[head & (kQueueSize - 1)] = c;
  // Stored after the slot is written, so a mixer that sees the new head also sees the whole
  // command.
  head_.store(head + 1, std::memory_order_release);
  return true;
}

bool AudioMixer::play(const SoundBuffer& sound, float pitch, float volume, bool loop,
                      float delay_seconds, std::uint64_t source, bool one_shot) {
  Command c;
  c.op = Op::play;
  c.sound = &sound;
  // A pitch of 0 or below would never finish; the game's pitches are 0.5..2.
  c.pitch = std::clamp(pitch, 0.05f, 8.0f);
  c.volume = std::clamp(volume, 0.0f, 1.0f);
  c.loop = loop;
  c.one_shot = one_shot;
  c.delay_frames = static_cast<std::int64_t>(std::max(0.0f, delay_seconds) * rate_ + 0.5f);
  c.source = source;
  return push(c);
}

bool AudioMixer::stop(std::uint64_t source) {
  Command c;
  c.op = Op::stop;
  c.source = source;
  return push(c);
}

bool AudioMixer::stop_all() {
  Command c;
  c.op = Op::stop_all;
  return push(c);
}

void AudioMixer::apply(const Command& c) {
  switch (c.op) {
    case Op::stop_all:
      for (Voice& v : voices_) v.sound = nullptr;
      return;
    case Op::stop:
      for (Voice& v : voices_)
        if (v.sound && v.source == c.source) v.sound = nullptr;
      return;
    case Op::play:
      break;
  }
  // A new sound that is not one-shot replaces its source's earlier one, while one-shots overlap.
  // This comes before the empty check, so an empty sound still silences the earlier one.
  if (!c.one_shot) {
    for (Voice& v : voices_)
      if (v.sound && v.source == c.source && !v.one_shot) v.sound = nullptr;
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
  // Samples advanced per output frame: pitch 2 with a 22050 Hz sound on a 44100 Hz output gives
  // 1.0.
  slot->step = static_cast<double>(c.pitch) * c.sound->rate / rate_;
  slot->volume = c.volume;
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
  tail_.store(tail, std::memory_order_release);

  const int samples = frames * channels;
  std::fill(out, out + samples, 0.0f);
  const float gain = gain_.load(std::memory_order_relaxed);
  int busy = 0;
  for (Voice& v : voices_) {
    if (!v.sound) continue;
    const float* data = v.sound->samples.data();
    const auto size = static_cast<std::int64_t>(v.sound->samples.size());
    int frame = 0;
    // A delay can span several calls: 300 frames with buffers of 256 leave the first silent and
    // start at frame 44 of the second.
    if (v.delay_frames > 0) {
      const std::int64_t wait = std::min<std::int64_t>(v.delay_frames, frames);
      v.delay_frames -= wait;
      frame = static_cast<int>(wait);
    }
    const float volume = v.volume * gain;
    for (; frame < frames; ++frame) {
      auto i = static_cast<std::int64_t>(v.position);
      if (i >= size) {
        if (!v.loop) {
          v.sound = nullptr;
          break;
        }
        // Subtracting the length, not resetting to 0, keeps the fraction and so the loop's pitch:
        // 100.25 in 100 samples becomes 0.25.
        v.position -= static_cast<double>(size);
        i = static_cast<std::int64_t>(v.position);
      }
      const auto frac = static_cast<float>(v.position - static_cast<double>(i));
      const float a = data[i];
      const float b = i + 1 < size ? data[i + 1] : (v.loop ? data[0] : 0.0f);
      const float s = (a + (b - a) * frac) * volume;
      float* o = out + frame * channels;
      for (int ch = 0; ch < channels; ++ch) o[ch] += s;
      v.position += v.step;
    }
    if (v.sound) ++busy;
  }
  for (int i = 0; i < samples; ++i) out[i] = std::clamp(out[i], -1.0f, 1.0f);
  busy_.store(busy, std::memory_order_relaxed);
}

}  // namespace rl
