#pragma once
// A picture of a mixed sound, to look at what is heard: a spectrogram on a scale of notes
// (a faint line at every C, from C1 at the bottom to C9 at the top; a faint line every second,
// a brighter one every ten), and under it the momentary loudness (-50 to 0 LUFS, a line every
// 10 LU). Written as a PNG.

#include <string>
#include <vector>

namespace rl {

struct PictureOptions {
  double from = 0.0;  // seconds into the sound
  double to = -1.0;   // below `from`: to the end
  double pixels_per_second = 40.0;
};

// `samples`: interleaved frames of `channels` channels at `rate`. False when the file cannot be
// written.
bool write_sound_picture(const std::string& path, const std::vector<float>& samples, int channels,
                         int rate, const PictureOptions& options);

}  // namespace rl
