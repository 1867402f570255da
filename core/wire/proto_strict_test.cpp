#include "wire/proto_strict.h"

#include <gtest/gtest.h>

#include "strict_test.pb.h"

namespace varno::wire {
namespace {

Bytes raw(std::initializer_list<int> b) {
  Bytes out;
  for (int v : b) out.push_back(static_cast<std::uint8_t>(v));
  return out;
}

// n levels of Inner.child inside Outer.inner.
Bytes nested_inner(int levels) {
  wiretest::Inner leaf;
  for (int i = 1; i < levels; ++i) {
    wiretest::Inner up;
    *up.mutable_child() = leaf;
    leaf = up;
  }
  wiretest::Outer o;
  *o.mutable_inner() = leaf;
  Bytes out;
  append_message(out, o);
  return out;
}

// An unknown field 9 holding n nested groups.
Bytes nested_groups(int levels) {
  Bytes out;
  for (int i = 0; i < levels; ++i) out.push_back(9 << 3 | 3);
  for (int i = 0; i < levels; ++i) out.push_back(9 << 3 | 4);
  return out;
}

TEST(StrictDecode, TableOfEncodings) {
  struct Case {
    const char* name;
    Bytes bytes;
    bool ok;
  };
  const Case cases[] = {
      {"empty", {}, true},
      {"varint id", raw({0x08, 0x2A}), true},
      {"field 0", raw({0x00, 0x01}), false},
      {"wire type 6", raw({0x0E}), false},
      {"wire type 7", raw({0x0F}), false},
      {"key above 32 bits", raw({0x88, 0x80, 0x80, 0x80, 0x80, 0x01, 0x00}), false},
      {"known varint as length", raw({0x0A, 0x00}), false},
      {"known string as varint", raw({0x10, 0x01}), false},
      {"float as fixed32", raw({0x2D, 0, 0, 0x80, 0x3F}), true},
      {"float as varint", raw({0x28, 0x01}), false},
      {"bad utf-8 string", raw({0x12, 0x01, 0xFF}), false},
      {"bad utf-8 bytes field", raw({0x32, 0x01, 0xFF}), true},
      {"bad utf-8 nested string", raw({0x1A, 0x03, 0x0A, 0x01, 0xFF}), false},
      {"length past end", raw({0x12, 0x05, 0x41}), false},
      {"varint cut", raw({0x08, 0x80}), false},
      {"eleven-byte varint", raw({0x08, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x01}), false},
      {"packed values", raw({0x22, 0x03, 0x01, 0x96, 0x01}), true},
      {"packed values cut varint", raw({0x22, 0x01, 0x96}), false},
      {"unpacked values", raw({0x20, 0x01, 0x20, 0x02}), true},
      {"unknown fixed64", raw({0x49, 1, 2, 3, 4, 5, 6, 7, 8}), true},
      {"unknown group", raw({0x4B, 0x08, 0x01, 0x4C}), true},
      {"group end without start", raw({0x4C}), false},
      {"group end of another number", raw({0x4B, 0x54}), false},
      {"group never ends", raw({0x4B, 0x08, 0x01}), false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(check_encoding(c.bytes, *wiretest::Outer::descriptor(), bare_budget), c.ok);
  }
}

TEST(StrictDecode, NestingBudgetCountsMessagesAndGroups) {
  const auto& type = *wiretest::Outer::descriptor();
  EXPECT_TRUE(check_encoding(nested_inner(100), type, bare_budget));
  EXPECT_FALSE(check_encoding(nested_inner(101), type, bare_budget));
  EXPECT_TRUE(check_encoding(nested_inner(99), type, framed_budget));
  EXPECT_FALSE(check_encoding(nested_inner(100), type, framed_budget));
  EXPECT_TRUE(check_encoding(nested_groups(100), type, bare_budget));
  EXPECT_FALSE(check_encoding(nested_groups(101), type, bare_budget));
  EXPECT_FALSE(check_encoding(nested_groups(100), type, framed_budget));
}

TEST(StrictDecode, MergeAppendsListsReplacesScalarsAndDropsUnknown) {
  const Bytes input = raw({0x08, 0x01, 0x22, 0x02, 0x05, 0x06, 0x08, 0x02, 0x20, 0x07, 0x4B, 0x4C, 0x50, 0x01,
                           0x1A, 0x02, 0x0A, 0x00, 0x1A, 0x02, 0x12, 0x00});
  wiretest::Outer o;
  ASSERT_TRUE(strict_merge(input, o, bare_budget));
  EXPECT_EQ(o.id(), 2u);
  ASSERT_EQ(o.values_size(), 3);
  EXPECT_EQ(o.values(0), 5u);
  EXPECT_EQ(o.values(2), 7u);
  EXPECT_TRUE(o.inner().has_child());  // the second occurrence merged into the first
  EXPECT_TRUE(o.GetReflection()->GetUnknownFields(o).empty());
  Bytes again;
  append_message(again, o);
  wiretest::Outer back;
  ASSERT_TRUE(strict_merge(again, back, bare_budget));
  EXPECT_EQ(back.values_size(), 3);
}

TEST(StrictDecode, LengthDelimitedFraming) {
  Bytes framed;
  const Bytes body(300, 0x41);
  append_length_delimited(framed, body);
  framed.push_back(0x99);
  ASSERT_EQ(framed[0], 0xAC);
  ASSERT_EQ(framed[1], 0x02);
  ByteView got, rest;
  ASSERT_TRUE(split_length_delimited(framed, got, rest));
  EXPECT_EQ(got.size(), 300u);
  ASSERT_EQ(rest.size(), 1u);
  EXPECT_EQ(rest[0], 0x99);
  const Bytes short_body = raw({0x05, 0x01});
  EXPECT_FALSE(split_length_delimited(short_body, got, rest));
  EXPECT_FALSE(split_length_delimited({}, got, rest));
}

}  // namespace
}  // namespace varno::wire
