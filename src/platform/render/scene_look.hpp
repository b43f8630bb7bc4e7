#pragma once
// How a scene looks, as scene data: its sky and light (the time of day), the field's grass and
// markings, the ground around it, what stands along its sides and the music it sounds like. The
// windowed front end reads the first enabled one in the scene when it draws; headless it is inert
// data. It has no hooks, writes nothing to the trace and changes nothing the game does.

#include <string>

#include "platform/assets.hpp"
#include "platform/audio/audio_clip.hpp"
#include "platform/component.hpp"
#include "platform/math.hpp"
#include "platform/ref.hpp"

namespace rl {

class TypeRegistry;

// What stands in rows along both sides of the field.
enum class SceneProps { none, trees, pines, lamps, flags, stands };

class SceneLook : public Component {
 public:
  static constexpr const char* kKindName = "SceneLook";
  static void register_type(TypeRegistry& registry);

  // Sky and light. Colours are linear RGB, 0..1.
  Vec3 sky_top{0.25f, 0.45f, 0.80f};          // straight up
  Vec3 sky_horizon{0.62f, 0.76f, 0.90f};      // at the horizon; also the colour of the haze
  Vec3 sun_direction{-0.35f, -0.85f, 0.4f};   // the way sunlight travels
  Vec3 sun_colour{1.0f, 0.96f, 0.88f};        // the sun's light on faces turned to it
  bool sun_disc = true;                       // the sun itself is seen in the sky
  Vec3 ambient_top{0.42f, 0.46f, 0.52f};      // light from the sky, on faces turned up
  Vec3 ambient_bottom{0.22f, 0.22f, 0.20f};   // light from the ground, on faces turned down
  float clouds = 0.4f;                        // 0 clear .. 1 overcast
  float fog_near = 150.0f, fog_far = 600.0f;  // units from the camera where haze begins and is full

  // The field: its floor object (drawn mown, with painted lines), its grass colour, the width of
  // the mown bands (units along the run) and the spacing of faint cross lines (0: none).
  Ref<GameObject> field;
  Vec3 field_colour{0.36f, 0.62f, 0.26f};
  float field_bands = 6.0f;
  float field_cross_lines = 10.0f;
  // The ground around the field out to the horizon.
  Vec3 ground_colour{0.30f, 0.45f, 0.22f};

  // The rows along both sides: what, its main colour, units between two of them along the run.
  SceneProps props = SceneProps::trees;
  Vec3 prop_colour{0.2f, 0.45f, 0.2f};
  float prop_spacing = 12.0f;

  // The music of this look: heard in place of the music clip the scene's own sources play (its
  // level sound); none leaves theirs.
  Asset<AudioClip> music;
};

const char* to_string(SceneProps props);

}  // namespace rl
