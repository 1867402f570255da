// The value codec at the exports: the exact bytes of replies, and argument messages that the core refuses
// before any body runs. The test core's bodies answer fixed values and record what reached them.
#include <gtest/gtest.h>

#include "api_client.h"
#include "calllayer/client_call.h"
#include "calllayer_test_support.h"

namespace varno::app {
namespace {

using test::Message;

class CallLayerCodec : public ::testing::Test {
 protected:
  void SetUp() override {
    if (CoreLib::get().exports() == nullptr) test::init_core(test::test_core, loop);
  }

  wire::Bytes sync(std::int32_t id, wire::ByteView message) {
    auto reply = call_sync_raw(id, message);
    EXPECT_TRUE(reply) << reply.error();
    return reply.value_or(wire::Bytes{});
  }

  wire::Bytes port(std::int32_t id, wire::ByteView message) {
    std::optional<wire::Bytes> reply;
    call_port_raw(id, message, [&](wire::Bytes r) { reply = std::move(r); });
    EXPECT_TRUE(loop.run_until([&] { return reply.has_value(); }));
    return reply.value_or(wire::Bytes{});
  }

  // A new handle of the test core, and one more reference for the call that will take it.
  std::uint64_t share_for_call(std::string_view typed_name = "") {
    std::optional<ShareHandleImpl> share;
    startShare("wss://signal.test/v1", "", "linux", api::PeerInfo{.typed_name = std::string(typed_name)},
               [&](Outcome<ShareHandleImpl, api::ShareFailure> r) {
                 ASSERT_TRUE(r);
                 share = std::move(*r);
               });
    EXPECT_TRUE(loop.run_until([&] { return share.has_value(); }));
    shares.push_back(std::move(*share));
    return pass(shares.back());
  }

  std::uint64_t join_for_call() {
    std::optional<JoinHandleImpl> join;
    startJoin("wss://signal.test/v1", "", "linux", "1.0.4", "123456789012",
              [&](Outcome<JoinHandleImpl, api::ShareFailure> r) {
                ASSERT_TRUE(r);
                join = std::move(*r);
              });
    EXPECT_TRUE(loop.run_until([&] { return join.has_value(); }));
    joins.push_back(std::move(*join));
    return pass(joins.back());
  }

  template <class H>
  std::uint64_t pass(const H& handle) {
    CoreLib::get().handle_functions(H::type_name).increment(handle.id());
    return handle.id();
  }

