/*
 * Turns a written score in JSON into one list of timed notes, sorted by beat. Parts are read
 * first, then sections, then the form, because a section's keys are checked against the part names
 * and the form plays sections already read. A section keeps its lines as text. They are turned
 * into notes once to check them, and again each time the form plays the section, at the beat it
 * has reached. Whatever breaks a rule throws a LoadError with the path of the faulty value, so a
 * score is either read whole or not at all.
 */
#include "platform/audio/music_score.hpp"

#include <algorithm>
#include <array>
#include <cctype>
#include <cmath>
#include <cstdlib>
#include <map>
#include <optional>
#include <sstream>
#include <string_view>
#include <utility>

#include "platform/load_error.hpp"

namespace rl {

namespace {

// What one score may hold: enough for minutes of music, little enough that a faulty file cannot
// ask the sound bank for hours of synthesis.
constexpr int kMaxParts = 16;
constexpr int kMaxSections = 64;
constexpr std::size_t kMaxForm = 256;
constexpr int kMaxSectionBars = 64;
constexpr int kMaxSteps = 32;  // tokens in one bar
// Checked after each section the form plays, so the list can pass this by at most one section's
// notes before the load fails.
constexpr std::size_t kMaxNotes = 65536;
constexpr float kMaxSeconds = 600.0f;
// What a ">" multiplies a note's velocity by, on top of its line's level: 0.7 becomes 0.91.
constexpr float kAccent = 1.3f;
// Pitches count semitones with C4 at 60, so octave n starts at 12 * (n + 1).
constexpr float kLowest = 12.0f;    // C0
constexpr float kHighest = 120.0f;  // C9

constexpr std::array<std::pair<Instrument, const char*>, 11> kInstruments{{
    {Instrument::bass, "bass"},
    {Instrument::pluck, "pluck"},
    {Instrument::mallet, "mallet"},
    {Instrument::bell, "bell"},
    {Instrument::lead, "lead"},
    {Instrument::flute, "flute"},
    {Instrument::organ, "organ"},
    {Instrument::strings, "strings"},
    {Instrument::brass, "brass"},
    {Instrument::pad, "pad"},
    {Instrument::kit, "kit"},
}};

// A kit token is read letter by letter through this table, so each hit needs a letter of its own.
constexpr std::array<std::pair<char, Drum>, 10> kDrums{{
    {'k', Drum::kick},
    {'s', Drum::snare},
    {'c', Drum::clap},
    {'h', Drum::hat},
    {'o', Drum::open_hat},
    {'t', Drum::tom_low},
    {'m', Drum::tom_high},
    {'r', Drum::rim},
    {'x', Drum::crash},
    {'z', Drum::shaker},
}};

// A chord: its root's pitch class (C = 0) and its tones in semitones above the root.
struct Chord {
  int root = 0;
  int third = 4;
  int fifth = 7;
  // -1 marks an absent tone, since 0 would be the root itself; code that reads these two must test
  // for >= 0.
  int seventh = -1;  // none
  int added = -1;    // a sixth or ninth on top; none
};

// Gives at least one piece, and an empty one between neighbouring separators or after a last one.
// The pieces are views into `s`, so its text must outlive them.
std::vector<std::string_view> split(std::string_view s, char by) {
  std::vector<std::string_view> out;
  std::size_t from = 0;
  for (;;) {
    const std::size_t at = s.find(by, from);
    out.push_back(
        s.substr(from, at == std::string_view::npos ? std::string_view::npos : at - from));
    if (at == std::string_view::npos) return out;
    from = at + 1;
  }
}

std::vector<std::string_view> words(std::string_view s) {
  std::vector<std::string_view> out;
  std::size_t i = 0;
  while (i < s.size()) {
    while (i < s.size() && std::isspace(static_cast<unsigned char>(s[i]))) ++i;
    const std::size_t from = i;
    while (i < s.size() && !std::isspace(static_cast<unsigned char>(s[i]))) ++i;
    if (i > from) out.push_back(s.substr(from, i - from));
  }
  return out;
}

// A line's bars, each a list of tokens; an empty line has none.
std::vector<std::vector<std::string_view>> bars_of(std::string_view line) {
  // A stray "|" makes a bar without tokens, as in "C4 | D4 |", which has three bars. It is kept
  // here so that the callers can refuse it instead of silently losing a bar.
  std::vector<std::vector<std::string_view>> bars;
  if (words(line).empty()) return bars;
  for (std::string_view bar : split(line, '|')) bars.push_back(words(bar));
  return bars;
}

// The pitch class of a note letter with its sharp or flat, and how many characters it took.
std::optional<std::pair<int, std::size_t>> pitch_class(std::string_view s) {
  static constexpr int kLetters[] = {9, 11, 0, 2, 4, 5, 7};  // A B C D E F G
  if (s.empty() || s[0] < 'A' || s[0] > 'G') return std::nullopt;
  int pc = kLetters[s[0] - 'A'];
  std::size_t used = 1;
  if (s.size() > 1 && (s[1] == '#' || s[1] == 'b')) {
    // A flat can take this to -1 (Cb) and a sharp to 12 (B#); the wrap below makes them 11 and 0.
    // The octave that is lost that way is put back in emit().
    pc += s[1] == '#' ? 1 : -1;
    used = 2;
  }
  return std::pair{(pc + 12) % 12, used};
}

// What follows the root must match one of these qualities exactly. "F#m7" takes two characters for
// root 6, then "m7" sets third 3 and seventh 10 and leaves the fifth at 7.
std::optional<Chord> parse_chord(std::string_view s) {
  const auto pc = pitch_class(s);
  if (!pc) return std::nullopt;
  Chord c;
  c.root = pc->first;
  const std::string_view q = s.substr(pc->second);
  if (q.empty()) return c;
  if (q == "m") {
    c.third = 3;
  } else if (q == "7") {
    c.seventh = 10;
  } else if (q == "m7") {
    c.third = 3;
    c.seventh = 10;
  } else if (q == "maj7") {
    c.seventh = 11;
  } else if (q == "dim") {
    c.third = 3;
    c.fifth = 6;
  } else if (q == "sus2") {
    c.third = 2;
  } else if (q == "sus4") {
    c.third = 5;
  } else if (q == "aug") {
    c.fifth = 8;
  } else if (q == "6") {
    c.added = 9;
  } else if (q == "m6") {
    c.third = 3;
    c.added = 9;
  } else if (q == "add9") {
    // The ninth is the second an octave up: 12 + 2 semitones.
    c.added = 14;
  } else {
    return std::nullopt;
  }
  return c;
}

const char* const kChordHelp =
    "expected a chord (C, Am, G7, Dm7, Fmaj7, Bdim, Esus2, Esus4, Caug, F6, Am6, Cadd9) or %";

struct Section {
  int bars = 0;
  std::vector<std::vector<Chord>> chords;  // per bar of its chord line (repeating)
  // Lines stay text, keyed by part name, because a section that is "like" this one may bring other
  // chords, and the same tokens then give other notes.
  std::map<std::string, std::string, std::less<>> lines;
};

class Reader {
 public:
  // Both arguments are held by reference and must outlive the reader.
  Reader(const nlohmann::json& j, const std::string& file) : j_(j), file_(file) {}

