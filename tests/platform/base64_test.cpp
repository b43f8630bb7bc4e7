// Base64 in both forms the game writes: the standard's test vectors both ways, every length
// round-tripped, and text that is not base64 refused at the character at fault.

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
    const char* standard;
    const char* url;
  };
  const Vector vectors[] = {
      {"", "", ""},
      {"f", "Zg==", "Zg"},
      {"fo", "Zm8=", "Zm8"},
      {"foo", "Zm9v", "Zm9v"},
      {"foob", "Zm9vYg==", "Zm9vYg"},
      {"fooba", "Zm9vYmE=", "Zm9vYmE"},
      {"foobar", "Zm9vYmFy", "Zm9vYmFy"},
      {std::string("\xff\xfe\x00", 3), "//4A", "__4A"},
      {std::string("\xfb\xef", 2), "++8=", "--8"},
  };
  for (const Vector& v : vectors) {
    for (const auto& [form, coded] :
         {std::pair{Base64::standard, v.standard}, std::pair{Base64::url, v.url}}) {
      EXPECT_EQ(base64_encode(bytes(v.plain), form), coded) << coded;
      std::vector<std::uint8_t> out;
      std::size_t bad = 0;
      ASSERT_TRUE(base64_decode(coded, out, bad, form)) << coded;
      EXPECT_EQ(out, bytes(v.plain)) << coded;
    }
  }
}

TEST(Base64, EveryLengthRoundTripsInBothForms) {
  std::vector<std::uint8_t> plain;
  for (int n = 0; n < 70; ++n) {
    for (Base64 form : {Base64::standard, Base64::url}) {
      const std::string text = base64_encode(plain, form);
      EXPECT_EQ(text.find_first_of(form == Base64::url ? "+/=" : "-_"), std::string::npos) << n;
      std::vector<std::uint8_t> back;
      std::size_t bad = 0;
      ASSERT_TRUE(base64_decode(text, back, bad, form)) << n;
      EXPECT_EQ(back, plain) << n;
    }
    plain.push_back(static_cast<std::uint8_t>(n * 37 + 5));
  }
}

TEST(Base64, TextThatIsNotBase64IsRefusedWhereItGoesWrong) {
  struct Case {
    const char* text;
    Base64 form;
    std::size_t bad;
  };
  const Case cases[] = {
      {"Zg=", Base64::standard, 2},       // a length no padded text has
      {"Zg", Base64::standard, 1},        // unpadded
      {"Z===", Base64::standard, 1},      // three '='
      {"Zm9v!", Base64::standard, 4},     // a length no padded text has
      {"Zm9v!AAA", Base64::standard, 4},  // outside the alphabet
      {"Zg==Zg==", Base64::standard, 2},  // padding before the end
      {"Zm=v", Base64::standard, 2},
      {"Zm9v\n", Base64::standard, 4},
      {"Zm 9", Base64::standard, 2},
      {"Zh==", Base64::standard, 1},  // bits left over that are not zero
      {"Zm-_", Base64::standard, 2},  // the url form's characters
      {"Zm+v", Base64::url, 2},       // the standard form's characters
      {"Zg==", Base64::url, 2},       // padding
      {"Zm9vY", Base64::url, 4},      // one character past a whole group
      {"Zh", Base64::url, 1},
  };
  for (const Case& c : cases) {
    std::vector<std::uint8_t> out{1, 2};
    std::size_t bad = 99;
    EXPECT_FALSE(base64_decode(c.text, out, bad, c.form)) << c.text;
    EXPECT_TRUE(out.empty()) << c.text;
    EXPECT_EQ(bad, c.bad) << c.text;
  }
}

}  // namespace
}  // namespace rl
