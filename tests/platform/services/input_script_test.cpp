// Input scripts: what the loader refuses (file, entry, reason) and when the driver applies each
// entry, frame by frame, across scene loads.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/input/input_script.hpp"
#include "platform/input/input_service.hpp"
#include "service_fixture.hpp"

namespace rl {
namespace {

using testing::ServiceTest;

// Each script is parsed on its own and must end in a LoadError with the right file, path and
// reason. The failures inside the loop are non-fatal, so one wrongly accepted script does not hide
// the results of the later ones.
TEST(InputScriptLoad, RefusesBadScriptsNamingTheEntryAndTheReason) {
  struct Case {
    const char* script;
    // Compared whole. It is a path into the JSON with entries counted from 0; a script that is a
    // bare array has no "/entries" in front, so its second entry is at "/1".
    const char* path;
    const char* reason;  // a part of the message
  };
  const Case cases[] = {
      {R"({"entries": [{"t": 0}, {"t": 1, "jump": true}]})", "/entries/1/jump",
       "unknown field \"jump\""},
      {R"({"entries": [{"left": [0, 1]}]})", "/entries/0/t", "missing t"},
      {R"({"entries": [{"t": -0.5}]})", "/entries/0/t", "0 or more"},
      {R"({"entries": [{"t": "1"}]})", "/entries/0/t", "number of seconds"},
      {R"({"entries": [{"t": 2}, {"t": 1}]})", "/entries/1/t", "lower than t 2 of entry 0"},
      {R"({"entries": [{"t": 2, "scene": "A"}, {"t": 1, "scene": "A"}]})", "/entries/1/t",
       "same scene \"A\""},
      {R"({"entries": [{"t": 0, "device": "mouse"}]})", "/entries/0/device", "\"touch\""},
      {R"({"entries": [{"t": 0, "left": [0, 1.5]}]})", "/entries/0/left", "from -1 to 1"},
      {R"({"entries": [{"t": 0, "right": [1]}]})", "/entries/0/right", "[x, y]"},
      {R"({"entries": [{"t": 0, "action1": 1}]})", "/entries/0/action1", "true or false"},
      {R"({"entries": [{"t": 0, "click": ""}]})", "/entries/0/click", "non-empty string"},
      {R"({"entries": [{"t": 0, "network": "wifi"}]})", "/entries/0/network", "\"carrier\""},
      {R"({"entries": [{"t": 0, "scene": "Nowhere"}]})", "/entries/0/scene", "no scene"},
      {R"({"entries": [7]})", "/entries/0", "an entry is an object"},
      {R"({"steps": []})", "/steps", "unknown key"},
      {R"([{"t": 1}, {"t": 0}])", "/1/t", "lower than"},
  };
  // "A" has to be known here, or the case with two entries for scene "A" could be refused for its
  // scene name instead of its falling time.
  const std::vector<std::string> known = {"A", "B"};
  for (const Case& c : cases) {
    try {
      parse_input_script(nlohmann::json::parse(c.script), "walk.json", known);
      ADD_FAILURE() << "accepted " << c.script;
    } catch (const LoadError& e) {
      EXPECT_EQ(e.file(), "walk.json") << c.script;
      EXPECT_EQ(e.path(), c.path) << c.script;
      EXPECT_NE(e.reason().find(c.reason), std::string::npos) << c.script << " -> " << e.what();
    }
  }
}

// Times may fall when the scene changes: 5, then 1 in A, then 0.5 in B. The last entry names no
// scene and passes with 0.5 although the first scene-less entry has 5, so it is not held against
// that one; being equal to the entry before it is allowed.
TEST(InputScriptLoad, AcceptsLowerTimesAcrossScenesAndEveryField) {
  const auto script = parse_input_script(nlohmann::json::parse(R"({"entries": [
      {"t": 5},
      {"t": 1, "scene": "A"},
      {"t": 0.5, "scene": "B", "device": "physical", "left": [1, 1], "right": [-1, 0],
       "action1": true, "action2": false, "click": "Start", "network": "lan"},
      {"t": 0.5}]})"),
                                         "s.json", {"A", "B"});
  // Fatal, because the lines below index into the entries.
  ASSERT_EQ(script.entries.size(), 4u);
  const InputScriptEntry& e = script.entries[2];
  EXPECT_EQ(e.scene, "B");
  EXPECT_EQ(e.device, InputDeviceKind::physical);
  EXPECT_EQ(*e.left, Vec2(1.0f, 1.0f));
  EXPECT_EQ(*e.right, Vec2(-1.0f, 0.0f));
  EXPECT_TRUE(*e.action1);
  // A given false is a value of its own, distinct from a field that was left out.
  EXPECT_FALSE(*e.action2);
  EXPECT_EQ(e.click, "Start");
  EXPECT_EQ(e.network, "lan");
  // A field absent from the JSON stays empty instead of becoming zero, which is how an entry can
  // leave a stick as it was.
  EXPECT_FALSE(script.entries[0].left.has_value());
}