  // Good for one call: it moves the finished score out of the reader.
  MusicScore read() {
    if (!j_.is_object())
      fail("",
           "a score is an object {\"tempo\": ..., \"parts\": ..., \"sections\": ..., "
           "\"form\": [...]}");
    for (auto it = j_.begin(); it != j_.end(); ++it) {
      const std::string& k = it.key();
      if (k != "tempo" && k != "meter" && k != "parts" && k != "sections" && k != "form" &&
          k != "comment")
        fail("/" + k, "unknown key (a score has tempo, meter, parts, sections, form)");
    }
    score_.tempo = number("/tempo", j_, "tempo", 20.0, 300.0, std::nullopt);
    const float meter = number("/meter", j_, "meter", 2.0, 12.0, 4.0);
    score_.meter = static_cast<int>(meter);
    // A meter of 3.5 was cut to 3 above and no longer equals what was read, so it is refused
    // rather than rounded.
    if (static_cast<float>(score_.meter) != meter)
      fail("/meter", "expected a whole number of beats a bar");
    read_parts();
    read_sections();
    read_form();
    // Notes arrive section by section and, within one, line by line, so the parts must be
    // interleaved by time. The sort is stable to keep notes on the same beat in the order they
    // were added, such as a chord from its root up.
    std::stable_sort(score_.notes.begin(), score_.notes.end(),
                     [](const ScoreNote& a, const ScoreNote& b) { return a.beat < b.beat; });
    return std::move(score_);
  }

