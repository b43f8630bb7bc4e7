#pragma once
// Input recordings: what the player did in a run, frame by frame, with every frame's delta time,
// so that a headless run plays the same game again and writes the same trace.
// `redlight --record-input FILE` writes one (windowed, or headless with --input);
// `redlight --headless --replay FILE` plays it back.
//
//   {"recording": {"version": 2, "seed": 1, "scene": "Menu", "ads": "finish", "ad_seconds": 5,
//                  "offline": false,
//                  "game": "1.0", "fixed_step": 0.02,            what decided the recorded game:
//                  "files": {"scenes/Menu.json": "0f3c...", ...}, every asset file the run read
//                  "fingerprint": "9a41..."},                     and one value over all three
//    "deltas": [0.0166, 0.0171, ...],              one per engine frame, in seconds
//    "entries": [                                   each applied right before its frame, in order
//      {"frame": 12, "device": "physical", "left": [0, 1]},     a value the input library reports
//      {"frame": 12, "active": "touch"},                        the active device
//      {"frame": 40, "click_at": [640, 360], "screen": [1280, 720]},   a press on the UI (pixels)
//      {"frame": 300, "close_advert": true},                    the video advert's close button
//      {"frame": 900, "to_menu": true}],                        the pause menu's Menu button
//    "script": {"entries": [...]}}                  the input script the run played, if it did
//
// A level run (the ghost of a best run, a shared run) starts at a level's load, not at the
// program's start, and its header says where the engine's clocks and random generator stood then
// and how the run ended:
//   "start": {"frame": 1250, "in_frame": true, "time": 20.8, "app_time": 25.8,
//             "accumulator": 0.0066, "random": [4 whole numbers]},   see SceneStart
//   "time_left": 6.48                        seconds on the level's clock as it crossed the line
//
// Frames count from 0, the run's first frame. The front end records its input library's values
// as changes, in the order it feeds them (physical stick, buttons, then touch, then the active
// device); presses and advert closes come before them, as the window's events do. A run that
// played an input script keeps the script and the replay plays it again through the same driver.
//
// "version" is the format (2; a recording without one is of format 1, from before recordings
// named their game). From format 2 on, "game" is the version of the game that recorded it
// (kGameVersion), "fixed_step" the engine's fixed step in seconds, "files" the fingerprint (16 hex
// digits, 64-bit FNV-1a of the bytes) of every asset file the run read, by asset path, and
// "fingerprint" the same hash folded over the three: a replay plays the recorded game only when
// this game's version, fixed step and files are the same.

#include <cstdint>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "platform/engine.hpp"
#include "platform/input/input_script.hpp"
#include "platform/input/input_service.hpp"
#include "platform/math.hpp"

