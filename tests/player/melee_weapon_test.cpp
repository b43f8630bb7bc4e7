// MeleeWeapon: what a sweep hits (Damageable, target layers, never the owner), the sound chosen
// by the struck renderer's material, the pooled hit effects and their cycling, a sweep that looks
// ahead along the point's motion, and attacks opened and closed by BeginAttack/EndAttack.

#include <gtest/gtest.h>

#include "player/melee_weapon.hpp"
#include "player_fixture.hpp"

namespace rl {
namespace {

class MeleeWeaponTest : public testing::PlayerTest {
 protected:
  MeleeWeaponTest() {
    for (const char* c : {"hit", "hit_stone", "swing"})
      assets.write(std::string("audio/") + c + ".json", R"({"length": 0.1})");
    assets.write("materials/stone.json", R"({"colour": [0.5, 0.5, 0.5]})");
    assets.write("templates/spark.json",
                 R"({"object": {"name": "Spark", "components": [{"type": "ParticleEffect"}]}})");
    auto target = [](const char* name, const char* layer, double x, bool damageable,
                     const char* renderer) {
      std::string o =
          std::string(R"({"name": ")") + name + R"(", "layer": ")" + layer + R"(", "position": [)" +
          std::to_string(x) +
          R"(, 0, 0.5], "components": [{"type": "SphereCollider", "fields": {"radius": 0.5}})";
      if (damageable) o += R"(, {"type": "Damageable"})";
      if (renderer)
        o += std::string(R"(, {"type": "Renderer", "fields": {"material": )") + renderer + "}}";
      return o + "]}";
    };
    const std::string weapon_json = R"(
      {"id": "w", "name": "Weapon", "components": [
        {"type": "AudioSource"},
        {"type": "RandomAudioPlayer", "fields": {"defaultBank": {"clips": ["audio/swing.json"]}}},
        {"type": "MeleeWeapon", "fields": {
          "targetLayers": ["Enemy"], "hitParticleTemplate": "templates/spark.json",
          "attackPoints": [{"radius": 0.3, "offset": [0, 0, 0], "attackRoot": {"ref": "w"}},
                           {"radius": 0.3, "offset": [0, 0, 1], "attackRoot": {"ref": "w"}}],
          "hitAudio": {"ref": "w/HitSource"}, "attackAudio": {"ref": "w"}}}],
       "children": [{"name": "HitSource", "components": [
         {"type": "AudioSource"},
         {"type": "RandomAudioPlayer", "fields": {"randomizePitch": false,
           "defaultBank": {"clips": ["audio/hit.json"]},
           "overrides": [{"materials": ["materials/stone.json"],
                          "banks": [{"clips": ["audio/hit_stone.json"]}]}]}}]}]})";
    assets.write("scenes/W.json",
                 std::string(R"({"objects": [)") +
                     target("Stone", "Enemy", 0, true, R"("materials/stone.json")") + "," +
                     target("NoDamageable", "Enemy", 10, false, R"("materials/stone.json")") + "," +
                     target("WrongLayer", "Default", 20, true, R"("materials/stone.json")") + "," +
                     target("Bare", "Enemy", 30, true, nullptr) + "," +
                     target("Matless", "Enemy", 40, true, "null") + "," +
                     R"({"id": "owner", "name": "Owner", "layer": "Enemy", "position": [50, 0, 0.5],
                         "components": [{"type": "SphereCollider", "fields": {"radius": 0.5}},
                                        {"type": "Damageable"}], "children": [)" +
                     weapon_json + R"(]},
                     {"id": "plain", "name": "Plain", "components": [{"type": "MeleeWeapon",
                       "fields": {"targetLayers": ["Enemy"], "hitAudio": {"ref": "owner/Weapon/HitSource"},
                       "attackPoints": [{"radius": 0.3, "offset": [0, 0, 0], "attackRoot": {"ref": "plain"}}]}}]}
                   ]})");
    engine.load_scene_now("W");
    weapon_object = engine.find_object("Weapon");
    weapon = weapon_object->get_component<MeleeWeapon>();
    weapon->SetOwner(engine.find_object("Owner"));
    step();
  }
  void step(int n = 1) { run(n, 0.02f); }
  // One sweep with the weapon held still at `position` (world): hit sounds and effects played.
  std::pair<int, int> strike_at(MeleeWeapon& w, const Vec3& position) {
    w.object().set_position(position);
    engine.trace().clear_memory();
    w.BeginAttack(false);
    step();
    w.EndAttack();
    int sounds = 0;
    for (const auto& l : trace_lines("audio"))
      if (l.find(R"("object":"HitSource","action":"play")") != std::string::npos) ++sounds;
    int effects = 0;
    for (const auto& l : trace_lines("effect"))
      if (l.find(R"("action":"play")") != std::string::npos) ++effects;
    return {sounds, effects};
  }
  std::string last_hit_clip() const {
    std::string clip = "none";
    const std::string key = R"("object":"HitSource","action":"play","clip":")";
    for (const auto& l : trace_lines("audio"))
      if (auto at = l.find(key); at != std::string::npos) {
        at += key.size();
        clip = l.substr(at, l.find('"', at) - at);
      }
    return clip;
  }

  GameObject* weapon_object = nullptr;
  MeleeWeapon* weapon = nullptr;
};

