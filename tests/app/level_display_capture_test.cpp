// The level display in real frames (SDL's offscreen driver), at 16:9 and 21:9: the dim round
// "GO" signal while the robot rests and the bright red square "FREEZE!" one while it watches, the
// finish arch above the horizon at the start of every level, the caught camera with the fallen
// character in the picture, and the game-over panel with its reason line.

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "picture.hpp"
#include "real_levels.hpp"
#include "temp_assets.hpp"

namespace rl {
namespace {

namespace fs = std::filesystem;

using testing::Picture;

bool bright_red(int r, int g, int b) {
  return r > 200 && g < 60 && b < 60;
}
bool green(int r, int g, int b) {
  return g > r + 50 && g > b + 40;
}
bool white(int r, int g, int b) {
  return r > 225 && g > 225 && b > 225;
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

// Game1 with a player who never moves: the robot rests at 5 s, watches from 10 s (countdown 40),
// and the clock catches the player at countdown 1; the panel opens 4 s later.
TEST_F(LevelDisplayCapture, SignalInBothStatesAndTheReasonAt16By9And21By9) {
  for (const char* size : {"640x360", "840x360"}) {
    SCOPED_TRACE(size);
    ASSERT_EQ(run(std::string("--size ") + size + " --dt 0.05 --scene Game1 --screenshot 5 " +
                  shot("rest.png") + " --screenshot 10.1 " + shot("watch.png") +
                  " --screenshot 55.5 " + shot("over.png") + " --frames 1112"),
              0);
    const Picture rest = load("rest.png"), watch = load("watch.png"), over = load("over.png");
    const float sx = rest.w > 700 ? 0.68f : 0.7f;  // the signal's corner, top right
    EXPECT_GT(rest.count(green, sx, 0.0f, 1.0f, 0.2f), 500) << "no green GO disc";
    EXPECT_LT(rest.count(bright_red, sx, 0.0f, 1.0f, 0.2f), 15);
    EXPECT_GT(watch.count(bright_red, sx, 0.0f, 1.0f, 0.2f), 2500) << "no red FREEZE slab";
    // Inside the slab only: the trees of the level's look stand just below its corner.
    EXPECT_LT(watch.count(green, sx, 0.02f, 0.96f, 0.11f), 15);
    EXPECT_GT(watch.count(white, sx, 0.0f, 1.0f, 0.2f), 350) << "no white edge and words";
    // The red frame round the screen while it watches, on the edges.
    EXPECT_GT(watch.count(bright_red, 0.0f, 0.4f, 0.005f, 0.6f), 10);
    EXPECT_GT(watch.count(bright_red, 0.3f, 0.99f, 0.7f, 1.0f), 50);
    EXPECT_EQ(rest.count(bright_red, 0.0f, 0.4f, 0.005f, 0.6f), 0);
    // The reason line between the panel's title and its button.
    EXPECT_GT(over.count([](int r, int g, int b) { return r > 200 && g > 190 && b > 180; }, 0.4f,
                         0.38f, 0.6f, 0.44f),
              50)
        << "no reason line on the game-over panel";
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
