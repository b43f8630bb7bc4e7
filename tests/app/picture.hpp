#pragma once
// For the capture tests: the windowed game run offscreen, and a captured frame read back from its
// PNG (the pixels of a region that pass a colour test, or the distinct colours of the frame).

#include <stb_image.h>

#include <cstddef>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

namespace rl::testing {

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
// out/log.txt; returns its exit code.
inline int run_offscreen(const std::filesystem::path& game, const std::filesystem::path& assets,
                         const std::filesystem::path& out, const std::string& args) {
  const std::string command = "REDLIGHT_ASSETS='" + assets.string() +
                              "' SDL_VIDEODRIVER=offscreen SDL_AUDIODRIVER=dummy "
                              // The GL driver's own leaks at exit are not the game's.
                              "ASAN_OPTIONS=detect_leaks=0 "
                              "XDG_CONFIG_HOME='" +
                              out.string() + "' '" + game.string() + "' --windowed " + args +
                              " >'" + (out / "log.txt").string() + "' 2>&1";
  const int status = std::system(command.c_str());
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

}  // namespace rl::testing
