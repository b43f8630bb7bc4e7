#include "app/run_codec.hpp"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <filesystem>

#include "app/frame_clock.hpp"
#include "platform/assets.hpp"
#include "platform/input/input_service.hpp"
#include "platform/json_file.hpp"
#include "platform/load_error.hpp"

namespace rl {

namespace {

// ---------------------------------------------------------------- the range coder
//
// A binary range coder with adaptive probabilities (11-bit, adapting by 1/32 of the distance
// each time): integer arithmetic only, so both builds write and read the same bytes. Chosen over
// a general-purpose compressor because the recording's values are few kinds of small numbers
// whose patterns a model per kind captures far better than matching byte strings, and because
// it is a page of code both builds compile (the browser build has no compression library).

constexpr int kProbBits = 11;
constexpr std::uint32_t kProbOne = 1u << kProbBits;
constexpr int kAdaptShift = 5;
constexpr std::uint32_t kTop = 1u << 24;

using Prob = std::uint16_t;
constexpr Prob kEven = kProbOne / 2;

class Encoder {
 public:
  void bit(Prob& p, bool b) {
    const std::uint32_t bound = (range_ >> kProbBits) * p;
    if (!b) {
      range_ = bound;
      p = static_cast<Prob>(p + ((kProbOne - p) >> kAdaptShift));
    } else {
      low_ += bound;
      range_ -= bound;
      p = static_cast<Prob>(p - (p >> kAdaptShift));
    }
    normalise();
  }
  // `count` bits of `value`, high first, each as likely 0 as 1.
  void raw(std::uint64_t value, int count) {
    for (int i = count - 1; i >= 0; --i) {
      range_ >>= 1;
      if ((value >> i) & 1u) low_ += range_;
      normalise();
    }
  }
  std::string finish() {
    for (int i = 0; i < 5; ++i) shift_low();
    // The first byte out is always 0 (nothing carries into it): left out, the decoder supplies it.
    return out_.substr(1);
  }

 private:
  void normalise() {
    while (range_ < kTop) {
      range_ <<= 8;
      shift_low();
    }
  }
  void shift_low() {
    if (low_ < 0xff000000ull || low_ > 0xffffffffull) {
      const auto carry = static_cast<std::uint8_t>(low_ >> 32);
      std::uint8_t byte = cache_;
      do {
        out_.push_back(static_cast<char>(static_cast<std::uint8_t>(byte + carry)));
        byte = 0xff;
      } while (--pending_ != 0);
      cache_ = static_cast<std::uint8_t>(low_ >> 24);
    }
    ++pending_;
    low_ = (low_ & 0x00ffffffull) << 8;
  }

  std::uint64_t low_ = 0;
  std::uint32_t range_ = 0xffffffffu;
  std::uint8_t cache_ = 0;
  std::uint64_t pending_ = 1;
  std::string out_;
};

class Decoder {
 public:
  explicit Decoder(std::string_view in) : in_(in) {
    for (int i = 0; i < 4; ++i) code_ = (code_ << 8) | next();
  }
  bool bit(Prob& p) {
    const std::uint32_t bound = (range_ >> kProbBits) * p;
    bool b;
    if (code_ < bound) {
      range_ = bound;
      p = static_cast<Prob>(p + ((kProbOne - p) >> kAdaptShift));
      b = false;
    } else {
      code_ -= bound;
      range_ -= bound;
      p = static_cast<Prob>(p - (p >> kAdaptShift));
      b = true;
    }
    normalise();
    return b;
  }
  std::uint64_t raw(int count) {
    std::uint64_t v = 0;
    for (int i = 0; i < count; ++i) {
      range_ >>= 1;
      const bool b = code_ >= range_;
      if (b) code_ -= range_;
      v = (v << 1) | (b ? 1u : 0u);
      normalise();
    }
    return v;
  }
  // Bytes wanted past the end: a valid payload needs none.
  std::size_t overrun() const { return overrun_; }

 private:
  void normalise() {
    while (range_ < kTop) {
      range_ <<= 8;
      code_ = (code_ << 8) | next();
    }
  }
  std::uint32_t next() {
    if (pos_ < in_.size()) return static_cast<std::uint8_t>(in_[pos_++]);
    ++overrun_;
    return 0;
  }

