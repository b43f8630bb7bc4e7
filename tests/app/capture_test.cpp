// The windowed game renders through SDL's offscreen video driver (EGL, no X server): screenshots
// of a field, of the menu, a level with the robot watching, a game-over panel and a win scene
// must show what they should.

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <numeric>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "field_assets.hpp"
#include "picture.hpp"
#include "temp_assets.hpp"

namespace rl {
namespace {

namespace fs = std::filesystem;

using Image = testing::Picture;

bool red(int r, int g, int b) {
  return r > 150 && g < 80 && b < 80;
}
bool white(int r, int g, int b) {
  return r > 230 && g > 230 && b > 230;
}

fs::path game_binary() {
  return fs::read_symlink("/proc/self/exe").parent_path().parent_path() / "src" / "redlight";
}

class Capture : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!fs::exists(game_binary())) GTEST_SKIP() << "the redlight executable is not built";
  }
  // Runs the windowed game offscreen; returns its exit code.
  int run(const std::string& args, const fs::path& assets, bool multisampled = false) {
    return testing::run_offscreen(game_binary(), assets, out_.root(), args, multisampled);
  }
  std::string shot(const std::string& name) const { return (out_.root() / name).string(); }
  static fs::path real_assets() { return fs::path(REDLIGHT_SOURCE_DIR) / "assets"; }

  testing::TempAssets out_;
};

// Drawn as a player's window is, four samples a pixel (the other captures draw one).
TEST_F(Capture, FieldShowsTheRedLineTheClockAndTheButton) {
  testing::TempAssets assets;
  testing::write_field(assets);
  ASSERT_EQ(run("--size 640x360 --frames 12 --screenshot 0.1 " + shot("a.png") +
                    " --screenshot Field@0.15 " + shot("b.png"),
                assets.root(), true),
            0);
  for (const char* name : {"a.png", "b.png"}) {
    Image img;
    ASSERT_TRUE(img.load(shot(name))) << name;
    EXPECT_EQ(img.w, 640);
    EXPECT_EQ(img.h, 360);
    EXPECT_GT(img.colours(), 50u) << name << " looks blank";
    EXPECT_GT(img.count(red), 100) << "the red line is missing from " << name;
    EXPECT_GT(img.count(white, 0.4f, 0.0f, 0.6f, 0.2f), 50) << "the clock is missing";
  }
}

TEST_F(Capture, AShotWhoseTimeNeverComesFailsTheRun) {
  testing::TempAssets assets;
  testing::write_field(assets);
  EXPECT_EQ(
      run("--size 320x180 --frames 3 --screenshot Elsewhere@1 " + shot("never.png"), assets.root()),
      1);
  EXPECT_FALSE(fs::exists(shot("never.png")));
}

TEST_F(Capture, ABadSampleCountIsRefusedByName) {
  testing::TempAssets assets;
  testing::write_field(assets);
  setenv("REDLIGHT_GL_SAMPLES", "4x", 1);
  const int status = run("--size 320x180 --frames 3", assets.root(), true);
  unsetenv("REDLIGHT_GL_SAMPLES");
  EXPECT_NE(status, 0);
  std::ifstream log(out_.root() / "log.txt");
  const std::string text((std::istreambuf_iterator<char>(log)), std::istreambuf_iterator<char>());
  EXPECT_NE(text.find("REDLIGHT_GL_SAMPLES must be a whole number from 0 to 16, not \"4x\""),
            std::string::npos)
      << text;
}

// The game's own scenes, once the levels are there.
class GameCapture : public Capture {
 protected:
  void SetUp() override {
    Capture::SetUp();
    if (IsSkipped()) return;
    for (const char* s : {"Menu", "Game1", "Win1"})
      if (!fs::exists(real_assets() / "scenes" / (std::string(s) + ".json")))
        GTEST_SKIP() << "scene " << s << " is not there yet";
  }
};

