// The relay link against a relay that misbehaves and a peer that breaks the framing rules, played by the
// test relay's fault switches and a raw WebSocket peer.
#include "transport/relay_link.h"

#include "transport/relay_frame.h"
#include "transport/testing/relay_test_support.h"

namespace varno::transport {
namespace {

using namespace test;
using namespace net::experimental::awaitable_operators;

TEST(RelayLinkConnect, RelayThatDoesNotAnswerWithTheReadySignal) {
  struct Case {
    const char* name;
    fixture::RelayFaults faults;
    bool drop_connections;
    wire::IoErrorKind expected;
  };
  const Case cases[] = {
      {"never ready", {.never_ready = true}, false, wire::IoErrorKind::TimedOut},
      {"two ready bytes", {.ready_message = {0x01, 0x00}}, false, wire::IoErrorKind::ConnectionRefused},
      {"another byte", {.ready_message = {0x02}}, false, wire::IoErrorKind::ConnectionRefused},
      {"ready as text", {.ready_as_text = true}, false, wire::IoErrorKind::ConnectionRefused},
      {"connection dropped", {.never_ready = true}, true, wire::IoErrorKind::ConnectionRefused},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    run_async([&](net::any_io_executor ex) -> net::awaitable<void> {
      fixture::TestRelay relay(ex);
      relay.set_faults(c.faults);
      const wire::Bytes ticket = text_bytes("t");
      auto attempt = [&]() -> net::awaitable<wire::IoResult<std::unique_ptr<RelayLink>>> {
        // Only the relay that never answers waits out the time-out; the others are refused on their answer,
        // which a busy machine may take long to deliver.
        RelaySettings settings;
        settings.ready_timeout = c.expected == wire::IoErrorKind::TimedOut ? 300ms : 30s;
        co_return co_await RelayLink::connect(relay.url(), ticket, false, settings);
      };
      auto peer_then_drop = [&]() -> net::awaitable<void> {
        auto peer = co_await fixture::RawRelayPeer::connect(relay.port(), ticket);
        co_await async::sleep_for(100ms);
        if (c.drop_connections) relay.drop_connections();
        co_await async::sleep_for(400ms);
      };
      auto link = co_await (attempt() && peer_then_drop());
      EXPECT_FALSE(link.has_value());
      if (!link) {
        EXPECT_EQ(link.error().kind, c.expected) << link.error().text;
      }
    });
  }
}

TEST(RelayLinkConnect, RefusesUnusableUrls) {
  run_async([](net::any_io_executor) -> net::awaitable<void> {
    for (const char* url : {"ws://relay.example.com/", "http://127.0.0.1/", "ws://10.0.0.1:80/"}) {
      SCOPED_TRACE(url);
      auto link = co_await RelayLink::connect(url, text_bytes("t"), false);
      EXPECT_FALSE(link.has_value());
      if (!link) {
        EXPECT_EQ(link.error().kind, wire::IoErrorKind::InvalidInput);
      }
    }
    // Nothing listens there: an error of the other kind from the client.
    auto link = co_await RelayLink::connect("ws://127.0.0.1:1/", text_bytes("t"), false);
    EXPECT_FALSE(link.has_value());
    if (!link) {
        EXPECT_EQ(link.error().kind, wire::IoErrorKind::Other);
      }
  });
}

wire::Bytes data_frame(std::uint32_t id, std::string_view text = {}) {
  return make_relay_frame(RelayFrameType::data, id, text_bytes(text));
}
wire::Bytes end_frame(std::uint32_t id) { return make_relay_frame(RelayFrameType::end, id); }
wire::Bytes datagram_frame(std::uint32_t id, std::string_view text) {
  return make_relay_frame(RelayFrameType::datagram, id, text_bytes(text));
}

std::vector<wire::Bytes> open_streams(std::uint32_t first, std::uint32_t count) {
  std::vector<wire::Bytes> frames;
  for (std::uint32_t i = 0; i < count; ++i) frames.push_back(data_frame(first + 2 * i, "s"));
  return frames;
}

template <class... Parts>
std::vector<wire::Bytes> concat(Parts... parts) {
  std::vector<wire::Bytes> all;
  (all.insert(all.end(), parts.begin(), parts.end()), ...);
  return all;
}

struct FrameCase {
  const char* name;
  bool link_is_viewer;
  std::vector<wire::Bytes> frames;   // what the raw peer sends, followed by a probe datagram
  bool link_survives;          // the probe arrives; otherwise receive_datagram fails after the frames
  std::size_t streams_accepted;
  std::vector<wire::Bytes> datagrams;  // datagrams received before the probe
};

TEST(RelayLinkFrames, WhatThePeerSends) {
  const wire::Bytes over_limit = [] {
    wire::Bytes frame = data_frame(2);
    frame.resize(relay_frame_header_size + 8 * 1024 * 1024 + 1);
    return frame;
  }();
  const wire::Bytes at_limit = [] {
    wire::Bytes frame = data_frame(2);
    frame.resize(relay_frame_header_size + 8 * 1024 * 1024);
    return frame;
  }();
  // The frames arrive before anyone takes their stream: half the budget is all such streams may hold.
  const wire::Bytes at_unclaimed_share = [] {
    wire::Bytes frame = data_frame(2);
    frame.resize(relay_frame_header_size + 4 * 1024 * 1024);
    return frame;
  }();
  const std::vector<FrameCase> cases = {
      {"a 4-byte message", false, {wire::Bytes{0, 0, 0, 0}}, false, 0, {}},
      {"an unknown type", false, {wire::Bytes{3, 0, 0, 0, 2}}, false, 0, {}},
      {"odd id opened at the sharer", false, {data_frame(1, "x")}, false, 0, {}},
      {"id 0 opened at the viewer", true, {data_frame(0, "x")}, false, 0, {}},
      {"id 0 opened at the sharer", false, {data_frame(0, "x")}, true, 1, {}},
      {"the 101st peer stream", false, open_streams(2, 101), false, 100, {}},
      {"a new stream after one of 100 ended", false,
       concat(open_streams(2, 100), std::vector<wire::Bytes>{end_frame(2)}, std::vector<wire::Bytes>{data_frame(202)}),
       true, 101, {}},
      {"data after the end opens the id again", false, {data_frame(2, "a"), end_frame(2), data_frame(2, "b")}, true,
       2, {}},
      {"an end for an unknown id", false, {end_frame(8), end_frame(3)}, true, 0, {}},
      {"an empty data frame opens a stream", false, {data_frame(4)}, true, 1, {}},
      {"empty datagram and one with an id", false, {datagram_frame(0, ""), datagram_frame(77, "id")}, true, 0,
       {wire::Bytes{}, text_bytes("id")}},
      {"more than 8 MiB undelivered in one frame", false, {over_limit}, false, 0, {}},
      {"exactly 8 MiB undelivered on a stream nobody took yet", false, {at_limit}, true, 0, {}},
      {"half the budget on a stream nobody took yet", false, {at_unclaimed_share}, true, 1, {}},
      {"past half the budget over two streams nobody took yet", false,
       {at_unclaimed_share, data_frame(4, "x"), data_frame(6)}, true, 2, {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    run_async([&](net::any_io_executor ex) -> net::awaitable<void> {
      fixture::TestRelay relay(ex);
      const wire::Bytes ticket = text_bytes("t");
      auto [link, peer] = co_await (RelayLink::connect(relay.url(), ticket, c.link_is_viewer) &&
                                    fixture::RawRelayPeer::connect(relay.port(), ticket));
      if (!link || !peer) {
        ADD_FAILURE() << "could not connect";
        co_return;
      }
      EXPECT_EQ(co_await peer->receive(), ready_signal());
      for (const auto& frame : c.frames) EXPECT_TRUE(co_await peer->send(frame));
      EXPECT_TRUE(co_await peer->send(datagram_frame(0, "probe")));

      for (const auto& expected : c.datagrams) EXPECT_EQ(co_await (*link)->receive_datagram(), expected);
      auto probe = co_await (*link)->receive_datagram();
      EXPECT_EQ(probe.has_value(), c.link_survives);
      if (!probe) {
        EXPECT_EQ(probe.error().kind, wire::IoErrorKind::ConnectionAborted);
      }

      std::vector<std::unique_ptr<LinkStream>> accepted;
      for (;;) {
        auto next = co_await ((*link)->accept_stream() || async::sleep_for(100ms));
        if (next.index() == 1) break;
        auto& stream = std::get<0>(next);
        if (!stream) {
          EXPECT_EQ(stream.error().kind, wire::IoErrorKind::ConnectionAborted);
          EXPECT_FALSE(c.link_survives);
          break;
        }
        accepted.push_back(std::move(*stream));
      }
      EXPECT_EQ(accepted.size(), c.streams_accepted);
    });
  }
}

// The caller drops a stream that the peer still sends on: the link ends its side, discards the late data
// and stays up until the peer's end frame, after which the id may open a new stream.
TEST(RelayLinkFrames, DataForADroppedStreamIsDiscarded) {
  run_async([](net::any_io_executor ex) -> net::awaitable<void> {
    fixture::TestRelay relay(ex);
    const wire::Bytes ticket = text_bytes("t");
    auto [link, peer] = co_await (RelayLink::connect(relay.url(), ticket, false) &&
                                  fixture::RawRelayPeer::connect(relay.port(), ticket));
    if (!link || !peer) {
        ADD_FAILURE() << "could not connect";
        co_return;
      }
    EXPECT_EQ(co_await peer->receive(), ready_signal());
    EXPECT_TRUE(co_await peer->send(data_frame(2, "first")));
    {
      auto stream = co_await (*link)->accept_stream();
      if (!stream) {
        ADD_FAILURE() << stream.error().text;
        co_return;
      }
    }
    EXPECT_EQ(co_await peer->receive(), end_frame(2));
    for (int i = 0; i < 5; ++i) EXPECT_TRUE(co_await peer->send(data_frame(2, "late")));
    EXPECT_TRUE(co_await peer->send(end_frame(2)));
    EXPECT_TRUE(co_await peer->send(data_frame(2, "again")));
    EXPECT_TRUE(co_await peer->send(datagram_frame(0, "probe")));

    EXPECT_EQ(co_await (*link)->receive_datagram(), text_bytes("probe"));
    auto again = co_await (*link)->accept_stream();
    if (!again) {
        ADD_FAILURE() << again.error().text;
        co_return;
      }
    wire::Bytes buffer(16);
    auto n = co_await (*again)->read(buffer);
    EXPECT_EQ(wire::Bytes(buffer.begin(), buffer.begin() + static_cast<std::ptrdiff_t>(n.value_or(0))),
              text_bytes("again"));
  });
}

// The peer sends far more than the link's whole budget on a stream that nobody takes. The link refuses that
// stream instead of waiting for a reader for ever: datagrams and other streams go on, the refused stream is
// never handed out, and the peer hears its end once the accepted-stream queue let it go.
TEST(RelayLinkFrames, AStreamNobodyTakesDoesNotHoldUpTheLink) {
  run_async([](net::any_io_executor ex) -> net::awaitable<void> {
    fixture::TestRelay relay(ex);
    const wire::Bytes ticket = text_bytes("t");
    auto [link, peer] = co_await (RelayLink::connect(relay.url(), ticket, false) &&
                                  fixture::RawRelayPeer::connect(relay.port(), ticket));
    if (!link || !peer) {
      ADD_FAILURE() << "could not connect";
      co_return;
    }
    EXPECT_EQ(co_await peer->receive(), ready_signal());
    wire::Bytes piece = data_frame(2);
    piece.resize(relay_frame_header_size + relay_max_data_payload, 0x5a);
    for (int i = 0; i < 9 * 64; ++i) EXPECT_TRUE(co_await peer->send(piece));  // 9 MiB
    EXPECT_TRUE(co_await peer->send(data_frame(4, "hello")));
    EXPECT_TRUE(co_await peer->send(end_frame(4)));
    EXPECT_TRUE(co_await peer->send(datagram_frame(0, "probe")));

    EXPECT_EQ(co_await (*link)->receive_datagram(), text_bytes("probe"));
    auto next = co_await (*link)->accept_stream();
    if (!next) {
      ADD_FAILURE() << next.error().text;
      co_return;
    }
    EXPECT_EQ(co_await read_to_end(**next), text_bytes("hello"));
    EXPECT_EQ(co_await peer->receive(), end_frame(2));
    // Later data for the refused stream is discarded and the link stays up.
    EXPECT_TRUE(co_await peer->send(piece));
    EXPECT_TRUE(co_await peer->send(datagram_frame(0, "still up")));
    EXPECT_EQ(co_await (*link)->receive_datagram(), text_bytes("still up"));
  });
}

}  // namespace
}  // namespace varno::transport
