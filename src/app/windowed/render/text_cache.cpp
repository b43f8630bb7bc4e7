/*
 * Renders strings to GL textures with SDL_ttf and keeps them for reuse. The constructor looks for
 * a font file, font opens it once per pixel size, and get returns a cached texture or makes one.
 * An empty font_path_ is the shared sign that text is off: font then gives null, get gives null
 * and measure gives 0 by 0. end_frame advances the frame count by which unused entries age.
 */
#include "app/windowed/render/text_cache.hpp"

#include <SDL.h>
#include <SDL_ttf.h>
#include "app/windowed/render/gl.hpp"

#include <array>
#include <cstdio>
#include <filesystem>

#include "platform/log.hpp"

namespace rl {

std::string TextCache::find_font(const std::string& family) {
  std::string path;
  const std::string command = "fc-match -f '%{file}' '" + family + "' 2>/dev/null";
  if (std::FILE* p = popen(command.c_str(), "r")) {
    std::array<char, 512> buffer{};
    while (std::fgets(buffer.data(), buffer.size(), p)) path += buffer.data();
    pclose(p);
  }
  std::error_code ec;
  if (!path.empty() && std::filesystem::is_regular_file(path, ec)) return path;
  for (const char* known : {"/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf",
                            "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf"}) {
    if (std::filesystem::is_regular_file(known, ec)) return known;
  }
  return {};
}

TextCache::TextCache(Log& log) : log_(log) {
  if (TTF_Init() != 0) {
    log_.warning(std::string("no text: ") + TTF_GetError());
    return;
  }
  font_path_ = find_font("DejaVu Sans:bold");
  if (font_path_.empty())
    log_.warning("no text: no font found (install fonts-dejavu-core and fontconfig)");
}

TextCache::~TextCache() {
  // Needs the GL context still current. Fonts must be closed before TTF_Quit.
  drop_textures();
  for (auto& [px, f] : fonts_) TTF_CloseFont(f);
  if (TTF_WasInit()) TTF_Quit();
}

TTF_Font* TextCache::font(int pixels) {
  if (font_path_.empty()) return nullptr;
  if (auto it = fonts_.find(pixels); it != fonts_.end()) return it->second;
  // Point size at 72 dpi equals pixels; DejaVu's line is about 1.16 of its size.
  TTF_Font* f = TTF_OpenFont(font_path_.c_str(), std::max(4, pixels * 86 / 100));
  if (!f) {
    log_.warning(std::string("no text: ") + TTF_GetError());
    // Turns text off for good, sizes already opened included, so the warning is not repeated every
    // frame.
    font_path_.clear();
    return nullptr;
  }
  fonts_[pixels] = f;
  return f;
}

void TextCache::measure(std::string_view text, int pixels, int& w, int& h) {
  w = h = 0;
  TTF_Font* f = font(pixels);
  if (!f || text.empty()) return;
  // key_ doubles as a scratch buffer here, because SDL_ttf needs a terminated string and a
  // string_view may not be one.
  key_.assign(text);
  TTF_SizeUTF8(f, key_.c_str(), &w, &h);
}

const TextTexture* TextCache::get(std::string_view text, int pixels) {
  TTF_Font* f = font(pixels);
  if (!f || text.empty()) return nullptr;
  key_.assign(text);
  // Without the separator, "a1" at size 2 and "a" at size 12 would share the key "a12".
  key_ += '\x1f';
  key_ += std::to_string(pixels);
  if (auto it = entries_.find(key_); it != entries_.end()) {
    it->second.last_used = frame_;
    return &it->second;
  }
  const std::string s(text);
  SDL_Surface* rendered = TTF_RenderUTF8_Blended(f, s.c_str(), SDL_Color{255, 255, 255, 255});
  if (!rendered) return nullptr;
  SDL_Surface* rgba = SDL_ConvertSurfaceFormat(rendered, SDL_PIXELFORMAT_RGBA32, 0);
  SDL_FreeSurface(rendered);
  if (!rgba) return nullptr;
  TextTexture t;
  t.width = rgba->w;
  t.height = rgba->h;
  t.last_used = frame_;
  glGenTextures(1, &t.texture);
  glBindTexture(GL_TEXTURE_2D, t.texture);
  glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
  // GL counts row length in pixels, and a surface row may be padded, hence pitch / 4. It is reset
  // to 0 below because the setting is global and would skew later uploads.
  glPixelStorei(GL_UNPACK_ROW_LENGTH, rgba->pitch / 4);
  glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, rgba->w, rgba->h, 0, GL_RGBA, GL_UNSIGNED_BYTE,
               rgba->pixels);
  glPixelStorei(GL_UNPACK_ROW_LENGTH, 0);
  // The default minifying filter expects mipmaps, and without them the texture would be
  // incomplete.
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
  SDL_FreeSurface(rgba);
  // The pointer must not be used once end_frame or drop_textures has erased the entry.
  return &entries_.emplace(key_, t).first->second;
}

void TextCache::drop_textures() {
  for (auto& [key, e] : entries_) glDeleteTextures(1, &e.texture);
  entries_.clear();
}

void TextCache::end_frame(std::uint64_t keep_frames) {
  ++frame_;
  // Sweeping every 60th frame lets entries outlive keep_frames a little: with 100, one last used
  // in frame 10 survives frame 60 and goes at 120.
  if (frame_ % 60 != 0) return;
  for (auto it = entries_.begin(); it != entries_.end();) {
    if (frame_ - it->second.last_used > keep_frames) {
      glDeleteTextures(1, &it->second.texture);
      it = entries_.erase(it);
    } else {
      ++it;
    }
  }
}

}  // namespace rl