TEST_F(GameCapture, MenuLevelGameOverAndWin) {
  ASSERT_EQ(run("--size 640x360 --frames 3 --screenshot 0 " + shot("menu.png"), real_assets()), 0);
  Image menu;
  ASSERT_TRUE(menu.load(shot("menu.png")));
  EXPECT_GT(menu.colours(), 20u) << "the menu looks blank";

  // Game1 with a player who never moves: the first watch runs from scene time 10 to 13; the
  // robot turns for good and the red panel tints the screen from countdown 1 (scene time 49);
  // the player is caught at the time-out and the game-over panel opens 4 s later.
  ASSERT_EQ(run("--size 640x360 --dt 0.05 --scene Game1 --screenshot 11.5 " + shot("watch.png") +
                    " --screenshot 49.5 " + shot("red.png") + " --screenshot 55.5 " +
                    shot("over.png") + " --frames 1120",
                real_assets()),
            0);
  auto reddish = [](int r, int g, int b) { return r > g + 10 && r > b; };
  Image watch, tinted, over;
  ASSERT_TRUE(watch.load(shot("watch.png")));
  EXPECT_GT(watch.colours(), 50u);
  EXPECT_LT(watch.count(reddish), watch.w * watch.h / 4) << "the field is tinted before the end";
  ASSERT_TRUE(tinted.load(shot("red.png")));
  EXPECT_GT(tinted.count(reddish), tinted.w * tinted.h / 2) << "no red tint after the final turn";
  ASSERT_TRUE(over.load(shot("over.png")));
  EXPECT_GT(over.colours(), 20u);
  EXPECT_NE(over.rgba, tinted.rgba) << "the game-over panel did not open";

  ASSERT_EQ(run("--size 640x360 --scene Win1 --frames 40 --screenshot 0.5 " + shot("win.png"),
                real_assets()),
            0);
  Image win;
  ASSERT_TRUE(win.load(shot("win.png")));
  EXPECT_GT(win.colours(), 20u);
}

// The autoplay player in a window: the menu, the first level while the robot watches (the
// player stands still), and the first win scene with its next-level button, in steps of 0.05 s
// (a third of the frames of the default 1/60 s).
TEST_F(GameCapture, AutoplayThroughTheFirstLevel) {
  ASSERT_EQ(run("--autoplay --size 480x270 --dt 0.05 --seconds 52 --screenshot Menu@0.5 " +
                    shot("menu.png") + " --screenshot Game1@11.5 " + shot("watch.png") +
                    " --screenshot Win1@0.5 " + shot("win.png"),
                real_assets()),
            0);
  auto yellow = [](int r, int g, int b) { return r > 200 && g > 170 && b < 90; };
  Image menu, watch, win;
  ASSERT_TRUE(menu.load(shot("menu.png")));
  ASSERT_TRUE(watch.load(shot("watch.png")));
  ASSERT_TRUE(win.load(shot("win.png")));
  EXPECT_GT(menu.colours(), 20u) << "the menu looks blank";
  EXPECT_GT(watch.colours(), 50u) << "the level looks blank";
  EXPECT_GT(watch.count(white, 0.4f, 0.0f, 0.6f, 0.2f), 50) << "the clock is missing";
  EXPECT_GT(win.count(yellow, 0.3f, 0.6f, 0.7f, 0.9f), 500) << "no next-level button";
  EXPECT_NE(menu.rgba, win.rgba);
}

