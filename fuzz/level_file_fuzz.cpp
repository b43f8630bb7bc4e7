// A level file (levels/*.json): a catalogue of that one level, its layouts, contestant rows and
// schedules checked whole, or a LoadError. The fuzzed file is read as level 1 beside the shipped
// levels 2 on, so its names must also stay clear of theirs.
#include <utility>
#include <vector>

#include "fuzz_engine.hpp"
#include "levels/level_catalogue.hpp"

namespace {

// The shipped level files but the first, read once.
const std::vector<std::pair<std::string, nlohmann::json>>& later_levels() {
  static const auto files = [] {
    std::vector<std::pair<std::string, nlohmann::json>> out;
    const rl::AssetStore& assets = rl::fuzz::engine().assets();
    for (const char* name : {"levels/level2.json", "levels/level3.json", "levels/level4.json"})
      out.emplace_back(name, assets.read_json(name));
    return out;
  }();
  return files;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  try {
    auto files = later_levels();
    files.emplace_back("levels/level1.json", rl::fuzz::parse(data, size, "levels/level1.json"));
    (void)rl::LevelCatalogue::from_files(files);
  } catch (const rl::LoadError&) {
  }
  return 0;
}
