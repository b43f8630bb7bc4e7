#pragma once
// Asset files under the assets folder: scenes, templates, animator controllers, clips. Paths are
// relative to the assets root; absolute paths and ".." escapes are refused, so a scene file can
// never make the game read outside its assets. Loaded assets are cached by path.

#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <typeindex>

#include <nlohmann/json.hpp>

#include "platform/load_error.hpp"
#include "platform/ref.hpp"

namespace rl {

class AssetStore {
 public:
  explicit AssetStore(std::filesystem::path root);

  const std::filesystem::path& root() const { return root_; }
  // The file for an asset path; throws LoadError (file = `referrer`, path = `json_path`) when the
  // path is absolute, escapes the root, or does not exist.
  std::filesystem::path resolve(std::string_view asset_path, const std::string& referrer = {},
                                const std::string& json_path = {}) const;
  // Reads and parses a JSON asset; a syntax error names the file, line and column. The file is
  // noted in files_read().
  nlohmann::json read_json(std::string_view asset_path, const std::string& referrer = {},
                           const std::string& json_path = {}) const;
  // Every asset file read so far (the scene list, scenes, templates, animators, clips, ...) by
  // asset path, with the fingerprint of the bytes it held: what decided a run's game.
  const std::map<std::string, std::uint64_t>& files_read() const { return files_read_; }
  // The fingerprint of an asset file's bytes as they are now (not noted in files_read());
  // LoadError as read_json.
  std::uint64_t file_fingerprint(std::string_view asset_path) const;

  // The asset of type A at `asset_path`, loaded once with A::load(json, file, store) and cached.
  template <class A>
  std::shared_ptr<const A> load(std::string_view asset_path, const std::string& referrer = {},
                                const std::string& json_path = {}) {
    const std::string key(asset_path);
    auto it = cache_.find({std::type_index(typeid(A)), key});
    if (it != cache_.end()) return std::static_pointer_cast<const A>(it->second);
    nlohmann::json j = read_json(asset_path, referrer, json_path);
    auto asset = std::make_shared<const A>(A::load(j, key, *this));
    if (auto check = checks_.find(std::type_index(typeid(A))); check != checks_.end())
      check->second(asset.get());  // throws LoadError: a faulty asset is never cached
    cache_[{std::type_index(typeid(A)), key}] = asset;
    return asset;
  }
  void clear_cache() { cache_.clear(); }
  // Calls `fn(const A&)` for every asset of type A loaded so far (in path order).
  template <class A, class F>
  void for_each_loaded(F&& fn) const {
    for (const auto& [key, asset] : cache_)
      if (key.first == std::type_index(typeid(A))) fn(*static_cast<const A*>(asset.get()));
  }
  // A deeper check run once on every newly loaded asset of type A (e.g. building a template).
  template <class A>
  void set_check(std::function<void(const A&)> check) {
    checks_[std::type_index(typeid(A))] = [check](const void* a) {
      check(*static_cast<const A*>(a));
    };
  }

 private:
  std::filesystem::path root_;
  std::map<std::pair<std::type_index, std::string>, std::shared_ptr<const void>> cache_;
  std::map<std::type_index, std::function<void(const void*)>> checks_;
  mutable std::map<std::string, std::uint64_t> files_read_;
};

// A field holding a loaded asset (shared, read-only) and the path it came from.
template <class A>
class Asset {
 public:
  Asset() = default;
  Asset(std::shared_ptr<const A> asset, std::string path)
      : asset_(std::move(asset)), path_(std::move(path)) {}
  const A* get() const { return asset_.get(); }
  const A& operator*() const { return checked(); }
  const A* operator->() const { return &checked(); }
  explicit operator bool() const { return asset_ != nullptr; }
  const std::string& path() const { return path_; }
  const A& checked() const {
    if (!asset_) throw MissingReference("missing asset reference");
    return *asset_;
  }

 private:
  std::shared_ptr<const A> asset_;
  std::string path_;
};

// Default assets root: $REDLIGHT_ASSETS, else the first "assets" folder with a scenes folder
// beside the executable or above it (never the current folder).
std::filesystem::path default_assets_root();
// Whether `root` looks like an assets folder (it has scenes/).
bool assets_root_found(const std::filesystem::path& root);
// Where default_assets_root() looked, for the message when it found nothing.
std::string assets_search_report();

}  // namespace rl
