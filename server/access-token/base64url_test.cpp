#include "access-token/base64url.h"

#include <gtest/gtest.h>

#include <optional>

namespace varno::access_token {
namespace {

TEST(Base64Url, DecodesOnlyCanonicalUnpaddedText) {
  struct Case {
    const char* name;
    std::string_view text;
    std::optional<std::string_view> bytes;
  };
  const Case cases[] = {
      {"empty", "", ""},
      {"one byte", "Zg", "f"},
      {"two bytes", "Zm8", "fo"},
      {"three bytes", "Zm9v", "foo"},
      {"url-safe digits", "-_-_", "\xFB\xFF\xBF"},
      {"padding after two", "Zg==", std::nullopt},
      {"padding after three", "Zm8=", std::nullopt},
      {"padding inside", "Zg=vZm9v", std::nullopt},
      {"plus of standard alphabet", "+/", std::nullopt},
      {"leftover bits of one byte", "Zh", std::nullopt},
      {"leftover bits of two bytes", "Zm9", std::nullopt},
      {"single character", "Z", std::nullopt},
      {"five characters", "Zm9vZ", std::nullopt},
      {"space", "Zm9 v", std::nullopt},
      {"non-ascii", "Zm9\xC3\xA9", std::nullopt},
      {"nul", std::string_view("Zm\0v", 4), std::nullopt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const auto decoded = decode_base64url(c.text);
    ASSERT_EQ(decoded.has_value(), c.bytes.has_value());
    if (decoded) {
      EXPECT_EQ(wire::as_text(*decoded), *c.bytes);
    }
  }
}

TEST(Base64Url, EncodingRoundTripsEveryLength) {
  wire::Bytes bytes;
  for (int n = 0; n < 70; ++n) {
    SCOPED_TRACE(n);
    const auto text = encode_base64url(bytes);
    EXPECT_EQ(text.find('='), std::string::npos);
    EXPECT_EQ(text.size(), (bytes.size() * 4 + 2) / 3);
    EXPECT_EQ(decode_base64url(text).value_or(wire::Bytes{1}), bytes);
    bytes.push_back(static_cast<std::uint8_t>(n * 37 + 200));
  }
}

}  // namespace
}  // namespace varno::access_token
