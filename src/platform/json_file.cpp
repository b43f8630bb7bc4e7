#include "platform/json_file.hpp"

#include <fstream>
#include <sstream>

#include "platform/load_error.hpp"

namespace rl {

nlohmann::json read_json_file(const std::filesystem::path& path, const std::string& name) {
  std::ifstream in(path, std::ios::binary);
  if (!in) throw LoadError(name, "", "cannot be read");
  std::stringstream buffer;
  buffer << in.rdbuf();
  try {
    return nlohmann::json::parse(buffer.str());
  } catch (const nlohmann::json::parse_error& e) {
    std::string what = e.what();
    // nlohmann's message starts with "[json.exception.parse_error.101] "; keep the useful part.
    if (auto pos = what.find("] "); pos != std::string::npos) what = what.substr(pos + 2);
    throw LoadError(name, "", "malformed JSON: " + what);
  }
}

}  // namespace rl
