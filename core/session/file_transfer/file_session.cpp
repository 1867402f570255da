#include "session/file_transfer/file_session.h"

#include "session/file_transfer/file_task.h"

namespace varno::session::inline file_transfer {

namespace net = boost::asio;

// The command queue and the group of the file tasks; the last sending end to go ends both.
struct FileCommandSender::Shared {
  Shared(std::shared_ptr<FileCommandQueue> commands, std::shared_ptr<async::TaskGroup> tasks)
      : queue(std::move(commands)), group(std::move(tasks)) {}
  Shared(const Shared&) = delete;
  Shared& operator=(const Shared&) = delete;
  ~Shared() { queue->close(); }

  std::shared_ptr<FileCommandQueue> queue;
  std::shared_ptr<async::TaskGroup> group;
};

std::uint64_t file_size_limit(const rendezvous::v1::SessionGrant&) { return largest_file_bytes; }

FileCommandSender::FileCommandSender(std::shared_ptr<Shared> shared) : shared_(std::move(shared)) {}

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

FileSession FileSession::start(net::any_io_executor executor, bool files_allowed, bool peer_supports_files,
                               std::uint64_t size_limit, FileSessionWiring wiring) {
  auto group = std::make_shared<async::TaskGroup>(executor);
  // The file task waits for all its queues on this one wake.
  auto inputs = std::make_shared<async::Wake>();
  auto commands = std::make_shared<FileCommandQueue>(FileCommandQueue::unbounded, inputs);
  auto control = std::make_shared<FileControlQueue>(FileControlQueue::unbounded, inputs);
  auto events = std::make_shared<FileEvents>();
  const bool open = files_allowed && peer_supports_files;
  std::shared_ptr<FileChunkInbox> chunks;
  if (open) {
    chunks = std::make_shared<FileChunkInbox>(chunk_inbox_capacity, inputs);
    group->spawn(read_file_chunks(std::move(wiring.channels), chunks));
  }
  group->spawn(run_file_task(FileTaskSetup{.size_limit = size_limit,
                                           .open = open,
                                           .connection = std::move(wiring.connection),
                                           .control = std::move(wiring.control),
                                           .pace = std::move(wiring.pace),
                                           .commands = commands,
                                           .peer_messages = control,
                                           .chunks = std::move(chunks),
                                           .reports = std::make_shared<SendReports>(SendReports::unbounded, inputs),
                                           .inputs = inputs,
                                           .events = events,
                                           .group = group,
                                           .clock = wiring.clock ? std::move(wiring.clock)
                                                                 : std::make_shared<const async::SteadyClock>()}));
  FileCommandSender sender(std::make_shared<FileCommandSender::Shared>(std::move(commands), std::move(group)));
  return FileSession(std::move(sender), std::move(events), std::move(control), size_limit, files_allowed,
                     peer_supports_files);
}

FileSession FileSession::clone() const {
  return FileSession(commands_, events_, control_, size_limit_, files_allowed_, peer_supports_files_);
}

void FileSession::stop() const { (void)commands_.send(StopFiles{}); }

}  // namespace varno::session::file_transfer
