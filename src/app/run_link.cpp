/*
 * Packs a recording into a URL whose fragment carries its coded bytes, and reads such a URL back.
 * Making a link runs encode_run, then url_base64, then joins the result to the page; reading one
 * trims the text, checks its length, finds the payload, undoes the base64 and hands the bytes to
 * decode_run. load_run and run_source_name both decide between link and file through is_run_link,
 * so a message's name matches the way the run was read. No state is kept between calls.
 */
#include "app/run_link.hpp"

#include <cctype>
#include <cstdlib>
#include <iostream>
#include <span>

#include "app/run_codec.hpp"
#include "platform/assets.hpp"
#include "platform/base64.hpp"
#include "platform/load_error.hpp"

namespace rl {

namespace {

constexpr const char* kLinkName = "link";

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
  // The full fragment counts wherever it stands, so a file path containing "#run=" is taken for a
  // link.
  const std::size_t at = text.find(kRunFragment);
  if (at != std::string_view::npos) return at + kRunFragment.size();
  // Without the '#', the text must begin with it: "run=AQ" gives 4, while "old/run=1.json" is
  // still a file.
  const std::string_view bare = kRunFragment.substr(1);  // "run=", the fragment without its '#'
  return text.starts_with(bare) ? bare.size() : std::string_view::npos;
}

}  // namespace

std::string url_base64(std::string_view bytes) {
  return base64_encode(std::span(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()),
                       Base64::url);
}

std::string run_link(std::string_view page, const InputRecording& recording,
                     const AssetStore& assets) {
  // Cutting the page at its first '#' lets another run's link serve as the page, and leaves one
  // fragment in the result.
  const std::size_t hash = page.find('#');
  if (hash != std::string_view::npos) page = page.substr(0, hash);
  return std::string(page) + std::string(kRunFragment) + url_base64(encode_run(recording, assets));
}

bool is_run_link(std::string_view text) {
  return run_start(trimmed(text)) != std::string_view::npos;
}

InputRecording parse_run_link(std::string_view link, const AssetStore& assets,
                              const std::vector<std::string>& known_scenes) {
  link = trimmed(link);
  // Checked before decoding, so the length of the input bounds what the base64 step has to hold.
  if (link.size() > kMaxLinkLength)
    throw LoadError(
        kLinkName, "",
        "longer than " + std::to_string(kMaxLinkLength) + " characters, more than any run's link");
  const std::size_t start = run_start(link);
  if (start == std::string_view::npos)
    throw LoadError(kLinkName, "", "no run in it (a run's link has \"#run=\" in it)");
  const std::string_view text = link.substr(start);
  std::vector<std::uint8_t> bytes;
  std::size_t bad = 0;
  if (!base64_decode(text, bytes, bad, Base64::url)) {
    // The space stands in when `bad` is past the end; it is neither printable here nor in the
    // alphabet, so no character is quoted.
    const char c = bad < text.size() ? text[bad] : ' ';
    const bool printable_char = c > ' ' && c < 0x7f;
    const bool in_alphabet = std::isalnum(static_cast<unsigned char>(c)) || c == '-' || c == '_';
    // A last character that is in the alphabet yet refused points to a wrong length, not a wrong
    // character. Otherwise the position counts from 1 in the trimmed link: for "#run=AQ*B", start
    // 5 and bad 2 give 8.
    throw LoadError(kLinkName, "",
                    bad + 1 == text.size() && in_alphabet
                        ? "cut short or with a character too many (copy the whole link)"
                        : std::string("a character no run's link holds") +
                              (printable_char ? std::string(" ('") + c + "')" : std::string()) +
                              " at " + std::to_string(start + bad + 1) + " (copy the whole link)");
  }
  return decode_run(std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()),
                    kLinkName, assets, known_scenes);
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
  // A variable set to the empty string counts as unset.
  const char* page = std::getenv("REDLIGHT_PAGE");
  return page && *page ? page : "http://localhost:8080/";
}

int print_share_link(const std::string& link_or_file, const std::string& page) {
  try {
    // Built inside the try so that a LoadError from opening the assets also ends in exit code 1.
    // Other exceptions pass through.
    const AssetStore assets(default_assets_root());
    std::cout << run_link(page, load_run(link_or_file, assets), assets) << "\n";
    return 0;
  } catch (const LoadError& e) {
    std::cerr << "redlight: " << e.what() << "\n";
    return 1;
  }
}

}  // namespace rl
