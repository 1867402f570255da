#include "viewer/key_translator.h"

#include <gtest/gtest.h>

#include "viewer/hid_usage.h"

namespace varno::input {
namespace {

namespace u = usage;
constexpr std::uint32_t key_a = 0x70004;

KeyChange down(std::uint32_t usage) { return {KeyChangeKind::key, true, usage}; }
KeyChange up(std::uint32_t usage) { return {KeyChangeKind::key, false, usage}; }
const KeyChange next_language{KeyChangeKind::next_language, false, 0};

struct Step {
  std::uint32_t usage;
  bool down;
  std::vector<KeyChange> sent;
};

struct Case {
  const char* name;
  bool local_mac, remote_mac, no_lang_combo;
  std::vector<Step> steps;
};

TEST(KeyTranslator, Scripts) {
  const Case cases[] = {
      {"windows viewer, mac sharer: Windows+Space switches the language",
       false, true, false,
       {{u::left_gui, true, {down(u::left_control)}},
        {u::space, true, {up(u::left_control), next_language}},
        {u::space, false, {}},
        {u::left_gui, false, {}}}},
      {"windows viewer, mac sharer: Control is Command",
       false, true, false,
       {{u::left_control, true, {down(u::left_gui)}}, {u::left_control, false, {up(u::left_gui)}}}},
      {"windows viewer, mac sharer: right GUI is right Control",
       false, true, false,
       {{u::right_gui, true, {down(u::right_control)}}, {u::right_gui, false, {up(u::right_control)}}}},
      {"windows viewer, mac sharer: Alt+Tab is Command+Tab",
       false, true, false,
       {{u::left_alt, true, {down(u::left_alt)}},
        {u::tab, true, {up(u::left_alt), down(u::left_gui), down(u::tab)}},
        {u::tab, true, {down(u::tab)}},
        {u::tab, false, {up(u::tab)}},
        {u::tab, true, {down(u::tab)}},
        {u::left_alt, false, {up(u::left_gui)}}}},
      {"mac viewer, windows sharer: Command+Tab is Alt+Tab",
       true, false, false,
       {{u::right_gui, true, {down(u::right_control)}},
        {u::tab, true, {up(u::right_control), down(u::left_alt), down(u::tab)}},
        {u::right_gui, false, {up(u::left_alt)}}}},
      {"mac viewer, windows sharer: Control+Space switches the language",
       true, false, false,
       {{u::left_control, true, {down(u::left_gui)}},
        {u::right_control, true, {down(u::right_gui)}},
        {u::space, true, {up(u::left_gui), up(u::right_gui), next_language}},
        {u::right_control, false, {}},
        {u::space, false, {}},
        {u::left_control, false, {}}}},
      {"windows viewer, mac sharer: Alt then Shift switches the language",
       false, true, false,
       {{u::left_alt, true, {down(u::left_alt)}},
        {u::left_shift, true, {down(u::left_shift)}},
        {u::left_shift, false, {up(u::left_shift), next_language}},
        {u::left_alt, false, {up(u::left_alt)}}}},
      {"windows viewer, mac sharer: Shift then right Alt switches the language",
       false, true, false,
       {{u::left_shift, true, {down(u::left_shift)}},
        {u::right_alt, true, {down(u::right_alt)}},
        {u::right_alt, false, {up(u::right_alt), next_language}},
        {u::left_shift, false, {up(u::left_shift)}}}},
      {"a key pressed after Alt and Shift cancels the language switch",
       false, true, false,
       {{u::left_alt, true, {down(u::left_alt)}},
        {u::left_shift, true, {down(u::left_shift)}},
        {key_a, true, {down(key_a)}},
        {key_a, false, {up(key_a)}},
        {u::left_shift, false, {up(u::left_shift)}}}},
      {"vnc client: no language combination",
       false, true, true,
       {{u::left_alt, true, {down(u::left_alt)}},
        {u::left_shift, true, {down(u::left_shift)}},
        {u::left_shift, false, {up(u::left_shift)}}}},
      {"two windows computers: Windows+Space",
       false, false, false,
       {{u::left_gui, true, {down(u::left_gui)}},
        {u::space, true, {up(u::left_gui), next_language}},
        {u::left_gui, false, {}}}},
      {"two windows computers: Alt+Tab passes unchanged",
       false, false, false,
       {{u::left_alt, true, {down(u::left_alt)}},
        {u::tab, true, {down(u::tab)}},
        {u::left_alt, false, {up(u::left_alt)}},
        {u::left_shift, true, {down(u::left_shift)}},
        {u::left_alt, true, {down(u::left_alt)}},
        {u::left_shift, false, {up(u::left_shift)}}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    KeyTranslator t(c.local_mac, c.remote_mac, c.no_lang_combo);
    for (std::size_t i = 0; i < c.steps.size(); ++i) {
      SCOPED_TRACE(testing::Message() << "step " << i);
      EXPECT_EQ(t.key(c.steps[i].usage, c.steps[i].down), c.steps[i].sent);
    }
  }
}

TEST(KeyTranslator, ReleaseAllLetsGoInPressOrder) {
  KeyTranslator t(false, false, false);
  (void)t.key(u::left_shift, true);
  (void)t.key(key_a, true);
  (void)t.key(key_a, true);  // auto-repeat holds it once
  EXPECT_EQ(t.release_all(), (std::vector<KeyChange>{up(u::left_shift), up(key_a)}));
  EXPECT_TRUE(t.release_all().empty());
}

TEST(KeyTranslator, ReleaseAllForgetsSwallowedKeys) {
  KeyTranslator t(false, true, false);
  (void)t.key(u::left_gui, true);
  (void)t.key(u::space, true);
  (void)t.key(u::left_alt, true);
  EXPECT_EQ(t.release_all(), (std::vector<KeyChange>{up(u::left_alt)}));
  // Space is no longer swallowed: a later press goes through.
  EXPECT_EQ(t.key(u::space, true), (std::vector<KeyChange>{down(u::space)}));
}

}  // namespace
}  // namespace varno::input
