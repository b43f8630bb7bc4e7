#include "platform/assets.hpp"
#include "platform/json_file.hpp"

#include <cstdlib>
#include <system_error>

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
  return read_json_file(resolve(asset_path, referrer, json_path), std::string(asset_path));
}

fs::path default_assets_root() {
  if (const char* env = std::getenv("REDLIGHT_ASSETS"); env && *env) return env;
  std::error_code ec;
  if (fs::is_directory("assets/scenes", ec)) return "assets";
  fs::path exe = fs::read_symlink("/proc/self/exe", ec);
  if (!ec) {
    for (fs::path dir = exe.parent_path(); !dir.empty() && dir != dir.root_path();
         dir = dir.parent_path()) {
      if (fs::is_directory(dir / "assets" / "scenes", ec)) return dir / "assets";
    }
  }
  return "assets";
}

}  // namespace rl
