#pragma once
// Reading a JSON file of outside input (an asset, an input script, a recording): one place that
// turns an unreadable file or a syntax error into a LoadError naming the file, line and column.

#include <filesystem>
#include <string>

#include <nlohmann/json.hpp>

namespace rl {

// Throws LoadError (file = `name`) when the file cannot be read or is not JSON.
nlohmann::json read_json_file(const std::filesystem::path& path, const std::string& name);

}  // namespace rl
