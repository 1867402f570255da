// Our encodings decoded by the Python protobuf library, and its encodings decoded by us.
#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <google/protobuf/text_format.h>
#include <google/protobuf/util/field_comparator.h>
#include <google/protobuf/util/message_differencer.h>
#include <memory>
#include <sstream>

#include "command_output.h"
#include "hex.h"
#include "protocol-share/control/codec.h"
#include "protocol-share/control/control_values.h"
#include "protocol-share/control/version.h"

namespace varno::share {
namespace {

using google::protobuf::Message;
using varno::test::from_hex;
using varno::test::to_hex;

struct Sample {
  std::string name;
  std::unique_ptr<Message> message;
  bool bare = false;  // a ControlMessage in its signalling form
};

template <class T>
Sample sample(std::string name, const T& message, bool bare = false) {
  return {std::move(name), std::make_unique<T>(message), bare};
}

std::vector<Sample> samples() {
  std::vector<Sample> out;
  v1::ControlMessage c;

  *c.mutable_hello() = make_hello();
  out.push_back(sample("hello", c, true));
  c.Clear();
  auto* info = c.mutable_share_info();
  info->set_protocol_major(2);
  info->set_protocol_minor(6);
  info->set_name("\xE0\xB8\xAA\xE0\xB8\xA1 Jo");
  info->mutable_device()->set_kind("laptop");
  info->mutable_device()->set_os("Linux");
  info->mutable_device()->set_app_version("1.4.0");
  info->set_device_name("desk-7");
  info->set_photo(std::string("\xFF\xD8\xFF\x00\x10", 5));
  out.push_back(sample("share info", c, true));
  c.Clear();
  auto* request = c.mutable_access_request();
  request->set_name("Ana");
  request->set_staff_proof(std::string("\x01\x80\xFE", 3));
  request->mutable_unlock()->set_ticket("eyJ0.eyJ1.sig");
  request->mutable_unlock()->set_secret("p\xC3\xA4ss");
  out.push_back(sample("access request with unlock", c, true));
  c.Clear();
  c.mutable_reject()->set_reason(4);
  c.mutable_reject()->set_locked_seconds(60);
  out.push_back(sample("reject", c, true));
  c.Clear();
  auto* welcome = c.mutable_welcome();
  welcome->set_permission(2);
  welcome->set_codec("h264");
  add_wire_displays({{1, 1920, 1080}, {2, 3840, 2160}}, *welcome->mutable_displays());
  welcome->set_clipboard(true);
  welcome->set_shown_display(2);
  out.push_back(sample("welcome", c));
  c.Clear();
  c.mutable_close()->set_reason(-1);
  out.push_back(sample("close -1", c));
  c.Clear();
  c.mutable_first_frame_received();
  out.push_back(sample("first frame", c));
  c.Clear();
  c.mutable_receiver_report()->set_latest_frame(4'000'000'000u);
  c.mutable_receiver_report()->set_queue_delay_ms(12);
  out.push_back(sample("receiver report", c));
  c.Clear();
  c.mutable_refine_request()->set_width(1920);
  c.mutable_refine_request()->set_height(1080);
  c.mutable_refine_request()->set_blocks(std::string(64, '\x81'));
  out.push_back(sample("refine request", c));
  c.Clear();
  c.mutable_video_resend()->set_frame_id(5);
  for (std::uint32_t p : {1u, 2u, 300u, 65'535u}) c.mutable_video_resend()->add_pieces(p);
  out.push_back(sample("video resend", c));
  c.Clear();
  auto* offer = c.mutable_file_offer();
  offer->set_offer_id(9);
  offer->add_files()->set_name("r\xC3\xA9sum\xC3\xA9.pdf");
  offer->mutable_files(0)->set_size(1ull << 40);
  offer->add_files()->set_name("empty.txt");
  out.push_back(sample("file offer", c));
  c.Clear();
  c.mutable_file_answer()->set_offer_id(9);
  c.mutable_file_answer()->set_reason(5);
  out.push_back(sample("file answer", c));
  c.Clear();
  c.mutable_file_cancel()->set_offer_id(9);
  c.mutable_file_cancel()->set_by_sender(true);
  out.push_back(sample("file cancel", c));
  c.Clear();
  c.mutable_update_offered()->set_version("2.0.1");
  out.push_back(sample("update offered", c));
  c.Clear();
  c.mutable_pause_video()->set_paused(true);
  out.push_back(sample("pause video", c));
  out.push_back(sample("no body", v1::ControlMessage{}));

  v1::InputMessage i;
  i.mutable_touch()->set_action(2);
  i.mutable_touch()->set_x(0.25f);
  i.mutable_touch()->set_y(std::nanf(""));
  out.push_back(sample("touch with NaN", i));
  i.Clear();
  i.mutable_mouse()->set_action(2);
  i.mutable_mouse()->set_button(1);
  i.mutable_mouse()->set_x(1.0f);
  i.mutable_mouse()->set_y(0.125f);
  out.push_back(sample("mouse", i));
  i.Clear();
  i.mutable_wheel()->set_delta_x(240);
  i.mutable_wheel()->set_delta_y(-120);
  out.push_back(sample("wheel", i));
  i.Clear();
  i.mutable_key()->set_usb_hid(0x0007'0004);
  i.mutable_key()->set_down(true);
  out.push_back(sample("key", i));
  i.Clear();
  i.mutable_text()->set_text("\xE0\xBA\xAA\xE0\xBA\xB0 \"x\"\n");
  out.push_back(sample("text", i));
  i.Clear();
  i.mutable_global_action()->set_key(5);
  out.push_back(sample("global action", i));

  v1::RefineTile tile;
  tile.set_capture_ms(123'456'789);
  tile.set_x(64);
  tile.set_y(1024);
  tile.set_width(64);
  tile.set_height(56);
  tile.set_format(1);
  tile.set_data(std::string("\x28\xB5\x2F\xFD\x00\x00", 6));
  out.push_back(sample("refine tile", tile));
  v1::ClipboardText clip;
  clip.set_text("clip\tboard \xE0\xB8\x81");
  out.push_back(sample("clipboard text", clip));
  v1::FileChunk chunk;
  chunk.set_offer_id(9);
  chunk.set_file(1);
  chunk.set_data(std::string(300, '\0') + "\xFF");
  out.push_back(sample("file chunk", chunk));
  return out;
}

wire::Bytes encode(const Sample& s) {
  const Message& m = *s.message;
  if (auto* c = dynamic_cast<const v1::ControlMessage*>(&m)) return s.bare ? encode_control_to_vec(*c) : encode_length_delimited(*c);
  if (auto* i = dynamic_cast<const v1::InputMessage*>(&m)) return encode_length_delimited(*i);
  if (auto* t = dynamic_cast<const v1::RefineTile*>(&m)) return encode_length_delimited(*t);
  if (auto* t = dynamic_cast<const v1::ClipboardText*>(&m)) return encode_length_delimited(*t);
  return encode_length_delimited(dynamic_cast<const v1::FileChunk&>(m));
}

// Our decoder for the sample's type and form; null when it refuses the bytes.
std::unique_ptr<Message> decode(const Sample& s, wire::ByteView bytes) {
  const Message& m = *s.message;
  auto own = [](auto&& r) -> std::unique_ptr<Message> {
    if (!r) return nullptr;
    return std::make_unique<std::remove_cvref_t<decltype(*r)>>(std::move(*r));
  };
  if (dynamic_cast<const v1::ControlMessage*>(&m)) {
    if (s.bare) return own(decode_control_loop(bytes));
    // A frame without body gives nothing by design; that sample is checked as a bare decode.
    if (bytes.size() == 1 && bytes[0] == 0) return own(decode_control_loop({}));
    return own(decode_control_length_delimited(bytes));
  }
  if (dynamic_cast<const v1::InputMessage*>(&m)) return own(decode_input_length_delimited(bytes));
  if (dynamic_cast<const v1::RefineTile*>(&m)) return own(decode_refine_tile_length_delimited(bytes));
  if (dynamic_cast<const v1::ClipboardText*>(&m)) return own(decode_clipboard_text_length_delimited(bytes));
  return own(decode_file_chunk_length_delimited(bytes));
}

std::string line_head(const Sample& s) {
  return s.message->GetDescriptor()->name() + (s.bare ? " bare " : " framed ");
}

// Runs the Python peer over the lines and returns its output lines.
std::vector<std::string> run_peer(const char* mode, const std::vector<std::string>& lines) {
  const std::string input = testing::TempDir() + "share_interop_" + mode + ".txt";
  {
    std::ofstream f(input);
    for (const auto& l : lines) f << l << '\n';
  }
  const std::string command = std::string(VARNO_PYTHON) + " " + VARNO_SOURCE_DIR +
                              "/core/protocol-share/control/testing/interop_peer.py " + mode + " " + VARNO_BINARY_DIR +
                              "/python < " + input;
  auto out = varno::test::run_command(command);
  EXPECT_EQ(out.exit_status, 0) << command;
  return std::move(out.lines);
}

bool same_fields(const Message& a, const Message& b, std::string* report) {
  google::protobuf::util::DefaultFieldComparator comparator;
  comparator.set_treat_nan_as_equal(true);
  google::protobuf::util::MessageDifferencer differ;
  differ.set_field_comparator(&comparator);
  differ.ReportDifferencesToString(report);
  return differ.Compare(a, b);
}

TEST(ShareInterop, PythonDecodesOurEncodings) {
  const auto table = samples();
  std::vector<std::string> lines;
  for (const auto& s : table) lines.push_back(line_head(s) + wire::to_hex(encode(s)));
  const auto decoded = run_peer("decode", lines);
  ASSERT_EQ(decoded.size(), table.size());
  for (std::size_t k = 0; k < table.size(); ++k) {
    SCOPED_TRACE(table[k].name);
    std::unique_ptr<Message> theirs(table[k].message->New());
    ASSERT_TRUE(google::protobuf::TextFormat::ParseFromString(decoded[k], theirs.get())) << decoded[k];
    std::string report;
    EXPECT_TRUE(same_fields(*table[k].message, *theirs, &report)) << report;
  }
}

TEST(ShareInterop, WeDecodePythonEncodings) {
  const auto table = samples();
  google::protobuf::TextFormat::Printer printer;
  printer.SetSingleLineMode(true);
  std::vector<std::string> lines;
  for (const auto& s : table) {
    std::string text;
    ASSERT_TRUE(printer.PrintToString(*s.message, &text));
    lines.push_back(line_head(s) + text);
  }
  const auto encoded = run_peer("encode", lines);
  ASSERT_EQ(encoded.size(), table.size());
  for (std::size_t k = 0; k < table.size(); ++k) {
    SCOPED_TRACE(table[k].name);
    const wire::Bytes theirs = from_hex(encoded[k]);
    auto ours = decode(table[k], theirs);
    ASSERT_TRUE(ours) << encoded[k];
    std::string report;
    EXPECT_TRUE(same_fields(*table[k].message, *ours, &report)) << report;
    EXPECT_EQ(theirs, encode(table[k]));  // the same bytes, field for field
  }
}

}  // namespace
}  // namespace varno::share
