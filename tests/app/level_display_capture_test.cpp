// The level display in real frames (SDL's offscreen driver): the signal's three states at two
// phone shapes, unlike in brightness and shape to typical and colour-blind eyes; the clock's last
// ten seconds; the catch at once, a second on and under the game-over panel; the finish and the
// win scenes; the finish arch above the horizon at the start of every level; the caught camera
// with the fallen character in the picture at 16:9 and 21:9.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <sys/wait.h>

#include "app/windowed/screens/hud_layout.hpp"
#include "picture.hpp"
#include "real_levels.hpp"
#include "temp_assets.hpp"

namespace rl {
namespace {

namespace fs = std::filesystem;

using testing::Picture;
using testing::Vision;

bool green(int r, int g, int b) {
  return g > r + 50 && g > b + 40;
}
bool suit_blue(int r, int g, int b) {
  return b > 90 && b > r + 50 && b > g + 20;
}

fs::path game_binary() {
  return fs::read_symlink("/proc/self/exe").parent_path().parent_path() / "src" / "redlight";
}
fs::path assets() {
  return fs::path(REDLIGHT_SOURCE_DIR) / "assets";
}

class LevelDisplayCapture : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!fs::exists(game_binary())) GTEST_SKIP() << "the redlight executable is not built";
  }
  int run(const std::string& args) {
    return testing::run_offscreen(game_binary(), assets(), out_.root(), args);
  }
  std::string shot(const std::string& name) const { return (out_.root() / name).string(); }
  Picture load(const std::string& name) const {
    Picture p;
    EXPECT_TRUE(p.load(shot(name))) << name;
    return p;
  }
  testing::TempAssets out_;
};

// The signal's badge on the screen of a capture, and the shape on its left.
struct Badge {
  int x0, y0, x1, y1;      // the badge with its edge
  int ix0, iy0, ix1, iy1;  // the icon
  static Badge of(const Picture& p) {
    const Vec2 screen{static_cast<float>(p.w), static_cast<float>(p.h)};
    const HudLayout l = HudLayout::for_screen(screen);
    const float s = l.scale, h = l.signal.max.y - l.signal.min.y, icon = h - 20.0f * s;
    auto px = [](float v) { return static_cast<int>(std::lround(v)); };
    return {px(l.signal.min.x - 4 * s),         px(l.signal.min.y - 4 * s),
            px(l.signal.max.x + 4 * s),         px(l.signal.max.y + 4 * s),
            px(l.signal.min.x + 10 * s),        px(l.signal.min.y + 10 * s),
            px(l.signal.min.x + 10 * s + icon), px(l.signal.min.y + 10 * s + icon)};
  }
};

// The icon's outline, seen with `vision`: what stands apart in brightness from the icon box's
// edge. How wide it is a quarter of the way down its height, against its widest: about 0.87 for
// a disc, 0.5 for a diamond, 1 for a square.
float shoulder(const Picture& p, const Badge& b, Vision vision) {
  std::vector<float> ring;
  for (int x = b.ix0; x < b.ix1; ++x) {
    ring.push_back(testing::luminance(p.at(x, b.iy0), vision));
    ring.push_back(testing::luminance(p.at(x, b.iy1 - 1), vision));
  }
  for (int y = b.iy0; y < b.iy1; ++y) {
    ring.push_back(testing::luminance(p.at(b.ix0, y), vision));
    ring.push_back(testing::luminance(p.at(b.ix1 - 1, y), vision));
  }
  std::nth_element(ring.begin(), ring.begin() + ring.size() / 2, ring.end());
  const float edge = ring[ring.size() / 2];
  int top = -1, bottom = -1, widest = 0;
  std::vector<int> widths;
  for (int y = b.iy0; y < b.iy1; ++y) {
    int lo = -1, hi = -1;
    for (int x = b.ix0; x < b.ix1; ++x) {
      if (std::abs(testing::luminance(p.at(x, y), vision) - edge) < 0.06f) continue;
      if (lo < 0) lo = x;
      hi = x;
    }
    widths.push_back(lo < 0 ? 0 : hi - lo + 1);
    if (lo >= 0) {
      if (top < 0) top = y - b.iy0;
      bottom = y - b.iy0;
      widest = std::max(widest, hi - lo + 1);
    }
  }
  if (top < 0 || widest == 0) return 0.0f;
  const int quarter = top + (bottom - top) / 4;
  return static_cast<float>(widths[static_cast<std::size_t>(quarter)]) / static_cast<float>(widest);
}

