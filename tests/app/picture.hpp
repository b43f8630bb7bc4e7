#pragma once
// For the capture tests: the windowed game run offscreen, and a captured frame read back from its
// PNG (the pixels of a region that pass a colour test, the distinct colours of the frame, the
// luminance of a region to typical and to colour-blind eyes).

#include <stb_image.h>

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

namespace rl::testing {

// Colour vision: as most see, and with one kind of cone missing (Machado, Oliveira and Fernandes
// 2009, severity 1).
enum class Vision { typical, protanopia, deuteranopia };

inline float linear(unsigned char c) {
  const float v = static_cast<float>(c) / 255.0f;
  return v <= 0.04045f ? v / 12.92f : std::pow((v + 0.055f) / 1.055f, 2.4f);
}

// The relative luminance (0..1, linear) of an sRGB pixel as seen with `vision`.
inline float luminance(const unsigned char* p, Vision vision) {
  float r = linear(p[0]), g = linear(p[1]), b = linear(p[2]);
  static constexpr float kProtanopia[9] = {0.152286f, 1.052583f,  -0.204868f, 0.114503f, 0.786281f,
                                           0.099216f, -0.003882f, -0.048116f, 1.051998f};
  static constexpr float kDeuteranopia[9] = {0.367322f,  0.860646f, -0.227968f,
                                             0.280085f,  0.672501f, 0.047413f,
                                             -0.011820f, 0.042940f, 0.968881f};
  if (vision != Vision::typical) {
    const float* m = vision == Vision::protanopia ? kProtanopia : kDeuteranopia;
    const float sr = m[0] * r + m[1] * g + m[2] * b;
    const float sg = m[3] * r + m[4] * g + m[5] * b;
    const float sb = m[6] * r + m[7] * g + m[8] * b;
    r = std::clamp(sr, 0.0f, 1.0f), g = std::clamp(sg, 0.0f, 1.0f), b = std::clamp(sb, 0.0f, 1.0f);
  }
  return 0.2126f * r + 0.7152f * g + 0.0722f * b;
}

struct Picture {
  int w = 0, h = 0;
  std::vector<unsigned char> rgba;
  bool load(const std::filesystem::path& file) {
    int n = 0;
    unsigned char* p = stbi_load(file.c_str(), &w, &h, &n, 4);
    if (!p) return false;
    rgba.assign(p, p + static_cast<std::size_t>(w) * static_cast<std::size_t>(h) * 4);
    stbi_image_free(p);
    return true;
  }
  // Pixels in [x0, x1) x [y0, y1) (fractions of the picture) that pass `test`.
  template <class F>
  int count(F test, float x0 = 0, float y0 = 0, float x1 = 1, float y1 = 1) const {
    int n = 0;
    for (int y = static_cast<int>(y0 * h); y < static_cast<int>(y1 * h); ++y)
      for (int x = static_cast<int>(x0 * w); x < static_cast<int>(x1 * w); ++x) {
        const unsigned char* p = &rgba[(static_cast<std::size_t>(y) * w + x) * 4];
        n += test(p[0], p[1], p[2]);
      }
    return n;
  }
  const unsigned char* at(int x, int y) const {
    return &rgba[(static_cast<std::size_t>(y) * w + x) * 4];
  }
  // Mean luminance over pixels [x0, x1) x [y0, y1) as seen with `vision`.
  float mean_luminance(int x0, int y0, int x1, int y1, Vision vision) const {
    double sum = 0.0;
    int n = 0;
    for (int y = std::max(0, y0); y < std::min(h, y1); ++y)
      for (int x = std::max(0, x0); x < std::min(w, x1); ++x, ++n)
        sum += luminance(at(x, y), vision);
    return n ? static_cast<float>(sum / n) : 0.0f;
  }
  // How many distinct colours (quantised to 5 bits a channel): 1 for a blank frame.
  std::size_t colours() const {
    std::vector<bool> seen(1 << 15);
    std::size_t n = 0;
    for (std::size_t i = 0; i < rgba.size(); i += 4) {
      const unsigned k = (rgba[i] >> 3) << 10 | (rgba[i + 1] >> 3) << 5 | rgba[i + 2] >> 3;
      if (!seen[k]) seen[k] = true, ++n;
    }
    return n;
  }
};

// Runs the windowed game with SDL's offscreen driver, its settings under `out` and its output in
// out/log.txt; returns its exit code. Unless `multisampled`, the window has one sample a pixel:
// Mesa's software renderer draws the game's four-sample frames at 2.5 times the cost, and the
// pictures' checks hold either way.
inline int run_offscreen(const std::filesystem::path& game, const std::filesystem::path& assets,
                         const std::filesystem::path& out, const std::string& args,
                         bool multisampled = false) {
  const std::string command =
      "REDLIGHT_ASSETS='" + assets.string() + "' SDL_VIDEODRIVER=offscreen SDL_AUDIODRIVER=dummy " +
      (multisampled ? "" : "REDLIGHT_GL_SAMPLES=1 ") + "XDG_CONFIG_HOME='" + out.string() + "' '" +
      game.string() + "' --windowed " + args + " >'" + (out / "log.txt").string() + "' 2>&1";
  const int status = std::system(command.c_str());
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

}  // namespace rl::testing
