/*
 * Checks how an animator controller is built from JSON and what happens when the JSON is wrong. A
 * good controller from the shared fixture is inspected through its indices: names are hashed to
 * ids, ids are looked up as state indices, and states lead on to clips, events, curves and
 * transitions. Curve sampling is tested on its own. The failure tests patch one small valid
 * controller per case and compare the file, path and reason carried by the LoadError, then cover
 * malformed text and an unreadable path.
 */
#include "platform/animation/animator_controller.hpp"

#include <gtest/gtest.h>

#include <string>

#include "animator_fixture.hpp"
#include "platform/animation/animator_id.hpp"
#include "platform/load_error.hpp"

namespace rl {
namespace {

// The static_asserts make the hash usable in constant expressions, so a wrong value stops the
// build rather than failing at run time. Both published values have the top bit set, so as a
// 32-bit int they become negative: an id below zero is an ordinary id.
TEST(AnimatorId, IsFnv1aOfTheNameAndZeroForTheEmptyName) {
  // Published FNV-1a 32-bit values: "a" -> 0xe40c292c, "foobar" -> 0xbf9cf968.
  static_assert(animator_id("a") == static_cast<int>(0xe40c292cu));
  static_assert(animator_id("foobar") == static_cast<int>(0xbf9cf968u));
  // Plain FNV-1a over no bytes gives its offset basis, 0x811c9dc5, so zero here needs a case of
  // its own in the hash.
  static_assert(animator_id("") == 0);
  EXPECT_NE(animator_id("KeldraCombo1"), animator_id("KeldraCombo2"));
  // A name held in a std::string, as one read from a file would be, must hash to the same id as
  // the literal used in code.
  EXPECT_EQ(animator_id(std::string("ForwardSpeed")), animator_id("ForwardSpeed"));
}

// The counts and names below describe the fixture's machine, so a change to that fixture has to be
// matched here.
TEST(AnimatorController, LoadsStatesClipsAndTransitions) {
  auto c = test::machine();
  ASSERT_EQ(c->states().size(), 6u);
  // default_state() is a signed index into states(), not a name id, hence the cast before
  // subscripting.
  EXPECT_EQ(c->states()[static_cast<std::size_t>(c->default_state())].name, "Idle");

  const int walk = c->find_state(animator_id("Walk"));
  // Fatal on purpose: a lookup that fails gives -1, which the cast on the next line would turn
  // into a huge subscript.
  ASSERT_GE(walk, 0);
  // A reference into the controller's own storage, so c has to stay alive while w and the clip
  // reached through it are used.
  const StateDef& w = c->states()[static_cast<std::size_t>(walk)];
  EXPECT_EQ(w.tag_id, animator_id("Moving"));
  EXPECT_EQ(c->find_state(animator_id("Nowhere")), -1);

  // Events are kept in clip-time order whatever order the file lists them in.
  const Clip& clip = c->clips()[static_cast<std::size_t>(w.clip)];
  // Guards the subscripts 0 and 1 that follow.
  ASSERT_EQ(clip.events.size(), 2u);
  EXPECT_EQ(clip.events[0].time, 0.0f);
  EXPECT_EQ(clip.events[0].argument, 0);
  EXPECT_TRUE(clip.events[1].has_argument);
  EXPECT_EQ(c->max_clip_events(), 2u);

  // Only FootFall is written by a curve; every clip knows whether it has that curve.
  ASSERT_EQ(c->driven_parameters().size(), 1u);
  // driven_parameters() holds indices into parameters(), so reaching the name takes two lookups.
  EXPECT_EQ(c->parameters()[static_cast<std::size_t>(c->driven_parameters()[0])].name, "FootFall");
  EXPECT_EQ(clip.curve_for_driven[0], 0);

  // Transitions from any state are kept on the controller, apart from the lists that each state
  // holds for itself.
  EXPECT_EQ(c->any_state_transitions().size(), 1u);
  EXPECT_EQ(w.transitions.size(), 2u);
}

// Worked values: 0.375 is halfway from 0.25 to 0.5, so 1 + 0.5 * (3 - 1) = 2; 0.75 is halfway from
// 0.5 to 1, so 3 + 0.5 * (-1 - 3) = 1. Times 0 and 4 lie outside the keys and take the first and
// last key's value.
TEST(AnimatorCurve, InterpolatesLinearlyAndHoldsBeyondItsEnds) {
  Curve curve{0, {{0.25f, 1.0f}, {0.5f, 3.0f}, {1.0f, -1.0f}}};
  struct Case {
    float time, value;
  } cases[] = {{0.0f, 1.0f},  {0.25f, 1.0f}, {0.375f, 2.0f}, {0.5f, 3.0f},
               {0.75f, 1.0f}, {1.0f, -1.0f}, {4.0f, -1.0f}};
  for (const Case& k : cases) EXPECT_FLOAT_EQ(curve.sample(k.time), k.value) << "t=" << k.time;
}

// Minimal valid controller; each error case below edits one thing of it.
const char* kBase = R"({
  "parameters": [{"name": "Go", "type": "bool"}, {"name": "Speed", "type": "float"}],
  "clips": {"a": {"length": 1}},
  "states": [{"name": "A", "clip": "a"}, {"name": "B", "clip": "a"}],
  "default_state": "A",
  "transitions": [{"from": "A", "to": "B", "conditions": [{"parameter": "Go", "test": "true"}]}]
})";