TEST_F(MeleeWeaponTest, ASweepHitsDamageablesOnTargetLayersButNeverTheOwner) {
  struct Case {
    const char* what;
    Vec3 at;  // weapon position: point 0 there, point 1 one unit ahead (+z)
    int sounds, effects;
    const char* clip;
  };
  const Case cases[] = {
      // Both points overlap the stone sphere at rest: two hits, each with sound and effect.
      {"still, both points", {0.0f, 0.0f, 0.0f}, 2, 2, "audio/hit_stone.json"},
      {"still, point 1 only", {0.0f, 0.0f, -0.6f}, 1, 1, "audio/hit_stone.json"},
      {"no Damageable", {10.0f, 0.0f, 0.0f}, 0, 0, "none"},
      {"off the target layers", {20.0f, 0.0f, 0.0f}, 0, 0, "none"},
      // No renderer: the sound is the parameterless play, from the default bank.
      {"no renderer", {30.0f, 0.0f, 0.0f}, 2, 2, "audio/hit.json"},
      // A renderer without a material: the hit is silent, the effect still fires.
      {"renderer without material", {40.0f, 0.0f, 0.0f}, 0, 2, "none"},
      {"the owner", {50.0f, 0.0f, 0.0f}, 0, 0, "none"},
      {"nothing near", {70.0f, 0.0f, 0.0f}, 0, 0, "none"},
  };
  for (const Case& c : cases) {
    const auto [sounds, effects] = strike_at(*weapon, c.at);
    EXPECT_EQ(sounds, c.sounds) << c.what;
    EXPECT_EQ(effects, c.effects) << c.what;
    EXPECT_EQ(last_hit_clip(), c.clip) << c.what;
  }
}

TEST_F(MeleeWeaponTest, TheSweepLooksAheadAlongEachPointsMotion) {
  // Point 0 moves from z -3 to z -1.2 in one step: the cast runs from -1.2 on along +z for 1.8
  // units and finds the stone (surface at z 0); point 1 (from -2 to -0.2) overlaps it anyway.
  weapon_object->set_position({0.0f, 0.0f, -3.0f});
  weapon->BeginAttack(false);
  weapon_object->set_position({0.0f, 0.0f, -1.2f});
  engine.trace().clear_memory();
  step();
  EXPECT_EQ(trace_lines("effect").size(), 2u);
  // Passing clean through between two steps finds nothing: the cast starts where the point is.
  weapon_object->set_position({0.0f, 0.0f, 3.0f});
  engine.trace().clear_memory();
  step();
  EXPECT_EQ(trace_lines("effect").size(), 0u);
  weapon->EndAttack();
}

TEST_F(MeleeWeaponTest, AttacksStartWithTheSwingSoundAndStopWithEndAttack) {
  weapon_object->set_position({0.0f, 0.0f, 0.0f});
  engine.trace().clear_memory();
  weapon->BeginAttack(true);
  EXPECT_TRUE(weapon->throwingHit());
  EXPECT_TRUE(weapon->in_attack());
  const auto swings = trace_lines("audio");
  ASSERT_EQ(swings.size(), 1u);
  EXPECT_NE(swings[0].find(R"("object":"Weapon","action":"play","clip":"audio/swing.json")"),
            std::string::npos);
  weapon->EndAttack();
  engine.trace().clear_memory();
  step(3);
  EXPECT_TRUE(trace_lines("effect").empty());  // no sweeps once ended
}

TEST_F(MeleeWeaponTest, TheTenEffectsAreReusedInTurnAndTheEleventhHitRestartsTheFirst) {
  const auto& pool = weapon->particles_pool();
  for (const auto& e : pool) {
    ASSERT_TRUE(e);
    EXPECT_FALSE(e->is_playing());  // stopped as soon as made
  }
  for (int hit = 1; hit <= 11; ++hit) {
    // Point 1 only overlaps: one hit per sweep, each from a slightly different place.
    strike_at(*weapon, {0.0f, 0.01f * static_cast<float>(hit), -0.6f});
    EXPECT_EQ(weapon->current_particle(), hit % MeleeWeapon::PARTICLE_COUNT) << hit;
  }
  // The eleventh hit moved the first effect to the attack root (not the contact point).
  EXPECT_NEAR(pool[0]->object().position().y, 0.11f, 1e-5f);
  EXPECT_NEAR(pool[0]->object().position().z, -0.6f, 1e-5f);
  EXPECT_NEAR(pool[1]->object().position().y, 0.02f, 1e-5f);
  EXPECT_TRUE(pool[0]->is_playing());
  EXPECT_LT(pool[0]->time(), pool[1]->time());
}

TEST_F(MeleeWeaponTest, WithoutAnEffectTemplateHitsStillSoundAndThePoolStaysEmpty) {
  auto* plain = engine.find_object("Plain")->get_component<MeleeWeapon>();
  for (const auto& e : plain->particles_pool()) EXPECT_FALSE(e);
  const auto [sounds, effects] = strike_at(*plain, {0.0f, 0.0f, 0.0f});
  EXPECT_EQ(sounds, 1);
  EXPECT_EQ(effects, 0);
  EXPECT_EQ(plain->current_particle(), 0);
}

}  // namespace
}  // namespace rl
