#pragma once
// A running session for tests: a signalling connection to the test server (client 1), a media session over a
// pair of in-memory links whose other end plays the peer's control channel, and a way to run operations on one
// io_context, in real time or on the simulated clock.
#include <boost/asio/co_spawn.hpp>
#include <boost/asio/io_context.hpp>

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <memory>
#include <optional>

#include "fixtures/signal_server.h"
#include "async/testing/sim_clock.h"
#include "protocol-share/secure/channel.h"
#include "protocol-share/secure/channel_byte.h"
#include "protocol-share/secure/testing/memory_link.h"
#include "protocol-share/secure/testing/paired_sessions.h"
#include "protocol-share/secure/senders.h"
#include "session/running/sharer_session.h"
#include "session/signalling/testing/signal_test_support.h"
#include "session/running/viewer_session.h"

namespace varno::session::test {

inline const std::string join_id = "join-run";

// The peer's end of the control channel.
struct Peer {
  secure::SecureConnection connection;
  std::shared_ptr<varno::test::MemoryLink> link;
  std::optional<secure::MessageReader> reader;
  std::optional<secure::RecordWriter> writer;
};

class Rig {
 public:
  Rig() : server(io.get_executor()) {}
  // Ends the media path, so that the session's tasks still waiting on it end and let go of what they hold.
  ~Rig() {
    if (own_link) own_link->close();
    io.restart();
    io.poll();
  }

  // Runs the operation in real time until it ends.
  template <class T>
  T run(net::awaitable<T> task) {
    auto done = spawn(std::move(task));
    io.restart();
    while (!*done) {
      if (io.run_one_for(std::chrono::seconds(60)) == 0) {
        std::fputs("a test operation never finished\n", stderr);
        std::abort();
      }
    }
    return take(done);
  }

  // Starts the operation; its result is there once the flag is set.
  template <class T>
  std::shared_ptr<std::optional<T>> spawn(net::awaitable<T> task) {
    auto result = std::make_shared<std::optional<T>>();
    net::co_spawn(
        io, [](net::awaitable<T> t, std::shared_ptr<std::optional<T>> out) -> net::awaitable<void> {
          out->emplace(co_await std::move(t));
        }(std::move(task), result),
        [](std::exception_ptr e) {
          if (e) std::rethrow_exception(e);
        });
    return result;
  }

  template <class T>
  static T take(const std::shared_ptr<std::optional<T>>& result) {
    return std::move(**result);
  }

  // Real time, for the network: runs until `done`; the limit of 30 s only ends a wait for what never comes.
  template <class Done>
  bool run_until(Done done) {
    io.restart();
    const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (!done() && std::chrono::steady_clock::now() < limit) io.run_one_for(std::chrono::milliseconds(10));
    return done();
  }

  void run_for(std::chrono::milliseconds duration) {
    io.restart();
    io.run_for(duration);
  }

  // The media session of this side, with its peer's end of the control channel in `peer`.
  MediaSession open_media() {
    auto sessions = varno::test::paired_sessions(join_id);
    auto [peer_link, own_link] = varno::test::MemoryLink::make_pair(io.get_executor());
    this->own_link = own_link;
    secure::SecureConnection own{own_link, sessions.sharer};
    peer.emplace(Peer{secure::SecureConnection{peer_link, sessions.viewer}, peer_link, {}, {}});
    auto opened = run(secure::SecureChannel::open(peer->connection, secure::control_channel));
    auto accepted = run(secure::SecureChannel::accept(own));
    EXPECT_TRUE(opened && accepted);
    auto [peer_reader, peer_writer] = std::move(*opened).into_halves();
    peer->reader.emplace(std::move(peer_reader));
    peer->writer.emplace(std::move(peer_writer));
    auto [reader, writer] = std::move(*accepted).into_halves();
    return MediaSession{std::move(reader), own, SessionChannels::start(io.get_executor(), own, PeerInput::refused),
                        std::make_shared<secure::SharedControlSender>(std::move(writer)), nullptr,
                        MediaPath::relay_link};
  }

  SignalConnection connect() {
    auto signal = run(SignalConnection::connect(server.url(), identity()));
    EXPECT_TRUE(signal.has_value());
    return std::move(*signal);
  }

  FileSession files(const MediaSession& media) {
    return FileSession::start(io.get_executor(), false, false, largest_file_bytes,
                              FileSessionWiring{media.connection, media.channels, media.control_sender, nullptr});
  }

  SharerSession sharer(SessionTiming timing = {}) {
    auto signal = connect();
    auto media = open_media();
    auto files_of = files(media);
    return SharerSession(io.get_executor(), SharerSetup{.signal = std::move(signal),
                                                        .join_id = join_id,
                                                        .media = std::move(media),
                                                        .clipboard = ClipboardGate(true, true, true),
                                                        .files = std::move(files_of),
                                                        .pace = std::make_shared<varno::media::PaceLimit>(),
                                                        .displays = {},
                                                        .viewer_protocol_minor = 6,
                                                        .control_allowed = true,
                                                        .timing = std::move(timing)});
  }

  ViewerSession viewer(SessionTiming timing = {}) {
    auto signal = connect();
    auto media = open_media();
    auto files_of = files(media);
    return ViewerSession(io.get_executor(), ViewerSetup{.signal = std::move(signal),
                                                        .join_id = join_id,
                                                        .media = std::move(media),
                                                        .clipboard = ClipboardGate(true, true, true),
                                                        .files = std::move(files_of),
                                                        .displays = {{{7, 1920, 1080}}, 7},
                                                        .sharer_protocol_minor = 6,
                                                        .control_allowed = true,
                                                        .timing = std::move(timing)});
  }

  // The peer sends one control message.
  void peer_sends(const share::v1::ControlMessage& message) {
    EXPECT_TRUE(run(secure::ControlSender::send(*peer->writer, message)).has_value());
  }

  // What the server got from this side.
  std::size_t server_got(rendezvous::v1::Envelope::BodyCase body) { return server.received_of(body).size(); }

  // Sends PeerLeft to this side.
  void server_says_peer_left() {
    rendezvous::v1::Envelope envelope;
    envelope.mutable_peer_left()->set_join_id(join_id);
    server.send(1, envelope);
  }

  net::io_context io;
  fixture::SignalServer server;
  std::optional<Peer> peer;
  std::shared_ptr<varno::test::MemoryLink> own_link;
};

inline share::v1::ControlMessage close_with(std::int32_t reason) {
  share::v1::ControlMessage m;
  m.mutable_close()->set_reason(reason);
  return m;
}

inline share::v1::ControlMessage first_frame_report() {
  share::v1::ControlMessage m;
  m.mutable_first_frame_received();
  return m;
}

inline share::v1::ControlMessage update_offered(std::string version) {
  share::v1::ControlMessage m;
  m.mutable_update_offered()->set_version(std::move(version));
  return m;
}

}  // namespace varno::session::test
