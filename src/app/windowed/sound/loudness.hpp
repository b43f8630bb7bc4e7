#pragma once
// How loud a sound is to the ear, as broadcasters measure it (ITU-R BS.1770-4): the samples
// K-weighted (a high pass under 40 Hz and a shelf that lifts what lies above 2 kHz), the mean
// square in 400 ms blocks three quarters overlapped, blocks under -70 LUFS and then those 10 LU
// under the mean of the rest left out. Used to bring music to one level and by the mixdown tool
// to report a run's loudness.

#include <cstddef>
#include <vector>

namespace rl {

// Integrated loudness in LUFS of `frames` interleaved frames of `channels` channels (each
// weighted 1); -inf (the lowest double) for silence or fewer than 400 ms.
double integrated_loudness(const float* samples, std::size_t frames, int channels, int rate);

// The loudness of each 400 ms block (momentary), one value for every 100 ms step, in LUFS.
// `out` is resized; the first value covers the first 400 ms.
void momentary_loudness(const float* samples, std::size_t frames, int channels, int rate,
                        std::vector<double>& out);

}  // namespace rl