 private:
  [[noreturn]] void fail(const std::string& path, const std::string& reason) const {
    // Paths are given relative to the score and prefixed here, because the score is the "score"
    // value of a clip file.
    throw LoadError(file_, "/score" + path, reason);
  }

  // `path` is only for the error, `key` for the lookup. Without a fallback the key is required.
  float number(const std::string& path, const nlohmann::json& in, const char* key, double min,
               double max, std::optional<double> fallback) const {
    if (!in.contains(key)) {
      if (!fallback) fail(path, "missing");
      return static_cast<float>(*fallback);
    }
    const nlohmann::json& v = in[key];
    if (!v.is_number()) fail(path, "expected a number");
    const double d = v.get<double>();
    // Written as a negated "in range" so that a NaN, which fails both comparisons, is refused too.
    if (!(d >= min && d <= max)) {
      std::ostringstream s;
      s << "out of range (" << min << " to " << max << ")";
      fail(path, s.str());
    }
    return static_cast<float>(d);
  }

  void read_parts() {
    if (!j_.contains("parts") || !j_["parts"].is_object() || j_["parts"].empty())
      fail("/parts", "expected an object of parts, {\"lead\": {\"instrument\": \"lead\"}, ...}");
    if (j_["parts"].size() > kMaxParts) fail("/parts", "at most 16 parts");
    for (auto it = j_["parts"].begin(); it != j_["parts"].end(); ++it) {
      const std::string path = "/parts/" + it.key();
      const nlohmann::json& p = it.value();
      if (!p.is_object()) fail(path, "expected an object {\"instrument\": ...}");
      for (auto k = p.begin(); k != p.end(); ++k)
        if (k.key() != "instrument" && k.key() != "volume" && k.key() != "octave")
          fail(path + "/" + k.key(), "unknown key (a part has instrument, volume, octave)");
      // A section mixes its own keys with part names in one object, so a part with one of these
      // names could not be told from the key.
      if (it.key() == "chords" || it.key() == "bars" || it.key() == "like")
        fail(path, "a part cannot be called chords, bars or like (a section's own keys)");
      ScorePart part;
      part.name = it.key();
      // A missing instrument, one that is not a string and an unknown name all end in the same
      // error, which lists the valid names.
      const nlohmann::json* instrument = p.contains("instrument") ? &p["instrument"] : nullptr;
      bool known = false;
      for (const auto& [value, name] : kInstruments) {
        if (instrument && instrument->is_string() && *instrument == name) {
          part.instrument = value;
          known = true;
        }
      }
      if (!known) {
        std::string names;
        for (const auto& [value, name] : kInstruments) names += std::string(" ") + name;
        fail(path + "/instrument", "expected one of:" + names);
      }
      part.volume = number(path + "/volume", p, "volume", 0.0, 1.0, 0.5);
      const double octave = number(path + "/octave", p, "octave", 0.0, 8.0,
                                   part.instrument == Instrument::bass ? 2.0 : 4.0);
      part.octave = static_cast<int>(octave);
      if (part.octave != octave) fail(path + "/octave", "expected a whole octave, 0 to 8");
      // A part's position in this list is the number its notes carry, so the list must not be
      // reordered once notes exist.
      score_.parts.push_back(std::move(part));
    }
  }

  int part_index(std::string_view name) const {
    for (std::size_t i = 0; i < score_.parts.size(); ++i)
      if (score_.parts[i].name == name) return static_cast<int>(i);
    return -1;
  }