  std::string_view in_;
  std::size_t pos_ = 0, overrun_ = 0;
  std::uint32_t range_ = 0xffffffffu, code_ = 0;
};

// ---------------------------------------------------------------- value models

// Whole numbers 0 .. 2^63: the bit length of v + 1 in unary (one probability per step), then
// the two bits below its leading one with probabilities per length, the rest even.
struct NumberModel {
  std::array<Prob, 64> length;
  std::array<std::array<Prob, 3>, 64> high;
  NumberModel() {
    length.fill(kEven);
    for (auto& h : high) h.fill(kEven);
  }
};

// A value's bits and back (std::bit_cast, which the browser build's library lacks).
template <class To, class From>
To bits_as(const From& from) {
  static_assert(sizeof(To) == sizeof(From));
  To to;
  std::memcpy(&to, &from, sizeof to);
  return to;
}

// The number of bits `n` (> 0) needs.
int bit_width(std::uint64_t n) {
  int w = 0;
  for (; n != 0; n >>= 1) ++w;
  return w;
}

std::uint64_t zigzag(std::int64_t v) {
  return (static_cast<std::uint64_t>(v) << 1) ^ static_cast<std::uint64_t>(v >> 63);
}
std::int64_t unzigzag(std::uint64_t v) {
  return static_cast<std::int64_t>(v >> 1) ^ -static_cast<std::int64_t>(v & 1u);
}

// Deltas of up to a second are coded as ticks of the frame clock.
constexpr int kMaxTicks = static_cast<int>(FrameClock::kTicksPerSecond);
constexpr float kStickSteps = InputService::kStickSteps;

bool same_bits(float a, float b) {
  return bits_as<std::uint32_t>(a) == bits_as<std::uint32_t>(b);
}
float tick_delta(std::int64_t ticks) {
  return FrameClock::tick_delta(static_cast<int>(ticks));
}
// The whole number of ticks `d` is, or -1.
std::int64_t ticks_of(float d) {
  if (!(d > 0.0f) || d > 1.0f) return -1;
  const auto t = static_cast<std::int64_t>(std::lround(d * FrameClock::kTicksPerSecond));
  return t >= 1 && t <= kMaxTicks && same_bits(tick_delta(t), d) ? t : -1;
}
// The step of 1/128 `v` is (-128..128), or nothing.
bool stick_step(float v, std::int64_t& k) {
  if (!(std::abs(v) <= 1.0f)) return false;
  k = static_cast<std::int64_t>(std::lround(v * kStickSteps));
  return same_bits(static_cast<float>(k) / kStickSteps, v);
}

// One stick axis of one device: "as before", a step away from the last step, or all 32 bits.
struct AxisModel {
  Prob same = kEven, stepped = kEven;
  NumberModel step;
  float last = 0.0f;
  std::int64_t last_step = 0;
};

// A click's coordinate: whole pixels (the usual) or all 32 bits.
struct CoordModel {
  Prob whole = kEven;
  NumberModel value;
};

constexpr std::size_t kKinds = 8;
// A frame count no run reaches (a billion hours at 60 frames a second), so sums cannot overflow.
constexpr std::uint64_t kMaxStartFrame = std::uint64_t{1} << 48;
constexpr std::size_t kDevices = 3;

// Everything the format adapts, shared by the writer and the reader.
struct Models {
  NumberModel count, seed, text_length, start_frame;
  Prob seed_small = kEven, ads_default = kEven, offline = kEven, has_start = kEven,
       in_frame = kEven, app_time_same = kEven, has_time_left = kEven, has_script = kEven,
       has_game = kEven, step_default = kEven, file_read = kEven;
  // Deltas: "as the last" (by whether the last one was as the one before), else whole ticks
  // away from the last whole ticks, else 32 bits.
  std::array<Prob, 2> delta_same{kEven, kEven};
  Prob delta_ticked = kEven;
  NumberModel delta_ticks;
  // Entries: the frame gap, the kind (a tree of 3 bits under the last kind), the device (a
  // tree of 2 bits under the kind), then the value.
  NumberModel gap;
  std::array<std::array<Prob, 8>, kKinds> kind;
  std::array<std::array<Prob, 4>, kKinds> device;
  std::array<std::array<AxisModel, 4>, kDevices> axes;  // [device][left x, left y, right x, y]
  std::array<std::array<Prob, 2>, kDevices> held;       // [device][action1, action2]
  std::array<CoordModel, 2> click;
  Prob screen_same = kEven;
  std::array<CoordModel, 2> screen;
  Models() {
    for (auto& k : kind) k.fill(kEven);
    for (auto& d : device) d.fill(kEven);
    for (auto& h : held) h.fill(kEven);
  }
};

const char* const kAdModes[] = {"finish", "skip", "fail", "unsupported"};

// ---------------------------------------------------------------- the writer

class Writer {
 public:
  explicit Writer(const std::vector<std::string>& assets) : assets_(assets) {}
  std::string write(const InputRecording& rec) {
    const RecordingHeader& h = rec.header;
    const bool small_seed = h.seed <= 0xffffffffu;
    enc_.bit(m_.seed_small, small_seed);
    if (small_seed)
      number(m_.seed, h.seed);
    else
      raw(h.seed, 64);
    text(h.scene);
    std::uint64_t ads = 0;
    while (ads < 3 && h.ads != kAdModes[ads]) ++ads;
    raw(ads, 2);
    const bool default_seconds = bits_as<std::uint64_t>(h.ad_seconds) ==
                                 bits_as<std::uint64_t>(RecordingHeader{}.ad_seconds);
    enc_.bit(m_.ads_default, default_seconds);
    if (!default_seconds) raw(bits_as<std::uint64_t>(h.ad_seconds), 64);
    enc_.bit(m_.offline, h.offline);
    enc_.bit(m_.has_start, h.start.has_value());
    if (h.start) {
      const SceneStart& s = *h.start;
      number(m_.start_frame, s.frame);
      enc_.bit(m_.in_frame, s.in_frame);
      raw(bits_as<std::uint64_t>(s.time), 64);
      const bool same = bits_as<std::uint64_t>(s.app_time) == bits_as<std::uint64_t>(s.time);
      enc_.bit(m_.app_time_same, same);
      if (!same) raw(bits_as<std::uint64_t>(s.app_time), 64);
      raw(bits_as<std::uint64_t>(s.accumulator), 64);
      for (std::uint32_t w : s.random) raw(w, 32);
    }
    enc_.bit(m_.has_time_left, h.time_left.has_value());
    if (h.time_left) raw(bits_as<std::uint32_t>(*h.time_left), 32);
    enc_.bit(m_.has_game, h.game.has_value());
    if (h.game) game(*h.game);
    enc_.bit(m_.has_script, rec.script.has_value());
    if (rec.script) text(rec.script->dump());

    number(m_.count, rec.deltas.size());
    float last = tick_delta(12);
    bool last_same = true;
    std::int64_t last_ticks = 12;
    for (float d : rec.deltas) {
      const bool same = same_bits(d, last);
      enc_.bit(m_.delta_same[last_same ? 1 : 0], same);
      if (!same) {
        const std::int64_t t = ticks_of(d);
        enc_.bit(m_.delta_ticked, t >= 0);
        if (t >= 0) {
          number(m_.delta_ticks, zigzag(t - last_ticks));
          last_ticks = t;
        } else {
          raw(bits_as<std::uint32_t>(d), 32);
        }
      }
      last = d;
      last_same = same;
    }

    number(m_.count, rec.entries.size());
    std::uint64_t frame = 0;
    std::size_t last_kind = 0;
    Vec2 last_screen{0.0f};
    for (const RecordedEntry& e : rec.entries) {
      number(m_.gap, e.frame - frame);
      frame = e.frame;
      const auto kind = static_cast<std::size_t>(e.kind);
      tree(m_.kind[last_kind], kind, 3);
      last_kind = kind;
      const auto device = static_cast<std::size_t>(e.device);
      switch (e.kind) {
        case RecordedEntry::Kind::left:
        case RecordedEntry::Kind::right: {
          tree(m_.device[kind], device, 2);
          const std::size_t base = e.kind == RecordedEntry::Kind::left ? 0 : 2;
          axis(m_.axes[device][base], e.stick.x);
          axis(m_.axes[device][base + 1], e.stick.y);
          break;
        }
        case RecordedEntry::Kind::action1:
        case RecordedEntry::Kind::action2:
          tree(m_.device[kind], device, 2);
          enc_.bit(m_.held[device][e.kind == RecordedEntry::Kind::action1 ? 0 : 1], e.held);
          break;
        case RecordedEntry::Kind::active:
          tree(m_.device[kind], device, 2);
          break;
        case RecordedEntry::Kind::click_at: {
          coord(m_.click[0], e.stick.x);
          coord(m_.click[1], e.stick.y);
          const bool same =
              same_bits(e.screen.x, last_screen.x) && same_bits(e.screen.y, last_screen.y);
          enc_.bit(m_.screen_same, same);
          if (!same) {
            coord(m_.screen[0], e.screen.x);
            coord(m_.screen[1], e.screen.y);
          }
          last_screen = e.screen;
          break;
        }
        case RecordedEntry::Kind::close_advert:
        case RecordedEntry::Kind::to_menu:
          break;
      }
    }
    return enc_.finish();
  }

