// redlight_mixdown: the game's sound, mixed offline into a WAV file, as the sound card would get
// it. It runs a scene headless (the same loop, autoplay or an input script), tells the mixer
// what sounds each frame exactly as the windowed front end does (the sources' voices and the
// front end's own falls, turns and music), and mixes in the sound card's 512-frame blocks. At the
// end it prints the mix's peak before and after the limiter, its RMS and its loudness; with
// --moments, each stretch of the run (a scene, and whether a video advert covers it) with its
// loudness and peak, the front end's cues (ticks, the sting, the cheer) as they sounded, the
// silences and the largest step between two samples (where a cut would click); it writes the mix
// as a WAV file, a picture of it (spectrogram and loudness), or both.
//
//   redlight_mixdown --scene Game1 --autoplay --out game1.wav
//   redlight_mixdown --autoplay --moments --out game.wav
//   redlight_mixdown --clip audio/level.json --loops 2 --out level.wav
//   redlight_mixdown --clip audio/music_night.json --picture night.png --from 10 --to 30

#include <CLI/CLI.hpp>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <iostream>
#include <optional>
#include <string>
#include <vector>

#include "app/autoplay.hpp"
#include "app/headless.hpp"
#include "app/mixdown/picture.hpp"
#include "app/windowed/sound/audio_feed.hpp"
#include "app/windowed/sound/audio_mixer.hpp"
#include "app/windowed/sound/loudness.hpp"
#include "app/windowed/sound/score_render.hpp"
#include "app/windowed/sound/sound_bank.hpp"
#include "app/windowed/sound/sound_cues.hpp"
#include "platform/adverts/advert_service.hpp"
#include "platform/audio/audio_clip.hpp"
#include "platform/audio/audio_source.hpp"
#include "platform/engine.hpp"
#include "platform/input/input_script.hpp"

