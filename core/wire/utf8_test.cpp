#include "wire/utf8.h"

#include <gtest/gtest.h>

#include <string>

namespace varno::wire {
namespace {

TEST(Utf8, TableOfForms) {
  struct Case {
    const char* name;
    std::string bytes;
    bool ok;
  };
  const Case cases[] = {
      {"empty", "", true},
      {"ascii", "hello", true},
      {"thai", "\xE0\xB8\xAA\xE0\xB8\xA7\xE0\xB8\xB1\xE0\xB8\xAA\xE0\xB8\x94\xE0\xB8\xB5", true},
      {"four bytes", "\xF0\x9F\x98\x80", true},
      {"highest scalar", "\xF4\x8F\xBF\xBF", true},
      {"above highest", "\xF4\x90\x80\x80", false},
      {"lone continuation", "\x80", false},
      {"overlong slash", "\xC0\xAF", false},
      {"overlong three", "\xE0\x80\xAF", false},
      {"surrogate", "\xED\xA0\x80", false},
      {"cut short", "\xE0\xB8", false},
      {"bad continuation", "\xE0\xB8\x41", false},
      {"ff", "\xFF", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(is_utf8(std::string_view(c.bytes)), c.ok);
  }
}

}  // namespace
}  // namespace varno::wire
