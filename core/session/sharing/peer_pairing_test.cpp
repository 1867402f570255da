#include "session/sharing/peer_pairing.h"

#include <boost/asio/co_spawn.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/use_future.hpp>

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "async/queue.h"

namespace varno::session::inline sharing {
namespace {

namespace net = boost::asio;

// The two directions of an in-memory pairing link.
struct Wires {
  async::Queue<wire::Bytes> to_sharer;
  async::Queue<wire::Bytes> to_viewer;
  void cut() {
    to_sharer.close();
    to_viewer.close();
  }
};

// One side's end of the link, whose operation number `fail_at` (sends and receives counted together from 0)
// fails and cuts the link, as a dropped connection would for both sides.
class FailingEnd final : public PairingTransport {
 public:
  FailingEnd(std::shared_ptr<Wires> wires, bool sharer, int fail_at)
      : wires_(std::move(wires)), sharer_(sharer), fail_at_(fail_at) {}

  net::awaitable<wire::IoResult<void>> send(wire::Bytes message) override {
    if (fails()) co_return std::unexpected(broken());
    auto& out = sharer_ ? wires_->to_viewer : wires_->to_sharer;
    if (!out.try_push(std::move(message))) co_return std::unexpected(broken());
    co_return wire::IoResult<void>{};
  }

  net::awaitable<wire::IoResult<wire::Bytes>> receive() override {
    if (fails()) co_return std::unexpected(broken());
    auto next = (sharer_ ? wires_->to_sharer : wires_->to_viewer).pop();
    auto message = co_await std::move(next);
    if (!message) co_return std::unexpected(broken());
    co_return std::move(*message);
  }

 private:
  bool fails() {
    if (operation_++ != fail_at_) return false;
    wires_->cut();
    return true;
  }
  static wire::IoError broken() { return wire::IoError{wire::IoErrorKind::ConnectionAborted, "link is broken"}; }

  std::shared_ptr<Wires> wires_;
  bool sharer_;
  int fail_at_;
  int operation_ = 0;
};

struct Outcome {
  PairingResult sharer;
  PairingResult viewer;
};

Outcome pair_over(int sharer_fails_at, int viewer_fails_at) {
  net::io_context io;
  auto wires = std::make_shared<Wires>();
  FailingEnd sharer_end(wires, true, sharer_fails_at);
  FailingEnd viewer_end(wires, false, viewer_fails_at);
  auto sharer = net::co_spawn(io, pair_as_sharer(sharer_end, "secret", "join-1"), net::use_future);
  auto viewer = net::co_spawn(io, pair_as_viewer(viewer_end, "secret", "join-1"), net::use_future);
  io.run();
  return {sharer.get(), viewer.get()};
}

// Fails each operation of one side in turn: the side that failed reports the link's failure as Io, the other
// side fails the same way or had already finished, and once the failure comes after the last operation both
// sides hold sessions that understand each other.
TEST(PeerPairing, FailingEachOperationOfEitherSideEndsAsAnIoFailure) {
  for (const bool sharer_fails : {true, false}) {
    SCOPED_TRACE(sharer_fails ? "the sharer's link fails" : "the viewer's link fails");
    int n = 0;
    for (; n < 50; ++n) {
      const auto outcome = sharer_fails ? pair_over(n, -1) : pair_over(-1, n);
      const auto& failing = sharer_fails ? outcome.sharer : outcome.viewer;
      const auto& other = sharer_fails ? outcome.viewer : outcome.sharer;
      if (failing) {
        ASSERT_TRUE(other) << "failed at operation " << n;
        const std::string hello = "hello";
        auto sealed = (*other)->seal_message_record(1, wire::as_bytes(hello));
        ASSERT_TRUE(sealed);
        auto opened = (*failing)->open_message_record(*sealed);
        ASSERT_TRUE(opened) << "the two sessions must share their keys";
        EXPECT_EQ(std::string(opened->payload.begin(), opened->payload.end()), hello);
        break;
      }
      EXPECT_EQ(failing.error().kind(), secure::SecureError::Kind::Io) << "failed at operation " << n;
      if (!other) {
        EXPECT_EQ(other.error().kind(), secure::SecureError::Kind::Io) << "failed at operation " << n;
      }
    }
    EXPECT_EQ(n, 4) << "each side sends two messages and receives two";
  }
}

}  // namespace
}  // namespace varno::session::sharing
