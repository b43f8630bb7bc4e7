/*
 * Writes a complete miniature asset tree as JSON text: four materials, two animators, a scene list
 * and the one scene it names. The scene refers to materials and animators by the same relative
 * paths they are written under, so renaming a file means changing its references too. Everything
 * is fixed text, so each call writes the same content.
 */
#pragma once
// A small field for the front end's tests: floor, red line, the watcher robot, two figures, a
// clock, a panel and a button, written into a throwaway assets folder.

#include <string>

#include "temp_assets.hpp"

namespace rl::testing {

inline void write_field(const TempAssets& a) {
  a.write("materials/grass.json", R"({"name": "Grass", "colour": [0.55, 0.72, 0.38]})");
  a.write("materials/red.json", R"({"name": "Red", "colour": [0.9, 0.05, 0.05]})");
  a.write("materials/suit.json", R"({"name": "Suit", "colour": [0.1, 0.55, 0.45]})");
  a.write("materials/dress.json", R"({"name": "Dress", "colour": [0.95, 0.5, 0.1]})");
  // There are no transitions, so setting Rotation or Idle changes the parameter but leaves the
  // robot in its single state.
  a.write("animators/robot.json", R"({
    "parameters": [{"name": "Rotation", "type": "bool", "default": false},
                   {"name": "Idle", "type": "bool", "default": true}],
    "clips": {"rest": {"length": 2, "loop": true}},
    "states": [{"name": "Idle", "clip": "rest"}],
    "default_state": "Idle"})");
  // The only transition goes from Standing to Running when Run is true. Nothing leads back, so
  // clearing Run does not return the figure to Standing.
  a.write("animators/runner.json", R"({
    "parameters": [{"name": "Run", "type": "bool", "default": false}],
    "clips": {"stand": {"length": 2, "loop": true}, "run": {"length": 0.7, "loop": true}},
    "states": [{"name": "Standing", "clip": "stand"}, {"name": "Running", "clip": "run"}],
    "default_state": "Standing",
    "transitions": [{"from": "Standing", "to": "Running",
                     "conditions": [{"parameter": "Run", "test": "true"}]}]})");
  a.write("scenes/scenes.json", R"({"scenes": ["Field"]})");
  // Along z the runner starts at 0, the red line is centred on 6 and the robot stands at 14, so
  // the line lies between them. The line is raised by 0.02 to keep it off the floor's plane at
  // height 0. The burst plays on awake, so particles are there without any script starting them.
  a.write("scenes/Field.json", R"({"objects": [
    {"id": "floor", "name": "Floor", "components": [{"type": "Renderer", "fields":
      {"material": "materials/grass.json", "shape": "plane", "size": [40, 1, 80]}}]},
    {"id": "line", "name": "Line", "position": [0, 0.02, 6], "components": [{"type": "Renderer",
      "fields": {"material": "materials/red.json", "shape": "box", "size": [40, 0.05, 2]}}]},
    {"id": "robot", "name": "Robot", "position": [0, 0, 14], "components": [
      {"type": "Animator", "fields": {"controller": "animators/robot.json"}},
      {"type": "Renderer", "fields": {"material": "materials/dress.json", "shape": "capsule",
                                      "size": [1, 3, 1]}}]},
    {"id": "runner", "name": "Runner", "position": [-2, 0, 0], "components": [
      {"type": "Animator", "fields": {"controller": "animators/runner.json"}},
      {"type": "Renderer", "fields": {"material": "materials/suit.json", "shape": "capsule",
                                      "size": [0.6, 1.8, 0.6]}}]},
    {"id": "burst", "name": "Blood", "position": [2, 1, 0], "components": [
      {"type": "ParticleEffect", "fields": {"play_on_awake": true, "duration": 5, "count": 12}}]},
    {"id": "clock", "name": "Clock", "components": [{"type": "Text", "fields": {"text": "00:50",
      "font_size": 56, "anchor": "top", "offset": [0, -20], "size": [300, 70]}}]},
    {"id": "button", "name": "Go", "components": [{"type": "UiButton", "fields": {"label": "Go",
      "anchor": "bottom", "offset": [0, 60], "size": [300, 80], "colour": [0.2, 0.4, 0.9]}}]}
  ]})");
}

}  // namespace rl::testing