  void read_sections() {
    if (!j_.contains("sections") || !j_["sections"].is_object() || j_["sections"].empty())
      fail("/sections", "expected an object of sections, {\"verse\": {\"chords\": ...}, ...}");
    if (j_["sections"].size() > kMaxSections) fail("/sections", "at most 64 sections");
    for (auto it = j_["sections"].begin(); it != j_["sections"].end(); ++it) section(it.key());
  }

  // The section `name`, read once (a "like" reads its model first; a ring of them is refused).
  const Section& section(const std::string& name) {
    // A section that served as a model for an earlier one is already here and is not read again.
    if (auto done = sections_.find(name); done != sections_.end()) return done->second;
    const std::string path = "/sections/" + name;
    const nlohmann::json& s = j_["sections"][name];
    if (!s.is_object()) fail(path, "expected an object {\"chords\": ..., \"PART\": \"...\"}");
    Section out;
    if (s.contains("like")) {
      const nlohmann::json& like = s["like"];
      if (!like.is_string() || !j_["sections"].contains(like.get<std::string>()))
        fail(path + "/like", "expected the name of another section");
      // The section's own name goes on the list before the search, so that being like itself also
      // counts as a ring. With a like b and b like a, reading b finds a on the list and fails
      // instead of recursing forever.
      reading_.push_back(name);
      if (std::find(reading_.begin(), reading_.end(), like.get<std::string>()) != reading_.end())
        fail(path + "/like", "sections are like each other in a ring");
      // Starts from a copy of the finished model; the keys below then replace what they name and
      // leave the rest.
      out = section(like.get<std::string>());
      reading_.pop_back();
    }
    for (auto it = s.begin(); it != s.end(); ++it) {
      const std::string& k = it.key();
      if (k == "like" || k == "bars") continue;
      if (k != "chords" && part_index(k) < 0) {
        std::string parts;
        for (const ScorePart& p : score_.parts) parts += ", " + p.name;
        fail(path + "/" + k, "unknown key (a section has like, bars, chords" + parts + ")");
      }
      if (!it.value().is_string()) fail(path + "/" + k, "expected a line of tokens (a string)");
      // Replaces the inherited line whole. An empty string silences a part the model plays.
      if (k != "chords") out.lines[k] = it.value().get<std::string>();
    }
    if (s.contains("chords")) {
      // Without this the new bars would be added after the model's, and a "%" in bar 1 would pick
      // up the model's last chord.
      out.chords.clear();
      // The loop above has already refused a chord line that is not a string. The bars are views
      // into this copy, so it must stay alive while they are read.
      const std::string line = s["chords"].get<std::string>();
      const auto bars = bars_of(line);
      for (std::size_t b = 0; b < bars.size(); ++b) {
        if (bars[b].empty() || bars[b].size() > 4)
          fail(path + "/chords", "bar " + std::to_string(b + 1) + ": one to four chords a bar");
        std::vector<Chord> bar;
        for (std::string_view name : bars[b]) {
          if (name == "%") {
            if (out.chords.empty() && bar.empty())
              fail(path + "/chords", "bar 1: % repeats the bar before, and there is none");
            // "%" stands for one chord, the last one read, even across a bar line: in "C G | % F"
            // the second bar is G, then F.
            bar.push_back(bar.empty() ? out.chords.back().back() : bar.back());
            continue;
          }
          const auto chord = parse_chord(name);
          if (!chord)
            fail(path + "/chords",
                 "bar " + std::to_string(b + 1) + ", \"" + std::string(name) + "\": " + kChordHelp);
          bar.push_back(*chord);
        }
        out.chords.push_back(std::move(bar));
      }
      // New chords also replace an inherited bar count; an explicit "bars" below has the last
      // word. Four bars of chords with "bars": 8 go round twice.
      out.bars = static_cast<int>(out.chords.size());
    }
    if (s.contains("bars")) {
      out.bars = static_cast<int>(number(path + "/bars", s, "bars", 1.0, kMaxSectionBars, 1.0));
      if (out.bars != s["bars"].get<double>()) fail(path + "/bars", "expected a whole number");
    }
    // Bars are still 0 here when neither the section nor a model gave any, or when the chord line
    // is empty.
    if (out.bars <= 0) fail(path, "a section needs its chords or its number of bars");
    if (out.bars > kMaxSectionBars) fail(path + "/chords", "at most 64 bars a section");
    if (!out.chords.empty() && out.bars % static_cast<int>(out.chords.size()) != 0)
      fail(path + "/chords", "its bars must divide the section's " + std::to_string(out.bars));
    // Every line is checked here, once, whether the form plays the section or not.
    for (const auto& [part, line] : out.lines) {
      // The notes are thrown away; only the errors matter. Inherited lines are checked again too,
      // as they may not fit this section's own bars or chords.
      std::vector<ScoreNote> scratch;
      emit(out, path + "/" + part, part, line, 0.0f, scratch);
    }
    // The map does not move its entries when it grows, so the reference stays valid while more
    // sections are read.
    return sections_.emplace(name, std::move(out)).first->second;
  }

