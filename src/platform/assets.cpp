#include "platform/assets.hpp"
#include "platform/fingerprint.hpp"
#include "platform/json_file.hpp"

#include <cstdlib>
#include <system_error>
#include <vector>

namespace rl {

namespace fs = std::filesystem;

AssetStore::AssetStore(fs::path root) {
  std::error_code ec;
  root_ = fs::weakly_canonical(root, ec);
  if (ec) root_ = root;
}

fs::path AssetStore::resolve(std::string_view asset_path, const std::string& referrer,
                             const std::string& json_path) const {
  const std::string file = referrer.empty() ? std::string(asset_path) : referrer;
  if (asset_path.empty()) throw LoadError(file, json_path, "empty asset path");
  fs::path rel(asset_path);
  if (rel.is_absolute() || rel.has_root_name() || rel.has_root_directory())
    throw LoadError(
        file, json_path,
        "asset path \"" + std::string(asset_path) + "\" must be relative to the assets folder");
  for (const auto& part : rel) {
    if (part == "..")
      throw LoadError(file, json_path,
                      "asset path \"" + std::string(asset_path) + "\" leaves the assets folder");
  }
  std::error_code ec;
  fs::path full = fs::weakly_canonical(root_ / rel, ec);
  if (ec) full = root_ / rel;
  // A link inside the assets folder must not lead out of it either.
  auto [root_end, full_it] = std::mismatch(root_.begin(), root_.end(), full.begin(), full.end());
  if (root_end != root_.end())
    throw LoadError(file, json_path,
                    "asset path \"" + std::string(asset_path) + "\" leaves the assets folder");
  if (!fs::is_regular_file(full, ec))
    throw LoadError(file, json_path, "asset \"" + std::string(asset_path) + "\" not found");
  return full;
}

nlohmann::json AssetStore::read_json(std::string_view asset_path, const std::string& referrer,
                                     const std::string& json_path) const {
  const std::string name(asset_path);
  const std::string text = read_text_file(resolve(asset_path, referrer, json_path), name);
  files_read_[name] = fingerprint(text);
  return parse_json_text(text, name);
}

std::uint64_t AssetStore::file_fingerprint(std::string_view asset_path) const {
  return fingerprint(read_text_file(resolve(asset_path), std::string(asset_path)));
}

namespace {

// The folders the game looks in, in order: $REDLIGHT_ASSETS when set, else an "assets" folder
// beside the executable or in one of the folders above it. Never the current folder: the folder
// a game is started from must not supply its scenes.
std::vector<fs::path> assets_candidates() {
  if (const char* env = std::getenv("REDLIGHT_ASSETS"); env && *env) return {fs::path(env)};
  std::vector<fs::path> out;
  std::error_code ec;
  const fs::path exe = fs::read_symlink("/proc/self/exe", ec);
  if (ec) return out;
  for (fs::path dir = exe.parent_path(); !dir.empty(); dir = dir.parent_path()) {
    out.push_back(dir / "assets");
    if (dir == dir.root_path()) break;
  }
  return out;
}

}  // namespace

fs::path default_assets_root() {
  const std::vector<fs::path> candidates = assets_candidates();
  std::error_code ec;
  for (const fs::path& dir : candidates)
    if (fs::is_directory(dir / "scenes", ec)) return dir;
  // None has scenes: the first, so that every load fails with "not found" (never the current
  // folder, which an empty root would read from).
  return candidates.empty() ? fs::path("/nonexistent/redlight/assets") : candidates.front();
}

bool assets_root_found(const fs::path& root) {
  std::error_code ec;
  return fs::is_directory(root / "scenes", ec);
}

std::string assets_search_report() {
  std::string s;
  if (const char* env = std::getenv("REDLIGHT_ASSETS"); env && *env) {
    s = "REDLIGHT_ASSETS names " + std::string(env) + ", which holds no scenes folder";
  } else {
    s = "REDLIGHT_ASSETS is not set, and none of these holds a scenes folder:";
    for (const fs::path& dir : assets_candidates()) s += " " + dir.string();
  }
  return s + "; set REDLIGHT_ASSETS to the game's assets folder";
}

}  // namespace rl
