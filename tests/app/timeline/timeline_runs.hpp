#pragma once
// Runs for the timeline tests: a level played headless (by the autoplay player or a stick held
// between two moments) and read back as the timeline reads it, in a folder of its own.

#include <gtest/gtest.h>

#include <unistd.h>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>

#include "app/timeline/timeline_command.hpp"

namespace rl::timeline::testing {

// A fresh folder under the system's temporary folder, removed with everything in it.
class TempFolder {
 public:
  TempFolder() {
    std::string pattern = (std::filesystem::temp_directory_path() / "timeline-XXXXXX").string();
    path_ = mkdtemp(pattern.data());
  }
  ~TempFolder() {
    std::error_code ec;
    std::filesystem::remove_all(path_, ec);
  }
  std::string file(const std::string& name) const { return (path_ / name).string(); }
  const std::filesystem::path& path() const { return path_; }

 private:
  std::filesystem::path path_;
};

// Standard error while it lives.
class CapturedErrors {
 public:
  CapturedErrors() : old_(std::cerr.rdbuf(text_.rdbuf())) {}
  ~CapturedErrors() { std::cerr.rdbuf(old_); }
  std::string text() const { return text_.str(); }

 private:
  std::ostringstream text_;
  std::streambuf* old_;
};

// An input script that holds the stick forward from `on` to `off` seconds of the level's time
// and leaves it at rest otherwise.
inline std::string stick_script(const TempFolder& folder, const std::string& scene, double on,
                                double off) {
  const std::string path = folder.file("script.json");
  std::ofstream(path) << R"({"entries": [{"t": 0, "scene": ")" << scene
                      << R"(", "device": "touch", "left": [0, 0]}, {"t": )" << on
                      << R"(, "scene": ")" << scene << R"(", "left": [0, 1]}, {"t": )" << off
                      << R"(, "scene": ")" << scene << R"(", "left": [0, 0]}]})";
  return path;
}

// What the timeline of these options shows; fails the test on bad input.
inline TimelineData timeline_of(const HeadlessOptions& options,
                                const TimelineOptions& timeline = {"out.svg", ""}) {
  TimelineData data;
  int code = 0;
  EXPECT_TRUE(timeline_data(options, timeline, data, code)) << "exit code " << code;
  return data;
}

}  // namespace rl::timeline::testing
