#include "app/run_link.hpp"

#include <array>
#include <cstdlib>
#include <iostream>

#include "app/run_codec.hpp"
#include "platform/assets.hpp"
#include "platform/load_error.hpp"

namespace rl {

namespace {

constexpr char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789-_";
constexpr const char* kLinkName = "link";

constexpr std::array<std::int8_t, 256> decoding_table() {
  std::array<std::int8_t, 256> t{};
  for (auto& v : t) v = -1;
  for (int i = 0; i < 64; ++i)
    t[static_cast<std::uint8_t>(kAlphabet[i])] = static_cast<std::int8_t>(i);
  return t;
}
constexpr auto kDecoding = decoding_table();

std::string_view trimmed(std::string_view s) {
  while (!s.empty() &&
         (s.front() == ' ' || s.front() == '\t' || s.front() == '\n' || s.front() == '\r'))
    s.remove_prefix(1);
  while (!s.empty() &&
         (s.back() == ' ' || s.back() == '\t' || s.back() == '\n' || s.back() == '\r'))
    s.remove_suffix(1);
  return s;
}

// The fragment's run text, or npos when there is none.
std::size_t run_start(std::string_view text) {
  const std::size_t at = text.find(kRunFragment);
  if (at != std::string_view::npos) return at + kRunFragment.size();
  const std::string_view bare = kRunFragment.substr(1);  // "run=", the fragment without its '#'
  return text.starts_with(bare) ? bare.size() : std::string_view::npos;
}

}  // namespace

std::string base64url(std::string_view bytes) {
  std::string out;
  out.reserve((bytes.size() * 4 + 2) / 3);
  std::size_t i = 0;
  auto byte = [&bytes](std::size_t k) {
    return static_cast<std::uint32_t>(static_cast<std::uint8_t>(bytes[k]));
  };
  for (; i + 3 <= bytes.size(); i += 3) {
    const std::uint32_t v = byte(i) << 16 | byte(i + 1) << 8 | byte(i + 2);
    for (int s = 18; s >= 0; s -= 6) out.push_back(kAlphabet[(v >> s) & 63u]);
  }
  if (const std::size_t rest = bytes.size() - i; rest > 0) {
    const std::uint32_t v = byte(i) << 16 | (rest > 1 ? byte(i + 1) << 8 : 0);
    out.push_back(kAlphabet[(v >> 18) & 63u]);
    out.push_back(kAlphabet[(v >> 12) & 63u]);
    if (rest > 1) out.push_back(kAlphabet[(v >> 6) & 63u]);
  }
  return out;
}

bool from_base64url(std::string_view text, std::string& bytes, std::size_t& bad) {
  bytes.clear();
  bytes.reserve(text.size() * 3 / 4);
  std::uint32_t acc = 0;
  int bits = 0;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const std::int8_t v = kDecoding[static_cast<std::uint8_t>(text[i])];
    if (v < 0) {
      bad = i;
      return false;
    }
    acc = (acc << 6) | static_cast<std::uint32_t>(v);
    bits += 6;
    if (bits >= 8) {
      bits -= 8;
      bytes.push_back(static_cast<char>((acc >> bits) & 0xffu));
    }
  }
  // One character over a whole group holds no byte; the bits left over are padding and must be
  // zero. Either way the text is not what an encoder writes.
  if (text.size() % 4 == 1 || (bits > 0 && (acc & ((1u << bits) - 1)) != 0)) {
    bad = text.size() - 1;
    return false;
  }
  return true;
}

std::string run_link(std::string_view page, const InputRecording& recording,
                     const AssetStore& assets) {
  const std::size_t hash = page.find('#');
  if (hash != std::string_view::npos) page = page.substr(0, hash);
  return std::string(page) + std::string(kRunFragment) + base64url(encode_run(recording, assets));
}

bool is_run_link(std::string_view text) {
  return run_start(trimmed(text)) != std::string_view::npos;
}

InputRecording parse_run_link(std::string_view link, const AssetStore& assets,
                              const std::vector<std::string>& known_scenes) {
  link = trimmed(link);
  if (link.size() > kMaxLinkLength)
    throw LoadError(
        kLinkName, "",
        "longer than " + std::to_string(kMaxLinkLength) + " characters, more than any run's link");
  const std::size_t start = run_start(link);
  if (start == std::string_view::npos)
    throw LoadError(kLinkName, "", "no run in it (a run's link has \"#run=\" in it)");
  const std::string_view text = link.substr(start);
  std::string bytes;
  std::size_t bad = 0;
  if (!from_base64url(text, bytes, bad)) {
    const char c = bad < text.size() ? text[bad] : ' ';
    const bool printable_char = c > ' ' && c < 0x7f;
    throw LoadError(
        kLinkName, "",
        bad + 1 == text.size() && (printable_char && kDecoding[static_cast<std::uint8_t>(c)] >= 0)
            ? "cut short or with a character too many (copy the whole link)"
            : std::string("a character no run's link holds") +
                  (printable_char ? std::string(" ('") + c + "')" : std::string()) + " at " +
                  std::to_string(start + bad + 1) + " (copy the whole link)");
  }
  return decode_run(bytes, kLinkName, assets, known_scenes);
}

InputRecording load_run(const std::string& link_or_file, const AssetStore& assets,
                        const std::vector<std::string>& known_scenes) {
  return is_run_link(link_or_file) ? parse_run_link(link_or_file, assets, known_scenes)
                                   : load_input_recording(link_or_file, known_scenes);
}

std::string run_source_name(const std::string& link_or_file) {
  return is_run_link(link_or_file) ? kLinkName : printable(link_or_file);
}

std::string default_share_page() {
  const char* page = std::getenv("REDLIGHT_PAGE");
  return page && *page ? page : "http://localhost:8080/";
}

int print_share_link(const std::string& link_or_file, const std::string& page) {
  try {
    const AssetStore assets(default_assets_root());
    std::cout << run_link(page, load_run(link_or_file, assets), assets) << "\n";
    return 0;
  } catch (const LoadError& e) {
    std::cerr << "redlight: " << e.what() << "\n";
    return 1;
  }
}

}  // namespace rl
