#pragma once
// Two sides of a session for file-transfer tests: a secure connection over a pair of media links (in memory, or
// QUIC on loopback), the control channel with a reader on each side that hands the peer's file messages to the
// other side's transfer as the session's control dispatch does, each side's channel set, and a FileSession on
// each. Everything runs on one io_context.
#include <boost/asio/co_spawn.hpp>
#include <boost/asio/experimental/awaitable_operators.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/asio/use_awaitable.hpp>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <fstream>
#include <iterator>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "async/task_group.h"
#include "async/testing/sim_clock.h"
#include "protocol-share/secure/channel.h"
#include "protocol-share/secure/channel_byte.h"
#include "protocol-share/secure/testing/memory_link.h"
#include "protocol-share/secure/message_reader.h"
#include "protocol-share/secure/testing/paired_sessions.h"
#include "session/file_transfer/file_session.h"
#include "transport/loopback_udp_socket.h"
#include "transport/quic_endpoint.h"

namespace varno::session::test {

namespace net = boost::asio;

// A folder of its own under the temporary folder, removed with everything in it.
struct TempFolder {
  TempFolder() {
    std::string pattern = (std::filesystem::temp_directory_path() / "varno-transfer-XXXXXX").string();
    path = ::mkdtemp(pattern.data());
  }
  ~TempFolder() { std::filesystem::remove_all(path); }
  TempFolder(const TempFolder&) = delete;
  TempFolder& operator=(const TempFolder&) = delete;

  std::filesystem::path put(const std::string& name, const std::string& content) const {
    std::ofstream(path / name, std::ios::binary) << content;
    return path / name;
  }
  std::vector<std::string> names() const {
    std::vector<std::string> all;
    for (const auto& entry : std::filesystem::directory_iterator(path)) all.push_back(entry.path().filename());
    std::sort(all.begin(), all.end());
    return all;
  }

  std::filesystem::path path;
};

inline std::string read_file(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), {}};
}

struct FileSide {
  std::optional<secure::SecureConnection> connection;
  std::shared_ptr<SessionChannels> channels;
  std::shared_ptr<secure::SharedControlSender> control;
  std::optional<FileSession> files;
};

class FilePair {
 public:
  // Each side's transfer starts with these flags; the sharer passes a pace record.
  struct Flags {
    bool allowed = true;
    bool peer_supports = true;
    std::uint64_t size_limit = largest_file_bytes;
    // Both sides read the pair's simulated clock, which stands still until the test moves it.
    bool simulated_time = false;
  };

  // The media links of both sides, what ends them, and what must live as long as they do.
  struct Links {
    std::shared_ptr<transport::MediaLink> viewer;
    std::shared_ptr<transport::MediaLink> sharer;
    std::function<void()> close;
    std::shared_ptr<void> keep;
  };
  using LinkMaker = Links (*)(FilePair&);

  static Links memory_links(FilePair& pair) {
    auto [viewer, sharer] = varno::test::MemoryLink::make_pair(pair.io.get_executor());
    return {viewer, sharer, [viewer, sharer] {
              viewer->close();
              sharer->close();
            },
            nullptr};
  }

  // A QUIC connection on loopback between two endpoints of the pair's io_context.
  static Links quic_links(FilePair& pair) {
    const auto endpoint = [&pair] {
      auto made = transport::QuicEndpoint::create(pair.io.get_executor(), varno::test::loopback_udp_socket());
      if (!made) throw std::runtime_error(made.error().text);
      return std::make_shared<transport::QuicEndpoint>(std::move(*made));
    };
    auto client = endpoint();
    auto server = endpoint();
    using LinkPair = std::pair<std::shared_ptr<transport::MediaLink>, std::shared_ptr<transport::MediaLink>>;
    auto connecting = [](std::shared_ptr<transport::QuicEndpoint> client,
                         std::shared_ptr<transport::QuicEndpoint> server) -> net::awaitable<LinkPair> {
      using namespace net::experimental::awaitable_operators;
      auto connect = client->connect(server->local_address());
      auto accept = server->accept();
      auto both = std::move(connect) && std::move(accept);
      auto [connected, accepted] = co_await std::move(both);
      if (!connected || !accepted) throw std::runtime_error("no QUIC connection");
      co_return LinkPair{std::move(*connected), std::move(*accepted)};
    };
    auto [viewer, sharer] = pair.run(connecting(client, server));
    using Endpoints = std::pair<std::shared_ptr<transport::QuicEndpoint>, std::shared_ptr<transport::QuicEndpoint>>;
    return {viewer, sharer, [] {}, std::make_shared<Endpoints>(client, server)};
  }

