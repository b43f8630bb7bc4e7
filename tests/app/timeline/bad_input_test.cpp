// What --timeline refuses: a clear message, a non-zero exit and no file left behind, not even a
// part of one.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "timeline_runs.hpp"

namespace rl::timeline {
namespace {

using testing::CapturedErrors;
using testing::TempFolder;

// Runs run_timeline on a table of bad requests and then on good ones, judging each by its exit
// code, its captured error text and what the folder holds afterwards. Each BadCase is one row: the
// loop builds a fresh folder, the options and, when named, a trace file from it, so no row sees
// another's files. Counting the folder's entries before and after the run catches leftovers under
// names the test does not know.
struct BadCase {
  const char* what;
  std::string scene;
  std::string output;      // relative to the test's folder
  std::string from_trace;  // a file the case writes into the folder, or empty
  std::string trace_text;
  // In the table, 2 goes with a request wrong in itself, such as an unknown scene or a .pdf
  // output, and 1 with a file whose content or place makes the run fail.
  int exit_code;
  std::string message;
};

TEST(TimelineBadInput, IsRefusedWithNoFileLeft) {
  // Two well-formed lines that enter Game1. They serve the row asking for Game2 and the row whose
  // output is the trace itself, so neither can fail for malformed text.
  const std::string game1_line =
      R"({"frame":0,"t":0,"scene":"Game1","event":"scene","name":"Game1"})"
      "\n"
      R"({"frame":1,"t":0.016666668,"scene":"Game1","event":"text","object":"Clock","value":"00:49"})"
      "\n";
  const std::vector<BadCase> cases{
      {"an unknown scene", "Game9", "out.svg", "", "", 2, "\"Game9\" is no level scene"},
      {"a scene that is no level", "Menu", "out.png", "", "", 2, "\"Menu\" is no level scene"},
      {"no level at all", "", "out.svg", "", "", 2, "which level?"},
      {"an output of another kind", "Game1", "out.pdf", "", "", 2, "must end in .svg or .png"},
      {"a trace of another level", "Game2", "out.svg", "trace.jsonl", game1_line, 1,
       "holds no frame of Game2 (it enters Game1)"},
      {"a trace that is no trace", "Game1", "out.svg", "trace.jsonl", "{\"frame\": 1}\n", 1,
       "trace.jsonl line 1: not a trace line"},
      {"a trace that is no JSON", "", "out.svg", "trace.jsonl", "frame 1\n", 1,
       "trace.jsonl line 1: malformed JSON"},
      {"the trace as the output", "Game1", "trace.svg", "trace.svg", game1_line, 2,
       "is also one of the run's files"},
      {"an output in a missing folder", "Game1", "missing/out.svg", "", "", 1, "cannot write"},
      {"an output under a file", "Game1", "file.txt/out.svg", "", "", 1, "cannot write"},
      {"an output that is a folder", "Game1", "folder.svg", "", "", 1, "it is a folder"},
  };
  for (const BadCase& c : cases) {
    SCOPED_TRACE(c.what);
    TempFolder folder;
    // The obstacles for the "under a file" and "is a folder" rows. They are made for every row,
    // which does no harm because the count is taken after them.
    std::ofstream(folder.file("file.txt")) << "a file\n";
    std::filesystem::create_directory(folder.file("folder.svg"));
    HeadlessOptions options;
    options.scene = c.scene;
    TimelineOptions timeline{folder.file(c.output), ""};
    if (!c.from_trace.empty()) {
      timeline.from_trace = folder.file(c.from_trace);
      std::ofstream(timeline.from_trace) << c.trace_text;
    }
    // Must follow the trace's writing: the count is then 2 for a row without a trace and 3 with
    // one, and only the run can change it.
    const auto before = std::distance(std::filesystem::directory_iterator(folder.path()),
                                      std::filesystem::directory_iterator());
    CapturedErrors errors;
    EXPECT_EQ(run_timeline(options, timeline), c.exit_code);
    EXPECT_NE(errors.text().find(c.message), std::string::npos) << errors.text();
    // Nothing new in the folder: no picture, no part of one.
    const auto after = std::distance(std::filesystem::directory_iterator(folder.path()),
                                     std::filesystem::directory_iterator());
    EXPECT_EQ(after, before);
    // In these two rows the output path exists before the run, as the trace or as the folder, so
    // only the entry count can speak for them.
    if (c.from_trace != c.output && c.output != "folder.svg") {
      EXPECT_FALSE(std::filesystem::exists(timeline.file));
    }
  }
}

TEST(TimelineBadInput, AGoodRunWritesItsPictureWhole) {
  TempFolder folder;
  HeadlessOptions options;
  options.scene = "Game4";
  for (const char* name : {"plan.svg", "plan.png"}) {
    CapturedErrors errors;
    ASSERT_EQ(run_timeline(options, {folder.file(name), ""}), 0) << errors.text();
  }
  std::ifstream svg(folder.file("plan.svg"));
  const std::string text((std::istreambuf_iterator<char>(svg)), std::istreambuf_iterator<char>());
  EXPECT_NE(text.find("Anim1G4"), std::string::npos);
  // The closing tag and its newline are 7 characters. A picture cut short would not end with them.
  EXPECT_EQ(text.substr(text.size() - 7), "</svg>\n");
  std::ifstream png(folder.file("plan.png"), std::ios::binary);
  char magic[8] = {};
  png.read(magic, 8);
  // A PNG file's 8-byte signature starts with a non-letter byte, so the letters are read from the
  // second byte on.
  EXPECT_EQ(std::string(magic + 1, 3), "PNG");
  // Only the two pictures: nothing written beside them stayed.
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(folder.path()),
                          std::filesystem::directory_iterator()),
            2);
}

}  // namespace
}  // namespace rl::timeline