struct ErrorCase {
  const char* what;
  const char* patch;  // JSON merged into kBase with merge_patch (or raw text when not JSON)
  // Compared in full, with array positions counted from 0: "/clips/a/curves/Speed/1/0" is the time
  // of the second key.
  const char* path;
  const char* reason;  // a part of the reason
};

// Several patches break more than the thing they name. Replacing "states" with a lone "A" also
// leaves the base transition pointing at a missing "B", yet the error expected is the one under
// /states. The cases therefore also fix the order of checking: parameters, clips and states are
// reported before the transitions that refer to them.
TEST(AnimatorController, RefusesBadFilesNamingFilePathAndReason) {
  const ErrorCase cases[] = {
      {"unknown top-level field", R"({"stats": []})", "/stats", "unknown field"},
      {"clips missing", R"({"clips": null})", "/clips", "missing field"},
      {"clip length of the wrong type", R"({"clips": {"a": {"length": "long"}}})",
       "/clips/a/length", "expected a number, found string"},
      {"clip length zero", R"({"clips": {"a": {"length": 0}}})", "/clips/a/length", "above 0"},
      {"state naming an unknown clip", R"({"states": [{"name": "A", "clip": "b"}]})",
       "/states/0/clip", "unknown clip \"b\""},
      {"state without a clip", R"({"states": [{"name": "A"}]})", "/states/0/clip", "missing field"},
      {"duplicate state", R"({"states": [{"name": "A", "clip": "a"}, {"name": "A", "clip": "a"}]})",
       "/states/1/name", "duplicate state name \"A\""},
      {"star as a state name", R"({"states": [{"name": "*", "clip": "a"}]})", "/states/0/name",
       "any state"},
      {"unknown default state", R"({"default_state": "C"})", "/default_state",
       "unknown state \"C\""},
      {"unknown parameter type", R"({"parameters": [{"name": "Go", "type": "number"}]})",
       "/parameters/0/type", "unknown parameter type \"number\""},
      {"default of the wrong type",
       R"({"parameters": [{"name": "Go", "type": "bool", "default": 1}]})", "/parameters/0/default",
       "expected true or false"},
      {"int default not whole", R"({"parameters": [{"name": "N", "type": "int", "default": 1.5}]})",
       "/parameters/0/default", "expected a whole number"},
      {"unknown parameter in a condition",
       R"({"transitions": [{"from": "A", "to": "B",
           "conditions": [{"parameter": "Grounded", "test": "true"}]}]})",
       "/transitions/0/conditions/0/parameter", "unknown parameter \"Grounded\""},
      {"unknown state in a transition",
       R"({"transitions": [{"from": "A", "to": "C",
           "conditions": [{"parameter": "Go", "test": "true"}]}]})",
       "/transitions/0/to", "unknown state \"C\""},
      {"test that does not fit the parameter",
       R"({"transitions": [{"from": "A", "to": "B",
           "conditions": [{"parameter": "Go", "test": "greater", "value": 1}]}]})",
       "/transitions/0/conditions/0/test", "does not apply to bool parameter \"Go\""},
      {"comparison without a value",
       R"({"transitions": [{"from": "A", "to": "B",
           "conditions": [{"parameter": "Speed", "test": "less"}]}]})",
       "/transitions/0/conditions/0/value", "missing field"},
      {"bool test with a value",
       R"({"transitions": [{"from": "A", "to": "B",
           "conditions": [{"parameter": "Go", "test": "true", "value": 1}]}]})",
       "/transitions/0/conditions/0/value", "takes no value"},
      {"transition with no gate", R"({"transitions": [{"from": "A", "to": "B"}]})",
       "/transitions/0", "needs conditions or an exit time"},
      {"any-state transition with no conditions",
       R"({"transitions": [{"from": "*", "to": "B", "exit_time": 1}]})", "/transitions/0",
       "from any state needs conditions"},
      {"restart flag on a state's own transition",
       R"({"transitions": [{"from": "A", "to": "B", "exit_time": 1, "can_restart": true}]})",
       "/transitions/0/can_restart", "only transitions from any state"},
      {"negative duration",
       R"({"transitions": [{"from": "A", "to": "B", "exit_time": 1, "duration": -1}]})",
       "/transitions/0/duration", "at least 0"},
      {"curve on a bool parameter",
       R"({"clips": {"a": {"length": 1, "curves": {"Go": [[0, 1]]}}}})", "/clips/a/curves/Go",
       "is a bool parameter; expected a float parameter"},
      {"curve keys out of order",
       R"({"clips": {"a": {"length": 1, "curves": {"Speed": [[0.5, 1], [0.25, 0]]}}}})",
       "/clips/a/curves/Speed/1/0", "key times must increase"},
      {"curve key past the clip",
       R"({"clips": {"a": {"length": 1, "curves": {"Speed": [[2, 1]]}}}})",
       "/clips/a/curves/Speed/0/0", "outside the clip"},
      {"event past the clip",
       R"({"clips": {"a": {"length": 1, "events": [{"time": 1.5, "method": "Hit"}]}}})",
       "/clips/a/events/0/time", "outside the clip"},
      {"event without a method", R"({"clips": {"a": {"length": 1, "events": [{"time": 0}]}}})",
       "/clips/a/events/0/method", "missing field"},
      {"root motion scaled by an unknown parameter",
       R"({"clips": {"a": {"length": 1, "root_motion": {"velocity_scale": "Fast"}}}})",
       "/clips/a/root_motion/velocity_scale", "unknown parameter \"Fast\""},
      {"velocity that is not a 3-vector",
       R"({"clips": {"a": {"length": 1, "root_motion": {"velocity": [0, 1]}}}})",
       "/clips/a/root_motion/velocity", "3 numbers"},
      {"states not an array", R"({"states": {"A": "a"}})", "/states", "expected an array"},
      {"a comment that is not text", R"({"comment": 3})", "/comment", "expected a string"},
  };
  for (const ErrorCase& k : cases) {
    SCOPED_TRACE(k.what);
    nlohmann::json j = nlohmann::json::parse(kBase);
    // A merge patch merges objects key by key, replaces arrays whole and removes a key whose value
    // is null, which is how the "clips missing" case drops "clips". This runs outside the try, so
    // a patch must itself parse as JSON.
    j.merge_patch(nlohmann::json::parse(k.patch));
    try {
      // The JSON is already in memory, so the name serves to label the error. A load that succeeds
      // records a failure without ending the loop, and the remaining cases still run.
      AnimatorController::from_json(j, "animators/bad.json");
      ADD_FAILURE() << "loaded";
    } catch (const LoadError& e) {
      EXPECT_EQ(e.file(), "animators/bad.json");
      EXPECT_EQ(e.path(), k.path);
      // Only a fragment has to match, which leaves the rest of the wording free to change; the
      // full reason is printed on a mismatch.
      EXPECT_NE(e.reason().find(k.reason), std::string::npos) << e.reason();
    }
  }
  // The base itself is fine, and so are comments on any of its objects.
  nlohmann::json commented = nlohmann::json::parse(kBase);
  commented["comment"] = "two states";
  commented["states"][0]["comment"] = "the first";
  // Guards the table above: if the base were refused by itself, the cases would not show that
  // their patch was the cause.
  EXPECT_NO_THROW(AnimatorController::from_json(commented, "ok.json"));
}

TEST(AnimatorController, MalformedJsonNamesTheLineAndColumn) {
  try {
    // Line and column count from 1. On the second line two spaces, the quoted key, the colon, a
    // space and the bracket fill columns 1 to 13, so the stray comma sits at 14.
    AnimatorController::parse("{\n  \"states\": [,]\n}", "animators/broken.json");
    ADD_FAILURE() << "parsed";
  } catch (const LoadError& e) {
    EXPECT_EQ(e.file(), "animators/broken.json");
    EXPECT_NE(e.reason().find("malformed JSON at line 2, column 14"), std::string::npos)
        << e.reason();
  }
  // A file that cannot be opened gives the same exception type as bad content, so a caller needs
  // one handler for both.
  EXPECT_THROW(AnimatorController::read_file("/nonexistent/controller.json"), LoadError);
}

}  // namespace
}  // namespace rl