// Game1 standing still, at two phone shapes: the rest (5 s), the warning before the first turn
// (8.2 s, two seconds to go) and the deadly second of the watch (10.3 s). To typical eyes and
// with the red or the green cones missing, the three badges differ in brightness (dim round GO,
// mid red square FREEZE!, bright amber warning) and in shape (disc, square, diamond).
TEST_F(LevelDisplayCapture, TheThreeSignalStatesDifferInBrightnessAndShapeToEveryEye) {
  for (const char* size : {"844x390", "640x360"}) {
    SCOPED_TRACE(size);
    ASSERT_EQ(run(std::string("--size ") + size + " --dt 0.05 --scene Game1 --screenshot 5 " +
                  shot("go.png") + " --screenshot 8.2 " + shot("warning.png") +
                  " --screenshot 10.3 " + shot("freeze.png") + " --frames 210"),
              0);
    const Picture go = load("go.png"), warning = load("warning.png"), freeze = load("freeze.png");
    const Badge b = Badge::of(go);
    for (Vision v : {Vision::typical, Vision::protanopia, Vision::deuteranopia}) {
      SCOPED_TRACE(static_cast<int>(v));
      // Lightness (CIE L*, 0..100) of each badge's mean luminance: 12 apart is plain to see.
      auto lightness = [&](const Picture& p) {
        const float y = p.mean_luminance(b.x0, b.y0, b.x1, b.y1, v);
        return y > 0.008856f ? 116.0f * std::cbrt(y) - 16.0f : 903.3f * y;
      };
      const float lg = lightness(go), lf = lightness(freeze), lw = lightness(warning);
      EXPECT_GT(lf, lg + 12.0f) << "go " << lg << ", freeze " << lf;
      EXPECT_GT(lw, lf + 12.0f) << "freeze " << lf << ", warning " << lw;
      const float sg = shoulder(go, b, v), sw = shoulder(warning, b, v),
                  sf = shoulder(freeze, b, v);
      EXPECT_GT(sg, 0.7f) << "the GO disc";
      EXPECT_LT(sg, 0.95f) << "the GO disc";
      EXPECT_LT(sw, 0.65f) << "the warning diamond";
      EXPECT_GT(sf, 0.95f) << "the FREEZE! square";
    }
  }
}

// The clock's last ten seconds: at 11 s left it is white; at 9 s left it is amber, and larger.
TEST_F(LevelDisplayCapture, TheClockTurnsAmberAndGrowsForItsLastTenSeconds) {
  ASSERT_EQ(run("--size 844x390 --dt 0.05 --scene Game1 --screenshot 39 " + shot("calm.png") +
                " --screenshot 41 " + shot("urgent.png") + " --frames 822"),
            0);
  const Picture calm = load("calm.png"), urgent = load("urgent.png");
  auto amber = [](int r, int g, int b) { return r > 200 && g > 120 && g < 220 && b < 90; };
  auto lit = [](int r, int g, int b) { return r > 200 && g > 120 && (b > 200 || b < 90); };
  EXPECT_LT(calm.count(amber, 0.35f, 0.0f, 0.65f, 0.2f), 20);
  EXPECT_GT(urgent.count(amber, 0.35f, 0.0f, 0.65f, 0.2f), 400) << "no amber clock";
  EXPECT_GT(urgent.count(lit, 0.35f, 0.0f, 0.65f, 0.2f),
            calm.count(lit, 0.35f, 0.0f, 0.65f, 0.2f) * 5 / 4)
      << "the clock did not grow";
}

