/*
 * Builds a whole scene from JSON strings, loads it and gives tests short helpers to drive the
 * character and read back what happened. Input goes in through the touch device or straight into
 * the animator's parameters, and time advances in single fixed steps. Results come out through the
 * component pointers, the event counters and the audio trace. The component type and the assets
 * have to be in place before the scene that names them is loaded, and a reload replaces the
 * pointers.
 */
#pragma once
// A field for the motor's exact rules: a grass floor with a renderer, a bare floor without one
// beside it, a camera rig and a character whose animator is a small test controller. The int
// parameter "Go" switches the animator to a state at once (0 Locomotion, 1 Airborne, 2 Landing,
// 3-6 KeldraCombo1-4, 7 Hurt, 8 KeldraDeath, 9 Blocked, 10 Other); "Fade" starts a ten-second
// transition (1 to Other, 2 to Blocked). "FootFall" is set by the tests, no clip drives it.
// Every sound player has its own clip, so the trace tells which one played.

#include <algorithm>
#include <map>
#include <string>

#include "platform/animation/animator.hpp"
#include "platform/camera/free_look_rig.hpp"
#include "platform/input/input_service.hpp"
#include "player/damageable.hpp"
#include "player/player_controller.hpp"
#include "player_fixture.hpp"

namespace rl::testing {

// Counts the Damageable's scene events it is bound to.
class EventLog : public Component {
 public:
  // Public so that a test can set a counter back to zero between cases; nothing in the class does
  // so.
  int resets = 0, vulnerable = 0, hits = 0;
  // Counts a reset of the Damageable; it does not clear the counters.
  void reset() { ++resets; }
  void became_vulnerable() { ++vulnerable; }
  void hit() { ++hits; }
  // Has to run before a scene that uses the type is loaded. The strings are the names the scene's
  // JSON gives under "component" and "method", so a rename must be made in both places.
  static void register_type(TypeRegistry& r) {
    r.add<EventLog>("EventLog")
        .method<&EventLog::reset>("reset")
        .method<&EventLog::became_vulnerable>("became_vulnerable")
        .method<&EventLog::hit>("hit");
  }
};

// Only "Go" and "Fade" appear in the conditions, so the other parameters can be written without
// changing the state. The "run" clip moves the character by its ForwardSpeed, for example 8
// units/s forward at 8, while "still" carries no root motion. A ten-second fade lasts 500 steps of
// 0.02, so a short test stays inside the transition.
inline const char* kMotorController = R"({
  "parameters": [
    {"name": "ForwardSpeed", "type": "float"}, {"name": "AngleDeltaRad", "type": "float"},
    {"name": "AirborneVerticalSpeed", "type": "float"}, {"name": "StateTime", "type": "float"},
    {"name": "FootFall", "type": "float"}, {"name": "Grounded", "type": "bool", "default": true},
    {"name": "InputDetected", "type": "bool"}, {"name": "MeleeAttack", "type": "trigger"},
    {"name": "Go", "type": "int"}, {"name": "Fade", "type": "int"}],
  "clips": {
    "run": {"length": 1, "loop": true,
            "root_motion": {"velocity": [0, 0, 1], "velocity_scale": "ForwardSpeed"}},
    "still": {"length": 1, "loop": true}},
  "states": [
    {"name": "Locomotion", "clip": "run"}, {"name": "Airborne", "clip": "still"},
    {"name": "Landing", "clip": "run"}, {"name": "KeldraCombo1", "clip": "run"},
    {"name": "KeldraCombo2", "clip": "run"}, {"name": "KeldraCombo3", "clip": "run"},
    {"name": "KeldraCombo4", "clip": "run"}, {"name": "Hurt", "clip": "still"},
    {"name": "KeldraDeath", "clip": "still", "tag": "BlockInput"},
    {"name": "Blocked", "clip": "still", "tag": "BlockInput"}, {"name": "Other", "clip": "still"}],
  "default_state": "Locomotion",
  "transitions": [
    {"from": "*", "to": "Other", "conditions": [{"parameter": "Fade", "test": "equals", "value": 1}], "duration": 10},
    {"from": "*", "to": "Blocked", "conditions": [{"parameter": "Fade", "test": "equals", "value": 2}], "duration": 10},
    {"from": "*", "to": "Locomotion", "conditions": [{"parameter": "Go", "test": "equals", "value": 0}]},
    {"from": "*", "to": "Airborne", "conditions": [{"parameter": "Go", "test": "equals", "value": 1}]},
    {"from": "*", "to": "Landing", "conditions": [{"parameter": "Go", "test": "equals", "value": 2}]},
    {"from": "*", "to": "KeldraCombo1", "conditions": [{"parameter": "Go", "test": "equals", "value": 3}]},
    {"from": "*", "to": "KeldraCombo2", "conditions": [{"parameter": "Go", "test": "equals", "value": 4}]},
    {"from": "*", "to": "KeldraCombo3", "conditions": [{"parameter": "Go", "test": "equals", "value": 5}]},
    {"from": "*", "to": "KeldraCombo4", "conditions": [{"parameter": "Go", "test": "equals", "value": 6}]},
    {"from": "*", "to": "Hurt", "conditions": [{"parameter": "Go", "test": "equals", "value": 7}]},
    {"from": "*", "to": "KeldraDeath", "conditions": [{"parameter": "Go", "test": "equals", "value": 8}]},
    {"from": "*", "to": "Blocked", "conditions": [{"parameter": "Go", "test": "equals", "value": 9}]},
    {"from": "*", "to": "Other", "conditions": [{"parameter": "Go", "test": "equals", "value": 10}]}]
})";

