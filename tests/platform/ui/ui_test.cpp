// The UI pieces: text traced on change only, buttons bound to methods in the scene file (checked
// when it loads), clicks by object name or by method name with their errors, clicks at a screen
// point, and the layout that places elements on the screen.

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "app/setup/setup.hpp"
#include "platform/engine.hpp"
#include "platform/ui/text.hpp"
#include "platform/ui/ui_button.hpp"
#include "platform/ui/ui_service.hpp"
#include "temp_assets.hpp"

namespace rl {
namespace {

using nlohmann::json;

// Counts the calls of its method.
class Counter : public Component {
 public:
  static void register_type(TypeRegistry& r) {
    // These strings are the names that the scene files use for the component type and for the
    // methods of a binding.
    r.add<Counter>("Counter").method<&Counter::Hit>("Hit").method<&Counter::Add>("Add");
  }
  void Hit() { ++hits; }
  // Receives the "argument" of a binding, whereas Hit takes none; together they cover both kinds
  // of bound method.
  void Add(int n) { total += n; }
  int hits = 0;
  int total = 0;
};

class Ui {
 public:
  // The log sink is attached after the game is installed, so tests that expect an empty log or
  // count errors do not see messages from the installation.
  Ui() : engine(config()) {
    install_game(engine);
    Counter::register_type(engine.registry());
    engine.log().add_sink(log.sink());
    engine.trace().open_memory();
  }
  EngineConfig config() {
    EngineConfig c;
    c.assets_root = assets.root();
    return c;
  }
  // Takes the text of a JSON array of objects, makes it the only scene, loads it and runs one
  // frame.
  void load(const std::string& objects) {
    assets.write("scenes/S.json", "{\"objects\": " + objects + "}");
    engine.set_scene_list({"S"});
    engine.load_scene_now("S");
    engine.frame(1.0f / 60.0f);
  }
  Counter& counter(const std::string& object) {
    // The object must exist and carry a Counter; neither is checked.
    return *engine.find_object(object)->get_component<Counter>();
  }
  void click(const std::string& name) {
    engine.system<UiService>()->click(name);
    // Runs a frame after the click, so tests look at the counters and the log only once that frame
    // is over.
    engine.frame(1.0f / 60.0f);
  }
  // Declared before the engine because config() reads the assets root while the engine is being
  // constructed.
  testing::TempAssets assets;
  LogCapture log;
  Engine engine;
};

// Builds the JSON of one object with a button bound to a Counter method on the object whose id is
// target. The strings are pasted in unescaped, so they must not contain quotes.
std::string button(const std::string& id, const std::string& name, const std::string& target,
                   const std::string& method, bool active = true, bool interactable = true) {
  return R"({"id": ")" + id + R"(", "name": ")" + name + R"(", "active": )" +
         (active ? "true" : "false") +
         R"(, "components": [{"type": "UiButton", "fields": {"interactable": )" +
         (interactable ? "true" : "false") + R"(, "on_click": [{"object": {"ref": ")" + target +
         R"("}, "component": "Counter", "method": ")" + method + R"("}]}}]})";
}

