#include "protocol-share/control/codec.h"

#include <gtest/gtest.h>

#include <cmath>
#include <google/protobuf/util/message_differencer.h>

#include "hex.h"
#include "protocol-share/control/control_values.h"
#include "protocol-share/control/testing/test_bytes.h"
#include "protocol-share/control/version.h"

namespace varno::share {
namespace {

using test::cat;
using varno::test::from_hex;
using google::protobuf::util::MessageDifferencer;

v1::ControlMessage welcome_example() {
  v1::ControlMessage m;
  auto* w = m.mutable_welcome();
  w->set_permission(permission_control);
  w->set_codec("h264");
  add_wire_displays({{1, 1920, 1080}}, *w->mutable_displays());
  w->set_clipboard(true);
  w->set_shown_display(1);
  return m;
}

// Every control message example with its bare encoding; each also round-trips bare and framed.
TEST(ControlCodec, ExamplesEncodeToTheirBytes) {
  struct Case {
    const char* name;
    v1::ControlMessage message;
    wire::Bytes bare;
  };
  std::vector<Case> cases;
  {
    v1::ControlMessage m;
    *m.mutable_hello() = make_hello();
    cases.push_back({"hello 2.6 h264", m, from_hex("0A 0A 08 02 10 06 1A 04 68 32 36 34")});
  }
  {
    v1::ControlMessage m;
    m.mutable_reject()->set_reason(4);
    m.mutable_reject()->set_locked_seconds(60);
    cases.push_back({"reject locked 60", m, from_hex("2A 04 08 04 10 3C")});
  }
  {
    v1::ControlMessage m;
    m.mutable_reject()->set_reason(3);
    cases.push_back({"reject wrong secret", m, from_hex("2A 02 08 03")});
  }
  {
    v1::ControlMessage m;
    m.mutable_close()->set_reason(1);
    cases.push_back({"close away", m, from_hex("62 02 08 01")});
  }
  {
    v1::ControlMessage m;
    m.mutable_close()->set_reason(-1);
    cases.push_back({"close -1 takes ten bytes", m, from_hex("62 0B 08 FF FF FF FF FF FF FF FF FF 01")});
  }
  {
    v1::ControlMessage m;
    m.mutable_first_frame_received();
    cases.push_back({"first frame", m, from_hex("42 00")});
  }
  {
    v1::ControlMessage m;
    m.mutable_pause_video()->set_paused(false);
    cases.push_back({"pause false", m, from_hex("B2 01 00")});
  }
  {
    v1::ControlMessage m;
    m.mutable_pause_video()->set_paused(true);
    cases.push_back({"pause true", m, from_hex("B2 01 02 08 01")});
  }
  {
    v1::ControlMessage m;
    m.mutable_show_display()->set_display(2);
    cases.push_back({"show display 2", m, from_hex("AA 01 02 08 02")});
  }
  {
    v1::ControlMessage m;
    m.mutable_admin_windows_unreachable()->set_reason(0);
    cases.push_back({"admin windows reachable", m, from_hex("6A 00")});
  }
  cases.push_back({"welcome", welcome_example(),
                   from_hex("22 16 08 02 12 04 68 32 36 34 1A 08 08 01 10 80 0F 18 B8 08 20 01 28 01")});
  {
    v1::ControlMessage m;
    m.mutable_update_now()->set_version("1.2.3");
    cases.push_back({"update now", m, from_hex("CA 01 07 0A 05 31 2E 32 2E 33")});
  }
  {
    v1::ControlMessage m;
    m.mutable_file_answer()->set_offer_id(7);
    m.mutable_file_answer()->set_accepted(true);
    cases.push_back({"file answer accepted", m, from_hex("92 01 04 08 07 10 01")});
  }
  {
    v1::ControlMessage m;
    m.mutable_keyframe_request()->set_last_complete_frame(0);
    cases.push_back({"keyframe request 0", m, from_hex("4A 00")});
  }
  {
    v1::ControlMessage m;
    m.mutable_video_resend()->set_frame_id(5);
    for (std::uint32_t p : {1u, 2u, 300u}) m.mutable_video_resend()->add_pieces(p);
    cases.push_back({"video resend packed", m, from_hex("7A 08 08 05 12 04 01 02 AC 02")});
  }
  cases.push_back({"no body", v1::ControlMessage{}, {}});

  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(encode_control_to_vec(c.message), c.bare);
    wire::Bytes framed{static_cast<std::uint8_t>(c.bare.size())};
    framed = cat(framed, c.bare);
    EXPECT_EQ(encode_length_delimited(c.message), framed);

    auto bare = decode_control_loop(c.bare);
    ASSERT_TRUE(bare);
    EXPECT_TRUE(MessageDifferencer::Equals(*bare, c.message));
    auto from_frame = decode_control_length_delimited(framed);
    EXPECT_EQ(from_frame.has_value(), c.message.body_case() != v1::ControlMessage::BODY_NOT_SET);
    if (from_frame) {
      EXPECT_TRUE(MessageDifferencer::Equals(*from_frame, c.message));
    }
  }
}

TEST(ControlCodec, ExamplesOfOtherMessages) {
  v1::FileAnswer accepted;
  accepted.set_offer_id(7);
  accepted.set_accepted(true);
  EXPECT_EQ(accepted.SerializeAsString(), std::string("\x08\x07\x10\x01", 4));
  v1::FileAnswer declined;
  declined.set_offer_id(7);
  declined.set_reason(1);
  EXPECT_EQ(declined.SerializeAsString(), std::string("\x08\x07\x18\x01", 4));

  v1::InputMessage wheel;
  wheel.mutable_wheel()->set_delta_y(-120);
  EXPECT_EQ(encode_length_delimited(wheel), from_hex("0D 22 0B 10 88 FF FF FF FF FF FF FF FF 01"));
  auto back = decode_input_length_delimited(encode_length_delimited(wheel));
  ASSERT_TRUE(back);
  EXPECT_EQ(back->wheel().delta_y(), -120);

  v1::ControlMessage keyframe;
  keyframe.mutable_keyframe_request();
  EXPECT_EQ(encode_length_delimited(keyframe), from_hex("02 4A 00"));
  v1::ControlMessage answer;
  *answer.mutable_file_answer() = accepted;
  EXPECT_EQ(encode_length_delimited(answer), from_hex("07 92 01 04 08 07 10 01"));
}

TEST(ControlCodec, ResendPiecesPackedOrUnpacked) {
  for (const char* body : {"08 05 12 04 01 02 AC 02", "08 05 10 01 10 02 10 AC 02", "08 05 12 02 01 02 10 AC 02"}) {
    SCOPED_TRACE(body);
    const wire::Bytes inner = from_hex(body);
    wire::Bytes bare{0x7A, static_cast<std::uint8_t>(inner.size())};
    bare = cat(bare, inner);
    auto m = decode_control_loop(bare);
    ASSERT_TRUE(m);
    ASSERT_TRUE(m->has_video_resend());
    EXPECT_EQ(m->video_resend().frame_id(), 5u);
    EXPECT_EQ(std::vector<std::uint32_t>(m->video_resend().pieces().begin(), m->video_resend().pieces().end()),
              (std::vector<std::uint32_t>{1, 2, 300}));
  }
}

TEST(ControlCodec, LastMemberWinsAndRepeatedTagMerges) {
  v1::ControlMessage hello;
  *hello.mutable_hello() = make_hello();
  const wire::Bytes welcome = encode_control_to_vec(welcome_example());

  auto replaced = decode_control_loop(cat(encode_control_to_vec(hello), welcome));
  ASSERT_TRUE(replaced);
  EXPECT_TRUE(MessageDifferencer::Equals(*replaced, welcome_example()));

  // The second Welcome adds a display, rewrites the permission and leaves clipboard and codec out.
  v1::ControlMessage second;
  second.mutable_welcome()->set_permission(permission_view);
  add_wire_displays({{2, 800, 600}}, *second.mutable_welcome()->mutable_displays());
  auto merged = decode_control_loop(cat(welcome, encode_control_to_vec(second)));
  ASSERT_TRUE(merged);
  const auto& w = merged->welcome();
  EXPECT_EQ(w.permission(), permission_view);
  EXPECT_TRUE(w.clipboard());
  EXPECT_EQ(w.codec(), "h264");
  EXPECT_EQ(displays_from_wire(w.displays()), (std::vector<media::DisplayInfo>{{1, 1920, 1080}, {2, 800, 600}}));

  // A later unknown field leaves the held member as it was and is not kept.
  auto with_unknown = decode_control_loop(cat(welcome, from_hex("D0 01 05")));
  ASSERT_TRUE(with_unknown);
  EXPECT_TRUE(MessageDifferencer::Equals(*with_unknown, welcome_example()));
  EXPECT_EQ(encode_control_to_vec(*with_unknown), welcome);
}

// The group nesting that reaches the budget: `levels` groups under the unknown field 30.
wire::Bytes nested_groups(int levels) {
  wire::Bytes out;
  for (int i = 0; i < levels; ++i) out.insert(out.end(), {0xF3, 0x01});
  for (int i = 0; i < levels; ++i) out.insert(out.end(), {0xF4, 0x01});
  return out;
}

wire::Bytes framed(const wire::Bytes& body) {
  wire::Bytes out;
  std::uint64_t n = body.size();
  while (n >= 0x80) {
    out.push_back(static_cast<std::uint8_t>(n | 0x80));
    n >>= 7;
  }
  out.push_back(static_cast<std::uint8_t>(n));
  return cat(out, body);
}

TEST(ControlCodec, StrictDecodingTable) {
  struct Case {
    const char* name;
    wire::Bytes bare;
    bool ok;
  };
  const Case cases[] = {
      {"empty", {}, true},
      {"field 0", from_hex("02 00"), false},
      {"welcome with wire type 0", from_hex("20 01"), false},
      {"hello with wire type 5", from_hex("0D 00 00 00 00"), false},
      {"body field 25 as varint", from_hex("C8 01 01"), false},
      {"unknown field 26 varint", from_hex("D0 01 05"), true},
      {"unknown field 26 length", from_hex("D2 01 02 41 42"), true},
      {"unknown field 99 fixed64", from_hex("99 06 01 02 03 04 05 06 07 08"), true},
      {"hello major as length", from_hex("0A 02 0A 00"), false},
      {"display id as fixed32", from_hex("22 07 1A 05 0D 01 00 00 00"), false},
      {"unknown field inside a body", from_hex("62 04 08 01 40 07"), true},
      {"codec not utf-8", from_hex("0A 03 1A 01 FF"), false},
      {"codec overlong utf-8", from_hex("0A 04 1A 02 C0 80"), false},
      {"device kind not utf-8", from_hex("12 05 22 03 0A 01 FF"), false},
      {"unlock secret not utf-8", from_hex("1A 06 22 04 12 02 C3 28"), false},
      {"unlock secret utf-8", from_hex("1A 06 22 04 12 02 C3 A9"), true},
      {"photo any bytes", from_hex("12 03 32 01 FF"), true},
      {"file name not utf-8", from_hex("8A 01 06 12 04 0A 02 ED A0"), false},
      {"length past the end", from_hex("0A 05 08 02"), false},
      {"varint cut", from_hex("62 02 08 80"), false},
      {"body cut", from_hex("62"), false},
      {"negative int32 ten bytes", from_hex("62 0B 08 FF FF FF FF FF FF FF FF FF 01"), true},
      {"varint of eleven bytes", from_hex("62 0C 08 FF FF FF FF FF FF FF FF FF FF 01"), false},
      {"group end without start", from_hex("F4 01"), false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const auto bare = decode_control_loop(c.bare);
    ASSERT_EQ(bare.has_value(), c.ok);
    // Framing changes nothing but the nesting budget; a frame without body gives nothing as well.
    const bool has_body = bare && bare->body_case() != v1::ControlMessage::BODY_NOT_SET;
    EXPECT_EQ(decode_control_length_delimited(framed(c.bare)).has_value(), has_body);
  }
}

TEST(ControlCodec, NestingBudgetIsHundredBareAndNinetyNineFramed) {
  EXPECT_TRUE(decode_control_loop(nested_groups(100)));
  EXPECT_FALSE(decode_control_loop(nested_groups(101)));
  // Inside a body the body takes one level. A control frame of groups alone gives nothing whether or not it
  // decodes, so the framed cases put the groups inside Close, and the plain framed budget is shown on a clipboard
  // text.
  const wire::Bytes inside_close_99 = cat(from_hex("62"), framed(nested_groups(99)));
  const wire::Bytes inside_close_100 = cat(from_hex("62"), framed(nested_groups(100)));
  EXPECT_TRUE(decode_control_loop(inside_close_99));
  EXPECT_FALSE(decode_control_loop(inside_close_100));
  EXPECT_TRUE(decode_control_length_delimited(framed(cat(from_hex("62"), framed(nested_groups(98))))));
  EXPECT_FALSE(decode_control_length_delimited(framed(inside_close_99)));
  EXPECT_TRUE(decode_clipboard_text_length_delimited(framed(nested_groups(99))));
  EXPECT_FALSE(decode_clipboard_text_length_delimited(framed(nested_groups(100))));
}

TEST(ControlCodec, ScalarsKeepLowBitsAndBoolsAnyNonZero) {
  // Close.reason 0x1_0000_0001 keeps 1.
  auto close = decode_control_loop(from_hex("62 06 08 81 80 80 80 10"));
  ASSERT_TRUE(close);
  EXPECT_EQ(close->close().reason(), 1);
  // ShowDisplay.display 2^32 + 7 keeps 7.
  auto show = decode_control_loop(from_hex("AA 01 06 08 87 80 80 80 10"));
  ASSERT_TRUE(show);
  EXPECT_EQ(show->show_display().display(), 7u);
  // PauseVideo.paused of 2^32 and of 2 are true.
  for (const char* bytes : {"B2 01 06 08 80 80 80 80 10", "B2 01 02 08 02"}) {
    SCOPED_TRACE(bytes);
    auto pause = decode_control_loop(from_hex(bytes));
    ASSERT_TRUE(pause);
    EXPECT_TRUE(pause->pause_video().paused());
  }
  auto minus_one = decode_control_loop(from_hex("62 0B 08 FF FF FF FF FF FF FF FF FF 01"));
  ASSERT_TRUE(minus_one);
  EXPECT_EQ(minus_one->close().reason(), -1);
  EXPECT_EQ(close_reason_from_wire(minus_one->close().reason()), CloseReason::user_stopped);
}

TEST(ControlCodec, FramesWithoutBodyOrWithTrailingBytesGiveNothing) {
  EXPECT_EQ(encode_length_delimited(v1::ControlMessage{}), from_hex("00"));
  EXPECT_FALSE(decode_control_length_delimited(from_hex("00")));
  EXPECT_FALSE(decode_control_length_delimited(from_hex("03 D0 01 05")));  // only field 26
  EXPECT_FALSE(decode_control_length_delimited(from_hex("02 42 00 42")));  // a byte after the frame
  EXPECT_FALSE(decode_control_length_delimited(from_hex("03 42 00")));     // frame runs past the input
  EXPECT_FALSE(decode_control_length_delimited({}));
  EXPECT_TRUE(decode_control_length_delimited(from_hex("02 42 00")));
  EXPECT_FALSE(decode_input_length_delimited(from_hex("00")));
  EXPECT_FALSE(decode_input_length_delimited(from_hex("02 38 01")));  // unknown tag 7 leaves body unset
}

TEST(InputCodec, FloatsAreFixed32AndNanIsWritten) {
  v1::InputMessage touch;
  touch.mutable_touch()->set_action(1);
  touch.mutable_touch()->set_x(0.5f);
  touch.mutable_touch()->set_y(std::nanf(""));
  const wire::Bytes bytes = encode_length_delimited(touch);
  // key 0x25 (field 4, wire type 5) then 0.5f; key 0x2D then a NaN.
  ASSERT_EQ(bytes.size(), 1u + 2 + 2 + 5 + 5);
  EXPECT_EQ(wire::Bytes(bytes.begin() + 5, bytes.begin() + 10), from_hex("25 00 00 00 3F"));
  EXPECT_EQ(bytes[10], 0x2D);
  auto back = decode_input_length_delimited(bytes);
  ASSERT_TRUE(back);
  EXPECT_EQ(back->touch().x(), 0.5f);
  EXPECT_TRUE(std::isnan(back->touch().y()));

  v1::InputMessage zero;
  zero.mutable_mouse()->set_x(0.0f);
  EXPECT_EQ(encode_length_delimited(zero), from_hex("02 1A 00"));

  EXPECT_FALSE(decode_input_length_delimited(from_hex("04 0A 02 20 00")));  // Touch.x as varint
  EXPECT_FALSE(decode_input_length_delimited(from_hex("05 32 03 0A 01 80")));  // Text not UTF-8
}

TEST(ChannelCodecs, RefineClipboardAndFileMessagesRoundTrip) {
  v1::RefineTile tile;
  tile.set_capture_ms(123456);
  tile.set_x(64);
  tile.set_y(128);
  tile.set_width(64);
  tile.set_height(32);
  tile.set_format(1);
  tile.set_data(std::string(300, '\x01'));
  auto tile_back = decode_refine_tile_length_delimited(encode_length_delimited(tile));
  ASSERT_TRUE(tile_back);
  EXPECT_TRUE(MessageDifferencer::Equals(*tile_back, tile));

  v1::ClipboardText text;
  text.set_text("gr\xC3\xBC\xC3\x9F" "e");
  auto text_back = decode_clipboard_text_length_delimited(encode_length_delimited(text));
  ASSERT_TRUE(text_back);
  EXPECT_EQ(text_back->text(), text.text());
  EXPECT_FALSE(decode_clipboard_text_length_delimited(from_hex("03 0A 01 FF")));
  EXPECT_TRUE(decode_clipboard_text_length_delimited(from_hex("00")));

  v1::FileChunk chunk;
  chunk.set_offer_id(3);
  chunk.set_file(1);
  chunk.set_data(std::string("\xFF\x00\x01", 3));
  auto chunk_back = decode_file_chunk_length_delimited(encode_length_delimited(chunk));
  ASSERT_TRUE(chunk_back);
  EXPECT_TRUE(MessageDifferencer::Equals(*chunk_back, chunk));
  EXPECT_FALSE(decode_file_chunk_length_delimited(from_hex("02 1A 00 00")));  // byte after the frame
  EXPECT_FALSE(decode_file_chunk_length_delimited(from_hex("03 12 01 00")));  // file as length-delimited
}

}  // namespace
}  // namespace varno::share
