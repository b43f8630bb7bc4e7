#pragma once
// Small texts the game keeps between runs under a name (the settings, the best runs). Natively
// each is the file NAME in the settings folder ($XDG_CONFIG_HOME/redlight/, or
// ~/.config/redlight/), replaced whole (written beside, synced, renamed); in a browser the page's
// storage (localStorage "redlight.NAME"), written at once, so a page closed right after keeps it.
// A name is letters, digits, '.', '_' and '-' (not starting with '.'): it never leads to another
// folder.

#include <cstddef>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace rl {

// True for a name the store takes.
bool valid_stored_name(std::string_view name);

// The settings folder of this machine ("" when neither XDG_CONFIG_HOME nor HOME is set, and in a
// browser, which keeps no folder).
std::filesystem::path stored_text_folder();

// The text kept under `name`: nullopt, with `error` empty, when none is kept; nullopt with `error`
// saying why when it cannot be read (more than `max_bytes`, not a regular file, storage refused).
std::optional<std::string> read_stored_text(std::string_view name, std::size_t max_bytes,
                                            std::string& error);

// Keeps `text` under `name`, replacing what was kept; false with `error` saying why (the old
// text is then kept as it was).
bool write_stored_text(std::string_view name, std::string_view text, std::string& error);

}  // namespace rl
