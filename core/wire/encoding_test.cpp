#include "wire/base64.h"
#include "wire/hex.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace varno::wire {
namespace {

TEST(Base64, DecodesOnlyTheStrictStandardForm) {
  struct Case {
    const char* text;
    std::optional<std::string> bytes;
  };
  for (const auto& c : {Case{"QQ==", "A"}, Case{"QUI=", "AB"}, Case{"QUJD", "ABC"}, Case{" \tQUJD\n", "ABC"},
                        Case{"QUJDRA==", "ABCD"}, Case{"QR==", "A"},  // leftover bits are ignored
                        Case{"", std::nullopt}, Case{"   ", std::nullopt}, Case{"QQ", std::nullopt},
                        Case{"QQ=", std::nullopt}, Case{"Q===", std::nullopt}, Case{"QQ==QUJD", std::nullopt},
                        Case{"QQ=A", std::nullopt}, Case{"QU-D", std::nullopt}, Case{"QU_D", std::nullopt},
                        Case{"QU JD", std::nullopt}}) {
    SCOPED_TRACE(std::string("\"") + c.text + "\"");
    const auto decoded = decode_base64(c.text);
    if (c.bytes) {
      ASSERT_TRUE(decoded.has_value());
      EXPECT_EQ(std::string(as_text(*decoded)), *c.bytes);
    } else {
      EXPECT_EQ(decoded, std::nullopt);
    }
  }
}

TEST(Base64, EncodesWithPaddingAndDecodesBack) {
  struct Case {
    std::string bytes;
    const char* text;
  };
  for (const auto& c : {Case{"", ""}, Case{"A", "QQ=="}, Case{"AB", "QUI="}, Case{"ABC", "QUJD"},
                        Case{"\xff\xfe\xfd\xfc", "//79/A=="}}) {
    SCOPED_TRACE(c.text);
    const Bytes bytes(c.bytes.begin(), c.bytes.end());
    EXPECT_EQ(encode_base64(bytes), c.text);
    if (!bytes.empty()) EXPECT_EQ(decode_base64(c.text), bytes);
  }
}

TEST(Hex, WritesLowerCaseDigitsHighHalfFirst) {
  const Bytes bytes{0x00, 0x0f, 0xa5, 0xff};
  EXPECT_EQ(to_hex(bytes), "000fa5ff");
  std::string out = "id-";
  push_hex(bytes, out);
  EXPECT_EQ(out, "id-000fa5ff");
}

}  // namespace
}  // namespace varno::wire
