#pragma once
// A throwaway assets folder for tests that need scene, template or animator files.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <random>
#include <string>

namespace rl::testing {

class TempAssets {
 public:
  TempAssets() {
    std::random_device rd;
    root_ = std::filesystem::temp_directory_path() /
            ("redlight-test-" + std::to_string(rd()) + std::to_string(rd()));
    std::filesystem::create_directories(root_ / "scenes");
    std::filesystem::create_directories(root_ / "templates");
  }
  ~TempAssets() {
    std::error_code ec;
    std::filesystem::remove_all(root_, ec);
  }
  TempAssets(const TempAssets&) = delete;
  TempAssets& operator=(const TempAssets&) = delete;

  const std::filesystem::path& root() const { return root_; }
  // The project's level files (assets/levels/), for tests whose scenes use the level kinds.
  void copy_levels() const {
    std::filesystem::copy(std::filesystem::path(REDLIGHT_SOURCE_DIR) / "assets" / "levels",
                          root_ / "levels", std::filesystem::copy_options::recursive);
  }
  void write(const std::string& path, const std::string& text) const {
    const auto full = root_ / path;
    std::filesystem::create_directories(full.parent_path());
    std::ofstream(full, std::ios::binary) << text;
  }

 private:
  std::filesystem::path root_;
};

}  // namespace rl::testing