TEST(Ui, ClickByObjectNameThenByMethodName) {
  Ui ui;
  // Three buttons are named "Go". The first two are bound to A but are inactive or not
  // interactable, so a click that wrongly reached them would show up in A's count.
  ui.load("[" + std::string(R"({"id": "a", "name": "A", "components": [{"type": "Counter"}]},)") +
          R"({"id": "b", "name": "B", "components": [{"type": "Counter"}]},)" +
          button("hidden", "Go", "a", "Hit", false) + "," +
          button("off", "Go", "a", "Hit", true, false) + "," + button("one", "Other", "a", "Hit") +
          "," + button("two", "Go", "b", "Hit") + "," + button("three", "Third", "b", "Add") + "]");
  // The name of an object wins over a method's; hidden and non-interactable buttons are passed.
  ui.click("Go");
  EXPECT_EQ(ui.counter("A").hits, 0);
  EXPECT_EQ(ui.counter("B").hits, 1);
  // No object of that name: the first active button bound to a method of that name.
  ui.click("Hit");
  // "Other" is the first usable button bound to Hit. The earlier ones, hidden and off, are passed
  // over here as well, so A gets exactly one hit.
  EXPECT_EQ(ui.counter("A").hits, 1);
  EXPECT_EQ(ui.counter("B").hits, 1);
  EXPECT_TRUE(ui.log.lines.empty());
  // Nothing to click: an error naming what could be clicked; the run goes on.
  ui.click("Restart");
  ASSERT_EQ(ui.log.count(LogLevel::error), 1u);
  EXPECT_TRUE(ui.log.contains("click \"Restart\""));
  // The list follows scene order and leaves out the two unusable "Go" buttons, so that name
  // appears once.
  EXPECT_TRUE(ui.log.contains("buttons: Other, Go, Third"));
  ui.click("Other");
  EXPECT_EQ(ui.counter("A").hits, 2);
  // Clicks are traced.
  EXPECT_NE(ui.engine.trace().memory().find(R"("event":"click","object":"Other")"),
            std::string::npos);
}

TEST(Ui, BindingsAreCheckedWhenTheSceneLoads) {
  struct Case {
    std::string binding;
    std::string reason;
  };
  const Case cases[] = {
      {R"({"object": {"ref": "a"}, "component": "Menu", "method": "StartButton"})",
       "object \"A\" has no Menu component"},
      {R"({"object": {"ref": "a"}, "component": "Counter", "method": "Nope"})",
       "Counter has no public method \"Nope\""},
      {R"({"object": {"ref": "zz"}, "component": "Counter", "method": "Hit"})", "zz"},
      {R"({"object": {"ref": "a"}, "component": "Counter"})", "missing \"method\""},
      {R"({"object": {"ref": "a"}, "component": "Counter", "method": "Hit", "when": 1})",
       "unknown key"},
      {R"("Hit")", "expected {"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.binding);
    // A fresh engine for each case, so a refused load cannot affect the next one.
    Ui ui;
    // The binding is the first item of on_click on the second object's first component, which
    // gives the path prefix checked below.
    ui.assets.write("scenes/S.json", R"({"objects": [
        {"id": "a", "name": "A", "components": [{"type": "Counter"}]},
        {"id": "b", "name": "B", "components": [{"type": "UiButton", "fields": {"on_click": [)" +
                                         c.binding + "]}}]}]}");
    ui.engine.set_scene_list({"S"});
    try {
      ui.engine.load_scene_now("S");
      ADD_FAILURE() << "loaded";
    } catch (const LoadError& e) {
      EXPECT_EQ(e.file(), "scenes/S.json");
      // Searching backwards from position 0 is a starts-with test; the path may go on to a key
      // inside the binding.
      EXPECT_EQ(e.path().rfind("/objects/1/components/0/fields/on_click/0", 0), 0u) << e.path();
      EXPECT_NE(std::string(e.what()).find(c.reason), std::string::npos) << e.what();
    }
  }
}

TEST(Ui, BindingsPassTheirArgumentAndSurviveAGoneTarget) {
  Ui ui;
  // One button with two bindings: a single click must run both, Add with 5 and Hit without an
  // argument.
  ui.load(R"([{"id": "a", "name": "A", "components": [{"type": "Counter"}]},
      {"id": "b", "name": "B", "components": [{"type": "UiButton", "fields": {"on_click": [
        {"object": {"ref": "a"}, "component": "Counter", "method": "Add", "argument": 5},
        {"object": {"ref": "a"}, "component": "Counter", "method": "Hit"}]}}]}])");
  ui.click("B");
  EXPECT_EQ(ui.counter("A").total, 5);
  EXPECT_EQ(ui.counter("A").hits, 1);
  // The button outlives its target, and both of its bindings now point at an object that no longer
  // exists.
  ui.engine.destroy(*ui.engine.find_object("A"));
  ui.engine.frame(1.0f / 60.0f);
  ui.click("B");
  // One error for each of the two bindings: the first failure does not stop the second from being
  // tried, and nothing is thrown.
  EXPECT_EQ(ui.log.count(LogLevel::error), 2u);
  EXPECT_TRUE(ui.log.contains("Counter.Add is gone"));
}

TEST(Ui, TextIsTracedOnChangeOnly) {
  Ui ui;
  ui.load(R"([{"id": "t", "name": "Clock", "components": [{"type": "Text",
      "fields": {"text": "00:50", "font_size": 48, "anchor": "top"}}]}])");
  Text& t = *ui.engine.find_object("Clock")->get_component<Text>();
  EXPECT_EQ(t.text(), "00:50");
  EXPECT_EQ(t.layout.anchor, UiAnchor::top);
  // Drops what loading traced, so the comparison below sees just the calls that follow.
  ui.engine.trace().clear_memory();
  // Equal to the text from the scene file, so even the first call after a load traces nothing.
  t.set_text("00:50");
  t.set_text("00:49");
  t.set_text("00:49");
  t.set_text("-01:-01");
  // The whole trace is compared, so any extra event would fail too. Four calls leave two lines,
  // and both carry frame 0 and time 0 because load() has run just one frame.
  EXPECT_EQ(ui.engine.trace().memory(),
            "{\"frame\":0,\"t\":0,\"scene\":\"S\",\"event\":\"text\",\"object\":\"Clock\","
            "\"value\":\"00:49\"}\n"
            "{\"frame\":0,\"t\":0,\"scene\":\"S\",\"event\":\"text\",\"object\":\"Clock\","
            "\"value\":\"-01:-01\"}\n");
}