TEST(InputScriptLoad, MalformedFileNamesTheFile) {
  testing::TempAssets dir;
  // The doubled comma breaks the JSON syntax itself, so this fails before there are any entries to
  // check.
  dir.write("bad.json", "{\"entries\": [ {\"t\": 0,, } ]}");
  try {
    load_input_script(dir.root() / "bad.json");
    ADD_FAILURE() << "accepted malformed JSON";
  } catch (const LoadError& e) {
    // Only the file name is looked for, since the loader was given a path under the temporary
    // folder.
    EXPECT_NE(e.file().find("bad.json"), std::string::npos);
    EXPECT_NE(e.reason().find("malformed JSON"), std::string::npos) << e.what();
  }
  // A file that cannot be found raises the same exception type as one that cannot be parsed, so
  // callers need one handler.
  EXPECT_THROW(load_input_script(dir.root() / "missing.json"), LoadError);
}

// Writes down, every frame, the scene time and what the active device reports.
class Probe : public Component {
 public:
  struct Seen {
    std::string scene;
    double t;
    InputDeviceKind device;
    Vec2 left;
    bool action1;
  };
  // Not owned. It must be set before the first frame, as update() writes through it without a
  // check.
  std::vector<Seen>* out = nullptr;
  void update() override {
    const InputService& in = *engine().system<InputService>();
    out->push_back({engine().scene_name(), engine().scene_time(), in.active(),
                    in.active_device().left_stick, in.active_device().action1});
  }
};

class InputScriptDriverTest : public ServiceTest {
 protected:
  InputScriptDriverTest() {
    assets.write("scenes/A.json", R"({"objects": [{"name": "a"}]})");
    assets.write("scenes/B.json", R"({"objects": [{"name": "b"}]})");
    engine.set_scene_list({"A", "B"});
    // The probe object has to outlive scene loads, so that one list of frames can run from scene A
    // into scene B.
    engine.keep_across_loads(engine.create_object("probe"));
  }
  // The scene is loaded first, then the probe is attached, then the driver is built, so no frame
  // runs before all three are in place. The engine's scene list is what the parser checks scene
  // names against.
  void start(const char* script) {
    engine.load_scene_now("A");
    GameObject& p = *engine.find_object("probe");
    engine.add_component<Probe>(p).out = &seen;
    driver.emplace(
        engine, parse_input_script(nlohmann::json::parse(script), "s.json", engine.scene_list()));
  }
  void frames(int n, float dt = 0.1f) {
    for (int i = 0; i < n; ++i) {
      // The driver goes first and gets the same delta as the engine, so input applied for a frame
      // is already visible to the probe's update() in that frame.
      driver->before_frame(dt);
      engine.frame(dt);
    }
  }
  std::vector<Probe::Seen> seen;
  // Empty until start() has the script. As a member of the derived class it is destroyed before
  // the engine it was built with.
  std::optional<InputScriptDriver> driver;
};

TEST_F(InputScriptDriverTest, EachEntryAppliesInTheFrameItsSceneTimeReachesT) {
  // An entry changes just the fields it gives: the third one moves the stick to 0.5 and leaves
  // action1 pressed by the second.
  start(R"({"entries": [
      {"t": 0, "left": [0, 1]},
      {"t": 0.3, "left": [1, 0], "action1": true},
      {"t": 0.3, "left": [0.5, 0]},
      {"t": 0.55, "action1": false}]})");
  frames(8);
  // Frame by frame: scene time 0, 0.1, ...
  struct Row {
    double t;
    Vec2 left;
    bool action1;
  };
  // No frame lands on 0.55, so the release shows in the first frame past it: 0.5 still reads true
  // and 0.6 reads false.
  const Row rows[] = {
      {0.0, {0, 1}, false},    {0.1, {0, 1}, false},    {0.2, {0, 1}, false},
      {0.3, {0.5f, 0}, true},  {0.4, {0.5f, 0}, true},  {0.5, {0.5f, 0}, true},
      {0.6, {0.5f, 0}, false}, {0.7, {0.5f, 0}, false},
  };
  ASSERT_EQ(seen.size(), std::size(rows));
  for (std::size_t i = 0; i < seen.size(); ++i) {
    // The time is a sum of float deltas, so it is compared with a tolerance.
    EXPECT_NEAR(seen[i].t, rows[i].t, 1e-6) << i;
    EXPECT_EQ(seen[i].left, rows[i].left) << i;
    EXPECT_EQ(seen[i].action1, rows[i].action1) << i;
  }
  EXPECT_TRUE(driver->finished());
  // Both 0.3 entries apply in one frame, in order, each change traced with that frame's time.
  const auto lines = trace_lines("input");
  ASSERT_GE(lines.size(), 4u) << engine_trace();
  EXPECT_NE(lines[1].find(R"("t":0.3,"scene":"A","event":"input","device":"touch","left":[1,0])"),
            std::string::npos)
      << lines[1];
}

