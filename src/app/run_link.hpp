#pragma once
// A run's link: the game page's address with the run's compact bytes (run_codec.hpp) in the
// fragment, written in URL-safe base64 without padding:
//
//   http://192.168.1.20:8080/#run=AQAB9x...
//
// The fragment never leaves the browser, so no server keeps or even sees the run: opening the
// link is enough to watch it. `redlight --replay` takes a link as well as a recording file. A
// link is outside input: it is read under a length limit and every fault is a LoadError naming
// the link, the field and the reason, before any game starts.

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "app/input_recording.hpp"

namespace rl {

class AssetStore;

inline constexpr std::string_view kRunFragment = "#run=";
// The longest link read: what a browser's address bar holds.
inline constexpr std::size_t kMaxLinkLength = std::size_t{2} << 20;

// The link to `recording` on the page at `page` (its fragment, if any, replaced); its game is
// written against the build's `assets` (run_codec.hpp).
std::string run_link(std::string_view page, const InputRecording& recording,
                     const AssetStore& assets);
// Whether `text` is a run's link (or just its fragment, "#run=..." or "run=..."), not a file.
bool is_run_link(std::string_view text);
// The run a link carries; throws LoadError ("link: ...": what is wrong, and where in the run).
// With `known_scenes` not empty, the run's scenes must be among them.
InputRecording parse_run_link(std::string_view link, const AssetStore& assets,
                              const std::vector<std::string>& known_scenes = {});

// What `redlight --replay` was given: a run's link, or else a recording file.
InputRecording load_run(const std::string& link_or_file, const AssetStore& assets,
                        const std::vector<std::string>& known_scenes = {});
// What messages call it: "link" for a link, else the file's name.
std::string run_source_name(const std::string& link_or_file);

// The page a link made on this machine opens: $REDLIGHT_PAGE, or else the address
// `make serve-web` serves the game at.
std::string default_share_page();
// `redlight --share`: prints the link to the run recorded in `link_or_file` on `page`; returns
// the exit code (1, with the reason printed, when the run cannot be read).
int print_share_link(const std::string& link_or_file, const std::string& page);

// A run's bytes as its link writes them (platform/base64.hpp's url form).
std::string url_base64(std::string_view bytes);

}  // namespace rl
