#include "session/file_session.h"

#include <boost/asio/experimental/awaitable_operators.hpp>

#include <optional>

namespace varno::session {

namespace net = boost::asio;
using namespace net::experimental::awaitable_operators;

using CommandQueue = async::Queue<FileCommand>;

struct FileCommandSender::Shared {
  Shared() : queue(std::make_shared<CommandQueue>()) {}
  std::shared_ptr<CommandQueue> queue;
  std::atomic<std::size_t> ends{0};
};

namespace {

constexpr const char* unavailable = "file transfer is not available";

void take(FileCommand command) {
  if (auto* send = std::get_if<SendFiles>(&command)) {
    send->reply.send(std::unexpected(std::string(unavailable)));
  }
  // Accepted targets are closed as they go; declines and cancels find no offer.
}

net::awaitable<void> run_commands(std::shared_ptr<CommandQueue> commands, std::shared_ptr<FileControlQueue> control) {
  for (;;) {
    // The peer's offers, answers, cancels and completions find no transfer to act on.
    (void)control->take_all();
    if (auto command = commands->try_pop()) {
      if (std::holds_alternative<StopFiles>(*command)) co_return;
      take(std::move(*command));
      continue;
    }
    if (commands->ended()) co_return;
    auto command_came = commands->ready();
    auto message_came = control->ready();
    (void)co_await (std::move(command_came) || std::move(message_came));
  }
}

net::awaitable<void> drain_chunks(std::optional<FileChunkReceiver> chunks) {
  if (chunks) {
    for (;;) {
      auto next = chunks->receive();
      if (!co_await std::move(next)) break;
    }
  }
  // The queue ended; the task goes on with its commands.
  async::Wake never;
  (void)co_await never.wait();
}

net::awaitable<void> run_files(std::shared_ptr<CommandQueue> commands, std::shared_ptr<FileControlQueue> control,
                               std::optional<FileChunkReceiver> chunks, std::shared_ptr<FileEvents> events) {
  auto command_loop = run_commands(commands, control);
  auto chunk_loop = drain_chunks(std::move(chunks));
  (void)co_await (std::move(command_loop) || std::move(chunk_loop));
  // Commands queued after the stop go unanswered: their reply slots close with them.
  control->close();
  commands->close();
  (void)commands->take_all();
  (void)control->take_all();
  events->close();
}

}  // namespace

std::uint64_t file_size_limit(const rendezvous::v1::SessionGrant&) { return largest_file_bytes; }

FileCommandSender::FileCommandSender(std::shared_ptr<Shared> shared) : shared_(std::move(shared)) {
  shared_->ends.fetch_add(1);
}

FileCommandSender::FileCommandSender(const FileCommandSender& other) : shared_(other.shared_) {
  if (shared_) shared_->ends.fetch_add(1);
}

FileCommandSender::~FileCommandSender() {
  if (shared_ && shared_->ends.fetch_sub(1) == 1) shared_->queue->close();
}

bool FileCommandSender::send(FileCommand command) const { return shared_->queue->try_push(std::move(command)); }

FileSession::FileSession(FileCommandSender commands, std::shared_ptr<FileEvents> events,
                         std::shared_ptr<FileControlQueue> control, std::uint64_t size_limit, bool files_allowed,
                         bool peer_supports_files)
    : commands_(std::move(commands)),
      events_(std::move(events)),
      control_(std::move(control)),
      size_limit_(size_limit),
      files_allowed_(files_allowed),
      peer_supports_files_(peer_supports_files) {}

FileSession FileSession::start(bool files_allowed, bool peer_supports_files, std::uint64_t size_limit,
                               FileSessionParts parts) {
  auto shared = std::make_shared<FileCommandSender::Shared>();
  auto commands = shared->queue;
  FileCommandSender sender(std::move(shared));
  auto control = std::make_shared<FileControlQueue>();
  auto events = std::make_shared<FileEvents>();
  std::optional<FileChunkReceiver> chunks;
  if (files_allowed && peer_supports_files) {
    auto [chunk_sender, chunk_receiver] = async::make_queue_ends<share::v1::FileChunk>(file_chunk_queue_capacity);
    chunks.emplace(std::move(chunk_receiver));
    parts.channels->start_file_channel_receiver(std::move(chunk_sender));
  }
  // On the session's strand, where the branches of the task's || never run at once.
  parts.channels->spawn(run_files(commands, control, std::move(chunks), events));
  return FileSession(std::move(sender), std::move(events), std::move(control), size_limit, files_allowed,
                     peer_supports_files);
}

FileSession FileSession::clone() const {
  return FileSession(commands_, events_, control_, size_limit_, files_allowed_, peer_supports_files_);
}

void FileSession::stop() const { (void)commands_.send(StopFiles{}); }

}  // namespace varno::session