// The best run comes back as a ghost: a level won in a window is kept as its layout's best run;
// the next try draws its see-through figure ahead of the standing player (and not when the
// settings turn ghosts off); the kept run played back in a window shows the replay's banner.
// The ghost is told by what it changes in the same frame drawn without it: at night its pale blue
// over the grass is no brighter than the crowd's lit tracksuits.
TEST_F(GameCapture, AWonLevelComesBackAsAGhostAndPlaysBackUnderItsBanner) {
  const std::string next_try = "--scene Game4 --size 480x270 --dt 0.016666667 --frames 80 ";
  ASSERT_EQ(run(next_try + "--screenshot 0.7 " + shot("no_run.png"), real_assets()), 0);
  ASSERT_EQ(run("--autoplay --scene Game4 --size 480x270 --dt 0.016666667 --screenshot Win4@0.5 " +
                    shot("won.png"),
                real_assets()),
            0);
  const fs::path best = out_.root() / "redlight" / "best-Game4.run";
  ASSERT_TRUE(fs::exists(best)) << "the won run was not kept";
  ASSERT_EQ(run(next_try + "--screenshot 0.7 " + shot("ghost.png"), real_assets()), 0);
  out_.write("redlight/settings.json", R"({"ghosts": false})");
  ASSERT_EQ(run(next_try + "--screenshot 0.7 " + shot("no_ghost.png"), real_assets()), 0);
  Image base, ghost, none;
  ASSERT_TRUE(base.load(shot("no_run.png")));
  ASSERT_TRUE(ghost.load(shot("ghost.png")));
  ASSERT_TRUE(none.load(shot("no_ghost.png")));
  // Per row, the pixels of `img` more than a shade from the frame without a kept run, and those
  // of them that turned bluer.
  std::vector<int> changed(base.h), bluer(base.h);
  auto compare = [&](const Image& img) {
    for (int y = 0; y < base.h; ++y) {
      changed[y] = bluer[y] = 0;
      for (int x = 0; x < base.w; ++x) {
        const unsigned char *p = img.at(x, y), *q = base.at(x, y);
        changed[y] +=
            std::abs(p[0] - q[0]) > 8 || std::abs(p[1] - q[1]) > 8 || std::abs(p[2] - q[2]) > 8;
        bluer[y] += p[2] > q[2] + 8;
      }
    }
  };
  compare(none);
  EXPECT_EQ(std::accumulate(changed.begin(), changed.end(), 0), 0)
      << "a ghost although the settings turn them off";
  compare(ghost);
  // Its label floats over its head: the figure is what turned bluer below the label's rows.
  int y = 0;
  while (y < base.h && bluer[y] == 0) ++y;
  while (y < base.h && bluer[y] > 0) ++y;
  const int figure = std::accumulate(bluer.begin() + y, bluer.end(), 0);
  EXPECT_GT(figure, 150) << "no ghost ahead of the player";

  std::ifstream in(best);
  std::string link;
  std::getline(in, link);
  ASSERT_EQ(run("--replay '" + link + "' --size 480x270 --frames 150 --screenshot 2 " +
                    shot("replay.png"),
                real_assets()),
            0);
  Image replay;
  ASSERT_TRUE(replay.load(shot("replay.png")));
  auto yellow = [](int r, int g, int b) { return r > 200 && g > 170 && b < 90; };
  EXPECT_GT(replay.count(yellow, 0.25f, 0.6f, 0.75f, 0.85f), 150) << "no replay banner";
}

// Frames are drawn from poses blended between the 50-a-second fixed steps: at 60 and at 144 Hz,
// while the player runs at a steady speed, the drawn camera moves the same distance every frame
// (unblended, a 60 Hz frame in six would repeat the one before it and the next would jump), and no
// two consecutive frames look the same.
TEST_F(GameCapture, RunningIsDrawnAtAnEvenPaceAt60And144Hz) {
  out_.write("run.json",
             R"({"entries": [{"t": 0.5, "scene": "Game1", "device": "touch", "left": [0, 1]}]})");
  for (const int hz : {60, 144}) {
    SCOPED_TRACE(std::to_string(hz) + " Hz");
    const double dt = 1.0 / hz;
    const std::string trace = shot("view.jsonl");
    std::string shots;
    constexpr int kShots = 6;  // consecutive frames from 2 s in
    for (int k = 0; k < kShots; ++k)
      shots += " --screenshot " + std::to_string(2.0 + (k + 0.5) * dt) + " " +
               shot("f" + std::to_string(k) + ".png");
    ASSERT_EQ(run("--size 320x180 --scene Game1 --input " + shot("run.json") + " --dt " +
                      std::to_string(dt) + " --frames " + std::to_string(3 * hz) +
                      " --trace-camera --trace " + trace + shots,
                  real_assets()),
              0);

    std::vector<double> steps;
    std::ifstream lines(trace);
    std::vector<double> last;
    for (std::string line; std::getline(lines, line);) {
      const auto e = nlohmann::json::parse(line);
      if (e["event"] != "view" || e["t"].get<double>() < 1.5) continue;
      const auto p = e["position"].get<std::vector<double>>();
      if (!last.empty())
        steps.push_back(std::hypot(p[0] - last[0], p[1] - last[1], p[2] - last[2]));
      last = p;
    }
    ASSERT_GT(steps.size(), static_cast<std::size_t>(hz)) << "a view event for every frame";
    double mean = 0;
    for (double d : steps) mean += d;
    mean /= static_cast<double>(steps.size());
    EXPECT_GT(mean, 0.5 * 5.0 / hz) << "the camera does not follow the running player";
    for (std::size_t i = 0; i < steps.size(); ++i)
      ASSERT_NEAR(steps[i], mean, 0.05 * mean) << "uneven step at frame " << i;

    Image before;
    ASSERT_TRUE(before.load(shot("f0.png")));
    for (int k = 1; k < kShots; ++k) {
      Image next;
      ASSERT_TRUE(next.load(shot("f" + std::to_string(k) + ".png")));
      EXPECT_NE(next.rgba, before.rgba) << "frame " << k << " repeats the one before";
      before = std::move(next);
    }
  }
}

}  // namespace
}  // namespace rl
