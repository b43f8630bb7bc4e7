#pragma once
// The mixer that runs on the sound card's thread: a fixed set of voices, each playing one sound
// buffer at its pitch (linear resampling), looping or not, starting after a delay counted in
// output frames, panned between the two channels. A voice that is stopped or replaced fades out
// over a few milliseconds instead of being cut (no click). The sum goes through a peak limiter
// that never lets a sample past kCeiling; it only acts when the mix would otherwise clip. The
// game thread talks to it only through a single-producer single-consumer queue of plain
// commands, so mix() takes no lock and allocates nothing.

#include <array>
#include <atomic>
#include <cstdint>

namespace rl {

struct SoundBuffer;

class AudioMixer {
 public:
  static constexpr int kVoices = 32;
  static constexpr std::uint32_t kQueueSize = 256;  // commands in flight; a power of two
  static constexpr float kDeclickSeconds = 0.004f;  // the fade of a stopped voice
  static constexpr float kCeiling = 0.98f;          // no output sample goes above this
  static constexpr float kLimiterRecovery = 0.4f;   // seconds from full limiting back to 1

  explicit AudioMixer(int output_rate) : rate_(output_rate) {}

  // --- game thread ---
  // Starts `sound`. Not a one-shot: the source's previous (non-one-shot) voice stops first.
  // Returns false when the queue is full (the command is dropped).
  // `pan` -1 is the left channel only, 0 both, 1 the right only. `fade_in_seconds` above 0 brings
  // the voice up from silence over that time (a piece of music whose head is not silent).
  bool play(const SoundBuffer& sound, float pitch, float volume, bool loop, float delay_seconds,
            std::uint64_t source, bool one_shot, float pan = 0.0f, float fade_in_seconds = 0.0f);
  // Every voice of `source`, pending ones too; sounding ones fade out over `fade_seconds` (at
  // least the declick fade).
  bool stop(std::uint64_t source, float fade_seconds = 0.0f);
  bool stop_all();
  // Every voice of `source` glides to `volume` over `seconds` (a duck under an advert, a swell).
  bool set_volume(std::uint64_t source, float volume, float seconds);
  void set_gain(float gain) { gain_.store(gain, std::memory_order_relaxed); }  // master, 0..1
  std::uint64_t dropped_commands() const { return dropped_; }
  // Whether the sound card's thread may still read `sound`: a voice played it at the last mix,
  // or a command it has not taken yet names it. False: the game thread may free it.
  bool may_read(const SoundBuffer& sound) const;

  // --- sound card thread ---
  // Mixes `frames` interleaved frames of `channels` (1 or 2) float samples into `out`.
  void mix(float* out, int frames, int channels);
  int rate() const { return rate_; }
  // Frames mixed since the start (the sound card's clock, read by the game thread).
  std::uint64_t mixed_frames() const { return mixed_.load(std::memory_order_relaxed); }
  // Voices playing or waiting for their delay (as of the last mix).
  int busy_voices() const { return busy_.load(std::memory_order_relaxed); }
  // The largest sample of the sum before the limiter, since the start (for measurements), and
  // the number of mixed blocks in which the limiter had to hold the sum down.
  float peak_before_limiter() const { return peak_.load(std::memory_order_relaxed); }
  std::uint64_t limited_blocks() const { return limited_.load(std::memory_order_relaxed); }

 private:
  enum class Op : std::uint8_t { play, stop, stop_all, volume };
  struct Command {
    Op op = Op::play;
    bool loop = false;
    bool one_shot = false;
    const SoundBuffer* sound = nullptr;
    float pitch = 1.0f;
    float volume = 1.0f;
    float pan = 0.0f;
    std::int64_t delay_frames = 0;
    std::int64_t fade_frames = 0;
    std::uint64_t source = 0;
  };
  struct Voice {
    const SoundBuffer* sound = nullptr;  // null: free
    double position = 0.0;               // in the sound's samples
    double step = 1.0;                   // sound samples per output frame
    float volume = 1.0f;
    float volume_target = 1.0f;       // where a glide ends
    float volume_step = 0.0f;         // per output frame while gliding there
    std::int64_t gliding = 0;         // frames of the glide left
    float left = 1.0f, right = 1.0f;  // channel gains from the pan
    bool loop = false;
    bool one_shot = false;
    std::int64_t delay_frames = 0;
    std::int64_t release = 0;        // frames left of its fade-out; 0: not fading
    std::int64_t release_total = 0;  // the fade's length
    std::uint64_t source = 0;
    std::uint64_t started = 0;  // start order, for stealing the oldest
  };

  bool push(const Command& c);
  void publish();
  void apply(const Command& c);
  void release(Voice& v, std::int64_t frames);

  int rate_;
  std::atomic<float> gain_{1.0f};
  std::array<Command, kQueueSize> queue_{};
  std::atomic<std::uint32_t> head_{0};  // written by the game thread
  std::atomic<std::uint32_t> tail_{0};  // written by the sound card thread
  std::uint64_t dropped_ = 0;
  std::array<Voice, kVoices> voices_{};
  // Each voice's sound as the sound card's thread last published it: before it takes the
  // commands' tail forward, and again once a mix is done.
  std::array<std::atomic<const SoundBuffer*>, kVoices> reading_{};
  std::uint64_t started_ = 0;
  std::atomic<int> busy_{0};
  float limit_ = 1.0f;  // the limiter's gain
  std::atomic<float> peak_{0.0f};
  std::atomic<std::uint64_t> limited_{0};
  std::atomic<std::uint64_t> mixed_{0};
};

}  // namespace rl
