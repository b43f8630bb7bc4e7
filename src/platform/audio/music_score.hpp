#pragma once
// A piece of music written out as a score: the "score" of a music clip (assets/audio/*.json),
// read when the clip loads and played by the windowed front end's sound bank, which synthesises
// every note. Headless runs only use its length.
//
//   "score": {
//     "tempo": 120, "meter": 4,
//     "parts": {"lead": {"instrument": "lead", "volume": 0.5, "octave": 5},
//               "bass": {"instrument": "bass", "octave": 2},
//               "drums": {"instrument": "kit"}},
//     "sections": {
//       "verse": {"chords": "Am | F | C | G E7",
//                 "lead": "A4 _ C5 E5 | F5 _ E5 D5 | E5 _ _ . | B4 . G#4 .",
//                 "bass": "1 . 1 5 | 1 . 1 8",
//                 "drums": "k h s h"},
//       "verse2": {"like": "verse", "lead": "@0.8 A4 _ _ _ | ..."}},
//     "form": ["verse", "verse2"]}
//
// A line is bars split by "|"; a bar's tokens share it evenly (four tokens: quarter notes in 4/4,
// eight: eighths, three: triplets). A line shorter than its section repeats; its number of bars
// must divide the section's. Tokens of a pitched part:
//   C4 F#3 Bb5   a note (A4 = 440 Hz)
//   1 3 5 7 8    a tone of the chord sounding then: its root, third (a sus chord's second or
//                fourth), fifth, seventh (a minor seventh where the chord has none), octave;
//                2, 4 and 6 are the major second, fourth and major sixth above its root; in the
//                part's octave, each ' after it one octave up and each , one down
//   *            the whole chord
//   _            the note before is held one step longer (also across a bar line)
//   .            a rest
// A drum part's tokens are hits: k kick, s snare, c clap, h hat, o open hat, t low tom, m high
// tom, r rim, x crash, z shaker, several in one step ("kh"), or "." for none. Any token may
// start with ">" (an accent). A line may start with "@0.7": its notes at 0.7 of the part's
// level in that section.
//
// "chords": one to four chord names a bar ("Am", "C", "G7", "Fmaj7", "Dm7", "Bdim", "Esus4",
// "Dsus2", "Caug", "F6", "Am6", "Cadd9", "%" the bar before's). A section lasts as many bars as
// its chords line (or "bars" when it has none). "like" starts a section from another's lines
// and chords. "form" is the order the sections play in; the piece loops from its end back to
// its head, and what rings past the end sounds on over the head.

#include <cstdint>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

namespace rl {

// What a part sounds like (the sound bank's voices).
enum class Instrument : std::uint8_t {
  bass,     // a round plucked bass
  pluck,    // a plucked string
  mallet,   // a wooden bar, struck
  bell,     // a small bright bell
  lead,     // a reedy synthesiser lead with vibrato
  flute,    // a breathy whistle
  organ,    // a fairground organ, its pipes trembling
  strings,  // a bowed section, swelling in
  brass,    // a brass section, its tone opening as it sounds
  pad,      // a soft, slowly swelling chord
  kit,      // the drums and percussion
};

enum class Drum : std::uint8_t {
  kick,
  snare,
  clap,
  hat,
  open_hat,
  tom_low,
  tom_high,
  rim,
  crash,
  shaker
};

struct ScorePart {
  std::string name;
  Instrument instrument = Instrument::pad;
  float volume = 0.5f;  // 0..1, the part's level in the mix
  int octave = 4;       // where chord tones sound: the chord's root in this octave
};

struct ScoreNote {
  float beat = 0.0f;      // its start, in beats from the piece's head
  float beats = 1.0f;     // how long it is held, in beats
  float pitch = 69.0f;    // a MIDI note number (69: A4, 440 Hz); a drum part's Drum
  float velocity = 1.0f;  // the line's level times its accent
  std::uint16_t part = 0;
};

struct MusicScore {
  float tempo = 120.0f;  // beats per minute
  int meter = 4;         // beats per bar
  int bars = 0;          // of the whole form
  std::vector<ScorePart> parts;
  std::vector<ScoreNote> notes;  // by start

  float seconds_per_beat() const { return 60.0f / tempo; }
  float seconds() const { return static_cast<float>(bars * meter) * seconds_per_beat(); }

  // The score under "score" in `file`; a faulty one throws LoadError naming the field (a line's
  // error says which bar and token).
  static MusicScore load(const nlohmann::json& j, const std::string& file);
};

// Hz of a MIDI note number.
float note_frequency(float pitch);

}  // namespace rl