 private:
  void raw(std::uint64_t v, int bits) { enc_.raw(v, bits); }
  void number(NumberModel& m, std::uint64_t v) {
    const std::uint64_t n = v + 1;
    const int len = bit_width(n) - 1;  // 0..63
    for (int i = 0; i < len; ++i) enc_.bit(m.length[static_cast<std::size_t>(i)], true);
    if (len < 63) enc_.bit(m.length[static_cast<std::size_t>(len)], false);
    int left = len;
    std::size_t node = 0;
    auto& high = m.high[static_cast<std::size_t>(len)];
    for (int i = 0; i < 2 && left > 0; ++i) {
      const bool b = (n >> --left) & 1u;
      enc_.bit(high[node], b);
      node = 1 + (b ? 1 : 0);
    }
    if (left > 0) raw(n, left);
  }
  void tree(std::array<Prob, 8>& p, std::size_t v, int bits) { tree_bits(p.data(), v, bits); }
  void tree(std::array<Prob, 4>& p, std::size_t v, int bits) { tree_bits(p.data(), v, bits); }
  void tree_bits(Prob* p, std::size_t v, int bits) {
    std::size_t node = 1;
    for (int i = bits - 1; i >= 0; --i) {
      const bool b = (v >> i) & 1u;
      enc_.bit(p[node - 1], b);
      node = node * 2 + (b ? 1 : 0);
    }
  }
  void text(const std::string& s) {
    number(m_.text_length, s.size());
    for (char c : s) raw(static_cast<std::uint8_t>(c), 8);
  }
  // What decided the game: its version, the fixed step, and which of the build's asset files
  // the run read with the top 16 bits of each one's fingerprint (a file that changed is named
  // by them), then the whole game's fingerprint.
  void game(const RecordingGame& g) {
    text(g.version);
    const bool step_default = same_bits(g.fixed_step, RecordingGame{}.fixed_step);
    enc_.bit(m_.step_default, step_default);
    if (!step_default) raw(bits_as<std::uint32_t>(g.fixed_step), 32);
    for (const std::string& path : assets_) {
      const auto it = g.files.find(path);
      enc_.bit(m_.file_read, it != g.files.end());
      if (it != g.files.end()) raw(it->second >> 48, 16);
    }
    raw(g.fingerprint(), 64);
  }
  void axis(AxisModel& m, float v) {
    const bool same = same_bits(v, m.last);
    enc_.bit(m.same, same);
    if (!same) {
      std::int64_t k = 0;
      const bool stepped = stick_step(v, k);
      enc_.bit(m.stepped, stepped);
      if (stepped) {
        number(m.step, zigzag(k - m.last_step));
        m.last_step = k;
      } else {
        raw(bits_as<std::uint32_t>(v), 32);
      }
    }
    m.last = v;
  }
  void coord(CoordModel& m, float v) {
    const bool whole = v >= 0.0f && v <= 1e5f && v == std::floor(v) && !std::signbit(v);
    enc_.bit(m.whole, whole);
    if (whole)
      number(m.value, static_cast<std::uint64_t>(v));
    else
      raw(bits_as<std::uint32_t>(v), 32);
  }

