#include "session/running/sharer_session.h"

#include <boost/asio/bind_cancellation_slot.hpp>
#include <boost/asio/cancellation_signal.hpp>
#include <boost/asio/co_spawn.hpp>
#include <boost/asio/post.hpp>

#include <gtest/gtest.h>

#include <chrono>

#include "protocol-share/control/codec.h"
#include "session/running/testing/idle_notices.h"
#include "session/running/testing/session_run_test_support.h"
#include "session/running/viewer_session.h"

namespace varno::session::inline running {
namespace {

namespace v1 = rendezvous::v1;
using namespace std::chrono_literals;
using test::Rig;
using FirstFrame = WaitOutcome<SessionResult<void>, FirstFrameNotice>;
using SharerEnd = WaitOutcome<EndCode, SharerEndNotice>;

// The first-frame wait on simulated time: the viewer's report comes `after` the start, or never.
struct FirstFrameCase {
  const char* name;
  std::optional<std::chrono::seconds> report_after;
  FirstFrame result;
  std::size_t reported;
  std::size_t released;
};

TEST(SharerFirstFrameWait, ReportsOrGivesTheReservationBack) {
  const FirstFrameCase cases[] = {
      {"report at 29 s", 29s, SessionResult<void>{}, 1, 0},
      {"no report", std::nullopt, std::unexpected(SessionError::first_frame_timeout()), 0, 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Rig rig;
    auto clock = std::make_shared<varno::test::SimClock>(rig.io);
    auto sharer = rig.sharer(SessionTiming{.clock = clock});
    const auto start = clock->now();
    auto wait = rig.spawn(sharer.wait_for_first_frame(test::idle_first_frame_notices()));
    if (c.report_after) {
      clock->run_until(start + *c.report_after);
      EXPECT_FALSE(wait->has_value());
      rig.peer_sends(test::first_frame_report());
    }
    clock->run_until(start + 31s);
    ASSERT_TRUE(wait->has_value());
    EXPECT_EQ(**wait, c.result);
    rig.run_until([&] { return rig.server_got(v1::Envelope::kReportFirstFrame) + rig.server_got(v1::Envelope::kReleaseReservation) > 0; });
    EXPECT_EQ(rig.server_got(v1::Envelope::kReportFirstFrame), c.reported);
    EXPECT_EQ(rig.server_got(v1::Envelope::kReleaseReservation), c.released);
    for (const auto& sent : rig.server.received_of(v1::Envelope::kReleaseReservation)) {
      EXPECT_EQ(sent.release_reservation().join_id(), test::join_id);
    }
  }
}

TEST(SharerFirstFrameWait, TheViewersCloseGivesTheReservationBackAndPeerLeft) {
  Rig rig;
  auto sharer = rig.sharer();
  share::v1::ControlMessage show;
  show.mutable_show_display()->set_display(5);
  rig.peer_sends(show);
  rig.peer_sends(test::close_with(0));
  EXPECT_EQ(rig.run(sharer.wait_for_first_frame(test::idle_first_frame_notices())),
            FirstFrame(std::unexpected(SessionError::peer_left())));
  // Messages before the Close took effect.
  EXPECT_EQ(sharer.parts.targets->picture->requested_display(), 5u);
  EXPECT_TRUE(rig.run_until([&] { return rig.server_got(v1::Envelope::kReleaseReservation) == 1; }));
}

// Whether the connection's socket task has ended: a notice can no longer be queued.
bool socket_task_ended(RunningSession& session) {
  return !session.signal->sender().send_notice(v1::RelayLatency{});
}

TEST(SharerFirstFrameWait, AReportWithTheServerGoneFailsAndSendsNothing) {
  Rig rig;
  auto sharer = rig.sharer();
  rig.server.drop(1);
  EXPECT_TRUE(rig.run_until([&] { return socket_task_ended(sharer.parts); }));
  rig.peer_sends(test::first_frame_report());
  EXPECT_EQ(rig.run(sharer.wait_for_first_frame(test::idle_first_frame_notices())),
            FirstFrame(std::unexpected(SessionError::disconnected())));
  EXPECT_EQ(rig.server_got(v1::Envelope::kReportFirstFrame), 0u);
}

TEST(SharerFirstFrameWait, ANoticeEndsItWithItsNameAndNothingSent) {
  for (std::size_t place : {0u, 2u}) {
    SCOPED_TRACE(place);
    Rig rig;
    auto sharer = rig.sharer();
    auto wakes = test::idle_first_frame_notices();
    auto wait = rig.spawn(sharer.wait_for_first_frame(wakes));
    // A wake-up reaches only a wait that waits already: it is given until the wait has taken one.
    EXPECT_TRUE(rig.run_until([&] {
      wakes[place].wake->notify_all();
      return wait->has_value();
    }));
    EXPECT_EQ(**wait, FirstFrame(wakes[place].notice));
    // A report that comes later is not passed on by the dropped wait, and the channel is still in step for
    // the session's end watch.
    rig.peer_sends(test::first_frame_report());
    rig.peer_sends(test::close_with(2));
    EXPECT_EQ(rig.run(sharer.wait_until_ended(test::idle_sharer_end_notices())), SharerEnd(EndCode{2}));
    // A request queued now reaches the server after anything the dropped wait might have sent.
    rendezvous::v1::SessionEnded marker;
    marker.set_join_id("marker");
    ASSERT_TRUE(sharer.parts.signal->send(std::move(marker)));
    EXPECT_TRUE(rig.run_until([&] { return rig.server_got(v1::Envelope::kSessionEnded) == 1; }));
    EXPECT_EQ(rig.server_got(v1::Envelope::kReportFirstFrame), 0u);
    EXPECT_EQ(rig.server_got(v1::Envelope::kReleaseReservation), 0u);
  }
}

TEST(SessionWait, ItsOwnOutcomeWinsOverAWakeUpReadyAtTheSameLook) {
  Rig rig;
  auto sharer = rig.sharer();
  auto wake = std::make_shared<async::Wake>();
  auto decided = std::make_shared<bool>(false);
  NoticeWakes<SharerEndNotice> notices{{SharerEndNotice::stop_requested, wake}};
  auto wait = rig.spawn(sharer.parts.wait(WaitSources{.poll_own = [decided] { return *decided; },
                                                      .deadline = std::nullopt,
                                                      .wakes = {},
                                                      .order = WaitSources::Order::own_first,
                                                      .clock = sharer.parts.timing.clock},
                                          notices));
  // The outcome is decided and the wake-up given in one step: whether the wait looks then or only later, its own
  // outcome comes first.
  boost::asio::post(sharer.parts.tasks.strand(), [&] {
    *decided = true;
    wake->notify_one();
  });
  EXPECT_TRUE(rig.run_until([&] { return wait->has_value(); }));
  EXPECT_FALSE((**wait).has_value()) << "the wait's own outcome decided it";
  // The wake-up that the wait took is given back, for the next one.
  auto wakes = test::idle_sharer_end_notices();
  wakes[0].wake = wake;
  auto next = rig.spawn(sharer.wait_until_ended(wakes));
  EXPECT_TRUE(rig.run_until([&] { return next->has_value(); }));
  EXPECT_EQ(**next, SharerEnd(SharerEndNotice::stop_requested));
}

TEST(SessionEndWatch, EndsWithTheCloseReason) {
  for (auto [reason, code] : {std::pair{3, 3}, std::pair{1, 1}, std::pair{9, 0}}) {
    SCOPED_TRACE(reason);
    Rig rig;
    auto sharer = rig.sharer();
    rig.peer_sends(test::close_with(reason));
    EXPECT_EQ(rig.run(sharer.wait_until_ended(test::idle_sharer_end_notices())), SharerEnd(EndCode(code)));
  }
}

// On simulated time: the grace runs from whenever the watch got PeerLeft, and only the simulated clock moves
// it.
TEST(SessionEndWatch, WaitsForTheCloseForTheGraceTimeAfterPeerLeft) {
  {
    SCOPED_TRACE("Close within the grace time");
    Rig rig;
    auto clock = std::make_shared<varno::test::SimClock>(rig.io);
    auto sharer = rig.sharer(SessionTiming{.clock = clock});
    auto watch = rig.spawn(sharer.wait_until_ended(test::idle_sharer_end_notices()));
    rig.server_says_peer_left();
    clock->run_for(299ms);
    rig.peer_sends(test::close_with(1));
    EXPECT_TRUE(rig.run_until([&] { return watch->has_value(); }));
    EXPECT_EQ(**watch, SharerEnd(EndCode{1}));
  }
  {
    SCOPED_TRACE("no Close within the grace time");
    Rig rig;
    auto clock = std::make_shared<varno::test::SimClock>(rig.io);
    auto sharer = rig.sharer(SessionTiming{.clock = clock});
    auto watch = rig.spawn(sharer.wait_until_ended(test::idle_sharer_end_notices()));
    const auto start = clock->now();
    rig.server_says_peer_left();
    // Simulated time moves on in steps while the real PeerLeft travels; the watch ends 300 ms after it got it.
    EXPECT_TRUE(rig.run_until([&] {
      clock->run_for(50ms);
      return watch->has_value();
    }));
    EXPECT_EQ(**watch, SharerEnd(EndCode{0}));
    EXPECT_GE(clock->now() - start, 300ms);
  }
}

// A second viewer can join the share's link while a session runs and leave again: only the PeerLeft of the
// session's own join counts. Each PeerLeft is followed by a marker; the watch stops reading at the PeerLeft that
// counts, so the marker after it is the next message the connection holds.
TEST(SessionEndWatch, OnlyThePeerLeftOfItsOwnJoinCounts) {
  Rig rig;
  auto clock = std::make_shared<varno::test::SimClock>(rig.io);
  auto signal = std::make_shared<SignalConnection>(rig.connect());
  auto events = std::make_shared<PeerEvents>();
  const auto marker = [](std::string name) {
    v1::Envelope envelope;
    envelope.mutable_session_ended()->set_join_id(std::move(name));
    return envelope;
  };
  v1::Envelope other;
  other.mutable_peer_left()->set_join_id("another-join");
  rig.spawn([](std::shared_ptr<SignalConnection> s, std::shared_ptr<PeerEvents> e,
               SessionTiming timing) -> boost::asio::awaitable<bool> {
    co_await watch_server(std::move(s), test::join_id, std::move(e), std::move(timing));
    co_return true;
  }(signal, events, SessionTiming{.clock = clock}));
  rig.server.send(1, other);
  rig.server.send(1, marker("after another join"));
  rig.server_says_peer_left();
  rig.server.send(1, marker("after this join"));
  EXPECT_TRUE(rig.run_until([&] {
    clock->run_for(50ms);
    return events->end_code().has_value();
  }));
  EXPECT_EQ(events->end_code(), EndCode{0});
  auto next = rig.run(signal->receive());
  ASSERT_TRUE(next.has_value());
  EXPECT_EQ(next->session_ended().join_id(), "after this join");
}

TEST(SessionEndWatch, GoesOnWithoutTheSignallingConnection) {
  Rig rig;
  auto sharer = rig.sharer();
  auto watch = rig.spawn(sharer.wait_until_ended(test::idle_sharer_end_notices()));
  rig.server.drop(1);
  EXPECT_TRUE(rig.run_until([&] { return socket_task_ended(sharer.parts); }));
  rig.peer_sends(test::close_with(2));
  EXPECT_TRUE(rig.run_until([&] { return watch->has_value(); }));
  EXPECT_EQ(**watch, SharerEnd(EndCode{2}));
}

TEST(ViewerSessionWait, EndsWithTheCloseReasonOrTheWakeUp) {
  {
    Rig rig;
    auto viewer = rig.viewer();
    rig.peer_sends(test::close_with(3));
    EXPECT_EQ(rig.run(viewer.wait_until_ended(std::make_shared<async::Wake>())),
              (WaitOutcome<EndCode, ViewerEndNotice>(EndCode{3})));
    // Welcome's displays are the viewer's display list.
    EXPECT_EQ(viewer.parts.targets->displays->get(), (varno::media::Displays{{{7, 1920, 1080}}, 7}));
  }
  {
    Rig rig;
    auto viewer = rig.viewer();
    auto wake = std::make_shared<async::Wake>();
    auto wait = rig.spawn(viewer.wait_until_ended(wake));
    EXPECT_TRUE(rig.run_until([&] {
      wake->notify_all();
      return wait->has_value();
    }));
    EXPECT_EQ(**wait, (WaitOutcome<EndCode, ViewerEndNotice>(ViewerEndNotice::stop_requested)));
  }
}

TEST(SessionReaders, AMessageThatComesWhileNoWaitRunsTakesEffectAndItsCloseEndsTheNextWait) {
  Rig rig;
  auto sharer = rig.sharer();
  share::v1::ControlMessage show;
  show.mutable_show_display()->set_display(5);
  rig.peer_sends(show);
  rig.peer_sends(test::close_with(1));
  EXPECT_TRUE(rig.run_until([&] { return sharer.parts.targets->picture->requested_display() == 5u; }));
  EXPECT_EQ(rig.run(sharer.wait_until_ended(test::idle_sharer_end_notices())), SharerEnd(EndCode{1}));
  // The Close stays recorded: a later wait sees the same end.
  EXPECT_EQ(rig.run(sharer.wait_until_ended(test::idle_sharer_end_notices())), SharerEnd(EndCode{1}));
}

// A wait is dropped (its task cancelled) while a message is half read; the next wait finds the channel in step.
TEST(SessionReaders, ADroppedWaitLosesNothing) {
  Rig rig;
  auto sharer = rig.sharer();
  boost::asio::cancellation_signal stop;
  auto ended = std::make_shared<std::optional<std::exception_ptr>>();
  boost::asio::co_spawn(rig.io, sharer.wait_for_first_frame(test::idle_first_frame_notices()),
                        boost::asio::bind_cancellation_slot(
                            stop.slot(), [ended](std::exception_ptr e, const FirstFrame&) { *ended = e; }));
  share::v1::ControlMessage show;
  show.mutable_show_display()->set_display(6);
  const wire::Bytes frame = share::encode_length_delimited(show);
  EXPECT_TRUE(rig.run(rig.peer->writer->write(wire::Bytes(frame.begin(), frame.begin() + 2))).has_value());
  rig.run_for(std::chrono::milliseconds(20));
  stop.emit(boost::asio::cancellation_type::terminal);
  EXPECT_TRUE(rig.run_until([&] { return ended->has_value(); }));
  EXPECT_TRUE(**ended) << "a dropped wait has no outcome";
  EXPECT_TRUE(rig.run(rig.peer->writer->write(wire::Bytes(frame.begin() + 2, frame.end()))).has_value());
  rig.peer_sends(test::first_frame_report());
  rig.peer_sends(test::close_with(3));
  EXPECT_EQ(rig.run(sharer.wait_until_ended(test::idle_sharer_end_notices())), SharerEnd(EndCode{3}));
  EXPECT_EQ(sharer.parts.targets->picture->requested_display(), 6u);
  // The dropped wait passed nothing on; the report is still there for the next first-frame wait.
  EXPECT_EQ(rig.server_got(v1::Envelope::kReportFirstFrame), 0u);
  EXPECT_EQ(rig.run(sharer.wait_for_first_frame(test::idle_first_frame_notices())), FirstFrame(SessionResult<void>{}));
}

// Notes of use at these times after the first send SessionActive when none was sent in the last minute. A
// request queued after the notes shows when the server has everything they sent.
TEST(SessionActivity, AtMostOneNoticeAMinute) {
  Rig rig;
  auto clock = std::make_shared<varno::test::SimClock>(rig.io);
  auto sharer = rig.sharer(SessionTiming{.clock = clock});
  const auto start = clock->now();
  for (const auto at : {0ms, 1ms, 59'900ms, 60'000ms, 119'999ms, 120'000ms, 500'000ms}) {
    clock->run_until(start + at);
    sharer.parts.activity->note();
  }
  rendezvous::v1::ReportFirstFrame marker;
  marker.set_join_id("marker");
  ASSERT_TRUE(sharer.parts.signal->send(std::move(marker)));
  EXPECT_TRUE(rig.run_until([&] { return rig.server_got(v1::Envelope::kReportFirstFrame) == 1; }));
  const auto notices = rig.server.received_of(v1::Envelope::kSessionActive);
  EXPECT_EQ(notices.size(), 4u);  // at 0, 60, 120 and 500 s
  for (const auto& notice : notices) {
    EXPECT_EQ(notice.session_active().join_id(), test::join_id);
    EXPECT_EQ(notice.request_id(), 0u) << "a notice carries no request number";
  }
}

TEST(SessionEnd, SendsCloseThenSessionEnded) {
  Rig rig;
  auto sharer = rig.sharer();
  EXPECT_TRUE(rig.run(SharerSession::end(std::move(sharer), 3)).has_value());
  auto close = rig.run(rig.peer->reader->read_message<share::v1::ControlMessage>(secure::control_message_limit));
  ASSERT_TRUE(close.has_value());
  EXPECT_EQ(close->close().reason(), 3);
  EXPECT_TRUE(rig.run_until([&] { return rig.server_got(v1::Envelope::kSessionEnded) == 1; }));
  EXPECT_EQ(rig.server.received_of(v1::Envelope::kSessionEnded)[0].session_ended().join_id(), test::join_id);
  // The released connection says goodbye.
  EXPECT_TRUE(rig.run_until([&] { return rig.server.close_state(1).close_frame; }));
}

TEST(SessionEnd, SucceedsWithThePeerGone) {
  Rig rig;
  auto viewer = rig.viewer();
  rig.peer.reset();
  EXPECT_TRUE(rig.run(ViewerSession::end(std::move(viewer), 1)).has_value());
  EXPECT_TRUE(rig.run_until([&] { return rig.server_got(v1::Envelope::kSessionEnded) == 1; }));
}

TEST(SessionEnd, IsDisconnectedOnceTheSocketTaskEnded) {
  Rig rig;
  auto sharer = rig.sharer();
  rig.server.drop(1);
  EXPECT_TRUE(rig.run_until([&] { return socket_task_ended(sharer.parts); }));
  EXPECT_EQ(rig.run(SharerSession::end(std::move(sharer), 0)), std::unexpected(SessionError::disconnected()));
}

}  // namespace
}  // namespace varno::session::running
