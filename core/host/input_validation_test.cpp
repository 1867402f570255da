#include "host/input_validation.h"

#include <gtest/gtest.h>

#include <limits>

namespace varno::input {
namespace {

std::string repeat(std::string_view unit, std::size_t n) {
  std::string s;
  for (std::size_t i = 0; i < n; ++i) s += unit;
  return s;
}

TEST(ValidateInput, TableOfBodies) {
  const float nan = std::numeric_limits<float>::quiet_NaN();
  struct Case {
    const char* name;
    InputBody body;
    bool ok;
  };
  const Case cases[] = {
      {"mouse at the right edge", Mouse{.x = 1.0f, .y = 0.5f}, true},
      {"mouse at the top left", Mouse{.x = 0.0f, .y = 0.0f}, true},
      {"mouse just right of the edge", Mouse{.x = 1.0000001f, .y = 0.5f}, false},
      {"mouse x not a number", Mouse{.x = nan, .y = 0.5f}, false},
      {"mouse y below the top", Mouse{.x = 0.5f, .y = -0.0001f}, false},
      {"touch inside", Touch{.x = 0.25f, .y = 1.0f}, true},
      {"touch y not a number", Touch{.x = 0.25f, .y = nan}, false},
      {"touch x past the edge", Touch{.x = 2.0f, .y = 0.5f}, false},
      {"wheel at minus 12000", Wheel{.delta_x = 0, .delta_y = -12000}, true},
      {"wheel at 12000", Wheel{.delta_x = 12000, .delta_y = 0}, true},
      {"wheel at minus 12001", Wheel{.delta_x = 0, .delta_y = -12001}, false},
      {"wheel at 12001", Wheel{.delta_x = 12001, .delta_y = 0}, false},
      {"wheel at the most negative", Wheel{.delta_x = std::numeric_limits<std::int32_t>::min(), .delta_y = 0}, false},
      {"empty text", Text{""}, true},
      {"1000 characters", Text{repeat("a", 1000)}, true},
      {"1001 characters", Text{repeat("a", 1001)}, false},
      {"1000 Thai characters", Text{repeat("\xE0\xB8\x81", 1000)}, true},
      {"1001 Thai characters", Text{repeat("\xE0\xB8\x81", 1001)}, false},
      {"text with a tab", Text{"a\tb"}, false},
      {"text with a newline", Text{"a\nb"}, false},
      {"text with delete", Text{"a\x7F"}, false},
      {"text with U+0080", Text{"\xC2\x80"}, false},
      {"text with U+009F", Text{"\xC2\x9F"}, false},
      {"text with no-break space", Text{"\xC2\xA0"}, true},
      {"text with an emoji", Text{"\xF0\x9F\x98\x80"}, true},
      {"text that is not UTF-8", Text{"\xFF"}, false},
      {"global action", GlobalAction{99}, true},
      {"key", Key{0x12345678, true}, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(validate_input(c.body), c.ok);
  }
}

}  // namespace
}  // namespace varno::input
