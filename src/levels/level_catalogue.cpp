/*
 * Turns the JSON level files into one checked catalogue of layouts, contestants and win scenes,
 * throwing LoadError when a check fails. load() gathers the files and from_files() does the rest:
 * each file is read on its own through a Reader into a LevelFile, then the files are sorted by
 * level number, their names are claimed against one another and their rows are moved into flat
 * vectors. A row refers to its contestants by index and count, so the indices are shifted as the
 * vectors are joined. Checks that need all the levels, such as the one on retry scenes, come last.
 * The lookups are linear scans over the finished vectors.
 */
#include "levels/level_catalogue.hpp"

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <map>

#include "platform/assets.hpp"
#include "platform/engine.hpp"
#include "platform/load_error.hpp"
#include "platform/type_registry.hpp"

namespace rl {

namespace {

// Reads one level file, keeping the JSON path of what it reads for the error it throws.
class Reader {
 public:
  explicit Reader(const std::string& file) : file_(file) {}

  // Reports the path as it stands at the call, so a check has to run inside the at() of the value
  // it blames.
  [[noreturn]] void fail(const std::string& reason) const { throw LoadError(file_, path_, reason); }

  // Runs `f` with the path one key or index deeper.
  template <class F>
  auto at(const std::string& key, F&& f) {
    // The old length is enough to undo the step: at("layouts") around at("0") builds "/layouts/0",
    // and each call cuts off its own part. A throw from `f` skips the restore, which does no harm
    // because the exception also ends the use of this Reader.
    const std::size_t size = path_.size();
    path_ += '/';
    path_ += key;
    auto restore = [&] { path_.resize(size); };
    // A void result cannot be held in a variable while the path is cut back, hence the two
    // branches. In the other one `auto` drops references, so the caller gets a value.
    if constexpr (std::is_void_v<decltype(f())>) {
      f();
      restore();
    } else {
      auto v = f();
      restore();
      return v;
    }
  }

  // The object's keys must all be among `known` and `required` present.
  void keys(const nlohmann::json& j, std::initializer_list<const char*> known,
            std::initializer_list<const char*> required) {
    if (!j.is_object()) fail("expected an object");
    // A missing key is reported at the object's own path, an unknown one at the path of that key.
    for (const char* k : required)
      if (!j.contains(k)) fail(std::string("missing \"") + k + "\"");
    for (auto it = j.begin(); it != j.end(); ++it) {
      const std::string& key = it.key();
      if (std::none_of(known.begin(), known.end(), [&](const char* n) { return key == n; })) {
        std::string list;
        for (const char* n : known) list += std::string(list.empty() ? "" : ", ") + n;
        at(key, [&] { fail("unknown field (there are " + list + ")"); });
      }
    }
  }

  // The key must exist, which keys() ensures for required ones; otherwise j.at() throws the JSON
  // library's own exception instead of a LoadError.
  std::string name(const nlohmann::json& j, const std::string& key) {
    return at(key, [&] {
      const nlohmann::json& v = j.at(key);
      if (!v.is_string() || v.get<std::string>().empty()) fail("expected a name");
      return v.get<std::string>();
    });
  }
  float number(const nlohmann::json& v, float lo, float hi) {
    float out = 0.0f;
    // Both bounds are allowed. The negated form also refuses a NaN, for which both comparisons are
    // false.
    if (!json_to_float(v, out) || !(out >= lo && out <= hi)) {
      char range[64];
      std::snprintf(range, sizeof range, "expected a number from %g to %g", static_cast<double>(lo),
                    static_cast<double>(hi));
      fail(range);
    }
    return out;
  }
  float number(const nlohmann::json& j, const std::string& key, float lo, float hi) {
    return at(key, [&] { return number(j.at(key), lo, hi); });
  }
  const nlohmann::json& array(const nlohmann::json& j, const std::string& key, bool non_empty) {
    const nlohmann::json& v = j.at(key);
    at(key, [&] {
      if (!v.is_array()) fail("expected an array");
      if (non_empty && v.empty()) fail("expected at least one item");
    });
    // A reference into the caller's JSON, valid as long as that is; `v` is taken outside at() so
    // that the array is not copied.
    return v;
  }

  const std::string& file() const { return file_; }
  const std::string& path() const { return path_; }

