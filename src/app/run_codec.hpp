#pragma once
// The compact form of a recording: the bytes a run's link carries and the browser keeps. It holds
// exactly what the recording's JSON holds (decoded, it is the same recording, bit for bit), in a
// few bytes a second of play instead of kilobytes:
//
//   - every field is coded with an adaptive binary range coder, each kind of value with its own
//     probabilities, so what repeats (the same frame delta, the same stick, the next frame)
//     costs a small fraction of a bit;
//   - a frame delta is "as before", a whole number of 1/720 s (the front ends' frame clock
//     steps: 60, 90, 120 and 144 frames a second are all whole ticks), or its 32 bits;
//   - a stick value is "as before", a step of 1/128 of full deflection away from the stick's
//     last value (what the front ends report), or its 32 bits;
//   - numbers are written by their bit length, so small ones are short;
//   - the game it was made with (RecordingGame): its version, the fixed step, a bit for each of
//     the build's asset files (read by the run or not) with the top 16 bits of each read one's
//     fingerprint, and the whole game's fingerprint: some twenty bytes where the file names and
//     their fingerprints would take a kilobyte.
//
// Version 1, the whole payload: a version byte (1), the coded recording, and a 32-bit FNV-1a
// check of the bytes before it (little-endian), so a damaged copy is told from a valid one before
// anything is decoded. Decoding checks the recording as a recording file is checked (the same
// reader, the same messages) and refuses more frames, entries or text than kMaxRunFrames,
// kMaxRunEntries and kMaxRunText, so a crafted payload cannot make it allocate without bound.

#include <cstddef>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "app/input_recording.hpp"

namespace rl {

class AssetStore;

inline constexpr std::uint8_t kRunCodecVersion = 1;
// An hour at 100 frames a second: far above any level (a level's clock starts at 50 to 70 s).
inline constexpr std::size_t kMaxRunFrames = 360'000;
inline constexpr std::size_t kMaxRunEntries = 1'000'000;
// The longest text field (the input script a run played, as JSON).
inline constexpr std::size_t kMaxRunText = 1 << 20;
// The largest payload decoded: what the limits above allow, generously.
inline constexpr std::size_t kMaxRunBytes = std::size_t{16} << 20;

// The recording's compact bytes. The game it names (its version, fixed step, the asset files it
// read) is written against the build's `assets`: which of its files the run read, and the top 16
// bits of each one's fingerprint.
std::string encode_run(const InputRecording& recording, const AssetStore& assets);
// The recording the bytes hold; throws LoadError naming `file` (what the bytes came from), the
// field and the reason. With `known_scenes` not empty, the scenes must be among them. The files
// its game names are `assets`' own, with this build's fingerprints where they agree with the
// recorded ones (recording_plays_this_game() then tells whether it plays this game).
InputRecording decode_run(std::string_view bytes, const std::string& file, const AssetStore& assets,
                          const std::vector<std::string>& known_scenes = {});
// The asset files under `root`, by asset path, sorted: the list a run's files are named from.
std::vector<std::string> asset_listing(const std::filesystem::path& root);

}  // namespace rl
