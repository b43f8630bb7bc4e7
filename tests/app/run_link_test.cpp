// A run through its link and back: the same recording, bit for bit, whatever it holds; a link
// that was cut, changed or made by something else is refused with a message saying so, and
// nothing is decoded from it.

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <limits>
#include <random>

#include "app/game_version.hpp"
#include "app/run_codec.hpp"
#include "app/run_link.hpp"
#include "platform/assets.hpp"
#include "platform/engine.hpp"
#include "platform/load_error.hpp"
#include "temp_assets.hpp"

namespace rl {
namespace {

using nlohmann::json;

std::uint32_t bits(float v) {
  return std::bit_cast<std::uint32_t>(v);
}

const AssetStore& assets() {
  static const AssetStore store(std::filesystem::path(REDLIGHT_SOURCE_DIR) / "assets");
  return store;
}

// What a run of Game1 read, as recording_game() gives it.
RecordingGame game1() {
  RecordingGame g{std::string(kGameVersion), 0.02f, {}};
  for (const char* path : {"scenes/scenes.json", "scenes/Game1.json", "animators/player.json",
                           "templates/contestant.json", "audio/level.json"})
    g.files.emplace(path, assets().file_fingerprint(path));
  return g;
}

// Equal to the last bit: -0 is not 0 (the game's maths can tell them apart).
void expect_same(const InputRecording& a, const InputRecording& b) {
  EXPECT_EQ(a.header.seed, b.header.seed);
  EXPECT_EQ(a.header.scene, b.header.scene);
  EXPECT_EQ(a.header.ads, b.header.ads);
  EXPECT_EQ(std::bit_cast<std::uint64_t>(a.header.ad_seconds),
            std::bit_cast<std::uint64_t>(b.header.ad_seconds));
  EXPECT_EQ(a.header.offline, b.header.offline);
  EXPECT_EQ(a.header.start, b.header.start);
  ASSERT_EQ(a.header.game.has_value(), b.header.game.has_value());
  if (a.header.game) {
    EXPECT_EQ(a.header.game->version, b.header.game->version);
    EXPECT_EQ(bits(a.header.game->fixed_step), bits(b.header.game->fixed_step));
    EXPECT_EQ(a.header.game->files, b.header.game->files);
  }
  ASSERT_EQ(a.header.time_left.has_value(), b.header.time_left.has_value());
  if (a.header.time_left) {
    EXPECT_EQ(bits(*a.header.time_left), bits(*b.header.time_left));
  }
  EXPECT_EQ(a.script, b.script);
  ASSERT_EQ(a.deltas.size(), b.deltas.size());
  for (std::size_t i = 0; i < a.deltas.size(); ++i)
    ASSERT_EQ(bits(a.deltas[i]), bits(b.deltas[i])) << "delta " << i;
  ASSERT_EQ(a.entries.size(), b.entries.size());
  for (std::size_t i = 0; i < a.entries.size(); ++i) {
    const RecordedEntry &x = a.entries[i], &y = b.entries[i];
    ASSERT_TRUE(x.frame == y.frame && x.kind == y.kind && x.device == y.device &&
                x.held == y.held && bits(x.stick.x) == bits(y.stick.x) &&
                bits(x.stick.y) == bits(y.stick.y) && bits(x.screen.x) == bits(y.screen.x) &&
                bits(x.screen.y) == bits(y.screen.y))
        << "entry " << i;
  }
}

// A run of every kind of value: a frame clock's deltas with hitches, jittery deltas of no tick,
// the touch stick dragged in steps, a gamepad's arbitrary values, -0, keys, clicks at whole and
// fractional pixels, the screen resized, advert closes, the menu button; `seed` varies it.
InputRecording varied_run(std::uint32_t seed, std::size_t frames) {
  std::mt19937 dice(seed);
  auto uniform = [&dice](double lo, double hi) {
    return lo + (hi - lo) * (static_cast<double>(dice()) / 4294967296.0);
  };
  InputRecording rec;
  rec.file = "run";
  rec.header.seed = seed % 3 == 0 ? std::numeric_limits<std::uint64_t>::max() : seed;
  rec.header.scene = "Game1";
  rec.header.ads = seed % 2 ? "skip" : "finish";
  rec.header.ad_seconds = seed % 2 ? 0.25 : 5.0;
  rec.header.offline = seed % 4 == 1;
  rec.header.start = SceneStart{.frame = 1234 + seed,
                                .in_frame = true,
                                .time = 20.616666793823242,
                                .app_time = seed % 2 ? 25.616666793823242 : 20.616666793823242,
                                .accumulator = 0.0066666603088378906,
                                .random = {seed, 0xdeadbeefu, 7u, 0xffffffffu}};
  if (seed % 2) rec.header.time_left = 6.4833107f;
  if (seed % 3 != 2) {
    rec.header.game = game1();
    if (seed % 4 == 3) rec.header.game->fixed_step = 0.01f;
  } else {
    rec.header.format = 1;  // from before recordings named their game
  }
  if (seed % 5 == 0)
    rec.script = json{{"entries", json::array({json{{"t", 0.5}, {"left", {0.25, 1}}}})}};
  for (std::size_t f = 0; f < frames; ++f) {
    float d = static_cast<float>(12.0 / 720.0);
    if (f % 97 == 5) d = static_cast<float>(37.0 / 720.0);            // a hitch
    if (f % 300 > 250) d = static_cast<float>(uniform(0.004, 0.05));  // no clock at all
    rec.deltas.push_back(d);
  }
  Vec2 touch{0.0f};
  for (std::size_t f = 0; f < frames; ++f) {
    auto add = [&](RecordedEntry::Kind kind, InputDeviceKind device) -> RecordedEntry& {
      RecordedEntry e;
      e.frame = f;
      e.kind = kind;
      e.device = device;
      rec.entries.push_back(e);
      return rec.entries.back();
    };
    if (uniform(0, 1) < 0.4) {
      touch.x = std::clamp(touch.x + static_cast<float>(std::round(uniform(-3, 3))) / 128.0f, -1.0f,
                           1.0f);
      touch.y = std::clamp(touch.y + static_cast<float>(std::round(uniform(-2, 4))) / 128.0f, -1.0f,
                           1.0f);
      add(RecordedEntry::Kind::left, InputDeviceKind::touch).stick = touch;
    }
    if (uniform(0, 1) < 0.05)
      add(RecordedEntry::Kind::right, InputDeviceKind::physical).stick = {
          static_cast<float>(uniform(-1, 1)), f % 2 ? -0.0f : 0.70710677f};
    if (uniform(0, 1) < 0.03)
      add(RecordedEntry::Kind::action2, InputDeviceKind::touch).held = uniform(0, 1) < 0.5;
    if (uniform(0, 1) < 0.01)
      add(RecordedEntry::Kind::action1, InputDeviceKind::physical).held = true;
    if (uniform(0, 1) < 0.01) add(RecordedEntry::Kind::active, InputDeviceKind::physical);
    if (uniform(0, 1) < 0.01) {
      RecordedEntry& e = add(RecordedEntry::Kind::click_at, InputDeviceKind::touch);
      e.stick = f % 2 ? Vec2{640, 360} : Vec2{static_cast<float>(uniform(0, 1280)), -3.5f};
      e.screen = f % 7 ? Vec2{1280, 720} : Vec2{2532, 1170};
    }
    if (f == frames / 2) add(RecordedEntry::Kind::close_advert, InputDeviceKind::touch);
    if (f + 1 == frames) add(RecordedEntry::Kind::to_menu, InputDeviceKind::touch);
  }
  return rec;
}

TEST(RunLink, ARunThroughItsLinkAndBackIsTheSameRun) {
  for (std::uint32_t seed = 0; seed < 12; ++seed) {
    SCOPED_TRACE("run " + std::to_string(seed));
    const InputRecording run = varied_run(seed, seed == 0 ? 0 : 400 + 250 * seed);
    const std::string link = run_link("http://127.0.0.1:8080/?x=1#old", run, assets());
    ASSERT_TRUE(link.starts_with("http://127.0.0.1:8080/?x=1#run=")) << link;
    ASSERT_TRUE(is_run_link(link));
    const InputRecording back = parse_run_link(link, assets(), {"Menu", "Game1"});
    expect_same(run, back);
    EXPECT_EQ(back.file, "link");
    // One run, one link: the same bytes again from what was decoded.
    EXPECT_EQ(run_link("http://127.0.0.1:8080/?x=1", back, assets()), link);
    // The fragment alone, as the page hands it over, is the same run.
    expect_same(run, parse_run_link(link.substr(link.find('#')) + "\n", assets()));
  }
}

TEST(RunLink, AStreakOfTheSameFrameAndStickCostsAlmostNothing) {
  InputRecording still;
  still.header.scene = "Game1";
  still.deltas.assign(2700, static_cast<float>(1.0 / 60.0));  // 45 s at 60 frames a second
  // The header alone is a few dozen characters; 2,700 equal frames add a handful.
  EXPECT_LT(run_link("", still, assets()).size(), 60u) << run_link("", still, assets());
}

// Every link below is refused with its reason, and nothing is decoded from it.
TEST(RunLink, ADamagedOrForeignLinkIsRefusedWithItsReason) {
  const std::string good = run_link("http://h/", varied_run(3, 500), assets());
  const std::string body = good.substr(good.find('#') + kRunFragment.size());
  auto with_payload = [](std::string bytes) {
    // A payload with a valid check: what a tool that writes the form wrongly would make.
    std::uint32_t h = 2166136261u;
    for (char c : bytes) h = (h ^ static_cast<std::uint8_t>(c)) * 16777619u;
    for (int i = 0; i < 4; ++i) bytes.push_back(static_cast<char>((h >> (8 * i)) & 0xffu));
    return "#run=" + url_base64(bytes);
  };
  std::string changed = good;
  changed[good.size() / 2] = changed[good.size() / 2] == 'A' ? 'B' : 'A';
  struct Case {
    std::string link, message;
  };
  const Case cases[] = {
      {"http://h/", "link: no run in it (a run's link has \"#run=\" in it)"},
      {"http://h/#run=", "link: too short to hold a run"},
      {"#run=" + url_base64(encode_run(varied_run(3, 500), assets()).substr(0, 200)),
       "link: damaged: its check does not match (was it copied whole?)"},
      {changed, "link: damaged: its check does not match (was it copied whole?)"},
      {good.substr(0, good.size() - 1),
       "link: cut short or with a character too many (copy the whole link)"},
      {"http://h/#run=" + body.substr(0, 10) + "%20" + body.substr(10),
       "link: a character no run's link holds ('%') at 25 (copy the whole link)"},
      {with_payload(std::string(1, '\x02') + "abcdef"),
       "link: made by a game that writes runs in form 2; this one reads form 1"},
      {std::string(kMaxLinkLength + 1, 'A'),
       "link: longer than 2097152 characters, more than any run's link"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.link.substr(0, 80));
    try {
      (void)parse_run_link(c.link, assets());
      ADD_FAILURE() << "accepted";
    } catch (const LoadError& e) {
      EXPECT_EQ(std::string(e.what()), c.message);
    }
  }
}

// A payload with a valid check whose content is wrong: counts beyond the limits, values the
// recording's reader refuses, a scene the build does not have.
TEST(RunLink, AWellFormedLinkToABadRunIsRefusedAsABadRecordingIs) {
  auto link_of = [](InputRecording rec) { return run_link("", rec, assets()); };
  InputRecording far_stick;
  far_stick.header.scene = "Game1";
  far_stick.deltas = {0.02f};
  far_stick.entries.push_back({.frame = 0,
                               .kind = RecordedEntry::Kind::left,
                               .device = InputDeviceKind::touch,
                               .stick = {1.5f, 0.0f}});
  InputRecording long_frame = far_stick;
  long_frame.entries.clear();
  long_frame.deltas = {2.0f};
  InputRecording elsewhere = long_frame;
  elsewhere.deltas = {0.02f};
  elsewhere.header.scene = "Atlantis";
  InputRecording no_step = elsewhere;
  no_step.header.scene = "Game1";
  no_step.header.game = game1();
  InputRecording far_step = no_step;
  no_step.header.game->fixed_step = std::numeric_limits<float>::quiet_NaN();
  far_step.header.game->fixed_step = 5.0f;
  struct Case {
    std::string link, message;
  };
  const Case cases[] = {
      {link_of(far_stick), "link: /entries/0/left/0: expected a number from -1 to 1"},
      {link_of(long_frame), "link: /deltas/0: expected a number from 0 to 1"},
      {link_of(elsewhere), "link: /recording/scene: no scene \"Atlantis\" in the build"},
      {link_of(no_step), "link: /recording/fixed_step: expected a number from 0.0001 to 1"},
      {link_of(far_step), "link: /recording/fixed_step: expected a number from 0.0001 to 1"},
  };
  for (const Case& c : cases) {
    try {
      (void)parse_run_link(c.link, assets(), {"Menu", "Game1"});
      ADD_FAILURE() << "accepted: " << c.message;
    } catch (const LoadError& e) {
      EXPECT_EQ(std::string(e.what()), c.message);
    }
  }
}

// Whatever a link is changed into, reading it ends in a recording or a LoadError: never a crash,
// a hang or an allocation beyond the limits (the sanitizer build runs this too).
TEST(RunLink, EveryDamageEndsInARefusalOrARunNeverACrash) {
  const std::string good = encode_run(varied_run(7, 300), assets());
  std::mt19937 dice(11);
  int refused = 0;
  for (int i = 0; i < 3000; ++i) {
    std::string bytes = good;
    const int changes = 1 + static_cast<int>(dice() % 4);
    for (int c = 0; c < changes; ++c)
      bytes[dice() % bytes.size()] = static_cast<char>(dice() & 0xffu);
    if (i % 3 == 0) bytes.resize(dice() % bytes.size());
    // Half the time with its check made right again, so the decoder itself meets the damage.
    if (i % 2 == 0 && bytes.size() > 4) {
      bytes.resize(bytes.size() - 4);
      std::uint32_t h = 2166136261u;
      for (char ch : bytes) h = (h ^ static_cast<std::uint8_t>(ch)) * 16777619u;
      for (int k = 0; k < 4; ++k) bytes.push_back(static_cast<char>((h >> (8 * k)) & 0xffu));
    }
    try {
      (void)decode_run(bytes, "run", assets());
    } catch (const LoadError&) {
      ++refused;
    }
  }
  EXPECT_GT(refused, 2000);
}

// A link names the game its run was made with in a few bytes, and the build that opens it finds
// out as a recording file's reader does whether the run plays here: changed files are named.
TEST(RunLink, ALinkCarriesTheGameItsRunPlayedAndTheCheckThatGoesWithIt) {
  InputRecording run = varied_run(1, 300);
  run.header.game = game1();
  const std::string link = run_link("", run, assets());
  InputRecording without = run;
  without.header.game.reset();
  EXPECT_LT(link.size() - run_link("", without, assets()).size(), 40u) << "a few bytes";

  Engine here(EngineConfig{.assets_root = assets().root()});
  std::string why;
  EXPECT_TRUE(recording_plays_this_game(parse_run_link(link, here.assets()), here, why)) << why;
  EXPECT_EQ(parse_run_link(link, here.assets()).header.game->fingerprint(),
            run.header.game->fingerprint());

  // A build whose Game1 differs by one byte: its level would not play the same.
  testing::TempAssets other;
  std::filesystem::copy(
      assets().root(), other.root(),
      std::filesystem::copy_options::recursive | std::filesystem::copy_options::overwrite_existing);
  std::ofstream(other.root() / "scenes/Game1.json", std::ios::app) << " ";
  Engine elsewhere(EngineConfig{.assets_root = other.root()});
  EXPECT_FALSE(recording_plays_this_game(parse_run_link(link, elsewhere.assets()), elsewhere, why));
  EXPECT_EQ(why, "scenes/Game1.json has changed since it was recorded");
  // Another version of the game.
  run.header.game->version = "0.9";
  EXPECT_FALSE(recording_plays_this_game(parse_run_link(run_link("", run, assets()), here.assets()),
                                         here, why));
  EXPECT_EQ(why, "it was recorded by version 0.9 of the game, and this is version " +
                     std::string(kGameVersion));
}

}  // namespace
}  // namespace rl
