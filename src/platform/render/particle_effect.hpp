#pragma once
// A particle effect (a burst of blood, a hit spark): scene data with a play clock. Game code moves
// its object, rewinds it and plays or stops it; the windowed front end draws the particles from the
// clock. A non-looping effect stops by itself when its clock passes `duration`. Every play and
// stop is traced as {"event":"effect","object":…,"action":"play|stop","position":[x,y,z]}.

#include "platform/component.hpp"
#include "platform/math.hpp"

namespace rl {

class TypeRegistry;

class ParticleEffect : public Component {
 public:
  static constexpr const char* kKindName = "ParticleEffect";
  static void register_type(TypeRegistry& registry);

  float duration = 1.0f;       // seconds one run lasts
  bool loop = false;           // runs again from 0 instead of stopping
  bool play_on_awake = false;  // plays when the component first becomes active and enabled
  Vec3 colour{0.8f, 0.05f, 0.05f};
  int count = 24;      // particles drawn per run
  float speed = 3.0f;  // units per second the particles fly out at
  float size = 0.08f;  // units, each particle's edge

  // Runs from the current clock (from 0 after rewind() or a finished run).
  void play();
  // Halts the clock where it is.
  void stop();
  // Sets the clock to 0 without changing whether it plays.
  void rewind();
  bool is_playing() const { return playing_; }
  float time() const { return time_; }  // seconds since the run began

  void start() override;
  void update() override;

 private:
  void trace(const char* action) const;
  bool playing_ = false;
  bool finished_ = false;
  float time_ = 0.0f;
};

}  // namespace rl