 private:
  std::string file_;
  std::string path_;
};

// A countdown is at most an hour; fields a few kilometres.
constexpr float kMaxSeconds = 3600.0f;
// Also bounds a contestant's lane, to either side of 0, and its distance ahead.
constexpr float kMaxLength = 1e4f;

// "G5" and "G22" pass; "G" and "G2a" do not. read_layout() relies on this when it cuts off the
// first character to get the number.
bool is_code(const std::string& code) {
  return code.size() >= 2 && code[0] == 'G' &&
         std::all_of(code.begin() + 1, code.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// A schedule: [["Idle", 50], ["Run", 49], ["Death", 40]]. Thresholds fall strictly; Idle and Run
// alternate from an Idle first; a runner ends on one Death entry, a finisher on an Idle entry.
std::vector<ScheduleEntry> read_schedule(Reader& r, const nlohmann::json& list) {
  std::vector<ScheduleEntry> out;
  for (std::size_t i = 0; i < list.size(); ++i) {
    r.at(std::to_string(i), [&] {
      const nlohmann::json& e = list[i];
      if (!e.is_array() || e.size() != 2 || !e[0].is_string())
        r.fail("expected an entry [\"Idle\" | \"Run\" | \"Death\", seconds]");
      const std::string a = e[0].get<std::string>();
      ScheduleEntry entry;
      if (a == "Idle")
        entry.action = ContestantAction::Idle;
      else if (a == "Run")
        entry.action = ContestantAction::Run;
      else if (a == "Death")
        entry.action = ContestantAction::Death;
      else
        r.fail("unknown action \"" + a + "\" (there are Idle, Run, Death)");
      entry.threshold = r.at("1", [&] { return r.number(e[1], -kMaxSeconds, kMaxSeconds); });
      // Equal thresholds are refused too: 50, 49, 40 passes, 50, 50 does not.
      if (!out.empty() && !(entry.threshold < out.back().threshold))
        r.fail("thresholds must fall: this one is not below the one before");
      // Has to come before the alternation test, which wants Run after anything but a Run and so
      // would accept a Run after a Death.
      if (!out.empty() && out.back().action == ContestantAction::Death)
        r.fail("nothing follows a Death entry");
      if (entry.action != ContestantAction::Death) {
        const ContestantAction want = out.empty() || out.back().action == ContestantAction::Run
                                          ? ContestantAction::Idle
                                          : ContestantAction::Run;
        if (entry.action != want)
          r.fail(std::string("expected ") + to_string(want) +
                 (out.empty() ? " first" : " here: Idle and Run alternate"));
      } else if (out.empty()) {
        r.fail("expected Idle first");
      }
      out.push_back(entry);
    });
  }
  // A lone Idle entry passes each check in the loop, so the length is tested here, with the path
  // back at the schedule itself.
  if (out.size() < 2) r.fail("expected at least two entries (Idle, then Run)");
  // Whether an entry is the last is known only after the loop. entry_at() keeps the last entry
  // reached, so a closing Run would hold for the rest of the countdown.
  if (out.back().action == ContestantAction::Run)
    r.fail("a schedule ends on Death (a runner) or on Idle (a finisher), not on Run");
  return out;
}

// `code` is the layout's code, already checked by the caller. "ahead" is the one optional key and
// stays 0 when absent.
ContestantTable read_contestant(Reader& r, const nlohmann::json& j, const std::string& code) {
  r.keys(j, {"name", "target", "lane", "ahead", "schedule"},
         {"name", "target", "lane", "schedule"});
  ContestantTable t;
  t.name = r.name(j, "name");
  t.level = code;
  t.target_tag = r.name(j, "target");
  t.lane = r.number(j, "lane", -kMaxLength, kMaxLength);
  if (j.contains("ahead")) t.ahead = r.number(j, "ahead", 0.0f, kMaxLength);
  const nlohmann::json& schedule = r.array(j, "schedule", true);
  t.entries = r.at("schedule", [&] { return read_schedule(r, schedule); });
  // Thresholds fall strictly, so the first is the highest; read_schedule() has made sure there is
  // one.
  t.countdown_start = t.entries.front().threshold;
  return t;
}

// Appends the layout's contestants to `contestants`, which the layouts of one file share, and
// returns the row that points at them.
LevelRow read_layout(Reader& r, const nlohmann::json& j, std::size_t layout, int level,
                     const std::string& win_scene, std::vector<ContestantTable>& contestants) {
  r.keys(j,
         {"code", "scene", "countdown_start", "watches", "final_cue", "retry_scene", "retry_advert",
          "field_length", "panels", "look", "contestants"},
         {"code", "scene", "countdown_start", "watches", "final_cue", "retry_scene", "retry_advert",
          "field_length", "look", "contestants"});
  LevelRow row;
  row.file = r.file();
  row.level = level;
  row.win_scene = win_scene;
  row.layout = layout;
  row.code = r.name(j, "code");
  // name() has already taken "code" off the path, so it is put back for the error.
  if (!is_code(row.code)) r.at("code", [&] { r.fail("expected \"G\" and a number (\"G5\")"); });
  row.scene = r.name(j, "scene");
  row.countdown_start = r.number(j, "countdown_start", 1.0f, kMaxSeconds);
  const nlohmann::json& watches = r.array(j, "watches", true);
  for (std::size_t i = 0; i < watches.size(); ++i) {
    r.at("watches", [&] {
      r.at(std::to_string(i), [&] {
        const float top = r.number(watches[i], 0.0f, kMaxSeconds);
        // Strict as well, so two watches of a layout cannot have the same top.
        if (!row.watches.empty() && !(top < row.watches.back().top))
          r.fail("watches must fall: this one is not below the one before");
        // The file gives one number for each watch; its three windows are all derived from that.
        row.watches.push_back({top, watch_window(top), check_window(top), cue_window(top)});
      });
    });
  }
  r.at("final_cue", [&] {
    const nlohmann::json& cue = j.at("final_cue");
    if (!cue.is_array() || cue.size() != 2) r.fail("expected a window [from, to] in seconds");
    row.final_cue.lo = r.at("0", [&] { return r.number(cue[0], 0.0f, kMaxSeconds); });
    // The lower bound is the `lo` just read, so the window cannot be reversed: after 3, a 2 is
    // refused with "expected a number from 3 to 3600". Equal ends are accepted.
    row.final_cue.hi = r.at("1", [&] { return r.number(cue[1], row.final_cue.lo, kMaxSeconds); });
  });
  // Only its form is checked here. The scene may belong to a file not read yet, so from_files()
  // looks it up at the end.
  row.retry_scene = r.name(j, "retry_scene");
  r.at("retry_advert", [&] {
    const nlohmann::json& a = j.at("retry_advert");
    // A value that is not a string compares unequal to both words and ends in the same error, so
    // no type test is needed.
    if (a == "none")
      row.retry_advert = RetryAdvert::none;
    else if (a == "rewarded")
      row.retry_advert = RetryAdvert::rewarded;
    else
      r.fail("expected \"none\" or \"rewarded\"");
  });
  row.field_length = r.number(j, "field_length", 1.0f, kMaxLength);
  // Checked for its type only; the row keeps nothing of it.
  if (!j.at("look").is_object()) r.at("look", [&] { r.fail("expected an object"); });
  const std::string n = row.code.substr(1);
  row.player = "Player" + row.code;
  row.robot = "Rebot" + row.code;
  row.watch_schedule = "TimerSoundBlood" + row.code;
  // Kept in the row because it also decides whether a clash over the holder's name is reported at
  // "panels" or at "code".
  row.shares_panels = j.contains("panels");
  row.panels = row.shares_panels ? r.name(j, "panels") : "Manager" + n;
  row.over = "Over" + n;

  const nlohmann::json& list = r.array(j, "contestants", false);
  // Counts from the start of this file's contestants: after a first layout with 12 of them, the
  // second begins at 12. from_files() turns it into an index into the whole catalogue.
  row.first_contestant = contestants.size();
  for (std::size_t i = 0; i < list.size(); ++i)
    r.at("contestants", [&] {
      r.at(std::to_string(i),
           [&] { contestants.push_back(read_contestant(r, list[i], row.code)); });
    });
  row.contestant_count = list.size();
  return row;
}

// One file's content before the merge; first_contestant in `rows` is an index into this
// `contestants`.
struct LevelFile {
  int level = 0;
  std::string file;
  std::string win_scene;
  std::vector<LevelRow> rows;
  std::vector<ContestantTable> contestants;
};

// The level number and win scene are read before the layouts because each row gets a copy of them.
LevelFile read_level_file(const std::string& file, const nlohmann::json& j) {
  Reader r(file);
  r.keys(j, {"level", "win_scene", "layouts"}, {"level", "win_scene", "layouts"});
  LevelFile f;
  f.file = file;
  r.at("level", [&] {
    if (!json_to_int(j.at("level"), f.level) || f.level < 1)
      r.fail("expected a level number from 1");
  });
  f.win_scene = r.name(j, "win_scene");
  const nlohmann::json& layouts = r.array(j, "layouts", true);
  for (std::size_t i = 0; i < layouts.size(); ++i)
    r.at("layouts", [&] {
      r.at(std::to_string(i), [&] {
        f.rows.push_back(read_layout(r, layouts[i], i, f.level, f.win_scene, f.contestants));
      });
    });
  return f;
}

// The JSON path of a field of a layout.
std::string layout_path(std::size_t layout, const std::string& field) {
  // Writes paths in the form Reader builds them, for checks made after the reading: layout 1 and
  // "code" give "/layouts/1/code".
  return "/layouts/" + std::to_string(layout) + "/" + field;
}

}  // namespace

const char* to_string(ContestantAction a) {
  // With no default, a compiler can warn when an enumerator is added and not handled; the "?"
  // below covers values outside the enum.
  switch (a) {
    case ContestantAction::Idle:
      return "Idle";
    case ContestantAction::Run:
      return "Run";
    case ContestantAction::Death:
      return "Death";
  }
  return "?";
}

LevelCatalogue LevelCatalogue::load(const AssetStore& assets) {
  namespace fs = std::filesystem;
  std::vector<std::pair<std::string, nlohmann::json>> files;
  std::error_code ec;
  const fs::path dir = assets.root() / "levels";
  if (!fs::is_directory(dir, ec)) return {};
  std::vector<std::string> names;
  for (const fs::directory_entry& e : fs::directory_iterator(dir, ec))
    if (e.path().extension() == ".json") names.push_back(e.path().filename().string());
  // If the folder cannot be opened the iterator equals the end, the loop is skipped and `ec` holds
  // the reason.
  if (ec) throw LoadError("levels", "", "cannot list the level files: " + ec.message());
  // Directory order is unspecified. Sorting makes it repeatable which of two clashing files gets
  // the blame; "level10.json" landing before "level2.json" does not matter, since from_files()
  // orders by number.
  std::sort(names.begin(), names.end());
  for (const std::string& name : names) {
    const std::string path = "levels/" + name;
    files.emplace_back(path, assets.read_json(path));
  }
  return from_files(files);
}

LevelCatalogue LevelCatalogue::from_files(
    const std::vector<std::pair<std::string, nlohmann::json>>& files) {
  std::vector<LevelFile> levels;
  // All files are read before any are compared, so a bad field in one is reported ahead of a clash
  // between two.
  for (const auto& [name, json] : files) levels.push_back(read_level_file(name, json));
  std::stable_sort(levels.begin(), levels.end(),
                   [](const LevelFile& a, const LevelFile& b) { return a.level < b.level; });

  LevelCatalogue c;
  // Every name a level brings (codes, scenes, class names), where it was written, so that a
  // second use names both places.
  auto claim = [&c](const std::string& name, const std::string& file, const std::string& path,
                    const char* what) {
    // emplace() leaves an existing entry alone, so `it` is then the first use, quoted in the
    // error. Codes, scenes and class names share one map: a contestant called "G1" clashes with
    // the code G1.
    auto [it, fresh] = c.origins_.emplace(name, Origin{file, path});
    if (!fresh)
      throw LoadError(file, path,
                      std::string(what) + " \"" + name + "\" is already used (" + it->second.file +
                          ": " + it->second.path + ")");
  };
  for (std::size_t l = 0; l < levels.size(); ++l) {
    LevelFile& f = levels[l];
    // The list is sorted and the levels before this one matched, so a number below `want` can only
    // repeat the previous file's: 1, 1 fails as a duplicate, 1, 3 as a missing level 2. The first
    // file never takes the duplicate branch, since numbers start at 1, so levels[l - 1] exists
    // there.
    const int want = static_cast<int>(l) + 1;
    if (f.level != want)
      throw LoadError(f.file, "/level",
                      f.level < want
                          ? "level " + std::to_string(f.level) + " is also " + levels[l - 1].file
                          : "there is no level " + std::to_string(want) +
                                ": the levels are numbered 1, 2, 3, ... without a gap");
    claim(f.win_scene, f.file, "/win_scene", "the name");
    for (std::size_t i = 0; i < f.rows.size(); ++i) {
      LevelRow& row = f.rows[i];
      claim(row.code, f.file, layout_path(i, "code"), "the code");
      claim(row.scene, f.file, layout_path(i, "scene"), "the name");
      // These names are derived from the code, so a clash is reported at "code".
      for (const std::string* kind : {&row.player, &row.robot, &row.watch_schedule, &row.over})
        claim(*kind, f.file, layout_path(i, "code"), "the class name");
      // A panel holder is one class however many layouts of the level name it.
      const bool shared = std::any_of(f.rows.begin(), f.rows.begin() + static_cast<long>(i),
                                      [&](const LevelRow& o) { return o.panels == row.panels; });
      // Only earlier layouts of the same file count as sharing: the first to name the holder
      // claims it, and the same name in another level's file is still a clash.
      if (!shared)
        claim(row.panels, f.file, layout_path(i, row.shares_panels ? "panels" : "code"),
              "the class name");
      for (std::size_t k = 0; k < row.contestant_count; ++k)
        claim(f.contestants[row.first_contestant + k].name, f.file,
              layout_path(i, "contestants/" + std::to_string(k) + "/name"), "the class name");
      // Must follow the loop above, which still needs the index into f.contestants. The catalogue
      // holds just the earlier files' contestants until this file's layouts are done, so its size
      // is the offset: with 30 there, a layout that began at 12 now begins at 42.
      row.first_contestant += c.contestants_.size();
    }
    // Copied, not moved, because the win rows below read it again.
    c.win_scenes_.push_back(f.win_scene);
    std::move(f.rows.begin(), f.rows.end(), std::back_inserter(c.rows_));
    std::move(f.contestants.begin(), f.contestants.end(), std::back_inserter(c.contestants_));
  }
  // Each level's win scene leads to the next level's first layout.
  for (std::size_t l = 0; l + 1 < levels.size(); ++l) {
    // levels[l] has the number l + 1, so the next level is l + 2: for l = 0 that is level 2. The
    // last level gets no win row.
    const std::string& next = c.first_of_level(static_cast<int>(l) + 2).scene;
    c.wins_.push_back({levels[l].win_scene, levels[l].win_scene, next});
  }
  // Waits until all rows are in, as a retry may lead to a later layout. The row's file and layout
  // number give back the place to blame.
  for (const LevelRow& row : c.rows_)
    if (!c.of_scene(row.retry_scene))
      throw LoadError(row.file, layout_path(row.layout, "retry_scene"),
                      "\"" + row.retry_scene + "\" is no level scene of the catalogue");
  return c;
}

// The level must exist, as the result is dereferenced unchecked. from_files() has verified the
// numbers by then, and each file has at least one layout.
const LevelRow& LevelCatalogue::first_of_level(int level) const {
  return *std::find_if(rows_.begin(), rows_.end(),
                       [level](const LevelRow& r) { return r.level == level; });
}

// Scene names are unique, so the first match is the only one. The pointer leads into the
// catalogue's own vector and must not outlive it.
const LevelRow* LevelCatalogue::of_scene(std::string_view scene) const {
  for (const LevelRow& r : rows_)
    if (r.scene == scene) return &r;
  return nullptr;
}

const LevelRow* LevelCatalogue::row(std::string_view code) const {
  for (const LevelRow& r : rows_)
    if (r.code == code) return &r;
  return nullptr;
}

// Searches the contestants of all levels; no code is needed because their names are unique across
// the files.
const ContestantTable* LevelCatalogue::contestant(std::string_view name) const {
  for (const ContestantTable& t : contestants_)
    if (t.name == name) return &t;
  return nullptr;
}

bool LevelCatalogue::is_win_scene(std::string_view scene) const {
  return std::find(win_scenes_.begin(), win_scenes_.end(), scene) != win_scenes_.end();
}

bool LevelCatalogue::is_last_win_scene(std::string_view scene) const {
  // Win scenes are stored in level order, so the last belongs to the highest level; the empty test
  // guards back().
  return !win_scenes_.empty() && win_scenes_.back() == scene;
}

// Has to run before the catalogue's own classes are registered, or it would find those names and
// refuse them.
void LevelCatalogue::refuse_known_kinds(const TypeRegistry& registry) const {
  // Every name the files brought, where each was written (the codes and scene names as well).
  for (const auto& [name, origin] : origins_)
    if (registry.find(name))
      throw LoadError(origin.file, origin.path,
                      "\"" + name + "\" is already a component kind of the game");
}

LevelCatalogue& level_catalogue(Engine& engine) {
  return engine.shared_state<LevelCatalogue>();
}

// Without a catalogue in the engine this returns one shared empty one, so callers can loop over
// levels() with no null test. first() must not be called on it, as there is no front row.
const LevelCatalogue& level_catalogue(const Engine& engine) {
  static const LevelCatalogue kNone;
  const LevelCatalogue* c = engine.find_shared_state<LevelCatalogue>();
  return c ? *c : kNone;
}

}  // namespace rl