// Returns the JSON of one child object. Without `fast` the player has a single default bank
// holding `clip`. With it, grass gets two banks, `clip` then `fast`, and the default bank plays
// `clip` + "_default": "step" and "step_fast" therefore also need step_default.json. The clip name
// in the trace then tells whether the grass override was used.
inline std::string sound_player(const char* id, const char* name, const char* clip,
                                const char* fast = nullptr) {
  // Stays empty without `fast`; otherwise it begins with a comma because it is spliced in right
  // after defaultBank.
  std::string banks;
  if (fast)
    banks = std::string(R"(, "overrides": [{"materials": ["materials/grass.json"], "banks": [
        {"clips": ["audio/)") +
            clip + R"(.json"]}, {"clips": ["audio/)" + fast + R"(.json"]}]}])";
  return std::string(R"({"id": ")") + id + R"(", "name": ")" + name +
         R"(", "components": [{"type": "AudioSource"}, {"type": "RandomAudioPlayer", "fields": {
         "randomizePitch": false, "defaultBank": {"clips": ["audio/)" +
         (fast ? std::string(clip) + "_default" : std::string(clip)) + R"(.json"]})" + banks +
         "}}]}";
}

class MotorTest : public PlayerTest {
 protected:
  MotorTest() {
    EventLog::register_type(engine.registry());
    // Covers each file name that the sound_player calls below produce, including the "_default"
    // ones that appear in no argument.
    for (const char* c : {"step", "step_fast", "step_default", "land", "land_fast", "land_default",
                          "hurt", "e_land", "e_death", "e_attack", "e_jump"})
      assets.write(std::string("audio/") + c + ".json", R"({"length": 0.1})");
    assets.write("materials/grass.json", R"({"colour": [0.2, 0.6, 0.2]})");
    assets.write("animators/motor.json", kMotorController);
    // The first argument has to match a "ref" in the PlayerController's fields, and the second is
    // the object name that plays() and last_clip() look for in the trace.
    std::string children = sound_player("fs", "FootstepSource", "step", "step_fast") + "," +
                           sound_player("hs", "HurtSource", "hurt") + "," +
                           sound_player("ls", "LandingSource", "land", "land_fast") + "," +
                           sound_player("el", "EmoteLanding", "e_land") + "," +
                           sound_player("ed", "EmoteDeath", "e_death") + "," +
                           sound_player("ea", "EmoteAttack", "e_attack") + "," +
                           sound_player("ej", "EmoteJump", "e_jump");
    // Both floors are 1 thick and centred at y -0.5, so their tops lie at y 0. Grass spans x -50
    // to 50 and Bare x 100 to 200, with a gap between them. The capsule is 1.8 high with its
    // centre at 0.9, which puts its feet at the object's origin.
    assets.write("scenes/M.json", R"({"objects": [
      {"name": "Grass", "position": [0, -0.5, 0], "components": [
        {"type": "BoxCollider", "fields": {"size": [100, 1, 100]}},
        {"type": "Renderer", "fields": {"material": "materials/grass.json"}}]},
      {"name": "Bare", "position": [150, -0.5, 0], "components": [
        {"type": "BoxCollider", "fields": {"size": [100, 1, 100]}}]},
      {"id": "events", "name": "Events", "components": [{"type": "EventLog"}]},
      {"id": "rig", "name": "Rig", "components": [{"type": "FreeLookRig"}]},
      {"id": "p", "name": "Keldra", "components": [
        {"type": "CharacterController", "fields": {"radius": 0.3, "height": 1.8,
                                                   "center": [0, 0.9, 0], "skin_width": 0.05}},
        {"type": "Animator", "fields": {"controller": "animators/motor.json",
                                        "update_mode": "fixed_step"}},
        {"type": "PlayerInput", "fields": {"keyboardAndMouseCamera1": {"ref": "rig"}}},
        {"type": "PlayerController", "fields": {
          "meleeWeapon": {"ref": "w"}, "camerafreelook": {"ref": "rig"},
          "footstepPlayer": {"ref": "fs"}, "hurtAudioPlayer": {"ref": "hs"},
          "landingPlayer": {"ref": "ls"}, "emoteLandingPlayer": {"ref": "el"},
          "emoteDeathPlayer": {"ref": "ed"}, "emoteAttackPlayer": {"ref": "ea"},
          "emoteJumpPlayer": {"ref": "ej"}}},
        {"type": "Damageable", "fields": {"maxHitPoints": 3, "invulnerabiltyTime": 0.5,
          "OnResetDamage": [{"object": {"ref": "events"}, "component": "EventLog", "method": "reset"}],
          "OnBecomeVulnerable": [{"object": {"ref": "events"}, "component": "EventLog",
                                  "method": "became_vulnerable"}]}}],
       "children": [
        {"name": "Body", "position": [0, 0.9, 0], "components": [{"type": "Renderer"}]},
        {"id": "w", "name": "Weapon", "components": [{"type": "MeleeWeapon"}]},
        )" + children + R"(]}]})");
    load();
    // Runs the first frame, so test bodies begin with started components; a test that needs the
    // state before that calls load() again.
    step();
  }
  // (Re)loads the field; no frame has run yet afterwards.
  void load() {
    // The pointers below belong to the scene just loaded, so copies a test took before a reload
    // must not be used after it.
    engine.load_scene_now("M");
    keldra = engine.find_object("Keldra");
    motor = keldra->get_component<PlayerController>();
    animator = keldra->get_component<Animator>();
    input = keldra->get_component<PlayerInput>();
    rig = engine.find_object("Rig")->get_component<FreeLookRig>();
    events = engine.find_object("Events")->get_component<EventLog>();
  }
  // One frame of one fixed step.
  void step(int n = 1) { run(n, 0.02f); }
  // The stick and the buttons stay as set over the following frames until another call changes
  // them.
  void stick(Vec2 v) { engine.system<InputService>()->set_left_stick(InputDeviceKind::touch, v); }
  void jump(bool held) { engine.system<InputService>()->set_action2(InputDeviceKind::touch, held); }
  void attack(bool held) {
    engine.system<InputService>()->set_action1(InputDeviceKind::touch, held);
  }
  // Switches the animator's state; the motor sees it from the second fixed step on.
  void go(int state) {
    // The value stays set after the call, so the animator keeps being sent to this state until
    // "Go" changes.
    animator->set_int("Go", state);
    step(2);
  }
  float heading() const { return heading_degrees(keldra->forward()); }
  // Plays of the sound player on child `source` since the last call.
  int plays(const std::string& source) {
    const auto lines = trace_lines("audio");
    int n = 0;
    for (const auto& l : lines)
      if (l.find("\"object\":\"" + source + "\",\"action\":\"play\"") != std::string::npos) ++n;
    // The trace is counted from its beginning each time and the earlier total taken off: 5 plays
    // now against 3 before gives 2. Clearing the trace in between would make the result too low,
    // even negative.
    const int fresh = n - seen_[source];
    seen_[source] = n;
    return fresh;
  }
  // Gives the clip path from the last trace line of `source` that has one, whatever its action, or
  // "none". It reads the whole trace, so forget_sounds() has no effect on it.
  std::string last_clip(const std::string& source) const {
    std::string clip = "none";
    for (const auto& l : trace_lines("audio")) {
      if (l.find("\"object\":\"" + source + "\"") == std::string::npos) continue;
      const auto at = l.find("\"clip\":\"");
      // The 8 is the length of the key with its opening quote. With the key at 40 and the closing
      // quote at 63, the clip is the 15 characters from 48, as in audio/step.json.
      if (at != std::string::npos) clip = l.substr(at + 8, l.find('"', at + 8) - at - 8);
    }
    return clip;
  }
  // Calls plays() only to move the remembered totals forward. A new sound source has to be added
  // to this list, or its earlier plays show up in the next count.
  void forget_sounds() {
    for (const char* s : {"FootstepSource", "HurtSource", "LandingSource", "EmoteLanding",
                          "EmoteDeath", "EmoteAttack", "EmoteJump"})
      plays(s);
  }

  GameObject* keldra = nullptr;
  PlayerController* motor = nullptr;
  Animator* animator = nullptr;
  PlayerInput* input = nullptr;
  FreeLookRig* rig = nullptr;
  // The scene binds no hit event, so `hits` stays 0 in this fixture.
  EventLog* events = nullptr;
  // Total plays per source at the last plays() call; a source not asked for yet starts at 0.
  // load() leaves it as it is.
  std::map<std::string, int> seen_;
};

}  // namespace rl::testing