namespace rl {

// The longest test video a run or a recording may ask for, in seconds.
inline constexpr double kMaxAdSeconds = 1e6;

// The format recordings are written in, and the newest one read.
inline constexpr int kRecordingFormat = 2;
// The most asset files a recording may name.
inline constexpr std::size_t kMaxRecordedFiles = 4096;

// What decided a recorded game: the game's version, the fixed step and the asset files read.
struct RecordingGame {
  std::string version;
  float fixed_step = 0.02f;
  std::map<std::string, std::uint64_t> files;  // asset path -> fingerprint of its bytes
  // The fingerprint over all three.
  std::uint64_t fingerprint() const;
  friend bool operator==(const RecordingGame&, const RecordingGame&) = default;
};

// This game as a run in `engine` has played it so far.
RecordingGame recording_game(const Engine& engine);

struct RecordingHeader {
  int format = kRecordingFormat;      // as read; format 1 recordings carry no game
  std::optional<RecordingGame> game;  // none: a format 1 recording, or not set yet
  std::uint64_t seed = 1;
  std::string scene;  // the scene the run started in
  std::string ads = "finish";
  double ad_seconds = 5.0;
  bool offline = false;
  std::optional<SceneStart> start;  // a level run: the engine as the scene began to load
  std::optional<float> time_left;   // a level run that was won: its clock at the line
};

struct RecordedEntry {
  enum class Kind { left, right, action1, action2, active, click_at, close_advert, to_menu };
  std::uint64_t frame = 0;
  Kind kind = Kind::left;
  InputDeviceKind device = InputDeviceKind::touch;  // the device of a value; the active device
  Vec2 stick{0.0f};                                 // left, right: the stick; click_at: the point
  bool held = false;                                // action1, action2
  Vec2 screen{0.0f};                                // click_at: the screen's size in pixels
  friend bool operator==(const RecordedEntry&, const RecordedEntry&) = default;
};

struct InputRecording {
  std::string file;  // for messages
  RecordingHeader header;
  std::vector<float> deltas;
  std::vector<RecordedEntry> entries;  // by frame, in the order they were made
  std::optional<nlohmann::json> script;
};

// Reads and checks a recording; throws LoadError naming the file, the JSON path and the reason.
// With `known_scenes` not empty, the start scene and the script's scenes must be among them.
InputRecording parse_input_recording(const nlohmann::json& j, const std::string& file,
                                     const std::vector<std::string>& known_scenes = {});
InputRecording load_input_recording(const std::filesystem::path& path,
                                    const std::vector<std::string>& known_scenes = {});
// The checks of `known_scenes` alone, for a recording read before the scene list was.
void check_recording_scenes(const InputRecording& recording,
                            const std::vector<std::string>& known_scenes);
nlohmann::json to_json(const InputRecording& recording);

// Whether `recording` plays the game `assets` and this build hold: the same game version and
// fixed step, and every file it names holding the same bytes. False, with `why` saying what
// differs ("scenes/Field.json has changed since"); true for a format 1 recording (nothing to
// compare; `why` then says so).
bool recording_plays_this_game(const InputRecording& recording, const Engine& engine,
                               std::string& why);
// The JSON of an input script file a run plays (already checked), to keep in its recording;
// nothing for an empty path.
std::optional<nlohmann::json> input_script_json(const std::string& path);

// Records a run. Per frame: begin_frame() before the window's events, the presses and closes as
// they happen, then frame() right before engine.frame(dt) with the input library as it was fed
// (null when an input script fed it: the script itself is kept).
class InputRecorder {
 public:
  InputRecorder(RecordingHeader header, std::optional<nlohmann::json> script);

  void begin_frame(const InputService* input);
  void click_at(const Vec2& point, const Vec2& screen);
  void close_advert();
  // The pause menu's Menu button (the front end's own, not a scene button).
  void to_menu();
  void frame(float dt, const InputService* fed);

  const InputRecording& recording() const { return recording_; }
  // What decided the game (recording_game() at the end of the run): written with the recording.
  void set_game(RecordingGame game) { recording_.header.game = std::move(game); }
  // Writes the recording; false (and `error` says why) when the file cannot be written.
  bool save(const std::filesystem::path& path, std::string& error) const;

 private:
  struct State {
    InputDeviceKind active = InputDeviceKind::touch;
    InputDevice touch, physical;
  };
  static State read(const InputService& input);

  InputRecording recording_;
  State before_;
  std::uint64_t frame_ = 0;
};

// Plays a recording into an engine: call before_frame() right before every engine.frame() with
// the delta it returns, while !finished().
class InputReplay {
 public:
  InputReplay(Engine& engine, InputRecording recording);

  bool finished() const { return frame_ >= recording_.deltas.size(); }
  std::size_t frames() const { return recording_.deltas.size(); }
  // The coming frame's delta (0 once finished).
  float next_delta() const { return finished() ? 0.0f : recording_.deltas[frame_]; }
  // Applies the coming frame's entries (and the script's); returns the frame's delta.
  float before_frame();

 private:
  Engine& engine_;
  InputRecording recording_;
  std::optional<InputScriptDriver> script_;
  std::size_t frame_ = 0;
  std::size_t next_ = 0;
};

}  // namespace rl