namespace {

constexpr int kChannels = 2;
constexpr int kBlock = 512;

// 32-bit float PCM, interleaved.
bool write_wav(const std::string& path, const std::vector<float>& samples, int rate) {
  std::ofstream f(path, std::ios::binary);
  if (!f) return false;
  auto u32 = [&](std::uint32_t v) { f.write(reinterpret_cast<const char*>(&v), 4); };
  auto u16 = [&](std::uint16_t v) { f.write(reinterpret_cast<const char*>(&v), 2); };
  const auto bytes = static_cast<std::uint32_t>(samples.size() * sizeof(float));
  f.write("RIFF", 4);
  u32(36 + bytes);
  f.write("WAVEfmt ", 8);
  u32(16);
  u16(3);  // IEEE float
  u16(kChannels);
  u32(static_cast<std::uint32_t>(rate));
  u32(static_cast<std::uint32_t>(rate * kChannels * sizeof(float)));
  u16(kChannels * sizeof(float));
  u16(32);
  f.write("data", 4);
  u32(bytes);
  f.write(reinterpret_cast<const char*>(samples.data()), bytes);
  return static_cast<bool>(f);
}

void mix_until(rl::AudioMixer& mixer, std::vector<float>& out, std::int64_t frames) {
  while (static_cast<std::int64_t>(out.size() / kChannels) + kBlock <= frames) {
    const std::size_t at = out.size();
    out.resize(at + kBlock * kChannels);
    mixer.mix(out.data() + at, kBlock, kChannels);
  }
}

// Each part of a written piece made alone: its loudness and peak, and the whole's.
bool print_parts(const rl::AudioClip& clip, int rate) {
  if (!clip.score) {
    std::cerr << "redlight_mixdown: " << clip.path << " is no written piece\n";
    return false;
  }
  auto measure = [&](const char* name, std::shared_ptr<const rl::MusicScore> score) {
    std::vector<float> samples(static_cast<std::size_t>(static_cast<double>(clip.length) * rate));
    rl::ScoreRenderer(std::move(score), rate, rl::synth::hash(clip.path), samples).finish();
    float peak = 0.0f;
    std::size_t rounded = 0;  // samples where the sum of notes was rounded off on its way to 1
    for (float& s : samples) {
      rounded += std::abs(s) > rl::ScoreRenderer::kKnee;
      s *= clip.volume;
      peak = std::max(peak, std::abs(s));
    }
    std::printf("%-10s %6.1f LUFS  peak %.3f  rounded off %zu\n", name,
                rl::integrated_loudness(samples.data(), samples.size(), 1, rate), peak, rounded);
  };
  measure("(all)", clip.score);
  for (std::size_t i = 0; i < clip.score->parts.size(); ++i) {
    auto alone = std::make_shared<rl::MusicScore>(*clip.score);
    std::erase_if(alone->notes, [&](const rl::ScoreNote& n) { return n.part != i; });
    measure(alone->parts[i].name.c_str(), alone);
  }
  return true;
}

// A stretch of a run: a scene, under a video advert or not, from frame to frame of the mix.
struct Stretch {
  std::string what;
  std::size_t from = 0, to = 0;
};

// A cue of the front end's own as it sounded: its clip and the mix's frame.
struct Cue {
  std::string clip;
  std::size_t at = 0;
};

double db(double v) {
  return v > 0.0 ? 20.0 * std::log10(v) : -INFINITY;
}

void print_moments(const std::vector<float>& out, int rate, const std::vector<Stretch>& stretches,
                   const std::vector<Cue>& cues) {
  const std::size_t frames = out.size() / kChannels;
  std::vector<double> momentary;
  rl::momentary_loudness(out.data(), frames, kChannels, rate, momentary);
  std::printf("%-28s %8s %8s %8s %16s %10s\n", "stretch", "from s", "length", "LUFS",
              "400 ms, LUFS", "peak dBFS");
  for (const Stretch& s : stretches) {
    const std::size_t to = std::min(s.to, frames);
    if (to <= s.from) continue;
    float peak = 0.0f;
    for (std::size_t i = s.from * kChannels; i < to * kChannels; ++i)
      peak = std::max(peak, std::abs(out[i]));
    const double lufs =
        rl::integrated_loudness(out.data() + s.from * kChannels, to - s.from, kChannels, rate);
    // The quietest and loudest 400 ms wholly inside the stretch (one every 100 ms).
    double least = INFINITY, most = -INFINITY;
    const auto step = static_cast<std::size_t>(rate / 10);
    for (std::size_t m = (s.from + step - 1) / step;
         m < momentary.size() && m * step + 4 * step <= to; ++m) {
      least = std::min(least, momentary[m]);
      most = std::max(most, momentary[m]);
    }
    char range[32] = "-";
    if (least <= most) std::snprintf(range, sizeof range, "%.1f to %.1f", least, most);
    char whole[16] = "-";
    if (lufs > -200.0) std::snprintf(whole, sizeof whole, "%.1f", lufs);
    std::printf("%-28s %8.2f %8.2f %8s %16s %10.1f\n", s.what.c_str(),
                static_cast<double>(s.from) / rate, static_cast<double>(to - s.from) / rate, whole,
                range, db(peak));
  }
  // Each cue's loudest 20 ms in the half second after it starts, against the 400 ms before it.
  for (const Cue& c : cues) {
    auto rms = [&](std::size_t from, std::size_t to) {
      double sum = 0.0;
      to = std::min(to, frames);
      for (std::size_t i = from * kChannels; i < to * kChannels; ++i)
        sum += static_cast<double>(out[i]) * out[i];
      return to > from ? std::sqrt(sum / static_cast<double>((to - from) * kChannels)) : 0.0;
    };
    const auto window = static_cast<std::size_t>(rate / 50);
    double after = 0.0;
    for (std::size_t at = c.at; at < c.at + 25 * window; at += window / 2)
      after = std::max(after, rms(at, at + window));
    const std::size_t before_from = c.at > 20 * window ? c.at - 20 * window : 0;
    std::printf("cue %-24s at %8.2f s: loudest 20 ms %6.1f dBFS RMS, the 400 ms before %6.1f\n",
                c.clip.c_str(), static_cast<double>(c.at) / rate, db(after),
                db(rms(before_from, c.at)));
  }
  // Silences: 50 ms windows under -60 dBFS RMS, joined, those of half a second or more.
  const auto window = static_cast<std::size_t>(rate / 20);
  std::size_t quiet_from = 0, count = 0, longest = 0, longest_at = 0;
  bool quiet = false;
  for (std::size_t at = 0; at + window <= frames; at += window) {
    double sum = 0.0;
    for (std::size_t i = at * kChannels; i < (at + window) * kChannels; ++i)
      sum += static_cast<double>(out[i]) * out[i];
    const bool silent = db(std::sqrt(sum / static_cast<double>(window * kChannels))) < -60.0;
    if (silent && !quiet) quiet_from = at;
    if ((!silent && quiet) || (silent && at + 2 * window > frames)) {
      const std::size_t length = (silent ? at + window : at) - quiet_from;
      if (length >= static_cast<std::size_t>(rate / 2)) {
        ++count;
        if (length > longest) longest = length, longest_at = quiet_from;
      }
    }
    quiet = silent;
  }
  std::printf("silences of 0.5 s or more (under -60 dBFS): %zu", count);
  if (count > 0)
    std::printf(", the longest %.2f s from %.2f s", static_cast<double>(longest) / rate,
                static_cast<double>(longest_at) / rate);
  std::printf("\n");
  // A cut voice clicks: a step between two samples far above the music's own.
  std::vector<float> steps;
  steps.reserve(frames);
  float step = 0.0f;
  std::size_t step_at = 0;
  for (std::size_t i = kChannels; i < out.size(); i += kChannels) {
    const float d = std::abs(out[i] - out[i - kChannels]);
    steps.push_back(d);
    if (d > step) step = d, step_at = i / kChannels;
  }
  if (!steps.empty()) {
    std::nth_element(steps.begin(), steps.begin() + steps.size() * 999 / 1000, steps.end());
    std::printf("largest step between two samples: %.3f at %.3f s (99.9 %% of steps under %.3f)\n",
                step, static_cast<double>(step_at) / rate, steps[steps.size() * 999 / 1000]);
  }
}

}  // namespace

