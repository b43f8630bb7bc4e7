// The game's JSON reader builds the same document as the library's plain parse, and names the
// place of a fault by its path, however long the array before it.

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <string>

#include "platform/json_file.hpp"
#include "platform/load_error.hpp"

namespace rl {
namespace {

TEST(JsonFile, BuildsTheSameDocumentAsThePlainParse) {
  const char* texts[] = {
      "0",
      "\"root string\"",
      "null",
      "[]",
      "{}",
      R"([1, -2, 18446744073709551615, 2.5e-3, true, false, null, "s", [], {}])",
      R"({"a": {"b": [{"c": [1, [2, [3]]]}, {"d": {}}]}, "e": "\u00e9\n", "f": -0.0})",
      R"([[[]], [{}, {"k": [null]}], {"x": {"y": {"z": 1}}}])",
  };
  for (const char* text : texts) {
    SCOPED_TRACE(text);
    EXPECT_EQ(parse_json_text(text, "t.json"), nlohmann::json::parse(text));
  }
}

TEST(JsonFile, AFaultAfterManyObjectsIsNamedByItsPath) {
  std::string text = R"({"entries": [)";
  for (int i = 0; i < 100000; ++i) text += "{},";
  text += R"({"a": 1, "a": 2}]})";
  try {
    parse_json_text(text, "big.json");
    FAIL() << "a duplicate key was read";
  } catch (const LoadError& e) {
    EXPECT_STREQ(e.what(), "big.json: /entries/100000/a: duplicate key \"a\"");
  }
}

// What is not one JSON value of UTF-8 text, or would hold more memory than its reader allows.
TEST(JsonFile, RefusesWhatIsNotOneValueOfTextOrTooMuchToHold) {
  std::string many_empty = "[";
  for (int i = 0; i < 20000; ++i) many_empty += "{},";
  many_empty += "{}]";
  const struct {
    std::string text;
    std::size_t max_memory;
    const char* error;
  } cases[] = {
      {std::string("{\"a\": 1}\0garbage", 17), 1 << 20,
       "t.json: a NUL byte at line 1, column 9: a JSON file is text"},
      {std::string("{\"a\":\n \"\0\"}", 12), 1 << 20,
       "t.json: a NUL byte at line 2, column 3: a JSON file is text"},
      {"{\"a\": 1}{}", 1 << 20, "t.json: malformed JSON: parse error at line 1, column 9"},
      {"\xff\xfe{\0}\0", 1 << 20, "t.json: is UTF-16 text; a JSON file is UTF-8"},
      {many_empty, 1 << 20,
       "t.json: /8191: too large to hold: its values would take more than 1 MiB of memory"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.error);
    try {
      parse_json_text(c.text, "t.json", kMaxJsonDepth, c.max_memory);
      ADD_FAILURE() << "accepted";
    } catch (const LoadError& e) {
      EXPECT_EQ(std::string(e.what()).substr(0, std::strlen(c.error)), c.error) << e.what();
    }
  }
  // The game's own files fit in the multiple of their own size (those of a few lines, where the
  // containers' own storage outweighs the text, aside).
  for (const auto& e :
       std::filesystem::recursive_directory_iterator(REDLIGHT_SOURCE_DIR "/assets")) {
    if (e.path().extension() != ".json" || e.file_size() < 1024) continue;
    SCOPED_TRACE(e.path().string());
    const std::string text = read_text_file(e.path(), e.path().string());
    EXPECT_NO_THROW(
        parse_json_text(text, "t.json", kMaxJsonDepth, kJsonMemoryPerByte * text.size()));
  }
}

// Messages print what came from outside with control bytes and bytes that are no UTF-8 escaped.
TEST(JsonFile, PrintableEscapesControlsAndWhatIsNotUtf8) {
  const struct {
    std::string in, out;
  } cases[] = {
      {"plain é €", "plain é €"},
      {"\x1b]0;title\x07", "\\x1b]0;title\\x07"},
      {"\xc2\x9b"
       "2J",
       "\\xc2\\x9b"
       "2J"},                                              // a C1 control (CSI)
      {"\xff\xfe{", "\\xff\\xfe{"},                        // a UTF-16 mark
      {"\xc0\xaf", "\\xc0\\xaf"},                          // an overlong '/'
      {"\xed\xa0\x80", "\\xed\\xa0\\x80"},                 // a surrogate
      {"end\xe2\x82", "end\\xe2\\x82"},                    // cut short
      {"\xf0\x9f\x8e\xae game", "\xf0\x9f\x8e\xae game"},  // four bytes, kept
  };
  for (const auto& c : cases) EXPECT_EQ(printable(c.in), c.out) << c.out;
}

}  // namespace
}  // namespace rl