  test::TestLoop& loop = test::TestLoop::get();
  test::TestCore core;
  std::vector<ShareHandleImpl> shares;
  std::vector<JoinHandleImpl> joins;
};

wire::Bytes bytes(std::initializer_list<int> values) {
  wire::Bytes b;
  for (int v : values) b.push_back(static_cast<std::uint8_t>(v));
  return b;
}

TEST_F(CallLayerCodec, RepliesHaveTheirExactBytes) {
  // An empty text is four zero bytes; an absent optional one zero byte.
  EXPECT_EQ(sync(51, Message().u64(share_for_call())), bytes({0, 0, 0, 0, 0}));
  EXPECT_EQ(sync(101, Message().text("")), bytes({0, 0}));
  EXPECT_EQ(sync(101, Message().text("/")), bytes({0, 1, 0x00, 0xf2, 0x05, 0x2a, 0x01, 0, 0, 0}));
  // A present optional enumeration.
  EXPECT_EQ(sync(121, Message().text("short").i32(0)), bytes({0, 1, 0, 0, 0, 0}));

  // VideoStats: 39 bytes of record after the action byte.
  EXPECT_EQ(sync(38, Message().u64(join_for_call())),
            bytes({0, 1, 0, 0, 0, 0, 0, 0, 0, 2, 0, 0, 0, 0, 0, 0, 0, 3, 0, 0, 0, 4, 0, 0, 0, 5, 0, 0, 0, 0, 0,
                   0, 0, 2, 0, 0, 0, 1, 0, 1}));
  // A PeerInfo of empty texts and no photo is 28 zero bytes.
  EXPECT_EQ(sync(33, Message().u64(join_for_call())), wire::Bytes(29, 0));
  // A list of records and a number after it.
  EXPECT_EQ(sync(12, Message().u64(join_for_call())),
            bytes({0, 2, 0, 0, 0, 1, 0, 0, 0, 0x80, 7, 0, 0, 0x38, 4, 0, 0, 2, 0, 0, 0, 0, 5, 0, 0, 0, 4, 0, 0, 2,
                   0, 0, 0}));

  // Byte lists inside a record (normal mode).
  wire::Bytes key = port(105, Message());
  ASSERT_EQ(key.size(), 73u);
  EXPECT_EQ(wire::Bytes(key.begin(), key.begin() + 5), bytes({0, 32, 0, 0, 0}));

  // Unit or failure: success is the single byte 0, the failure index 3 (rateLimited) five bytes.
  EXPECT_EQ(port(61, Message().u64(share_for_call())), bytes({0}));
  EXPECT_EQ(port(61, Message().u64(share_for_call("fail"))), bytes({1, 3, 0, 0, 0}));
  EXPECT_EQ(port(112, Message().text("short").i32(0)), bytes({1, 0, 0, 0, 0}));
}

TEST_F(CallLayerCodec, AnyNonZeroByteIsTrueOrPresent) {
  EXPECT_EQ(sync(111, Message().text("id").u8(2).text("web")), bytes({0}));
  EXPECT_EQ(core.last("set_install_facts"), 1);
  // The user name of start_vnc with the presence byte 2.
  const wire::Bytes vnc = port(119, Message().text("10.0.0.2").u16(5900).u8(2).text("me").u8(0).u8(1));
  EXPECT_EQ(vnc[0], 0);
  EXPECT_EQ(vnc.size(), 13u);  // the new handle's id and size hint
  EXPECT_EQ(core.last("start_vnc"), 5900);
  VncHandleImpl owned(ReplyReader(wire::ByteView(vnc).subspan(1)).u64(), 1024);  // gives the reference back
}

TEST_F(CallLayerCodec, RefusesBadMessagesBeforeTheBodyRuns) {
  struct Case {
    const char* name;
    std::int32_t id;
    wire::Bytes message;
    const char* fault;
    const char* body;
    bool passes_join = false;
  };
  const std::uint64_t join = join_for_call();
  CoreLib::get().handle_functions("JoinHandle").decrement(join);  // each case below passes its own
  const Case cases[] = {
      {"trailing byte", 92, Message().text("a").u8(0).bytes(), "message of 6 bytes, values of 5",
       "ask_note"},
      {"text cut short", 92, Message().i32(5).raw("ab").bytes(), "count 5 needs more than the 2 bytes left",
       "ask_note"},
      {"number cut short", 22, Message().u64(join).u16(0).bytes(), "ends early", "JoinHandle_send_key", true},
      {"no arguments at all", 111, {}, "ends early", "set_install_facts"},
      {"bad UTF-8", 92, Message().i32(2).raw("\xc3\x28").bytes(), "not valid UTF-8", "ask_note"},
      {"negative count", 92, Message().i32(-1).bytes(), "negative count", "ask_note"},
      {"count beyond the message", 121, Message().text("password").i32(0x7fffffff).text("a").bytes(),
       "needs more than", "unattended_password_problem"},
      {"variant one past the end", 22, Message().u64(join).i32(5).bytes(), "Invalid variant for SystemKey: 5",
       "JoinHandle_send_key", true},
      {"handle and no more", 22, Message().u64(join).bytes(), "ends early", "JoinHandle_send_key", true},
      {"unknown handle", 22, Message().u64(999).i32(0).bytes(), "no JoinHandle 999", "JoinHandle_send_key"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const int before = core.calls(c.body);
    if (c.passes_join) CoreLib::get().handle_functions("JoinHandle").increment(join);
    const std::string fault = test::fault_text(sync(c.id, c.message));
    EXPECT_NE(fault.find(c.fault), std::string::npos) << fault;
    EXPECT_EQ(core.calls(c.body), before);
  }
  // The call's reference went with the refused call; the UI's own is left.
  EXPECT_EQ(core.references("JoinHandle", join), 1u);
}

TEST_F(CallLayerCodec, ChecksEnumerationsOfPortCallsOnTheCallersThread) {
  struct Case {
    std::int32_t item;
    const char* fault;
  };
  for (const Case c : {Case{7, "Invalid variant for ReadinessItem: 7"},
                       Case{-1, "Invalid variant for ReadinessItem: -1"},
                       Case{9, "Invalid variant for ReadinessItem: 9"}}) {
    SCOPED_TRACE(c.item);
    EXPECT_EQ(test::fault_text(port(106, Message().i32(c.item))), c.fault);
  }
  EXPECT_EQ(core.calls("open_readiness_settings"), 0);
  EXPECT_EQ(port(106, Message().i32(6)), bytes({0, 1}));
  EXPECT_EQ(core.last("open_readiness_settings"), 6);
}

TEST_F(CallLayerCodec, TheUiRefusesARecordItCannotReadAndFreesTheReply) {
  const std::uint64_t join = join_for_call();
  CoreLib::get().handle_functions("JoinHandle").decrement(join);  // the typed call adds its own
  auto id = joins.back().joinId();
  ASSERT_FALSE(id);
  EXPECT_NE(id.error().text.find("not valid UTF-8"), std::string::npos);
}

}  // namespace
}  // namespace varno::app