// Caught moving at the first check (10 s): at once the caption says why (+0.1 s), a second on the
// figure lies fallen in the lower middle (+1 s), and once the game-over panel opens (+4 s) the
// body lies in view below it in a pool of blood.
TEST_F(LevelDisplayCapture, TheCatchLandsInItsFrameAndTheBodyStaysInView) {
  const fs::path script = out_.root() / "run.json";
  std::ofstream(script) << R"({"entries": [{"t": 0, "device": "touch", "left": [0, 1]}]})";
  ASSERT_EQ(run("--size 844x390 --dt 0.05 --scene Game1 --input " + script.string() +
                " --screenshot 10.1 " + shot("now.png") + " --screenshot 11 " + shot("fallen.png") +
                " --screenshot 14.05 " + shot("over.png") + " --frames 283"),
            0);
  const Picture now = load("now.png"), fallen = load("fallen.png"), over = load("over.png");
  const HudLayout l = HudLayout::for_screen({844.0f, 390.0f});
  const float c0 = l.caption.min.y / 390.0f, c1 = l.caption.max.y / 390.0f;
  auto caption_red = [](int r, int g, int b) { return r > 200 && g < 110 && b < 100; };
  EXPECT_GT(now.count(caption_red, 0.3f, c0, 0.7f, c1), 150) << "no caption";
  EXPECT_GT(fallen.count(suit_blue, 0.2f, 0.55f, 0.8f, 0.95f), 250) << "the body is not seen";
  // The panel's bottom edge: the body lies below it, the blood round it.
  const float panel_bottom = 420.0f / 720.0f;
  EXPECT_GT(over.count(suit_blue, 0.1f, panel_bottom + 0.02f, 0.9f, 0.9f), 120)
      << "the body is hidden";
  auto blood = [](int r, int g, int b) { return r > 60 && r < 210 && g < 30 && b < 40; };
  EXPECT_GT(over.count(blood, 0.1f, panel_bottom, 0.9f, 1.0f), 150) << "no pool of blood";
}

// Level 4 played by the autoplay player: a moment after the contact "Finished!" stands in the
// caption band over a burst of confetti, with no signal left; the win scene is in the level's
// night with fireworks. The four win scenes each look their own.
TEST_F(LevelDisplayCapture, TheFinishAndTheWinScenesLand) {
  // The frame the win scene loads in, from a headless run of the same steps. Only the run up to
  // Win4 counts: with a level after this one the run goes on, and the next-level press of a run
  // that never saw the menu finds no ad controller and ends it with exit code 1.
  const fs::path trace = out_.root() / "trace.jsonl";
  const int probe =
      std::system(("REDLIGHT_ASSETS='" + assets().string() + "' '" + game_binary().string() +
                   "' --headless --scene Game4 --autoplay --dt 0.05 --seconds 30 "
                   "--trace '" +
                   trace.string() + "' >/dev/null 2>&1")
                      .c_str());
  ASSERT_TRUE(probe == 0 || (WIFEXITED(probe) && WEXITSTATUS(probe) == 1)) << probe;
  long long win_frame = -1;
  std::ifstream in(trace);
  for (std::string line; win_frame < 0 && std::getline(in, line);)
    if (line.find(R"("event":"scene","name":"Win4")") != std::string::npos)
      win_frame = std::stoll(line.substr(line.find(':') + 1));
  ASSERT_GT(win_frame, 0);
  const double contact = static_cast<double>(win_frame - 1) * 0.05 - 1.0;
  char at[64];
  std::snprintf(at, sizeof at, "%.2f", contact + 0.3);
  // Ends a few frames after its last shot, before the win scene's next-level press.
  ASSERT_EQ(run(std::string("--size 844x390 --dt 0.05 --scene Game4 --autoplay --screenshot ") +
                at + " " + shot("finished.png") + " --screenshot Win4@1.5 " + shot("win.png") +
                " --frames " + std::to_string(win_frame + 33)),
            0);
  const Picture finished = load("finished.png"), win = load("win.png");
  const HudLayout l = HudLayout::for_screen({844.0f, 390.0f});
  auto gold = [](int r, int g, int b) { return r > 200 && g > 170 && b < 110; };
  EXPECT_GT(finished.count(gold, 0.3f, l.caption.min.y / 390.0f, 0.7f, l.caption.max.y / 390.0f),
            150)
      << "no Finished! caption";
  auto paper = [](int r, int g, int b) {
    return (r > 200 && g < 90 && b > 120) || (b > 200 && r < 90 && g < 160);  // pink, blue bits
  };
  EXPECT_GT(finished.count(paper), 40) << "no confetti";
  EXPECT_LT(finished.count(green, 0.7f, 0.0f, 1.0f, 0.2f), 15) << "the signal is still up";
  auto spark = [](int r, int g, int b) { return std::max({r, g, b}) > 200; };
  EXPECT_GT(win.count(spark, 0.0f, 0.0f, 1.0f, 0.35f), 60) << "no fireworks in the night sky";

  // The four win scenes, each straight from its own scene: pairwise unlike.
  std::vector<Picture> wins;
  for (const char* scene : {"Win1", "Win2", "Win3", "Win4"}) {
    ASSERT_EQ(run(std::string("--size 844x390 --dt 0.05 --scene ") + scene + " --screenshot 1 " +
                  shot("w.png") + " --frames 22"),
              0);
    wins.push_back(load("w.png"));
  }
  for (std::size_t a = 0; a < wins.size(); ++a)
    for (std::size_t b = a + 1; b < wins.size(); ++b) {
      double diff = 0.0;
      for (std::size_t i = 0; i < wins[a].rgba.size(); ++i)
        diff += std::abs(static_cast<int>(wins[a].rgba[i]) - static_cast<int>(wins[b].rgba[i]));
      EXPECT_GT(diff / static_cast<double>(wins[a].rgba.size()), 12.0)
          << "Win" << a + 1 << " and Win" << b + 1 << " look alike";
    }
}