TEST(Ui, LayoutAndClickAtAPoint) {
  UiLayout l;
  l.anchor = UiAnchor::bottom;
  // A positive y offset raises the element, while y in the rectangle grows downwards: the lower
  // edge is 720 - 100 = 620 and the upper one 620 - 50 = 570. Across, 640 plus and minus half of
  // 200 gives 540 and 740.
  l.offset = {0.0f, 100.0f};
  l.size = {200.0f, 50.0f};
  // On the 1280 x 720 canvas: bottom centre, raised by 100.
  UiRect r = l.rect({1280.0f, 720.0f});
  EXPECT_FLOAT_EQ(r.min.x, 540.0f);
  EXPECT_FLOAT_EQ(r.max.x, 740.0f);
  EXPECT_FLOAT_EQ(r.min.y, 570.0f);
  EXPECT_FLOAT_EQ(r.max.y, 620.0f);
  // Twice the canvas: everything doubles.
  r = l.rect({2560.0f, 1440.0f});
  // The offset and size scale with the screen: 1440 - 200 - 100 = 1140.
  EXPECT_FLOAT_EQ(r.min.y, 1140.0f);
  l.anchor = UiAnchor::top_left;
  // From a top anchor a negative y offset moves the element down into the screen, hence min.y of
  // 10.
  l.offset = {10.0f, -10.0f};
  r = l.rect({1280.0f, 720.0f});
  EXPECT_FLOAT_EQ(r.min.x, 10.0f);
  EXPECT_FLOAT_EQ(r.min.y, 10.0f);

  Ui ui;
  ui.load(R"([{"id": "a", "name": "A", "components": [{"type": "Counter"}]},
      {"id": "b", "name": "B", "components": [{"type": "UiButton", "fields": {"anchor": "center",
        "size": [300, 100], "on_click": [
        {"object": {"ref": "a"}, "component": "Counter", "method": "Hit"}]}}]}])");
  UiService& service = *ui.engine.system<UiService>();
  // The return value tells whether a button was hit. This point is in the corner, far from the
  // centred 300 by 100 button; the next one is the exact centre of the screen.
  EXPECT_FALSE(service.click_at({10.0f, 10.0f}, {1280.0f, 720.0f}));
  EXPECT_TRUE(service.click_at({640.0f, 360.0f}, {1280.0f, 720.0f}));
  ui.engine.frame(1.0f / 60.0f);
  EXPECT_EQ(ui.counter("A").hits, 1);
}

}  // namespace
}  // namespace rl
