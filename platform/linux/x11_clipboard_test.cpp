#include "varno/platform/clipboard.h"

#include <gtest/gtest.h>

#include <thread>

#include "xvfb.h"

namespace varno::platform {
namespace {

using test_support::Xvfb;

class X11ClipboardTest : public ::testing::Test {
 protected:
  void SetUp() override {
    x.emplace(Xvfb::start(640, 480));
    ASSERT_TRUE(*x) << "Xvfb did not start";
    auto c = x11_clipboard((*x)->name());
    ASSERT_TRUE(c) << text(c.error());
    clipboard = std::move(*c);
  }

  std::string xclip_out(const char* target = "UTF8_STRING") {
    std::string out;
    EXPECT_EQ((*x)->run({"xclip", "-selection", "clipboard", "-o", "-t", target}, {}, &out), 0);
    return out;
  }

  void xclip_in(const std::string& text) {
    ASSERT_EQ((*x)->run({"xclip", "-selection", "clipboard", "-i"}, text), 0);
  }

  // The owner change reaches us as an event: wait until the number moves. The limit only ends a wait for a
  // change that never comes; a busy machine may take seconds to run xclip.
  bool sequence_moves_from(std::uint32_t before) {
    for (int i = 0; i < 6000; ++i) {
      if (clipboard->sequence_number() != before) return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return false;
  }

  std::optional<std::optional<Xvfb>> x;
  std::unique_ptr<Clipboard> clipboard;
};

std::string big_text() {
  std::string t;
  for (int i = 0; t.size() < (1u << 20); ++i) t += "line " + std::to_string(i) + " — ünïcödé\n";
  t.resize(1u << 20);
  while (!t.empty() && (static_cast<unsigned char>(t.back()) & 0xC0) == 0x80) t.pop_back();
  if (!t.empty() && static_cast<unsigned char>(t.back()) >= 0xC0) t.pop_back();
  return t;
}

TEST_F(X11ClipboardTest, OurTextIsServedToOtherClients) {
  EXPECT_EQ(clipboard->text(), std::nullopt);
  for (const std::string& text : {std::string("hello ✓ สวัสดี"), big_text(), std::string()}) {
    SCOPED_TRACE(text.size());
    ASSERT_TRUE(clipboard->set_text(text));
    EXPECT_EQ(clipboard->text(), text);
    const std::string out = xclip_out();
    EXPECT_EQ(out.size(), text.size());
    EXPECT_TRUE(out == text);
  }
  const std::string targets = xclip_out("TARGETS");
  EXPECT_NE(targets.find("UTF8_STRING"), std::string::npos) << targets;
}

TEST_F(X11ClipboardTest, OtherClientsTextIsReadAndCounted) {
  for (const std::string& text : {std::string("from xclip ✓"), big_text()}) {
    SCOPED_TRACE(text.size());
    const std::uint32_t before = clipboard->sequence_number();
    xclip_in(text);
    EXPECT_TRUE(sequence_moves_from(before));
    const auto got = clipboard->text();
    ASSERT_TRUE(got);
    EXPECT_EQ(got->size(), text.size());
    EXPECT_TRUE(*got == text);
  }
  // Bytes that are no UTF-8 come out replaced. xclip takes the selection only after its parent has returned, so
  // the read waits for the number to move first.
  const std::uint32_t before_invalid = clipboard->sequence_number();
  xclip_in("ok \xC3\x28 \xFF end");
  EXPECT_TRUE(sequence_moves_from(before_invalid));
  EXPECT_EQ(clipboard->text(), "ok \xEF\xBF\xBD( \xEF\xBF\xBD end");
  // Taking the clipboard back moves the number too.
  const std::uint32_t before = clipboard->sequence_number();
  ASSERT_TRUE(clipboard->set_text("ours again"));
  EXPECT_TRUE(sequence_moves_from(before));
  EXPECT_EQ(xclip_out(), "ours again");
}

TEST_F(X11ClipboardTest, AnotherProgramsTextAboveTheLimitIsNotRead) {
  std::string text = big_text();
  text.resize(largest_clipboard_text + 1, 'x');
  const std::uint32_t before = clipboard->sequence_number();
  xclip_in(text);
  EXPECT_TRUE(sequence_moves_from(before));
  EXPECT_FALSE(clipboard->text().has_value());
}

}  // namespace
}  // namespace varno::platform
