// Base64 as baked files carry binary data: the standard's test vectors both ways, and text that
// is not base64 refused.

#include "platform/base64.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace rl {
namespace {

std::vector<std::uint8_t> bytes(const std::string& s) {
  return {s.begin(), s.end()};
}

TEST(Base64, TheStandardsVectorsBothWays) {
  struct Vector {
    std::string plain;
    const char* coded;
  };
  const Vector vectors[] = {
      {"", ""},
      {"f", "Zg=="},
      {"fo", "Zm8="},
      {"foo", "Zm9v"},
      {"foob", "Zm9vYg=="},
      {"fooba", "Zm9vYmE="},
      {"foobar", "Zm9vYmFy"},
      {std::string("\xff\xfe\x00", 3), "//4A"},
  };
  for (const Vector& v : vectors) {
    EXPECT_EQ(base64_encode(bytes(v.plain)), v.coded) << v.coded;
    std::vector<std::uint8_t> out;
    ASSERT_TRUE(base64_decode(v.coded, out)) << v.coded;
    EXPECT_EQ(out, bytes(v.plain)) << v.coded;
  }
}

TEST(Base64, TextThatIsNotBase64IsRefused) {
  for (const char* bad : {"Zg=", "Zg", "Z===", "Zm9v!", "Zg==Zg==", "Zm=v", "Zm9v\n", "Zm 9"}) {
    std::vector<std::uint8_t> out{1, 2};
    EXPECT_FALSE(base64_decode(bad, out)) << bad;
    EXPECT_TRUE(out.empty()) << bad;
  }
}

}  // namespace
}  // namespace rl