int main(int argc, char** argv) {
  CLI::App app{"Mixes the game's sound offline into a WAV file"};
  rl::HeadlessOptions game;
  game.headless = true;
  std::string out_path, clip_path;
  int rate = 48000;
  int loops = 1;
  app.add_option("--scene", game.scene, "scene to start in (default: the first of the build)");
  app.add_flag("--autoplay", game.autoplay, "the autoplay player plays");
  app.add_option("--input", game.input, "an input script to play")->check(CLI::ExistingFile);
  app.add_option("--seconds", game.seconds, "seconds of game time (default 60)")
      ->check(CLI::Range(0.0, 3600.0));
  app.add_option("--dt", game.dt, "game time per frame (default 1/60)")
      ->check(CLI::Range(0.001, 0.1));
  app.add_option("--rate", rate, "output frames per second")->check(CLI::Range(8000, 192000));
  app.add_option("--clip", clip_path, "mix a single clip (its asset path) instead of a run");
  app.add_option("--loops", loops, "with --clip: how many times it plays")
      ->check(CLI::Range(1, 100));
  app.add_option("--out", out_path, "the WAV file to write");
  std::string picture_path;
  rl::PictureOptions picture;
  app.add_option("--picture", picture_path,
                 "a PNG of the sound: its spectrogram on a scale of notes over its loudness");
  app.add_option("--from", picture.from, "with --picture: seconds into the sound it starts")
      ->check(CLI::Range(0.0, 3600.0));
  app.add_option("--to", picture.to, "with --picture: seconds into the sound it ends")
      ->check(CLI::Range(0.0, 3600.0));
  app.add_option("--pixels-per-second", picture.pixels_per_second, "with --picture (default 40)")
      ->check(CLI::Range(1.0, 2000.0));
  bool moments = false;
  app.add_flag("--moments", moments,
               "of a run: each scene's loudness and peak, under a video advert apart, the cues, "
               "the silences and the largest step between samples");
  bool parts = false;
  app.add_flag("--parts", parts,
               "with --clip of a written piece: how loud each of its parts is alone, in LUFS");
  CLI11_PARSE(app, argc, argv);
  if (out_path.empty() && picture_path.empty() && !parts && !moments) {
    std::cerr << "redlight_mixdown: say where the mix goes (--out FILE.wav, --picture FILE.png) or "
                 "what to measure (--moments, --parts)\n";
    return 2;
  }
  game.seconds_given = app.count("--seconds") > 0;

  rl::Engine engine{rl::EngineConfig{.seed = game.seed}};
  if (!rl::prepare_engine(engine, game)) return 1;
  rl::AudioMixer mixer(rate);
  rl::SoundBank bank(rate);
  rl::AudioFeed feed(mixer, bank);
  std::vector<float> out;
  std::vector<Stretch> stretches;
  std::vector<Cue> heard;

  if (!clip_path.empty()) {
    std::shared_ptr<const rl::AudioClip> clip;
    try {
      clip = engine.assets().load<rl::AudioClip>(clip_path);
    } catch (const std::exception& e) {
      std::cerr << "redlight_mixdown: " << e.what() << "\n";
      return 1;
    }
    if (parts) return print_parts(*clip, rate) ? 0 : 1;
    const rl::SoundBuffer& sound = bank.get(*clip);
    bank.finish();
    mixer.play(sound, 1.0f, clip->volume, true, 0.0f, 1, false);
    mix_until(mixer, out,
              static_cast<std::int64_t>(sound.samples.size()) * loops * rate / sound.rate);
  } else {
    std::optional<rl::InputScriptDriver> script;
    if (!rl::start_game(engine, game, script)) return 1;
    std::FILE* quiet = std::fopen("/dev/null", "w");
    std::optional<rl::Autoplay> autoplay;
    if (game.autoplay) autoplay.emplace(engine, quiet ? quiet : stderr);
    auto& cues = engine.add_system<rl::SoundCues>(engine);
    // The cue sounds from the next block on, where the mix stands when the frame is over.
    feed.on_play([&](const rl::AudioClip& clip) {
      heard.push_back({clip.path, out.size() / kChannels});
    });
    const auto dt = static_cast<float>(game.dt);
    const bool to_the_end = game.autoplay && !game.seconds_given;
    for (long long frame = 0;; ++frame) {
      if (autoplay)
        autoplay->before_frame();
      else if (script)
        script->before_frame(dt);
      engine.frame(dt);
      if (autoplay) autoplay->after_frame();
      cues.after_frame(engine, feed);
      const std::size_t at = out.size() / kChannels;
      const auto* ads = engine.system<rl::AdvertService>();
      std::string what = engine.scene_name();
      if (ads && !ads->video_placement().empty()) what += " under the advert";
      if (stretches.empty() || stretches.back().what != what) {
        if (!stretches.empty()) stretches.back().to = at;
        stretches.push_back({what, at, at});
      }
      mix_until(mixer, out, static_cast<std::int64_t>(std::llround(engine.time() * rate)));
      stretches.back().to = out.size() / kChannels;
      if (to_the_end ? autoplay->finished() : engine.time() + 1e-9 >= game.seconds) break;
      if (engine.time() > 3600.0) break;
    }
    if (quiet) std::fclose(quiet);
  }

  float peak = 0.0f;
  double square = 0.0;
  for (float s : out) {
    peak = std::max(peak, std::abs(s));
    square += static_cast<double>(s) * s;
  }
  const std::size_t frames = out.size() / kChannels;
  std::vector<double> momentary;
  rl::momentary_loudness(out.data(), frames, kChannels, rate, momentary);
  const double loudest =
      momentary.empty() ? -INFINITY : *std::max_element(momentary.begin(), momentary.end());
  std::printf(
      "%s: %.1f s, peak %.3f (%.1f dBFS); before the limiter %.3f (%.1f dBFS), limited in "
      "%llu of %zu blocks; RMS %.1f dBFS; loudness %.1f LUFS, loudest 400 ms %.1f LUFS\n",
      !out_path.empty()       ? out_path.c_str()
      : !picture_path.empty() ? picture_path.c_str()
                              : "the mix",
      static_cast<double>(frames) / rate, peak, db(peak), mixer.peak_before_limiter(),
      db(mixer.peak_before_limiter()), static_cast<unsigned long long>(mixer.limited_blocks()),
      frames / kBlock, db(std::sqrt(square / std::max<std::size_t>(1, out.size()))),
      rl::integrated_loudness(out.data(), frames, kChannels, rate), loudest);
  if (moments) print_moments(out, rate, stretches, heard);
  if (!out_path.empty() && !write_wav(out_path, out, rate)) {
    std::cerr << "redlight_mixdown: cannot write " << out_path << "\n";
    return 1;
  }
  if (!picture_path.empty() &&
      !rl::write_sound_picture(picture_path, out, kChannels, rate, picture)) {
    std::cerr << "redlight_mixdown: cannot write " << picture_path << "\n";
    return 1;
  }
  return 0;
}
