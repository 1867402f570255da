#include "api/vnc/start_vnc.h"

#include <gtest/gtest.h>

#include <boost/asio/bind_cancellation_slot.hpp>
#include <boost/asio/cancellation_signal.hpp>
#include <boost/asio/co_spawn.hpp>
#include <boost/asio/post.hpp>
#include <boost/asio/strand.hpp>
#include <boost/asio/thread_pool.hpp>
#include <boost/asio/use_future.hpp>

#include <atomic>
#include <future>
#include <thread>

#include "memory_clipboard.h"
#include "protocol-vnc/client_messages.h"
#include "rfb_server_start.h"
#include "scripted_peer.h"

namespace varno::vnc {
namespace {

namespace net = boost::asio;
using namespace std::chrono_literals;
using StartResult = std::expected<std::shared_ptr<VncHandle>, VncFailure>;

wire::Bytes cat(std::initializer_list<wire::Bytes> parts) {
  wire::Bytes out;
  for (const auto& p : parts) out.insert(out.end(), p.begin(), p.end());
  return out;
}
wire::Bytes update(std::uint16_t count) {
  wire::Bytes out{0, 0};
  wire::append_be(out, count);
  return out;
}
wire::Bytes rect(std::uint16_t x, std::uint16_t y, std::uint16_t w, std::uint16_t h, std::int32_t encoding) {
  wire::Bytes out;
  for (std::uint16_t v : {x, y, w, h}) wire::append_be(out, v);
  wire::append_be(out, static_cast<std::uint32_t>(encoding));
  return out;
}
// A Raw rectangle whose pixels are all one colour.
wire::Bytes raw(std::uint16_t x, std::uint16_t y, std::uint16_t w, std::uint16_t h, std::uint8_t shade) {
  wire::Bytes out = rect(x, y, w, h, 0);
  out.resize(out.size() + std::size_t{w} * h * 4, shade);
  return out;
}
wire::Bytes request(bool incremental, std::uint16_t w, std::uint16_t h) {
  wire::Bytes out;
  append_update_request(out, incremental, w, h);
  return out;
}

template <class Predicate>
bool eventually(Predicate p, std::chrono::milliseconds wait = 30s) {
  const auto deadline = std::chrono::steady_clock::now() + wait;
  while (!p()) {
    if (std::chrono::steady_clock::now() > deadline) return false;
    std::this_thread::sleep_for(5ms);
  }
  return true;
}

using platform::testing::MemoryClipboard;

// Timings that a slow machine cannot run into: only the tests of the time limit shorten them.
VncServices patient() {
  VncServices services;
  services.timings.first_picture_wait = 1h;
  return services;
}

class VncSessionTest : public ::testing::Test {
 protected:
  ~VncSessionTest() override {
    handle_.reset();
    pool_.join();
  }

  std::future<StartResult> start(std::uint16_t port, VncServices services = {}) {
    services.pictures = &store_;
    if (!services.clipboard) services.clipboard = clipboard_;
    VncTarget target{"127.0.0.1", port, std::nullopt, std::nullopt, false};
    return net::co_spawn(pool_, start_vnc(std::move(target), std::move(services)), net::use_future);
  }

  // Connects through a 3.8 handshake without security and keeps the handle.
  void connect(std::uint16_t w, std::uint16_t h, VncServices services = patient()) {
    auto started = start(server_.port(), std::move(services));
    ASSERT_TRUE(test::serve_rfb_start(server_, w, h, "desk"));
    auto result = started.get();
    ASSERT_TRUE(result);
    handle_ = *result;
    // The first two requests: a full one, then an incremental one.
    EXPECT_EQ(server_.read(20), cat({request(false, w, h), request(true, w, h)}));
  }

  std::expected<void, VncFailure> wait_until_ended() {
    return net::co_spawn(pool_, handle_->wait_until_ended(), net::use_future).get();
  }