  void read_form() {
    if (!j_.contains("form") || !j_["form"].is_array() || j_["form"].empty())
      fail("/form", "expected the sections in the order they play, [\"intro\", \"verse\", ...]");
    if (j_["form"].size() > kMaxForm) fail("/form", "at most 256 sections in the form");
    float beat = 0.0f;
    for (std::size_t i = 0; i < j_["form"].size(); ++i) {
      const nlohmann::json& name = j_["form"][i];
      const std::string path = "/form/" + std::to_string(i);
      if (!name.is_string() || !sections_.contains(name.get<std::string>()))
        fail(path, "expected the name of a section");
      const std::string n = name.get<std::string>();
      const Section& s = sections_.find(n)->second;
      // Every line starts at the same beat, so the parts of a section sound together.
      for (const auto& [part, line] : s.lines)
        emit(s, "/sections/" + n + "/" + part, part, line, beat, score_.notes);
      if (score_.notes.size() > kMaxNotes) fail("/form", "more than 65,536 notes");
      score_.bars += s.bars;
      // The next section starts where this one's bars end, whatever its notes do: 8 bars of 4
      // beats move it on by 32.
      beat += static_cast<float>(s.bars * score_.meter);
      if (score_.seconds() > kMaxSeconds) fail(path, "the piece would last over 10 minutes");
    }
  }

  // The chord sounding `beat` beats into the section.
  const Chord* chord_at(const Section& s, float beat) const {
    if (s.chords.empty()) return nullptr;
    const int bar = static_cast<int>(beat / static_cast<float>(score_.meter));
    // A chord line shorter than the section starts over.
    const std::vector<Chord>& chords = s.chords[static_cast<std::size_t>(bar) % s.chords.size()];
    const float into = beat / static_cast<float>(score_.meter) - static_cast<float>(bar);
    // The chords of a bar share it evenly. With 4 beats and two chords, beat 6 is bar 1, half way
    // in, and 0.5 * 2 picks the second chord. The minimum keeps the index in range should the
    // fraction round up to 1.
    const auto i = std::min(chords.size() - 1, static_cast<std::size_t>(into * chords.size()));
    return &chords[i];
  }

