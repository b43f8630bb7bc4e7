/*
 * Reads sound banks and material overrides from JSON, indexes the overrides by material at wake,
 * and plays random clips from them. Both PlayRandomClip forms end in pick_and_play, which falls
 * back to the default bank when the material gives none. The index points into overrides, so that
 * vector must be filled before wake() and not resized afterwards unless wake() runs again.
 */
#include "player/random_audio_player.hpp"

#include "platform/engine.hpp"
#include "platform/game_object.hpp"

namespace rl {

void FieldTraits<RandomAudioPlayer::SoundBank>::read(const nlohmann::json& j, FieldReader& r,
                                                     RandomAudioPlayer::SoundBank& out) {
  if (!j.is_object()) r.fail("expected a sound bank {\"name\": ..., \"clips\": [...]}");
  // Starting from an empty bank means a key left out of the JSON gives an empty name or clip list,
  // not what the target held before.
  out = {};
  for (auto it = j.begin(); it != j.end(); ++it) {
    FieldReader::Scope s(r, it.key());
    if (it.key() == "name")
      FieldTraits<std::string>::read(it.value(), r, out.name);
    else if (it.key() == "clips")
      FieldTraits<std::vector<Asset<AudioClip>>>::read(it.value(), r, out.clips);
    else
      r.fail("unknown key (a sound bank has name and clips)");
  }
}

void FieldTraits<RandomAudioPlayer::MaterialAudioOverride>::read(
    const nlohmann::json& j, FieldReader& r, RandomAudioPlayer::MaterialAudioOverride& out) {
  if (!j.is_object()) r.fail("expected an override {\"materials\": [...], \"banks\": [...]}");
  out = {};
  for (auto it = j.begin(); it != j.end(); ++it) {
    FieldReader::Scope s(r, it.key());
    if (it.key() == "materials")
      FieldTraits<std::vector<Asset<Material>>>::read(it.value(), r, out.materials);
    else if (it.key() == "banks")
      FieldTraits<std::vector<RandomAudioPlayer::SoundBank>>::read(it.value(), r, out.banks);
    else
      r.fail("unknown key (an override has materials and banks)");
  }
}

void RandomAudioPlayer::register_type(TypeRegistry& r) {
  r.add<RandomAudioPlayer>("RandomAudioPlayer")
      .field("randomizePitch", &RandomAudioPlayer::randomizePitch)
      .field("pitchRandomRange", &RandomAudioPlayer::pitchRandomRange)
      .field("playDelay", &RandomAudioPlayer::playDelay)
      .field("defaultBank", &RandomAudioPlayer::defaultBank)
      .field("overrides", &RandomAudioPlayer::overrides)
      .field("playing", &RandomAudioPlayer::playing)
      .field("canPlay", &RandomAudioPlayer::canPlay)
      .method<static_cast<void (RandomAudioPlayer::*)()>(&RandomAudioPlayer::PlayRandomClip)>(
          "PlayRandomClip");
}

void RandomAudioPlayer::wake() {
  m_Audiosource = object().get_component<AudioSource>();
  // A repeated wake must not keep entries whose bank pointers belong to an earlier state of
  // overrides.
  m_Lookup.clear();
  for (const MaterialAudioOverride& o : overrides) {
    for (const Asset<Material>& m : o.materials) {
      // An empty slot names no surface; a material listed twice keeps the later banks.
      if (m) m_Lookup[m.get()] = &o.banks;
    }
  }
}

const AudioClip* RandomAudioPlayer::PlayRandomClip(const Material* overrideMaterial, int bankId) {
  // Without this test a null material would reach pick_and_play and sound the default bank.
  if (!overrideMaterial) return nullptr;
  return pick_and_play(overrideMaterial, bankId);
}

void RandomAudioPlayer::PlayRandomClip() {
  m_Clip = pick_and_play(nullptr, 0);
}

const AudioClip* RandomAudioPlayer::pick_and_play(const Material* material, int bank_id) {
  const SoundBank* bank = &defaultBank;
  // For a material with two banks, bank_id 0 or 1 selects one of them, while -1 or 2 keeps the
  // default bank, as does a material without an entry.
  if (material) {
    if (auto it = m_Lookup.find(material); it != m_Lookup.end()) {
      const std::vector<SoundBank>& banks = *it->second;
      if (bank_id >= 0 && static_cast<std::size_t>(bank_id) < banks.size())
        bank = &banks[static_cast<std::size_t>(bank_id)];
    }
  }
  if (bank->clips.empty()) return nullptr;
  const int index = engine().random().range_int(0, static_cast<int>(bank->clips.size()));
  const Asset<AudioClip>& chosen = bank->clips[static_cast<std::size_t>(index)];
  // The draw can land on an empty slot; nothing plays then, and the source keeps its previous
  // pitch and clip.
  if (!chosen) return nullptr;

  // The default half-width of 0.2 gives a pitch between 0.8 and 1.2. With randomizePitch off, no
  // second random number is drawn.
  const float pitch = randomizePitch ? engine().random().range_float(1.0f - pitchRandomRange,
                                                                     1.0f + pitchRandomRange)
                                     : 1.0f;
  AudioSource& source = *m_Audiosource;
  source.pitch = pitch;
  source.clip = chosen;
  source.play_delayed(playDelay);
  return chosen.get();
}

}  // namespace rl