// The arch stands above the horizon at the start of every level (the line itself is a thin
// strip up to 230 units away).
TEST_F(LevelDisplayCapture, TheFinishLineIsSeenAtTheStartOfEveryLevel) {
  for (const std::string& scene : testing::shipped_level_scenes()) {
    SCOPED_TRACE(scene);
    ASSERT_EQ(run(std::string("--size 1280x720 --dt 0.05 --scene ") + scene + " --screenshot 0.5 " +
                  shot("start.png") + " --frames 12"),
              0);
    const Picture start = load("start.png");
    // Red through the distance's haze, and under the night level's dim light.
    const int arch =
        start.count([](int r, int g, int b) { return r > 55 && r > g + 40 && r > b + 35; }, 0.35f,
                    0.12f, 0.65f, 0.32f);
    EXPECT_GT(arch, 300) << "the finish arch is not seen";
  }
}

// Caught by moving at the first check: a second and a half later the camera looks down on the
// body, whole in the picture, and no touch control is drawn.
TEST_F(LevelDisplayCapture, TheCaughtCameraShowsTheFallenCharacter) {
  const fs::path script = out_.root() / "run.json";
  std::ofstream(script) << R"({"entries": [{"t": 0, "device": "touch", "left": [0, 1]}]})";
  for (const char* size : {"1280x720", "1680x720"}) {
    SCOPED_TRACE(size);
    ASSERT_EQ(run(std::string("--size ") + size + " --dt 0.05 --scene Game1 --input " +
                  script.string() + " --screenshot 9 " + shot("running.png") +
                  " --screenshot 11.5 " + shot("caught.png") + " --frames 240"),
              0);
    const Picture running = load("running.png"), caught = load("caught.png");
    EXPECT_GT(caught.count(suit_blue, 0.3f, 0.5f, 0.7f, 0.92f), 1500) << "the body is not seen";
    EXPECT_LT(caught.count(suit_blue, 0.0f, 0.92f, 1.0f, 1.0f), 50) << "the body is cut off";
    // The stick's pale disc is drawn while running and gone once caught.
    auto pale = [](int r, int g, int b) { return r > 150 && g > 180 && b > 140 && g < 235; };
    const float left = running.w > 1400 ? 0.1f : 0.07f;
    EXPECT_GT(running.count(pale, left, 0.65f, left + 0.12f, 0.8f), 500) << "no stick";
    EXPECT_LT(caught.count(pale, left, 0.65f, left + 0.12f, 0.8f), 100) << "stick still drawn";
  }
}

}  // namespace
}  // namespace rl
