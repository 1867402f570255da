// Our Envelopes against an independent protobuf implementation: Python's pure-Python one decodes what we
// encode, and encodes what we then decode, and both sides must agree on every field.
#include <google/protobuf/text_format.h>
#include <google/protobuf/util/message_differencer.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <set>
#include <fstream>
#include <string>
#include <vector>

#include "command_output.h"
#include "hex.h"
#include "protocol-rendezvous/body.h"

namespace varno::rendezvous {
namespace {

using test::from_hex;
using test::to_hex;

struct Named {
  std::string name;
  v1::Envelope envelope;
};

template <class Body>
Named named(std::string name, std::uint64_t request_id, Body body) {
  v1::Envelope e = with_body(std::move(body));
  e.set_request_id(request_id);
  return {std::move(name), std::move(e)};
}

v1::Relay relay(std::string id, std::string region) {
  v1::Relay r;
  r.set_relay_id(std::move(id));
  r.set_region(std::move(region));
  r.set_wss_url("wss://relay.example/link");
  r.set_udp_address("[2001:db8::1]:3478");
  return r;
}

std::string every_byte() {
  std::string s;
  for (int i = 0; i < 256; ++i) s.push_back(static_cast<char>(i));
  return s;
}

std::vector<Named> table() {
  std::vector<Named> t;
  t.push_back({"empty", {}});
  v1::Envelope only_id;
  only_id.set_request_id(~std::uint64_t{0});
  t.push_back({"largest request id", only_id});

  v1::Hello hello;
  hello.set_protocol_major(1);
  hello.set_protocol_minor(4);
  hello.set_app_version("2.6.0");
  hello.set_platform("linux");
  hello.set_access_token("eyJ.tab\there \"quoted\" back\\slash\nline");
  hello.set_install_id("ສະບາຍດີ ສະບາຍດີ");
  hello.set_new_install(true);
  hello.set_install_source("สวัสดี 😀");
  t.push_back(named("hello", 1, hello));

  v1::HelloOk ok;
  ok.set_server_time_ms(-1);
  *ok.add_relays() = relay("r1", "eu");
  *ok.add_relays() = relay("r2", "");
  *ok.add_relays() = v1::Relay{};
  ok.set_protocol_minor(4294967295u);
  t.push_back(named("hello ok", 0, ok));

  v1::Error error;
  error.set_code(-2147483647 - 1);
  t.push_back(named("error", 0, error));

  v1::RegisterShare reg;
  reg.set_ask_id("ask-1");
  t.push_back(named("register share", 2, reg));
  v1::ShareRegistered registered;
  registered.set_session_id("S3ss10n");
  registered.set_expires_at_ms(9223372036854775807);
  registered.set_resume_token("resume");
  t.push_back(named("share registered", 0, registered));
  t.push_back(named("request backup code", 3, v1::RequestBackupCode{}));
  v1::BackupCodeIssued issued;
  issued.set_prefix("0123");
  t.push_back(named("backup code issued", 0, issued));
  v1::ResumeShare resume;
  resume.set_session_id("s");
  resume.set_resume_token("t");
  t.push_back(named("resume share", 4, resume));
  t.push_back(named("stop share", 5, v1::StopShare{}));
  v1::JoinRequested requested;
  requested.set_join_id("join-7");
  requested.set_route(-1);
  t.push_back(named("join requested", 0, requested));
  v1::ApproveAccess approve;
  approve.set_join_id("join-7");
  approve.set_permission(2);
  t.push_back(named("approve access", 6, approve));
  v1::RejectAccess reject;
  reject.set_join_id("join-7");
  t.push_back(named("reject access", 7, reject));
  v1::VoidRoute void_route;
  void_route.set_route(2);
  t.push_back(named("void route", 8, void_route));
  v1::ReleaseReservation release;
  release.set_join_id("join-7");
  t.push_back(named("release reservation", 9, release));
  v1::ReportFirstFrame first;
  first.set_join_id("join-7");
  t.push_back(named("report first frame", 10, first));
  v1::JoinByLink by_link;
  by_link.set_session_id("S3ss10n");
  t.push_back(named("join by link", 1, by_link));
  v1::JoinByCode by_code;
  by_code.set_prefix("12345");
  t.push_back(named("join by code", 1, by_code));
  v1::JoinAccepted accepted;
  accepted.set_join_id("join-8");
  t.push_back(named("join accepted", 0, accepted));
  v1::CancelJoin cancel;
  cancel.set_join_id("join-8");
  t.push_back(named("cancel join", 11, cancel));

  v1::PeerMessage peer;
  peer.set_join_id("join-8");
  peer.set_data(every_byte());
  t.push_back(named("peer message", 12, peer));
  v1::PeerLeft left;
  left.set_join_id("join-8");
  left.set_reason(-1);
  t.push_back(named("peer left", 0, left));
  v1::SessionGrant grant;
  grant.set_join_id("join-8");
  *grant.mutable_relay() = relay("r2", "ap");
  grant.set_relay_ticket(std::string("\x00\x01\xFE\xFF", 4));
  t.push_back(named("session grant", 0, grant));
  v1::SessionGrant bare_grant;
  bare_grant.set_join_id("join-9");
  t.push_back(named("session grant without relay", 0, bare_grant));
  v1::Candidates candidates;
  candidates.set_join_id("join-8");
  candidates.add_addresses("203.0.113.7:50000");
  candidates.add_addresses("");
  candidates.add_addresses("[2001:db8::1]:5000");
  t.push_back(named("candidates", 13, candidates));
  v1::RelayLatency latency;
  latency.set_relay_id("r1");
  latency.set_round_trip_ms(4294967295u);
  t.push_back(named("relay latency", 0, latency));
  v1::ReportPath path;
  path.set_join_id("join-8");
  path.set_path(3);
  t.push_back(named("report path", 14, path));
  v1::SessionEnded ended;
  ended.set_join_id("join-8");
  t.push_back(named("session ended", 15, ended));

  v1::WatchOwnDevices watch;
  watch.set_can_be_asked(true);
  t.push_back(named("watch own devices", 2, watch));
  t.push_back(named("watch own devices, not to be asked", 2, v1::WatchOwnDevices{}));
  v1::OwnDevicesOnline online;
  online.add_device_ids("d1");
  online.add_device_ids("d2");
  online.add_device_ids("d1");
  t.push_back(named("own devices online", 0, online));
  v1::AskOwnDevice ask;
  ask.set_device_id("d2");
  t.push_back(named("ask own device", 2, ask));
  v1::OwnDeviceAsked asked;
  asked.set_ask_id("ask-1");
  asked.set_from_device_id("d1");
  t.push_back(named("own device asked", 0, asked));
  v1::DeclineOwnAsk decline;
  decline.set_ask_id("ask-1");
  t.push_back(named("decline own ask", 3, decline));
  v1::OwnDeviceShared shared;
  shared.set_session_id("S3ss10n");
  t.push_back(named("own device shared", 0, shared));
  v1::SessionActive active;
  active.set_join_id("join-8");
  t.push_back(named("session active", 0, active));
  v1::OwnDeviceNotice notice;
  notice.set_entry_id("e1");
  notice.set_kind(7);
  notice.set_from_device_id("d1");
  notice.set_to_device_id("d2");
  t.push_back(named("own device notice", 0, notice));
  return t;
}

std::string one_line_text(const v1::Envelope& e) {
  google::protobuf::TextFormat::Printer printer;
  printer.SetSingleLineMode(true);
  std::string out;
  printer.PrintToString(e, &out);
  return out;
}

// Runs the Python peer in `mode` on the lines and returns its output lines, one per input line.
std::vector<std::string> run_peer(const std::string& mode, const std::vector<std::string>& lines) {
  const auto input = std::filesystem::temp_directory_path() /
                     ("varno-rendezvous-interop-" + std::to_string(::getpid()) + "-" + mode);
  {
    std::ofstream out(input);
    for (const auto& l : lines) out << l << '\n';
  }
  const std::string command = std::string("PROTOCOL_BUFFERS_PYTHON_IMPLEMENTATION=python PYTHONPATH='") +
                              VARNO_BINARY_DIR + "/python' '" + VARNO_PYTHON + "' '" + VARNO_SOURCE_DIR +
                              "/core/protocol-rendezvous/testing/envelope_peer.py' " + mode + " '" + input.string() + "'";
  auto result = test::run_command(command);
  EXPECT_EQ(result.exit_status, 0) << command;
  std::filesystem::remove(input);
  EXPECT_EQ(result.lines.size(), lines.size());
  return std::move(result.lines);
}

void expect_same(const v1::Envelope& want, const v1::Envelope& got) {
  google::protobuf::util::MessageDifferencer differ;
  std::string differences;
  differ.ReportDifferencesToString(&differences);
  EXPECT_TRUE(differ.Compare(want, got)) << differences;
}

TEST(EnvelopeInterop, PythonDecodesOurEncoding) {
  const auto cases = table();
  std::vector<std::string> lines;
  for (const auto& c : cases) lines.push_back(wire::to_hex(envelope::encode_to_vec(c.envelope)));
  const auto answers = run_peer("decode", lines);
  ASSERT_EQ(answers.size(), cases.size());
  for (std::size_t i = 0; i < cases.size(); ++i) {
    SCOPED_TRACE(cases[i].name);
    const auto tab = answers[i].find('\t');
    ASSERT_NE(tab, std::string::npos) << answers[i];
    // Both encoders write fields in number order and leave defaults out, so the bytes agree too.
    EXPECT_EQ(answers[i].substr(0, tab), lines[i]);
    v1::Envelope seen;
    ASSERT_TRUE(google::protobuf::TextFormat::ParseFromString(answers[i].substr(tab + 1), &seen)) << answers[i];
    expect_same(cases[i].envelope, seen);
  }
}

TEST(EnvelopeInterop, WeDecodePythonsEncoding) {
  const auto cases = table();
  std::vector<std::string> lines;
  for (const auto& c : cases) lines.push_back(one_line_text(c.envelope));
  const auto answers = run_peer("encode", lines);
  ASSERT_EQ(answers.size(), cases.size());
  for (std::size_t i = 0; i < cases.size(); ++i) {
    SCOPED_TRACE(cases[i].name);
    auto decoded = envelope::decode(from_hex(answers[i]));
    ASSERT_TRUE(decoded) << answers[i];
    expect_same(cases[i].envelope, *decoded);
    EXPECT_EQ(wire::to_hex(envelope::encode_to_vec(*decoded)), answers[i]);
  }
}

TEST(EnvelopeInterop, TheTableHoldsEveryBody) {
  std::set<int> seen;
  for (const auto& c : table())
    if (c.envelope.body_case() != v1::Envelope::BODY_NOT_SET) seen.insert(c.envelope.body_case());
  const auto& body = *v1::Envelope::descriptor()->FindOneofByName("body");
  EXPECT_EQ(static_cast<int>(seen.size()), body.field_count());
}

}  // namespace
}  // namespace varno::rendezvous
