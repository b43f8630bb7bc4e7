// redlight_mixdown: the game's sound, mixed offline into a WAV file, as the sound card would get
// it. It runs a scene headless (the same loop, autoplay or an input script), tells the mixer
// what sounds each frame exactly as the windowed front end does (the sources' voices and the
// front end's own falls, turns and music), and mixes in the sound card's 512-frame blocks. At the
// end it prints the mix's peak before and after the limiter.
//
//   redlight_mixdown --scene Game1 --autoplay --out game1.wav
//   redlight_mixdown --clip audio/level.json --loops 2 --out level.wav

#include <CLI/CLI.hpp>

#include <cmath>
#include <cstdio>
#include <fstream>
#include <iostream>
#include <optional>
#include <string>
#include <vector>

#include "app/autoplay.hpp"
#include "app/headless.hpp"
#include "app/windowed/sound/audio_feed.hpp"
#include "app/windowed/sound/audio_mixer.hpp"
#include "app/windowed/sound/sound_bank.hpp"
#include "app/windowed/sound/sound_cues.hpp"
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
  app.add_option("--out", out_path, "the WAV file to write")->required();
  CLI11_PARSE(app, argc, argv);
  game.seconds_given = app.count("--seconds") > 0;

  rl::Engine engine{rl::EngineConfig{.seed = game.seed}};
  if (!rl::prepare_engine(engine, game)) return 1;
  rl::AudioMixer mixer(rate);
  rl::SoundBank bank(rate);
  rl::AudioFeed feed(mixer, bank);
  std::vector<float> out;

  if (!clip_path.empty()) {
    std::shared_ptr<const rl::AudioClip> clip;
    try {
      clip = engine.assets().load<rl::AudioClip>(clip_path);
    } catch (const std::exception& e) {
      std::cerr << "redlight_mixdown: " << e.what() << "\n";
      return 1;
    }
    const rl::SoundBuffer& sound = bank.get(*clip);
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
      mix_until(mixer, out, static_cast<std::int64_t>(std::llround(engine.time() * rate)));
      if (to_the_end ? autoplay->finished() : engine.time() + 1e-9 >= game.seconds) break;
      if (engine.time() > 3600.0) break;
    }
    if (quiet) std::fclose(quiet);
  }

  float peak = 0.0f;
  for (float s : out) peak = std::max(peak, std::abs(s));
  auto db = [](float v) { return v > 0.0f ? 20.0 * std::log10(v) : -INFINITY; };
  std::printf(
      "%s: %.1f s, peak %.3f (%.1f dBFS); before the limiter %.3f (%.1f dBFS), limited in "
      "%llu of %zu blocks\n",
      out_path.c_str(), static_cast<double>(out.size()) / kChannels / rate, peak, db(peak),
      mixer.peak_before_limiter(), db(mixer.peak_before_limiter()),
      static_cast<unsigned long long>(mixer.limited_blocks()), out.size() / kChannels / kBlock);
  if (!write_wav(out_path, out, rate)) {
    std::cerr << "redlight_mixdown: cannot write " << out_path << "\n";
    return 1;
  }
  return 0;
}
