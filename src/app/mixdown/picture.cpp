/*
 * Turns interleaved sound into a PNG in two passes over the pixel columns. The first averages the
 * channels to mono, takes one FFT per column and keeps the magnitudes; the second colours them,
 * which has to wait because the scale hangs on the loudest magnitude of the whole picture. Grid
 * lines go over the colours, then loudness bars, measured from the unmixed channels, fill the
 * strip below. Later drawing overwrites earlier, so the order of the steps decides what stays
 * visible.
 */
#include "app/mixdown/picture.hpp"

#include <stb/stb_image_write.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <complex>
#include <cstdint>
#include <numbers>

#include "app/windowed/sound/loudness.hpp"

namespace rl {

namespace {

constexpr int kFft = 8192;          // 5.9 Hz a bin at 48 kHz: bass notes apart
constexpr double kLowest = 32.703;  // C1
constexpr int kSemitones = 96;      // C1 to C9
constexpr int kRowsPerSemitone = 4;
constexpr int kLoudnessRows = 100;
constexpr double kRange = 80.0;  // dB from the loudest bin to black

// In place, forward and unscaled. The size must be a power of two, which kFft is: both the index
// reversal and the doubling block lengths rely on it.
void fft(std::vector<std::complex<double>>& a) {
  const std::size_t n = a.size();
  // Puts the input in bit-reversed order, with j counting from the top bit down. For n = 8, i = 1
  // pairs with j = 4 and i = 3 with j = 6; swapping only when i < j keeps a pair from being
  // swapped back.
  for (std::size_t i = 1, j = 0; i < n; ++i) {
    std::size_t bit = n >> 1;
    for (; j & bit; bit >>= 1) j ^= bit;
    j ^= bit;
    if (i < j) std::swap(a[i], a[j]);
  }
  for (std::size_t len = 2; len <= n; len <<= 1) {
    const std::complex<double> w =
        std::polar(1.0, -2.0 * std::numbers::pi / static_cast<double>(len));
    for (std::size_t i = 0; i < n; i += len) {
      std::complex<double> wk = 1.0;
      for (std::size_t k = 0; k < len / 2; ++k) {
        const std::complex<double> u = a[i + k], v = a[i + k + len / 2] * wk;
        a[i + k] = u + v;
        a[i + k + len / 2] = u - v;
        wk *= w;
      }
    }
  }
}

// Black through blue, red and yellow to white.
std::array<std::uint8_t, 3> heat(double x) {
  x = std::clamp(x, 0.0, 1.0);
  static constexpr double kStops[][3] = {
      {0, 0, 0}, {0.1, 0.1, 0.5}, {0.7, 0.1, 0.4}, {1.0, 0.6, 0.0}, {1.0, 1.0, 0.8}};
  const double at = x * 4.0;
  // At x = 1, `at` is 4; the cap keeps i + 1 inside the table, and f = 1 then gives the last stop
  // exactly.
  const int i = std::min(3, static_cast<int>(at));
  const double f = at - i;
  std::array<std::uint8_t, 3> c{};
  for (int k = 0; k < 3; ++k)
    c[static_cast<std::size_t>(k)] =
        static_cast<std::uint8_t>(255.0 * (kStops[i][k] + (kStops[i + 1][k] - kStops[i][k]) * f));
  return c;
}

}  // namespace

bool write_sound_picture(const std::string& path, const std::vector<float>& samples, int channels,
                         int rate, const PictureOptions& options) {
  const std::size_t frames = samples.size() / static_cast<std::size_t>(channels);
  std::vector<float> mono(frames);
  for (std::size_t i = 0; i < frames; ++i) {
    float s = 0.0f;
    for (int ch = 0; ch < channels; ++ch) s += samples[i * channels + ch];
    mono[i] = s / static_cast<float>(channels);
  }
  const double end = options.to > options.from ? options.to : static_cast<double>(frames) / rate;
  const int width = std::max(1, static_cast<int>((end - options.from) * options.pixels_per_second));
  const int spectrum_rows = kSemitones * kRowsPerSemitone;
  const int height = spectrum_rows + kLoudnessRows;
  std::vector<std::uint8_t> image(static_cast<std::size_t>(width * height * 3), 0);
  // Clips to the image, so callers may pass edge positions: with 3 s from 0 at 40 pixels a second,
  // the line for second 3 falls at x = 120, one past the last column.
  auto put = [&](int x, int y, std::array<std::uint8_t, 3> c) {
    if (x < 0 || y < 0 || x >= width || y >= height) return;
    std::copy(c.begin(), c.end(), image.begin() + (static_cast<std::ptrdiff_t>(y) * width + x) * 3);
  };

  // The spectrum of each column: a Hann window round its middle.
  std::vector<std::vector<float>> columns(static_cast<std::size_t>(width));
  std::vector<std::complex<double>> bins(kFft);
  double loudest = 1e-12;
  for (int x = 0; x < width; ++x) {
    const double t = options.from + (x + 0.5) / options.pixels_per_second;
    const auto middle = static_cast<std::int64_t>(t * rate);
    for (int i = 0; i < kFft; ++i) {
      const std::int64_t at = middle - kFft / 2 + i;
      const double w = 0.5 - 0.5 * std::cos(2.0 * std::numbers::pi * i / kFft);
      // Times outside the sound count as silence, so columns near its ends still get a full
      // window. Every bin is refilled here because fft() overwrote the last column's input.
      bins[static_cast<std::size_t>(i)] = at >= 0 && at < static_cast<std::int64_t>(frames)
                                              ? mono[static_cast<std::size_t>(at)] * w
                                              : 0.0;
    }
    fft(bins);
    std::vector<float>& column = columns[static_cast<std::size_t>(x)];
    column.resize(static_cast<std::size_t>(spectrum_rows));
    for (int row = 0; row < spectrum_rows; ++row) {
      // 48 rows to an octave: row 48 is 65.406 Hz, which at 48 kHz is bin 11.16, so bins 11 and 12
      // are blended.
      const double f = kLowest * std::exp2(row / static_cast<double>(kRowsPerSemitone * 12));
      const double bin = f * kFft / rate;
      const auto b = static_cast<std::size_t>(bin);
      // Rows at or above half the sample rate have no bin and keep the 0 from resize().
      if (b + 1 >= kFft / 2) continue;
      const double frac = bin - static_cast<double>(b);
      const double m = std::abs(bins[b]) * (1.0 - frac) + std::abs(bins[b + 1]) * frac;
      column[static_cast<std::size_t>(row)] = static_cast<float>(m);
      loudest = std::max(loudest, m);
    }
  }
  for (int x = 0; x < width; ++x) {
    for (int row = 0; row < spectrum_rows; ++row) {
      const double m = columns[static_cast<std::size_t>(x)][static_cast<std::size_t>(row)];
      // 40 dB below the loudest gives 0.5, the middle of the heat scale.
      const double db = 20.0 * std::log10(std::max(m, 1e-12) / loudest);
      put(x, spectrum_rows - 1 - row, heat(1.0 + db / kRange));
    }
  }
  // Grid: every C across, every second down.
  for (int c = 0; c <= kSemitones / 12; ++c)
    for (int x = 0; x < width; x += 2)
      put(x, spectrum_rows - 1 - c * 12 * kRowsPerSemitone, {90, 90, 90});
  // Starts at the first whole second in view: from 2.5 s, that is second 3, at x = 20 with 40
  // pixels a second.
  for (int s = static_cast<int>(std::ceil(options.from)); s <= static_cast<int>(end); ++s) {
    const int x = static_cast<int>((s - options.from) * options.pixels_per_second);
    const std::uint8_t v = s % 10 == 0 ? 160 : 70;
    for (int y = 0; y < height; y += s % 10 == 0 ? 1 : 3) put(x, y, {v, v, v});
  }

  // The loudness strip.
  std::vector<double> momentary;
  momentary_loudness(samples.data(), frames, channels, rate, momentary);
  for (int db = -50; db <= 0; db += 10) {
    const int y = spectrum_rows + static_cast<int>(-db / 50.0 * (kLoudnessRows - 1));
    for (int x = 0; x < width; x += 2) put(x, y, {60, 60, 90});
  }
  for (int x = 0; x < width; ++x) {
    // Each momentary value covers 400 ms and starts every 100 ms: its middle is 0.2 s in.
    const double t = options.from + (x + 0.5) / options.pixels_per_second - 0.2;
    // floor, not a plain cast, which would turn -0.5 into 0 and give columns before the first
    // value's middle a bar.
    const auto i = static_cast<std::ptrdiff_t>(std::floor(t * 10.0));
    if (i < 0 || i >= static_cast<std::ptrdiff_t>(momentary.size())) continue;
    const double l = std::clamp(momentary[static_cast<std::size_t>(i)], -50.0, 0.0);
    // -20 gives 39 rows below the strip's top; -50 or quieter still draws the bottom row.
    const int top = spectrum_rows + static_cast<int>(-l / 50.0 * (kLoudnessRows - 1));
    for (int y = top; y < height; ++y) put(x, y, {80, 200, 120});
  }
  return stbi_write_png(path.c_str(), width, height, 3, image.data(), width * 3) != 0;
}

}  // namespace rl