  // The notes of one line of section `s` started at `at` beats, added to `out`.
  void emit(const Section& s, const std::string& path, const std::string& part_name,
            const std::string& line, float at, std::vector<ScoreNote>& out) const {
    // The name must be that of a known part: a -1 would be cast to a huge index. section() refuses
    // other keys before a line gets here.
    const auto part = static_cast<std::uint16_t>(part_index(part_name));
    const ScorePart& p = score_.parts[part];
    const bool drums = p.instrument == Instrument::kit;
    std::string_view text = line;
    float level = 1.0f;
    // "@0.7" before the first token: the line's level.
    if (const auto first = words(text); !first.empty() && first[0].starts_with('@')) {
      // Copied because strtof needs a terminated string, which a view into the line is not.
      const std::string value(first[0].substr(1));
      char* end = nullptr;
      level = std::strtof(value.c_str(), &end);
      // The whole token must be a number, so "@", "@0.7x" and "@0.7|C4" are all refused; the level
      // needs a space after it.
      if (value.empty() || *end != '\0' || !(level >= 0.0f && level <= 2.0f))
        fail(path, "\"" + std::string(first[0]) + "\": a line's level is @ and 0 to 2 (\"@0.7\")");
      // The token is a view into `text`, so the pointer difference is the blank space before it: "
      // @0.7 C4" loses 2 + 4 characters.
      text.remove_prefix(static_cast<std::size_t>(first[0].data() - text.data()) + first[0].size());
    }
    const auto bars = bars_of(text);
    if (bars.empty()) return;  // an empty line: the part rests in this section
    if (s.bars % static_cast<int>(bars.size()) != 0)
      fail(path, "has " + std::to_string(bars.size()) + " bars; the section has " +
                     std::to_string(s.bars) + " (a line repeats, so its bars must divide them)");
    // Indices rather than pointers, since `out` may reallocate as it grows. The list outlives the
    // bar, so a hold can cross a bar line, but each call starts with it empty, so no hold reaches
    // back into the section before.
    std::vector<std::size_t> held;  // the notes a "_" lengthens
    for (int bar = 0; bar < s.bars; ++bar) {
      const auto b = static_cast<std::size_t>(bar) % bars.size();
      const std::vector<std::string_view>& tokens = bars[b];
      auto where = [&](std::size_t t) {
        // Counts bars within the written line, not the section, so the number matches the text
        // even when a fault shows only on a later repeat.
        return "bar " + std::to_string(b + 1) + ", token " + std::to_string(t + 1) + " (\"" +
               std::string(tokens[t]) + "\")";
      };
      if (tokens.empty() || tokens.size() > kMaxSteps)
        fail(path, "bar " + std::to_string(b + 1) + ": one to 32 tokens a bar");
      // The tokens of a bar share its beats evenly: eight tokens in a bar of 4 beats are half a
      // beat each, and the fourth of them in the second bar falls on 4 + 1.5 = 5.5.
      const float step = static_cast<float>(score_.meter) / static_cast<float>(tokens.size());
      for (std::size_t t = 0; t < tokens.size(); ++t) {
        std::string_view token = tokens[t];
        const float beat = static_cast<float>(bar * score_.meter) + step * static_cast<float>(t);
        if (token == "_") {
          if (drums) fail(path, where(t) + ": drums are struck, not held");
          if (held.empty()) fail(path, where(t) + ": a hold with no note before it");
          // Lengthens every note of the last token, so a held "*" keeps its whole chord. In 4
          // beats, "C4 _ _ E4" makes C4 last 3 beats and puts E4 on beat 3.
          for (std::size_t n : held) out[n].beats += step;
          continue;
        }
        // Anything but a hold ends the hold, a rest included: "C4 . _" is an error.
        held.clear();
        if (token == ".") continue;
        float velocity = level;
        if (token.starts_with('>')) {
          velocity *= kAccent;
          token.remove_prefix(1);
        }
        auto add = [&](float pitch) {
          // For a kit the pitch is a Drum value, so the range of notes does not apply.
          if (!drums && (pitch < kLowest || pitch > kHighest))
            fail(path, where(t) + ": beyond the notes a part can play (C0 to C9)");
          // Must come before the push: the size now is the index the new note will get.
          held.push_back(out.size());
          out.push_back(ScoreNote{.beat = at + beat,
                                  .beats = step,
                                  .pitch = pitch,
                                  .velocity = velocity,
                                  .part = part});
        };
        if (drums) {
          if (token.empty()) fail(path, where(t) + ": an accent of no hit");
          // The letters of one token strike together: "kh" is a kick and a hat on the same beat.
          for (char c : token) {
            const auto* hit = std::find_if(kDrums.begin(), kDrums.end(),
                                           [c](const auto& d) { return d.first == c; });
            if (hit == kDrums.end())
              fail(path, where(t) +
                             ": expected hits (k kick, s snare, c clap, h hat, o open hat, t low "
                             "tom, m high tom, r rim, x crash, z shaker) or \".\"");
            add(static_cast<float>(hit->second));
          }
          held.clear();
          continue;
        }
        // A token that starts with A to G is a fixed note. It uses neither the chord nor the
        // part's octave, so it also works in a section without chords.
        if (const auto pc = pitch_class(token)) {
          const std::string_view octave = token.substr(pc->second);
          if (octave.size() != 1 || octave[0] < '0' || octave[0] > '8')
            fail(path, where(t) + ": a note names its octave, 0 to 8 (C4, F#3, Bb5)");
          // A pitch class below C's (Cb) or above B's (B#) belongs to the next octave over.
          int midi = 12 * (octave[0] - '0' + 1) + pc->first;
          // Octaves turn over at C. For Cb4 the sum is 60 + 11 = 71, and taking 12 off gives 59,
          // just below C4; B#4 comes out as 60 and is raised to 72, just above B4.
          if (token[0] == 'C' && pc->second == 2 && token[1] == 'b') midi -= 12;
          if (token[0] == 'B' && pc->second == 2 && token[1] == '#') midi += 12;
          add(static_cast<float>(midi));
          continue;
        }
        const Chord* chord = chord_at(s, beat);
        std::string_view degree = token;
        int shift = 0;
        // Marks add up, so "1''" is two octaves higher.
        while (!degree.empty() && (degree.back() == '\'' || degree.back() == ',')) {
          shift += degree.back() == '\'' ? 12 : -12;
          degree.remove_suffix(1);
        }
        const bool tone = degree.size() == 1 && degree[0] >= '1' && degree[0] <= '8';
        if (!tone && degree != "*")
          fail(path, where(t) +
                         ": expected a note (C4, F#3, Bb5), a chord tone (1 to 8, ' up, , down), "
                         "\"*\", \"_\" or \".\"");
        // Tested only once the token is known to be a chord tone, so a mistyped token gets the
        // error about tokens instead.
        if (!chord) fail(path, where(t) + ": a chord tone in a section without chords");
        // Tones stack upwards from the chord's root in the part's octave and are not folded back
        // into it: G in octave 4 is 67, and its fifth is 74, already in octave 5.
        const int root = 12 * (p.octave + 1) + chord->root + shift;
        if (degree == "*") {
          // Sounds each tone the chord has: G7 in octave 4 gives 67, 71, 74 and 77, with the
          // absent added tone skipped.
          for (int i : {0, chord->third, chord->fifth, chord->seventh, chord->added})
            if (i >= 0) add(static_cast<float>(root + i));
          continue;
        }
        // Indexed by the digit. 2, 4, 6 and 8 are fixed steps above the root whatever the chord;
        // the entries for 3, 5 and 7 are replaced by the chord's own tones below.
        static constexpr int kDegrees[] = {0, 0, 2, 0, 5, 0, 9, 0, 12};
        int semis = kDegrees[degree[0] - '0'];
        if (degree[0] == '3') semis = chord->third;
        if (degree[0] == '5') semis = chord->fifth;
        // A chord without a seventh still answers "7", with 10 semitones: over a plain C in octave
        // 4 that is 70.
        if (degree[0] == '7') semis = chord->seventh >= 0 ? chord->seventh : 10;
        add(static_cast<float>(root + semis));
      }
    }
  }

  const nlohmann::json& j_;
  const std::string& file_;
  MusicScore score_;
  std::map<std::string, Section, std::less<>> sections_;
  std::vector<std::string> reading_;  // the sections whose "like" is being read, outermost first
};

}  // namespace

// The reader lives only for this call, so the references it holds to both arguments do not outlast
// them.
MusicScore MusicScore::load(const nlohmann::json& j, const std::string& file) {
  return Reader(j, file).read();
}

// Equal temperament around A4, pitch 69 at 440 Hz, each 12 semitones doubling the frequency: 81
// gives 880. A kit note's pitch is a Drum value and has no place here.
float note_frequency(float pitch) {
  return 440.0f * std::exp2((pitch - 69.0f) / 12.0f);
}

}  // namespace rl