  const std::vector<std::string>& assets_;
  Encoder enc_;
  Models m_;
};

// ---------------------------------------------------------------- the reader

class Reader {
 public:
  Reader(std::string_view coded, const std::string& file, const AssetStore& assets,
         const std::vector<std::string>& listing)
      : dec_(coded), file_(file), assets_(assets), listing_(listing) {}

  InputRecording read() {
    InputRecording rec;
    rec.file = file_;
    RecordingHeader& h = rec.header;
    h.seed =
        dec_.bit(m_.seed_small) ? number(m_.seed, 0xffffffffu, "/recording/seed") : dec_.raw(64);
    h.scene = text(64, "/recording/scene");
    h.ads = kAdModes[dec_.raw(2)];
    if (!dec_.bit(m_.ads_default)) h.ad_seconds = bits_as<double>(dec_.raw(64));
    h.offline = dec_.bit(m_.offline);
    if (dec_.bit(m_.has_start)) {
      SceneStart s;
      s.frame = number(m_.start_frame, kMaxStartFrame, "/recording/start/frame");
      s.in_frame = dec_.bit(m_.in_frame);
      s.time = bits_as<double>(dec_.raw(64));
      s.app_time = dec_.bit(m_.app_time_same) ? s.time : bits_as<double>(dec_.raw(64));
      s.accumulator = bits_as<double>(dec_.raw(64));
      for (auto& w : s.random) w = static_cast<std::uint32_t>(dec_.raw(32));
      h.start = s;
    }
    if (dec_.bit(m_.has_time_left))
      h.time_left = bits_as<float>(static_cast<std::uint32_t>(dec_.raw(32)));
    if (dec_.bit(m_.has_game)) {
      h.format = kRecordingFormat;
      h.game = game();
    } else {
      h.format = 1;
    }
    if (dec_.bit(m_.has_script)) {
      const std::string script = text(kMaxRunText, "/script");
      try {
        rec.script = parse_json_text(script, file_, kMaxInputScriptDepth);
      } catch (const LoadError& e) {
        throw LoadError(file_, "/script" + e.path(), e.reason());
      }
    }

    const std::size_t frames = number(m_.count, kMaxRunFrames, "/deltas");
    std::string where;  // an element's path, made only for a message
    auto at = [&where](const char* list, std::size_t i,
                       const char* field = "") -> const std::string& {
      where = std::string(list) + "/" + std::to_string(i) + field;
      return where;
    };
    rec.deltas.reserve(frames);
    float last = tick_delta(12);
    bool last_same = true;
    std::int64_t last_ticks = 12;
    for (std::size_t i = 0; i < frames; ++i) {
      const bool same = dec_.bit(m_.delta_same[last_same ? 1 : 0]);
      float d = last;
      if (!same) {
        if (dec_.bit(m_.delta_ticked)) {
          last_ticks += unzigzag(number(m_.delta_ticks, 2 * kMaxTicks, "/deltas"));
          if (last_ticks < 1 || last_ticks > kMaxTicks)
            fail(at("/deltas", i), "a frame delta outside 1/720 s to 1 s");
          d = tick_delta(last_ticks);
        } else {
          d = bits_as<float>(static_cast<std::uint32_t>(dec_.raw(32)));
        }
      }
      rec.deltas.push_back(d);
      last = d;
      last_same = same;
    }

    const std::size_t count = number(m_.count, kMaxRunEntries, "/entries");
    rec.entries.reserve(count);
    std::uint64_t frame = 0;
    std::size_t last_kind = 0;
    Vec2 last_screen{0.0f};
    for (std::size_t i = 0; i < count; ++i) {
      RecordedEntry e;
      frame += number(m_.gap, frames, "/entries");
      if (frame >= frames) fail(at("/entries", i, "/frame"), "an entry after the last frame");
      e.frame = frame;
      const std::size_t kind = tree(m_.kind[last_kind].data(), 3);
      last_kind = kind;
      e.kind = static_cast<RecordedEntry::Kind>(kind);
      auto device = [&] {
        const std::size_t d = tree(m_.device[kind].data(), 2);
        if (d >= kDevices) fail(at("/entries", i, "/device"), "no such device");
        e.device = static_cast<InputDeviceKind>(d);
        return d;
      };
      switch (e.kind) {
        case RecordedEntry::Kind::left:
        case RecordedEntry::Kind::right: {
          const std::size_t d = device();
          const std::size_t base = e.kind == RecordedEntry::Kind::left ? 0 : 2;
          e.stick.x = axis(m_.axes[d][base]);
          e.stick.y = axis(m_.axes[d][base + 1]);
          break;
        }
        case RecordedEntry::Kind::action1:
        case RecordedEntry::Kind::action2: {
          const std::size_t d = device();
          e.held = dec_.bit(m_.held[d][e.kind == RecordedEntry::Kind::action1 ? 0 : 1]);
          break;
        }
        case RecordedEntry::Kind::active:
          device();
          break;
        case RecordedEntry::Kind::click_at:
          e.stick.x = coord(m_.click[0]);
          e.stick.y = coord(m_.click[1]);
          if (!dec_.bit(m_.screen_same)) {
            last_screen.x = coord(m_.screen[0]);
            last_screen.y = coord(m_.screen[1]);
          }
          e.screen = last_screen;
          break;
        case RecordedEntry::Kind::close_advert:
        case RecordedEntry::Kind::to_menu:
          break;
      }
      rec.entries.push_back(e);
    }
    if (dec_.overrun() > 0) fail("", "the run ends before its last frame");
    return rec;
  }