TEST_F(InputScriptDriverTest, AnEntryNamingASceneWaitsForItAndCountsFromItsLoad) {
  start(R"({"entries": [
      {"t": 0, "device": "physical", "left": [0, 1]},
      {"t": 0.2, "scene": "B", "action1": true},
      {"t": 0.1, "device": "none"},
      {"t": 0.3, "device": "touch"}]})");
  frames(3);  // A at 0, 0.1, 0.2
  // Scene time has reached 0.2, but in A; the entry with that time names B and must not fire here.
  EXPECT_FALSE(seen.back().action1);
  // This only requests the load; one more frame of A runs before B starts.
  engine.load_scene("B");
  frames(1);  // the load happens at this frame's end (A at 0.3)
  frames(4);  // B at 0, 0.1, 0.2, 0.3
  // Four frames in A and four in B, so index 4 is the first frame of B and index 7 is B at 0.3.
  ASSERT_EQ(seen.size(), 8u);
  EXPECT_EQ(seen[4].scene, "B");
  EXPECT_NEAR(seen[4].t, 0.0, 1e-12);
  EXPECT_EQ(seen[5].device, InputDeviceKind::physical);  // B at 0.1: the B entry waits
  EXPECT_FALSE(seen[5].action1);
  // B at 0.2: the B entry applies, and the next one (t 0.1, no scene) was already due, so it
  // applies in the same frame: the null device reports nothing, though the script holds values.
  EXPECT_EQ(seen[6].device, InputDeviceKind::none);
  EXPECT_EQ(seen[6].left, Vec2(0.0f));
  EXPECT_FALSE(seen[6].action1);
  // Touch at 0.3: the held stick and button go to the new device, the old one rests.
  EXPECT_TRUE(driver->finished());
  EXPECT_EQ(seen[7].device, InputDeviceKind::touch);
  EXPECT_EQ(seen[7].left, Vec2(0.0f, 1.0f));
  // The button was pressed by the script at B 0.2, while the null device was becoming active, and
  // is still held when touch takes over.
  EXPECT_TRUE(seen[7].action1);
  const InputService& in = *engine.system<InputService>();
  // Physical held the stick at [0, 1] in A; leaving it for another device must not keep it pushed.
  EXPECT_EQ(in.device(InputDeviceKind::physical).left_stick, Vec2(0.0f));
}

TEST_F(InputScriptDriverTest, ClickAndNetworkGoToTheHooksOrLogAnError) {
  start(R"({"entries": [
      {"t": 0, "click": "Start"},
      {"t": 0.1, "network": "carrier"},
      {"t": 0.2, "click": "Retry", "network": "none"}]})");
  std::vector<std::string> calls;
  driver->on_click = [&](std::string_view b) { calls.push_back("click " + std::string(b)); };
  // Covers t 0 and 0.1. The click has a hook, while the network entry finds none, logs an error
  // and lets the run go on.
  frames(2);
  EXPECT_EQ(calls, std::vector<std::string>{"click Start"});
  EXPECT_TRUE(log.contains("entry 1: nothing handles \"network\"")) << log.lines.size();
  // Hooks may be set between frames and serve the entries applied after that.
  driver->on_network = [&](std::string_view n) { calls.push_back("net " + std::string(n)); };
  frames(1);
  // Within one entry the click is passed on before the network change.
  EXPECT_EQ(calls, (std::vector<std::string>{"click Start", "click Retry", "net none"}));
  const auto lines = trace_lines("input");
  // One line for each click or network field in the script: Start, carrier, Retry, none. The
  // carrier change counts too, although nothing handled it.
  ASSERT_EQ(lines.size(), 4u) << engine_trace();
  EXPECT_NE(lines[0].find(R"("click":"Start")"), std::string::npos);
  EXPECT_NE(lines[3].find(R"("network":"none")"), std::string::npos);
}

}  // namespace
}  // namespace rl
