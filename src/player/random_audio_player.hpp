#pragma once
// Plays one clip picked at random from a bank, through the AudioSource on its own object. A bank
// can be chosen by the material of the surface involved (the ground for footsteps and landings,
// the struck object for weapon hits) and by an index within that material's banks. Called by the
// player motor and the melee weapon from their fixed steps; needs an AudioSource on its object.

#include <string>
#include <unordered_map>
#include <vector>

#include "platform/assets.hpp"
#include "platform/audio/audio_clip.hpp"
#include "platform/audio/audio_source.hpp"
#include "platform/component.hpp"
#include "platform/ref.hpp"
#include "platform/render/material.hpp"
#include "platform/type_registry.hpp"

namespace rl {

class RandomAudioPlayer : public Component {
 public:
  static constexpr const char* kKindName = "RandomAudioPlayer";
  static void register_type(TypeRegistry& registry);

  struct SoundBank {
    std::string name;                     // label only
    std::vector<Asset<AudioClip>> clips;  // candidates; an element may be empty
  };
  struct MaterialAudioOverride {
    std::vector<Asset<Material>> materials;  // surfaces it applies to
    std::vector<SoundBank> banks;            // selected by bank index
  };

  bool randomizePitch = true;
  float pitchRandomRange = 0.2f;  // half-width of the pitch range around 1
  float playDelay = 0.0f;         // seconds between the request and the sound
  SoundBank defaultBank;
  std::vector<MaterialAudioOverride> overrides;
  // Latch flags of the motor's footstep logic; this component never touches them.
  bool playing = false;
  bool canPlay = false;

 protected:
  Ref<AudioSource> m_Audiosource;
  // Material -> its override's banks (pointing into `overrides`, built at wake).
  std::unordered_map<const Material*, const std::vector<SoundBank>*> m_Lookup;
  const AudioClip* m_Clip = nullptr;

 public:
  const Ref<AudioSource>& audioSource() const { return m_Audiosource; }
  // The clip of the last parameterless play (null if it played nothing).
  const AudioClip* clip() const { return m_Clip; }

  // Plays by material: none plays nothing. Returns the clip played, or null. Leaves clip() alone.
  const AudioClip* PlayRandomClip(const Material* overrideMaterial, int bankId);
  // Plays from the default bank and records the clip played (or none) in clip().
  void PlayRandomClip();

  void wake() override;

 private:
  const AudioClip* pick_and_play(const Material* material, int bank_id);
};

template <>
struct FieldTraits<RandomAudioPlayer::SoundBank> {
  static void read(const nlohmann::json& j, FieldReader& r, RandomAudioPlayer::SoundBank& out);
};
template <>
struct FieldTraits<RandomAudioPlayer::MaterialAudioOverride> {
  static void read(const nlohmann::json& j, FieldReader& r,
                   RandomAudioPlayer::MaterialAudioOverride& out);
};

}  // namespace rl