 private:
  [[noreturn]] void fail(const std::string& path, const std::string& reason) const {
    throw LoadError(file_, path, reason);
  }
  std::uint64_t number(NumberModel& m, std::uint64_t max, const std::string& path) {
    int len = 0;
    while (len < 63 && dec_.bit(m.length[static_cast<std::size_t>(len)])) ++len;
    std::uint64_t n = 1;
    int left = len;
    std::size_t node = 0;
    auto& high = m.high[static_cast<std::size_t>(len)];
    for (int i = 0; i < 2 && left > 0; ++i, --left) {
      const bool b = dec_.bit(high[node]);
      n = (n << 1) | (b ? 1u : 0u);
      node = 1 + (b ? 1 : 0);
    }
    if (left > 0) n = (n << left) | dec_.raw(left);
    const std::uint64_t v = n - 1;
    if (v > max) fail(path, "more than " + std::to_string(max) + ", the most a run holds");
    return v;
  }
  std::size_t tree(Prob* p, int bits) {
    std::size_t node = 1;
    for (int i = 0; i < bits; ++i) node = node * 2 + (dec_.bit(p[node - 1]) ? 1 : 0);
    return node - (std::size_t{1} << bits);
  }
  std::string text(std::size_t max, const std::string& path) {
    const std::size_t n = number(m_.text_length, max, path);
    std::string s;
    s.reserve(n);
    for (std::size_t i = 0; i < n; ++i) s.push_back(static_cast<char>(dec_.raw(8)));
    return s;
  }
  // The game as the writer's game() wrote it, each file named by the build's own asset list and
  // given this build's fingerprint of it when the top bits agree. A file whose bits differ, or
  // a whole that does not come to the written fingerprint, keeps a fingerprint that cannot be
  // this build's, so the recording's check finds that the run played other files.
  RecordingGame game() {
    RecordingGame g;
    g.version = text(64, "/recording/game");
    if (!dec_.bit(m_.step_default))
      g.fixed_step = bits_as<float>(static_cast<std::uint32_t>(dec_.raw(32)));
    bool differs = false;
    for (const std::string& path : listing_) {
      if (!dec_.bit(m_.file_read)) continue;
      const std::uint64_t top = dec_.raw(16);
      std::uint64_t here = 0;
      try {
        here = assets_.file_fingerprint(path);
      } catch (const LoadError&) {
        differs = true;
      }
      const bool same = (here >> 48) == top;
      differs = differs || !same;
      g.files.emplace(path, same ? here : here ^ 1u);
    }
    const std::uint64_t written = dec_.raw(64);
    if (!differs && g.fingerprint() != written)
      for (auto& [path, file] : g.files) file ^= 1u;
    return g;
  }
  float axis(AxisModel& m) {
    float v = m.last;
    if (!dec_.bit(m.same)) {
      if (dec_.bit(m.stepped)) {
        // Far steps are refused by the recording's reader (sticks are -1..1); bounded here so
        // the sum cannot overflow.
        m.last_step += unzigzag(number(m.step, 1u << 20, "/entries"));
        v = static_cast<float>(m.last_step) / kStickSteps;
      } else {
        v = bits_as<float>(static_cast<std::uint32_t>(dec_.raw(32)));
      }
    }
    m.last = v;
    return v;
  }
  float coord(CoordModel& m) {
    if (dec_.bit(m.whole)) return static_cast<float>(number(m.value, 100000, "/entries"));
    return bits_as<float>(static_cast<std::uint32_t>(dec_.raw(32)));
  }