  net::thread_pool pool_{2};
  video::PictureStore store_;
  std::shared_ptr<MemoryClipboard> clipboard_ = std::make_shared<MemoryClipboard>();
  test::ScriptedPeer server_;
  std::shared_ptr<VncHandle> handle_;
};

TEST_F(VncSessionTest, ShowsTheFirstPictureOnlyOnceTheScreenIsCovered) {
  ASSERT_NO_FATAL_FAILURE(connect(8, 4));
  EXPECT_EQ(handle_->remote_name(), "desk");
  EXPECT_TRUE(handle_->waiting_for_picture());
  ASSERT_TRUE(server_.write(cat({update(1), raw(0, 0, 8, 2, 10)})));
  // The answer to an update is queued before anything is shown, on the same strand as the writer.
  EXPECT_EQ(server_.read(10), request(true, 8, 4));
  EXPECT_EQ(handle_->updates_shown(), 0u);
  EXPECT_FALSE(store_.picture_copy());

  ASSERT_TRUE(server_.write(cat({update(2), raw(0, 2, 8, 2, 20), raw(0, 0, 1, 1, 30)})));
  EXPECT_EQ(server_.read(10), request(true, 8, 4));
  ASSERT_TRUE(eventually([&] { return handle_->updates_shown() == 1; }));
  EXPECT_FALSE(handle_->waiting_for_picture());
  const auto picture = store_.picture_copy();
  ASSERT_TRUE(picture);
  EXPECT_EQ(picture->width, 8u);
  EXPECT_EQ((wire::Bytes(picture->pixels.begin(), picture->pixels.begin() + 8)),
            (wire::Bytes{30, 30, 30, 255, 10, 10, 10, 255}));
  EXPECT_EQ(picture->pixels[8 * 3 * 4], 20);

  // From now on every update is shown.
  ASSERT_TRUE(server_.write(cat({update(1), raw(7, 3, 1, 1, 40)})));
  EXPECT_EQ(server_.read(10), request(true, 8, 4));
  ASSERT_TRUE(eventually([&] { return handle_->updates_shown() == 2; }));
}

TEST_F(VncSessionTest, APartialPictureIsShownAfterTheWaitAndADesktopResizeStartsOver) {
  VncServices services;
  services.timings.first_picture_wait = 200ms;
  ASSERT_NO_FATAL_FAILURE(connect(8, 4, services));
  ASSERT_TRUE(server_.write(cat({update(1), raw(0, 0, 2, 2, 10)})));
  EXPECT_EQ(server_.read(10), request(true, 8, 4));
  // Never covered whole, the picture is shown once the wait is over.
  ASSERT_TRUE(eventually([&] { return store_.picture_copy() && store_.picture_copy()->pixels[0] == 10; }));
  EXPECT_FALSE(handle_->waiting_for_picture());

  // A new size: the next request is a full one of the new size, and the wait for a whole picture starts again.
  ASSERT_TRUE(server_.write(cat({update(1), rect(0, 0, 16, 2, -223)})));
  EXPECT_EQ(server_.read(10), request(false, 16, 2));
  EXPECT_EQ(handle_->screen_width(), 16u);
  EXPECT_EQ(handle_->screen_height(), 2u);
  ASSERT_TRUE(server_.write(cat({update(1), raw(0, 0, 16, 2, 50)})));
  EXPECT_EQ(server_.read(10), request(true, 16, 2));
  EXPECT_TRUE(eventually([&] {
    const auto p = store_.picture_copy();
    return p && p->width == 16u && p->pixels[0] == 50;
  }));
}

TEST_F(VncSessionTest, OffScreenHoldsRequestsBackAndComingBackSendsThem) {
  ASSERT_NO_FATAL_FAILURE(connect(4, 4));
  handle_->set_on_screen(false);
  handle_->set_on_screen(false);  // no change
  // Two updates while hidden; the cut text after them tells when they were read.
  ASSERT_TRUE(server_.write(cat({update(1), raw(0, 0, 4, 4, 10), update(1), raw(0, 0, 1, 1, 20),
                                 wire::Bytes{3, 0, 0, 0, 0, 0, 0, 2, 'o', 'k'}})));
  ASSERT_TRUE(eventually([&] { return clipboard_->text() == "ok"; }));
  EXPECT_FALSE(server_.read(1, 100ms));
  EXPECT_EQ(handle_->updates_shown(), 0u);
  EXPECT_FALSE(store_.picture_copy());
  EXPECT_EQ(handle_->picture_copy(0)->pixels[0], 20);  // the picture kept while hidden

  handle_->set_on_screen(true);
  EXPECT_EQ(server_.read(20), cat({request(false, 4, 4), request(true, 4, 4)}));
  EXPECT_EQ(handle_->updates_shown(), 1u);
  EXPECT_EQ(store_.picture_copy()->pixels[0], 20);
  // Shrunk copies keep the aspect, at least one row.
  const auto small = handle_->picture_copy(2);
  EXPECT_EQ(small->width, 2u);
  EXPECT_EQ(small->height, 2u);
}

// Update requests until the next key message, which the test queued as a marker; none when the link ends first.
std::optional<std::size_t> requests_before_key(test::ScriptedPeer& server) {
  for (std::size_t requests = 0;; ++requests) {
    const auto type = server.read(1);
    if (!type) return std::nullopt;
    if ((*type)[0] == 4) return server.read(7) ? std::optional(requests) : std::nullopt;
    if ((*type)[0] != 3 || !server.read(9)) return std::nullopt;
  }
}

TEST_F(VncSessionTest, AServerThatFloodsUpdatesGetsNoMoreThanTwoRequestsOutstanding) {
  server_.fix_receive_buffer(16 * 1024);
  ASSERT_NO_FATAL_FAILURE(connect(4, 4));
  // More updates than the link could hold requests for: were each one answered, the requests would pile up in
  // the client while the server reads nothing.
  const std::size_t most_written = server_.link_holds_at_most() / 10;
  const std::size_t flood = most_written + 10'000;
  wire::Bytes updates;
  for (std::size_t i = 0; i < flood; ++i) updates.insert(updates.end(), {0, 0, 0, 0});
  for (const bool on_screen : {false, true}) {
    SCOPED_TRACE(on_screen ? "on screen" : "off screen");
    handle_->set_on_screen(on_screen);
    const std::string marker = on_screen ? "shown" : "hidden";
    wire::Bytes cut{3, 0, 0, 0, 0, 0, 0, static_cast<std::uint8_t>(marker.size())};
    cut.insert(cut.end(), marker.begin(), marker.end());
    ASSERT_TRUE(server_.write(cat({updates, cut})));
    ASSERT_TRUE(eventually([&] { return clipboard_->text() == marker; }));
    // Coming back sends one full request and one incremental one, however many updates came while hidden.
    handle_->set_on_screen(true);
    handle_->send_text("x");
    const auto requests = requests_before_key(server_);
    ASSERT_TRUE(requests);
    if (on_screen)
      EXPECT_LE(*requests, most_written + 2);
    else
      EXPECT_EQ(*requests, 2u);
    ASSERT_TRUE(server_.read(8));  // the marker's release
  }
}

// A whole screen drawn by one CopyRect onto itself: the first picture is complete with a few bytes.
wire::Bytes whole_screen(std::uint16_t w, std::uint16_t h) {
  wire::Bytes out = cat({update(1), rect(0, 0, w, h, 1)});
  out.insert(out.end(), {0, 0, 0, 0});
  return out;
}

wire::Bytes empty_updates(std::size_t count) {
  wire::Bytes out;
  for (std::size_t i = 0; i < count; ++i) out.insert(out.end(), {0, 0, 0, 0});
  return out;
}

wire::Bytes cut_text(const std::string& text) {
  wire::Bytes out{3, 0, 0, 0, 0, 0, 0, static_cast<std::uint8_t>(text.size())};
  out.insert(out.end(), text.begin(), text.end());
  return out;
}

TEST_F(VncSessionTest, ManyUpdatesArrivingTogetherAreShownAsOnePicture) {
  ASSERT_NO_FATAL_FAILURE(connect(1920, 1080));
  ASSERT_TRUE(server_.write(whole_screen(1920, 1080)));
  ASSERT_TRUE(eventually([&] { return handle_->updates_shown() == 1; }));
  // 2,000 updates in one write of 8 KB come in a few reads at most, even over a link of small segments; copying
  // the whole picture for each would take the session seconds at this size.
  constexpr std::size_t flood = 2000;
  ASSERT_TRUE(server_.write(cat({empty_updates(flood), cut_text("done")})));
  // The text comes after the updates; their last picture is shown once the read that brought it is applied.
  ASSERT_TRUE(eventually([&] { return clipboard_->text() == "done"; }));
  ASSERT_TRUE(eventually([&] { return handle_->updates_shown() > 1; }));
  EXPECT_LT(handle_->updates_shown() - 1, 100u);
  EXPECT_EQ(store_.picture_copy()->width, 1920u);
}

TEST_F(VncSessionTest, AKeyTypedWhileTheServerFloodsReachesIt) {
  ASSERT_NO_FATAL_FAILURE(connect(1920, 1080));
  ASSERT_TRUE(server_.write(whole_screen(1920, 1080)));
  ASSERT_TRUE(eventually([&] { return handle_->updates_shown() == 1; }));
  // The server sends updates without pause until it has read the key.
  std::atomic<bool> key_arrived{false};
  std::thread flooding([&] {
    const wire::Bytes burst = empty_updates(16'384);
    while (!key_arrived.load() && server_.write(burst)) {
    }
  });
  ASSERT_TRUE(eventually([&] { return handle_->updates_shown() > 1; }));
  handle_->send_text("k");
  const auto requests = requests_before_key(server_);
  key_arrived.store(true);
  server_.hang_up();
  flooding.join();
  EXPECT_TRUE(requests) << "the key did not come while the server flooded";
}

TEST_F(VncSessionTest, StopReleasesHeldKeysAndButtonsBeforeClosing) {
  constexpr std::uint32_t shift_l = 0xFFE1;
  ASSERT_NO_FATAL_FAILURE(connect(4, 4));
  handle_->send_keyboard(0x000700E1, true);
  handle_->send_pointer(1.0f, 0.0f, 1);
  wire::Bytes expected;
  append_key(expected, shift_l, true);
  append_pointer(expected, 1, 3, 0);
  EXPECT_EQ(server_.read(expected.size()), expected);

  handle_->stop();
  expected.clear();
  append_key(expected, shift_l, false);
  append_pointer(expected, 0, 3, 0);
  EXPECT_EQ(server_.read(expected.size()), expected);
  EXPECT_TRUE(server_.closed_by_client());
}

TEST_F(VncSessionTest, InputBecomesClientMessages) {
  ASSERT_NO_FATAL_FAILURE(connect(1920, 1080));
  handle_->send_pointer(1.0f, 1.0f, 1);
  handle_->send_pointer(-0.2f, 1.7f, 0);
  handle_->send_pointer(0.5f, 0.5f, 0);
  wire::Bytes expected;
  append_pointer(expected, 1, 1919, 1079);
  append_pointer(expected, 0, 0, 1079);
  append_pointer(expected, 0, 960, 540);
  EXPECT_EQ(server_.read(expected.size()), expected);

  handle_->send_wheel(3);
  handle_->send_wheel(0);
  handle_->send_wheel(-25);
  expected.clear();
  for (int i = 0; i < 3; ++i) {
    append_pointer(expected, 8, 960, 540);
    append_pointer(expected, 0, 960, 540);
  }
  for (int i = 0; i < 10; ++i) {
    append_pointer(expected, 16, 960, 540);
    append_pointer(expected, 0, 960, 540);
  }
  EXPECT_EQ(server_.read(expected.size()), expected);

  handle_->send_text("a\n\xC3\xA9\xE2\x82\xAC\t");
  expected.clear();
  for (std::uint32_t k : {0x61u, 0xE9u, 0x10020ACu}) {
    append_key(expected, k, true);
    append_key(expected, k, false);
  }
  EXPECT_EQ(server_.read(expected.size()), expected);

  // A typed character wins over the key's own keysym, and the release sends what the press sent.
  handle_->send_keyboard_typed(0x00070004, true, "\xC3\xA4");
  handle_->send_keyboard(0x00070004, false);
  handle_->send_keyboard_typed(0x00070004, true, "ab");
  handle_->send_keyboard(0x00070064, true);  // no keysym: nothing
  handle_->release_keys();
  expected.clear();
  append_key(expected, 0xE4, true);
  append_key(expected, 0xE4, false);
  append_key(expected, 0x61, true);
  append_key(expected, 0x61, false);
  EXPECT_EQ(server_.read(expected.size()), expected);
}

TEST_F(VncSessionTest, ClipboardFollowsBothWaysWithoutEcho) {
  ASSERT_TRUE(clipboard_->set_text("there before"));
  VncServices services = patient();
  services.timings.clipboard_period = 20ms;
  ASSERT_NO_FATAL_FAILURE(connect(4, 4, services));
  ASSERT_TRUE(clipboard_->set_text("copied\r\nhere"));
  wire::Bytes expected;
  append_cut_text(expected, wire::as_bytes("copied\nhere"));
  EXPECT_EQ(server_.read(expected.size()), expected);
  // The same text copied again is not sent; a server text is not sent back.
  ASSERT_TRUE(clipboard_->set_text("copied\r\nhere"));
  ASSERT_TRUE(server_.write(wire::Bytes{3, 0, 0, 0, 0, 0, 0, 4, 'c', 'a', 'f', 0xE9}));
  ASSERT_TRUE(eventually([&] { return clipboard_->text() == "caf\xC3\xA9"; }));
  EXPECT_FALSE(server_.read(1, 300ms));
}

TEST_F(VncSessionTest, StopEndsWellAndClosesTheConnection) {
  ASSERT_NO_FATAL_FAILURE(connect(4, 4));
  handle_->stop();
  EXPECT_TRUE(wait_until_ended());
  EXPECT_TRUE(server_.closed_by_client());
  handle_->send_text("dropped");  // after the end: dropped without a word
}

TEST_F(VncSessionTest, ServerClosingEndsWithNetworkAndALaterStopChangesNothing) {
  ASSERT_NO_FATAL_FAILURE(connect(4, 4));
  server_.close();
  EXPECT_EQ(wait_until_ended(), std::unexpected(VncFailure::network));
  handle_->stop();
  EXPECT_EQ(wait_until_ended(), std::unexpected(VncFailure::network));
}

TEST_F(VncSessionTest, ABadServerMessageEndsWithProtocol) {
  ASSERT_NO_FATAL_FAILURE(connect(4, 4));
  ASSERT_TRUE(server_.write(cat({update(1), raw(2, 2, 4, 4, 1)})));
  EXPECT_EQ(wait_until_ended(), std::unexpected(VncFailure::protocol));
}

TEST_F(VncSessionTest, ReleasingTheLastHandleEndsTheSessionAndItsPictures) {
  ASSERT_NO_FATAL_FAILURE(connect(4, 4));
  ASSERT_TRUE(server_.write(cat({update(1), raw(0, 0, 4, 4, 10)})));
  ASSERT_TRUE(eventually([&] { return handle_->updates_shown() == 1; }));
  handle_.reset();
  // A later share takes the store over; this session must not draw into it again.
  store_.clear_pictures();
  (void)server_.write(cat({update(1), raw(0, 0, 4, 4, 20)}));
  EXPECT_TRUE(server_.closed_by_client());
  EXPECT_FALSE(store_.picture_copy());
}

TEST_F(VncSessionTest, ConnectAndHandshakeHaveLimitsAndCanBeCancelled) {
  {
    SCOPED_TRACE("silent server");
    VncServices services;
    services.handshake_limit = 200ms;
    auto started = start(server_.port(), services);
    ASSERT_TRUE(server_.accept());
    EXPECT_EQ(started.get(), std::unexpected(VncFailure::network));
  }
  {
    SCOPED_TRACE("cancelled");
    test::ScriptedPeer silent;
    net::cancellation_signal cancel;
    VncTarget target{"127.0.0.1", silent.port(), std::nullopt, std::nullopt, false};
    VncServices services;
    services.pictures = &store_;
    // The signal is emitted on the operation's own strand, as cancellation slots require.
    auto strand = net::make_strand(pool_);
    auto started = net::co_spawn(strand, start_vnc(target, services),
                                 net::bind_cancellation_slot(cancel.slot(), net::use_future));
    ASSERT_TRUE(silent.accept());
    net::post(strand, [&] { cancel.emit(net::cancellation_type::terminal); });
    EXPECT_EQ(started.get(), std::unexpected(VncFailure::cancelled));
  }
  {
    SCOPED_TRACE("public and unusable addresses");
    VncServices services;
    services.pictures = &store_;
    for (auto [address, failure] : {std::pair{"8.8.8.8", VncFailure::blockedPublic},
                                    std::pair{"0.0.0.0", VncFailure::blockedNotAHost}}) {
      VncTarget target{address, 5900, std::nullopt, std::nullopt, false};
      EXPECT_EQ(net::co_spawn(pool_, start_vnc(target, services), net::use_future).get(), std::unexpected(failure));
    }
  }
}

}  // namespace
}  // namespace varno::vnc
