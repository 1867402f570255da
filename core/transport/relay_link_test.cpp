#include "transport/relay_link.h"

#include <boost/asio/experimental/channel.hpp>

#include <set>

#include "transport/relay_frame.h"
#include "transport/testing/relay_test_support.h"

namespace varno::transport {
namespace {

using namespace test;
using namespace net::experimental::awaitable_operators;

TEST(RelayLink, StreamIdsFollowTheSide) {
  struct Case {
    const char* name;
    bool is_viewer;
    std::array<std::uint32_t, 3> first_ids;
  };
  for (const auto& c : {Case{"sharer", false, {1, 3, 5}}, Case{"viewer", true, {2, 4, 6}}}) {
    SCOPED_TRACE(c.name);
    run_async([&](net::any_io_executor ex) -> net::awaitable<void> {
      fixture::TestRelay relay(ex);
      const wire::Bytes ticket = text_bytes("t");
      auto [link, peer] = co_await (RelayLink::connect(relay.url(), ticket, c.is_viewer) &&
                                    fixture::RawRelayPeer::connect(relay.port(), ticket));
      if (!link || !peer) {
        ADD_FAILURE() << "could not connect";
        co_return;
      }
      EXPECT_EQ(co_await peer->receive(), ready_signal());
      std::vector<std::unique_ptr<LinkStream>> streams;
      for (int i = 0; i < 3; ++i) {
        auto stream = co_await (*link)->open_stream();
        EXPECT_TRUE(co_await write_all(**stream, text_bytes("x")));
        // Each stream's first frame is on the wire before the next stream opens.
        auto frame = co_await peer->receive();
        if (!frame) {
        ADD_FAILURE() << "no frame";
        co_return;
      }
        EXPECT_EQ(*frame, make_relay_frame(RelayFrameType::data, c.first_ids[i], text_bytes("x")));
        streams.push_back(std::move(*stream));
      }
    });
  }
}

TEST(RelayLink, EightMebibytesOnOneStreamArriveIntact) {
  run_async([](net::any_io_executor ex) -> net::awaitable<void> {
    fixture::TestRelay relay(ex);
    auto pair = co_await connect_pair(relay.url());
    if (!pair.sharer || !pair.viewer) co_return;
    const wire::Bytes data = random_bytes(8 * 1024 * 1024, 1);
    auto sender = [&]() -> net::awaitable<void> {
      auto stream = co_await pair.viewer->open_stream();
      EXPECT_TRUE(co_await write_all(**stream, data));
      EXPECT_TRUE(co_await (*stream)->shutdown());
      // The other direction still works after this side ended its own.
      EXPECT_EQ(co_await read_to_end(**stream), text_bytes("thanks"));
    };
    auto receiver = [&]() -> net::awaitable<void> {
      auto stream = co_await pair.sharer->accept_stream();
      if (!stream) {
        ADD_FAILURE() << stream.error().text;
        co_return;
      }
      EXPECT_EQ(sha256(co_await read_to_end(**stream)), sha256(data));
      EXPECT_TRUE(co_await write_all(**stream, text_bytes("thanks")));
    };
    co_await (sender() && receiver());
  });
}

// A reader that falls behind must slow the sender down instead of losing the session: here the reader starts
// only once the sender has written well past the link's 8 MiB of undelivered data.
TEST(RelayLink, SlowReaderOfALargeTransferKeepsTheSession) {
  run_async([](net::any_io_executor ex) -> net::awaitable<void> {
    fixture::TestRelay relay(ex);
    auto pair = co_await connect_pair(relay.url());
    if (!pair.sharer || !pair.viewer) co_return;
    const wire::Bytes data = random_bytes(12 * 1024 * 1024, 2);
    net::experimental::channel<void(boost::system::error_code)> far_enough(ex, 1);
    auto sender = [&]() -> net::awaitable<void> {
      auto stream = co_await pair.sharer->open_stream();
      const std::size_t signal_at = 9 * 1024 * 1024;
      EXPECT_TRUE(co_await write_all(**stream, wire::ByteView(data).first(signal_at)));
      (void)far_enough.try_send(boost::system::error_code{});
      EXPECT_TRUE(co_await write_all(**stream, wire::ByteView(data).subspan(signal_at)));
      EXPECT_TRUE(co_await (*stream)->shutdown());
    };
    auto receiver = [&]() -> net::awaitable<void> {
      auto stream = co_await pair.viewer->accept_stream();
      if (!stream) {
        ADD_FAILURE() << stream.error().text;
        co_return;
      }
      (void)co_await far_enough.async_receive(net::as_tuple(net::use_awaitable));
      EXPECT_EQ(sha256(co_await read_to_end(**stream)), sha256(data));
    };
    co_await (sender() && receiver());
    EXPECT_TRUE(co_await pair.sharer->send_datagram(text_bytes("still here")));
    EXPECT_EQ(co_await pair.viewer->receive_datagram(), text_bytes("still here"));
  });
}

// Sends numbered datagrams and, behind them on the same connection, a stream that says they are all sent.
// Then the sender goes away, so the receiver takes what its queue holds and sees the link end.
TEST(RelayLink, DatagramsAreDeliveredAtMostOnce) {
  struct Case {
    const char* name;
    int loss_percent;
    std::uint32_t count;
  };
  for (const auto& c : {Case{"no loss", 0, 10'000}, Case{"30 percent lost by the relay", 30, 2'000}}) {
    SCOPED_TRACE(c.name);
    run_async([&](net::any_io_executor ex) -> net::awaitable<void> {
      fixture::TestRelay relay(ex);
      relay.set_faults({.datagram_loss_percent = c.loss_percent});
      auto pair = co_await connect_pair(relay.url());
      if (!pair.sharer || !pair.viewer) co_return;
      const std::uint32_t count = c.count;
      std::vector<int> seen(count, 0);
      auto sender = [&]() -> net::awaitable<void> {
        for (std::uint32_t i = 0; i < count; ++i) {
          wire::Bytes datagram(100 + i % 1000, 0);
          wire::write_be(datagram.data(), i);
          EXPECT_TRUE(co_await pair.viewer->send_datagram(datagram));
        }
        auto stream = co_await pair.viewer->open_stream();
        EXPECT_TRUE(co_await write_all(**stream, text_bytes("all sent")));
        // Holds the stream until the sender's link is gone.
        (void)co_await read_to_end(**stream);
      };
      auto note = [&]() -> net::awaitable<void> {
        auto stream = co_await pair.sharer->accept_stream();
        if (!stream) {
          ADD_FAILURE() << stream.error().text;
          co_return;
        }
        wire::Bytes buffer(8);
        EXPECT_EQ(*co_await (*stream)->read(buffer), 8u);
        pair.viewer.reset();
      };
      auto receiver = [&]() -> net::awaitable<void> {
        for (;;) {
          auto datagram = co_await pair.sharer->receive_datagram();
          if (!datagram) co_return;
          const auto i = wire::read_be<std::uint32_t>(datagram->data());
          EXPECT_EQ(datagram->size(), 100 + i % 1000);
          ++seen.at(i);
        }
      };
      co_await ((sender() && note()) && receiver());
      int delivered = 0;
      for (int n : seen) {
        EXPECT_LE(n, 1);
        delivered += n;
      }
      if (c.loss_percent == 0) {
        EXPECT_GT(delivered, 9000);
      } else {
        EXPECT_GT(delivered, 1000);
        EXPECT_LT(delivered, 1600);
      }
    });
  }
}

TEST(RelayLink, DatagramSizes) {
  run_async([](net::any_io_executor ex) -> net::awaitable<void> {
    fixture::TestRelay relay(ex);
    auto pair = co_await connect_pair(relay.url());
    if (!pair.sharer || !pair.viewer) co_return;
    EXPECT_EQ(pair.sharer->max_datagram_size(), 1200u);
    EXPECT_EQ(pair.sharer->queued_datagram_bytes(), 0u);
    auto too_large = co_await pair.sharer->send_datagram(wire::Bytes(1201, 7));
    EXPECT_EQ(too_large.error().kind, wire::IoErrorKind::InvalidInput);
    EXPECT_EQ(pair.sharer->queued_datagram_bytes(), 0u);
    EXPECT_TRUE(co_await pair.sharer->send_datagram(wire::Bytes(1200, 7)));
    EXPECT_TRUE(co_await pair.sharer->send_datagram(wire::Bytes{}));
    EXPECT_EQ(co_await pair.viewer->receive_datagram(), wire::Bytes(1200, 7));
    EXPECT_EQ(co_await pair.viewer->receive_datagram(), wire::Bytes{});
    // Both are written by now, so nothing is left queued.
    EXPECT_EQ(pair.sharer->queued_datagram_bytes(), 0u);
  });
}

TEST(RelayLink, ConcurrentAcceptsEachGetAnotherStream) {
  run_async([](net::any_io_executor ex) -> net::awaitable<void> {
    fixture::TestRelay relay(ex);
    auto pair = co_await connect_pair(relay.url());
    if (!pair.sharer || !pair.viewer) co_return;
    std::vector<std::unique_ptr<LinkStream>> opened;
    for (auto name : {"first", "second"}) {
      auto stream = co_await pair.viewer->open_stream();
      EXPECT_TRUE(co_await write_all(**stream, text_bytes(name)));
      opened.push_back(std::move(*stream));
    }
    auto accept_and_read = [&]() -> net::awaitable<std::string> {
      auto stream = co_await pair.sharer->accept_stream();
      if (!stream) co_return stream.error().text;
      wire::Bytes buffer(16);
      auto n = co_await (*stream)->read(buffer);
      co_return std::string(buffer.begin(), buffer.begin() + static_cast<std::ptrdiff_t>(n.value_or(0)));
    };
    auto [a, b] = co_await (accept_and_read() && accept_and_read());
    EXPECT_EQ(std::set<std::string>({a, b}), std::set<std::string>({"first", "second"}));
    auto third = co_await (pair.sharer->accept_stream() || async::sleep_for(100ms));
    EXPECT_EQ(third.index(), 1u) << "a third accept must wait";
  });
}

TEST(RelayLink, EndedLinkDrainsItsQueuesThenFails) {
  run_async([](net::any_io_executor ex) -> net::awaitable<void> {
    fixture::TestRelay relay(ex);
    auto pair = co_await connect_pair(relay.url());
    if (!pair.sharer || !pair.viewer) co_return;
    for (auto text : {"one", "two"}) EXPECT_TRUE(co_await pair.viewer->send_datagram(text_bytes(text)));
    auto stream = co_await pair.viewer->open_stream();
    EXPECT_TRUE(co_await write_all(**stream, text_bytes("before the end")));
    auto accepted = co_await pair.sharer->accept_stream();
    if (!accepted) {
        ADD_FAILURE() << accepted.error().text;
        co_return;
      }
    pair.viewer.reset();  // the relay closes the sharer's side as well

    EXPECT_EQ(co_await read_to_end(**accepted), text_bytes("before the end"));
    EXPECT_EQ(co_await pair.sharer->receive_datagram(), text_bytes("one"));
    EXPECT_EQ(co_await pair.sharer->receive_datagram(), text_bytes("two"));
    EXPECT_EQ((co_await pair.sharer->receive_datagram()).error().kind, wire::IoErrorKind::ConnectionAborted);
    EXPECT_EQ((co_await pair.sharer->accept_stream()).error().kind, wire::IoErrorKind::ConnectionAborted);
    EXPECT_EQ(pair.sharer->max_datagram_size(), 1200u);
    // A stream opened now never carries anything in.
    auto late = co_await pair.sharer->open_stream();
    EXPECT_EQ(co_await read_to_end(**late), wire::Bytes{});
    // Once the writer has found the connection gone, datagrams fail.
    wire::IoResult<void> sent;
    const auto limit = std::chrono::steady_clock::now() + 30s;
    while (sent && std::chrono::steady_clock::now() < limit) {
      sent = co_await pair.sharer->send_datagram(text_bytes("anyone?"));
      co_await async::sleep_for(10ms);
    }
    EXPECT_FALSE(sent.has_value());
    if (!sent) {
        EXPECT_EQ(sent.error().kind, wire::IoErrorKind::ConnectionAborted);
      }
    EXPECT_EQ(pair.sharer->queued_datagram_bytes(), 0u);
  });
}

TEST(RelayLink, DestroyingTheLinkEndsEveryStream) {
  run_async([](net::any_io_executor ex) -> net::awaitable<void> {
    fixture::TestRelay relay(ex);
    auto pair = co_await connect_pair(relay.url());
    if (!pair.sharer || !pair.viewer) co_return;
    auto mine = co_await pair.sharer->open_stream();
    auto theirs = co_await pair.viewer->open_stream();
    EXPECT_TRUE(co_await write_all(**theirs, text_bytes("hello")));
    auto accepted = co_await pair.sharer->accept_stream();
    if (!accepted) {
        ADD_FAILURE() << accepted.error().text;
        co_return;
      }
    pair.sharer.reset();
    EXPECT_EQ(co_await read_to_end(**accepted), text_bytes("hello"));
    EXPECT_EQ(co_await read_to_end(**mine), wire::Bytes{});
    // The peer's side ends too, since the relay closes it.
    EXPECT_EQ(co_await read_to_end(**theirs), wire::Bytes{});
  });
}

// The caller drops a stream while the peer is still sending on it: the late data is discarded and the rest
// of the session goes on.
TEST(RelayLink, DroppedStreamDoesNotEndTheLink) {
  run_async([](net::any_io_executor ex) -> net::awaitable<void> {
    fixture::TestRelay relay(ex);
    auto pair = co_await connect_pair(relay.url());
    if (!pair.sharer || !pair.viewer) co_return;
    auto sending = co_await pair.sharer->open_stream();
    EXPECT_TRUE(co_await write_all(**sending, text_bytes("start")));
    {
      auto dropped = co_await pair.viewer->accept_stream();
      if (!dropped) {
        ADD_FAILURE() << dropped.error().text;
        co_return;
      }
    }
    // The peer learns that the stream is gone from the end of the other direction; until then it sends on.
    EXPECT_TRUE(co_await write_all(**sending, random_bytes(512 * 1024, 3), 16384));
    EXPECT_EQ(co_await read_to_end(**sending), wire::Bytes{});
    EXPECT_TRUE(co_await (*sending)->shutdown());

    auto next = co_await pair.sharer->open_stream();
    EXPECT_TRUE(co_await write_all(**next, text_bytes("next")));
    EXPECT_TRUE(co_await (*next)->shutdown());
    auto accepted = co_await pair.viewer->accept_stream();
    if (!accepted) {
        ADD_FAILURE() << accepted.error().text;
        co_return;
      }
    EXPECT_EQ(co_await read_to_end(**accepted), text_bytes("next"));
  });
}

TEST(RelayLink, SecureRelayWithTheTestAuthority) {
  run_async([](net::any_io_executor ex) -> net::awaitable<void> {
    fixture::TestRelay relay(ex, {.tls = true});
    RelaySettings settings;
    settings.extra_trust_anchors_pem = relay.ca_pem();
    auto pair = co_await connect_pair(relay.url(), std::move(settings));
    if (!pair.sharer || !pair.viewer) co_return;
    auto stream = co_await pair.sharer->open_stream();
    EXPECT_TRUE(co_await write_all(**stream, text_bytes("over tls")));
    EXPECT_TRUE(co_await (*stream)->shutdown());
    auto accepted = co_await pair.viewer->accept_stream();
    if (!accepted) {
        ADD_FAILURE() << accepted.error().text;
        co_return;
      }
    EXPECT_EQ(co_await read_to_end(**accepted), text_bytes("over tls"));
  });
}

TEST(RelayLink, SecureRelayIsRefusedWhenTheCertificateIsNotTrusted) {
  struct Case {
    const char* name;
    std::string certificate_host;
    bool trust_test_authority;
  };
  for (const auto& c : {Case{"host name mismatch", "relay.invalid", true},
                        Case{"unknown authority", "localhost", false}}) {
    SCOPED_TRACE(c.name);
    run_async([&](net::any_io_executor ex) -> net::awaitable<void> {
      fixture::TestRelay relay(ex, {.tls = true, .certificate_host = c.certificate_host});
      RelaySettings settings;
      settings.ready_timeout = 2s;
      if (c.trust_test_authority) settings.extra_trust_anchors_pem = relay.ca_pem();
      auto link = co_await RelayLink::connect(relay.url(), text_bytes("t"), false, settings);
      EXPECT_FALSE(link.has_value());
      if (!link) {
        EXPECT_EQ(link.error().kind, wire::IoErrorKind::Other) << link.error().text;
      }
    });
  }
}

}  // namespace
}  // namespace varno::transport