  Decoder dec_;
  const std::string& file_;
  const AssetStore& assets_;
  const std::vector<std::string>& listing_;
  Models m_;
};

std::uint32_t fnv1a32(std::string_view bytes) {
  std::uint32_t h = 2166136261u;
  for (char c : bytes) {
    h ^= static_cast<std::uint8_t>(c);
    h *= 16777619u;
  }
  return h;
}

}  // namespace

std::vector<std::string> asset_listing(const std::filesystem::path& root) {
  std::vector<std::string> out;
  std::error_code ec;
  for (auto it = std::filesystem::recursive_directory_iterator(root, ec);
       !ec && it != std::filesystem::recursive_directory_iterator(); it.increment(ec)) {
    if (it->is_regular_file(ec))
      out.push_back(it->path().lexically_relative(root).generic_string());
  }
  std::sort(out.begin(), out.end());
  return out;
}

std::string encode_run(const InputRecording& recording, const AssetStore& assets) {
  const std::vector<std::string> listing = asset_listing(assets.root());
  std::string out(1, static_cast<char>(kRunCodecVersion));
  out += Writer(listing).write(recording);
  const std::uint32_t check = fnv1a32(out);
  for (int i = 0; i < 4; ++i) out.push_back(static_cast<char>((check >> (8 * i)) & 0xffu));
  return out;
}

InputRecording decode_run(std::string_view bytes, const std::string& file, const AssetStore& assets,
                          const std::vector<std::string>& known_scenes) {
  if (bytes.size() > kMaxRunBytes)
    throw LoadError(file, "",
                    "more than " + byte_size_text(kMaxRunBytes) + ", the most a run holds");
  if (bytes.size() < 6) throw LoadError(file, "", "too short to hold a run");
  const std::string_view body = bytes.substr(0, bytes.size() - 4);
  std::uint32_t check = 0;
  for (int i = 0; i < 4; ++i)
    check |= static_cast<std::uint32_t>(static_cast<std::uint8_t>(bytes[body.size() + i]))
             << (8 * i);
  if (fnv1a32(body) != check)
    throw LoadError(file, "", "damaged: its check does not match (was it copied whole?)");
  const auto version = static_cast<std::uint8_t>(body[0]);
  if (version != kRunCodecVersion)
    throw LoadError(file, "",
                    "made by a game that writes runs in form " + std::to_string(version) +
                        "; this one reads form " + std::to_string(kRunCodecVersion));
  const std::vector<std::string> listing = asset_listing(assets.root());
  InputRecording raw = Reader(body.substr(1), file, assets, listing).read();
  // The same checks as a recording file's, with the same messages.
  return parse_input_recording(to_json(raw), file, known_scenes);
}

}  // namespace rl
