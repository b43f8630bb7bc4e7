// The game's JSON reader builds the same document as the library's plain parse, and names the
// place of a fault by its path, however long the array before it.

#include <gtest/gtest.h>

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

}  // namespace
}  // namespace rl