  FilePair() : FilePair(Flags{}, memory_links) {}
  explicit FilePair(Flags flags, LinkMaker make_links = memory_links) : pumps_(io.get_executor()) {
    if (flags.simulated_time) clock = std::make_shared<varno::test::SimClock>(io);
    links_ = make_links(*this);
    auto& links = links_;
    auto sessions = varno::test::paired_sessions("join-files");
    viewer.connection.emplace(links.viewer, sessions.viewer);
    sharer.connection.emplace(links.sharer, sessions.sharer);
    auto opened = run(secure::SecureChannel::open(*viewer.connection, secure::control_channel));
    auto accepted = run(secure::SecureChannel::accept(*sharer.connection));
    if (!opened || !accepted) throw std::runtime_error("no control channel");
    auto [viewer_reader, viewer_writer] = std::move(*opened).into_halves();
    auto [sharer_reader, sharer_writer] = std::move(*accepted).into_halves();
    viewer.control = std::make_shared<secure::SharedControlSender>(std::move(viewer_writer));
    sharer.control = std::make_shared<secure::SharedControlSender>(std::move(sharer_writer));
    viewer.channels = SessionChannels::start(io.get_executor(), *viewer.connection, PeerInput::refused);
    sharer.channels = SessionChannels::start(io.get_executor(), *sharer.connection, PeerInput::refused);
    viewer.files.emplace(FileSession::start(io.get_executor(), flags.allowed, flags.peer_supports, flags.size_limit,
                                            FileSessionWiring{*viewer.connection, viewer.channels, viewer.control,
                                                             nullptr, clock}));
    sharer.files.emplace(FileSession::start(io.get_executor(), flags.allowed, flags.peer_supports, flags.size_limit,
                                            FileSessionWiring{*sharer.connection, sharer.channels, sharer.control,
                                                             sharer_pace, clock}));
    pumps_.spawn(pump(std::move(viewer_reader), viewer.files->control_queue()));
    pumps_.spawn(pump(std::move(sharer_reader), sharer.files->control_queue()));
  }

  ~FilePair() {
    pumps_.stop();
    viewer.files.reset();
    sharer.files.reset();
    links_.close();
    for (auto* side : {&viewer, &sharer}) {
      side->channels.reset();
      side->control.reset();
      side->connection.reset();
    }
    links_ = {};
    // Every task and link ends once what it holds is gone; the limit only ends a wait for what never comes.
    io.restart();
    io.run_for(std::chrono::seconds(10));
  }

  // Runs the operation until it ends; one that waits a minute with nothing to do is a fault of the test.
  template <class T>
  T run(net::awaitable<T> task) {
    std::optional<T> result;
    std::exception_ptr failure;
    bool done = false;
    net::co_spawn(
        io, [&]() -> net::awaitable<void> { result.emplace(co_await std::move(task)); },
        [&](std::exception_ptr e) {
          failure = e;
          done = true;
        });
    io.restart();
    while (!done) {
      if (io.run_one_for(std::chrono::seconds(60)) == 0) {
        std::fputs("a test operation never finished\n", stderr);
        std::abort();
      }
    }
    if (failure) std::rethrow_exception(failure);
    return std::move(*result);
  }

  // The side's next event; none once its transfer has ended.
  std::optional<FileEvent> next_event(FileSide& side) { return run(side.files->events()->pop()); }

  // The next event of the kind, skipping progress.
  FileEvent next_event_of(FileSide& side, FileEvent::Kind kind) {
    for (;;) {
      auto event = next_event(side);
      if (!event) throw std::runtime_error("the transfer ended");
      if (event->kind == kind) return std::move(*event);
      if (event->kind != FileEvent::Kind::progress) throw std::runtime_error("unexpected event");
    }
  }

  // Offers the files under their own names; the task's answer.
  FileSendAnswer send(FileSide& side, const std::vector<std::filesystem::path>& paths) {
    std::vector<OutgoingFile> opened;
    for (const auto& path : paths) {
      auto file = files::open_outgoing_file(path, path.filename());
      if (!file) throw std::runtime_error("cannot open a file to send");
      opened.push_back(std::move(*file));
    }
    return send_named(side, std::move(opened));
  }

  FileSendAnswer send_named(FileSide& side, std::vector<OutgoingFile> opened) {
    auto [reply, answer] = async::OneShot<FileSendAnswer>::make();
    (void)side.files->send(SendFiles{std::move(opened), std::move(reply)});
    auto got = run(answer.receive());
    return got ? *got : FileSendAnswer(std::unexpected(FileSendRefusal::Ended));
  }

  // Accepts the offer into the folder under the offered names.
  void accept(FileSide& side, const FileEvent& offered, const std::filesystem::path& folder) {
    std::vector<ReceiveTarget> targets;
    for (const auto& file : offered.files) {
      auto target = files::create_receive_target(folder, file.name);
      if (!target) throw std::runtime_error("cannot create a part file");
      targets.push_back(std::move(*target));
    }
    (void)side.files->send(AcceptOffer{offered.offer_id, std::move(targets)});
  }

  // The side goes away as a dropped peer does: its transfer, channels and streams end.
  void drop(FileSide& side) {
    side.files.reset();
    side.channels.reset();
    side.control.reset();
    side.connection.reset();
  }

  net::io_context io;
  FileSide viewer;
  FileSide sharer;
  // The sharer's pacing: holding it keeps the sharer's sending where it is.
  std::shared_ptr<varno::media::PaceLimit> sharer_pace = std::make_shared<varno::media::PaceLimit>();
  // Present with simulated time.
  std::shared_ptr<varno::test::SimClock> clock;

 private:
  // Hands the peer's file messages to the transfer, as the session's control dispatch does.
  static net::awaitable<void> pump(secure::MessageReader reader, std::shared_ptr<FileControlQueue> queue) {
    for (;;) {
      auto message = co_await reader.read_message<share::v1::ControlMessage>(secure::control_message_limit);
      if (!message) co_return;
      if (message->has_file_offer() || message->has_file_answer() || message->has_file_cancel() ||
          message->has_file_done()) {
        (void)queue->try_push(std::move(*message));
      }
    }
  }

  async::TaskGroup pumps_;
  Links links_;
};

}  // namespace varno::session::test
