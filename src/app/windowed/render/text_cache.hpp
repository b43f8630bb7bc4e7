#pragma once
// Text for the overlay: strings rendered by SDL2_ttf from a system font (DejaVu Sans, found with
// fontconfig's fc-match or at Debian's path, where the browser build packs it; no font ships in
// the repository) into GL textures, kept by string and pixel size. The clock changes once a
// second and panels rarely, so most frames hit the cache; entries not drawn for a while are
// dropped.

#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <unordered_map>

typedef struct _TTF_Font TTF_Font;

namespace rl {

class Log;

struct TextTexture {
  unsigned texture = 0;  // GL texture name
  int width = 0, height = 0;
  std::uint64_t last_used = 0;
};

class TextCache {
 public:
  // Opens the font; without one (none installed) text is not drawn and a warning says why.
  explicit TextCache(Log& log);
  ~TextCache();
  TextCache(const TextCache&) = delete;
  TextCache& operator=(const TextCache&) = delete;

  // The texture of `text` at `pixels` of line height, rendered white (tinted when drawn); null
  // when there is no font.
  const TextTexture* get(std::string_view text, int pixels);
  // Width and height in pixels without rendering.
  void measure(std::string_view text, int pixels, int& w, int& h);
  // Deletes every texture and forgets it (the renderer's rebuild after a lost context): the
  // next get() of a string renders it again. The fonts stay open.
  void drop_textures();
  // Ends a frame: frees textures unused for `frames` frames.
  void end_frame(std::uint64_t keep_frames = 120);
  std::size_t size() const { return entries_.size(); }

  // The system font file for `family` (fc-match, then well-known Debian paths); empty if none.
  static std::string find_font(const std::string& family);

 private:
  TTF_Font* font(int pixels);

  Log& log_;
  std::string font_path_;
  std::map<int, TTF_Font*> fonts_;
  std::unordered_map<std::string, TextTexture> entries_;
  std::string key_;  // reused lookup key: no allocation on a hit
  std::uint64_t frame_ = 0;
};

}  // namespace rl
