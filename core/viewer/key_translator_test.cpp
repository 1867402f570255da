#include "viewer/key_translator.h"

#include <gtest/gtest.h>

#include "viewer/hid_usage.h"

namespace varno::input {
namespace {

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
       {{hid::left_gui, true, {down(hid::left_control)}},
        {hid::space, true, {up(hid::left_control), next_language}},
        {hid::space, false, {}},
        {hid::left_gui, false, {}}}},
      {"windows viewer, mac sharer: Control is Command",
       false, true, false,
       {{hid::left_control, true, {down(hid::left_gui)}}, {hid::left_control, false, {up(hid::left_gui)}}}},
      {"windows viewer, mac sharer: right GUI is right Control",
       false, true, false,
       {{hid::right_gui, true, {down(hid::right_control)}}, {hid::right_gui, false, {up(hid::right_control)}}}},
      {"windows viewer, mac sharer: Alt+Tab is Command+Tab",
       false, true, false,
       {{hid::left_alt, true, {down(hid::left_alt)}},
        {hid::tab, true, {up(hid::left_alt), down(hid::left_gui), down(hid::tab)}},
        {hid::tab, true, {down(hid::tab)}},
        {hid::tab, false, {up(hid::tab)}},
        {hid::tab, true, {down(hid::tab)}},
        {hid::left_alt, false, {up(hid::left_gui)}}}},
      {"mac viewer, windows sharer: Command+Tab is Alt+Tab",
       true, false, false,
       {{hid::right_gui, true, {down(hid::right_control)}},
        {hid::tab, true, {up(hid::right_control), down(hid::left_alt), down(hid::tab)}},
        {hid::right_gui, false, {up(hid::left_alt)}}}},
      {"mac viewer, windows sharer: Control+Space switches the language",
       true, false, false,
       {{hid::left_control, true, {down(hid::left_gui)}},
        {hid::right_control, true, {down(hid::right_gui)}},
        {hid::space, true, {up(hid::left_gui), up(hid::right_gui), next_language}},
        {hid::right_control, false, {}},
        {hid::space, false, {}},
        {hid::left_control, false, {}}}},
      {"windows viewer, mac sharer: Alt then Shift switches the language",
       false, true, false,
       {{hid::left_alt, true, {down(hid::left_alt)}},
        {hid::left_shift, true, {down(hid::left_shift)}},
        {hid::left_shift, false, {up(hid::left_shift), next_language}},
        {hid::left_alt, false, {up(hid::left_alt)}}}},
      {"windows viewer, mac sharer: Shift then right Alt switches the language",
       false, true, false,
       {{hid::left_shift, true, {down(hid::left_shift)}},
        {hid::right_alt, true, {down(hid::right_alt)}},
        {hid::right_alt, false, {up(hid::right_alt), next_language}},
        {hid::left_shift, false, {up(hid::left_shift)}}}},
      {"a key pressed after Alt and Shift cancels the language switch",
       false, true, false,
       {{hid::left_alt, true, {down(hid::left_alt)}},
        {hid::left_shift, true, {down(hid::left_shift)}},
        {key_a, true, {down(key_a)}},
        {key_a, false, {up(key_a)}},
        {hid::left_shift, false, {up(hid::left_shift)}}}},
      {"vnc client: no language combination",
       false, true, true,
       {{hid::left_alt, true, {down(hid::left_alt)}},
        {hid::left_shift, true, {down(hid::left_shift)}},
        {hid::left_shift, false, {up(hid::left_shift)}}}},
      {"two windows computers: Windows+Space",
       false, false, false,
       {{hid::left_gui, true, {down(hid::left_gui)}},
        {hid::space, true, {up(hid::left_gui), next_language}},
        {hid::left_gui, false, {}}}},
      {"two windows computers: Alt+Tab passes unchanged",
       false, false, false,
       {{hid::left_alt, true, {down(hid::left_alt)}},
        {hid::tab, true, {down(hid::tab)}},
        {hid::left_alt, false, {up(hid::left_alt)}},
        {hid::left_shift, true, {down(hid::left_shift)}},
        {hid::left_alt, true, {down(hid::left_alt)}},
        {hid::left_shift, false, {up(hid::left_shift)}}}},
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
  (void)t.key(hid::left_shift, true);
  (void)t.key(key_a, true);
  (void)t.key(key_a, true);  // auto-repeat holds it once
  EXPECT_EQ(t.release_all(), (std::vector<KeyChange>{up(hid::left_shift), up(key_a)}));
  EXPECT_TRUE(t.release_all().empty());
}

TEST(KeyTranslator, ReleaseAllForgetsSwallowedKeys) {
  KeyTranslator t(false, true, false);
  (void)t.key(hid::left_gui, true);
  (void)t.key(hid::space, true);
  (void)t.key(hid::left_alt, true);
  EXPECT_EQ(t.release_all(), (std::vector<KeyChange>{up(hid::left_alt)}));
  // Space is no longer swallowed: a later press goes through.
  EXPECT_EQ(t.key(hid::space, true), (std::vector<KeyChange>{down(hid::space)}));
}

}  // namespace
}  // namespace varno::input
