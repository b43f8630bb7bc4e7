// Texts kept between runs under a name: natively files in the settings folder.

#include "app/stored_text.hpp"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "app/config_home.hpp"

namespace rl {
namespace {

using testing::ConfigHome;

// Puts names and texts through write_stored_text and read_stored_text, checking which names are
// turned away and what a read gives before anything is kept, after a replacement and past the
// caller's limit. Each test makes its ConfigHome first, since the paths it expects start at that
// object's root.
TEST(StoredText, NamesThatWouldLeaveTheFolderAreRefused) {
  ConfigHome home;
  for (const char* name : {"", "../settings.json", "a/b", "/etc/passwd", ".hidden", "..", "a b",
                           "caf\xc3\xa9", "x\\y"}) {
    std::string error;
    EXPECT_FALSE(write_stored_text(name, "x", error)) << name;
    EXPECT_NE(error.find("not a name the store takes"), std::string::npos) << name << ": " << error;
    EXPECT_FALSE(read_stored_text(name, 100, error)) << name;
    EXPECT_FALSE(error.empty()) << name;
  }
  // Seen from the redlight folder, "../settings.json" would land here in the root, so an escaped
  // write would show at this path.
  EXPECT_FALSE(std::filesystem::exists(home.dir.root() / "settings.json"));
  EXPECT_FALSE(std::filesystem::exists(home.dir.root() / "redlight")) << "nothing was written";
}

TEST(StoredText, KeptUnderItsNameReadBackAndReplacedWhole) {
  ConfigHome home;
  std::string error;
  EXPECT_FALSE(read_stored_text("best.Game1", 100, error));
  EXPECT_EQ(error, "") << "nothing kept yet is no error";
  ASSERT_TRUE(write_stored_text("best.Game1", "first", error)) << error;
  // A write that appended instead of replacing would read back below as "firstsecond, longer".
  ASSERT_TRUE(write_stored_text("best.Game1", "second, longer", error)) << error;
  EXPECT_TRUE(std::filesystem::is_regular_file(home.dir.root() / "redlight" / "best.Game1"));
  // The kept text is 14 bytes, so a limit of 100 lets it through and the limit of 4 below does
  // not.
  EXPECT_EQ(read_stored_text("best.Game1", 100, error).value_or("?"), "second, longer");
  EXPECT_EQ(stored_text_folder(), home.dir.root() / "redlight");

  // More than the caller will hold is refused with the file's name.
  EXPECT_FALSE(read_stored_text("best.Game1", 4, error));
  EXPECT_NE(error.find("best.Game1"), std::string::npos) << error;
}

}  // namespace
}  // namespace rl
