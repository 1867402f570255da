#pragma once
// A running session's file transfer as the session and the API's file handles hold it: the sending end of the
// file task's command queue, the file events, the queue through which the control-message dispatch hands the
// peer's file messages to the task, the size limit and the two flags.
//
// One file task takes every decision: it holds at most one offer that this side received and one that it sent,
// answers the peer's offers, writes the peer's chunks into part files and saves them, and starts a sending task
// when the peer accepts this side's offer. The tasks belong to a group that ends when the last copy of the
// FileSession (the session's and every handle's) is gone; an offer still being received then leaves no part
// file behind.
#include <boost/asio/any_io_executor.hpp>

#include <cstdint>
#include <memory>

#include "async/clock.h"
#include "async/queue.h"
#include "media/pace_limit.h"
#include "protocol-share/secure/shared_control_sender.h"
#include "protocol-share/secure/connection.h"
#include "session/control/control_targets.h"
#include "session/file_transfer/file_commands.h"
#include "session/channels/session_channels.h"
#include "varno/rendezvous/v1/envelope.pb.h"

namespace varno::session::inline file_transfer {

// The largest file that a transfer of the session may carry, whatever the grant.
inline constexpr std::uint64_t largest_file_bytes = 2'147'483'648;
[[nodiscard]] std::uint64_t file_size_limit(const rendezvous::v1::SessionGrant& grant);

using FileEvents = async::Queue<FileEvent>;

// What the file transfer works with of its session.
struct FileSessionWiring {
  secure::SecureConnection connection;
  std::shared_ptr<SessionChannels> channels;
  std::shared_ptr<secure::SharedControlSender> control;
  // The sharer's pacing results; none on the viewer's side.
  std::shared_ptr<varno::media::PaceLimit> pace;
  // What receiving reads the time from to pace its progress reports; none: the steady clock.
  std::shared_ptr<const async::Clock> clock = nullptr;
};

// One sending end of the command queue. Copies are further ends; when the last end goes the file tasks end.
class FileCommandSender {
 public:
  struct Shared;

  explicit FileCommandSender(std::shared_ptr<Shared> shared);
  FileCommandSender(const FileCommandSender& other) = default;
  FileCommandSender(FileCommandSender&& other) noexcept = default;
  FileCommandSender& operator=(const FileCommandSender&) = delete;
  FileCommandSender& operator=(FileCommandSender&&) = delete;

  // False, with the command dropped, once the file task has ended.
  bool send(FileCommand command) const;

 private:
  std::shared_ptr<Shared> shared_;
};

class FileSession {
 public:
  // Creates the queues and starts the file task on a strand of the executor; with both flags also the reader
  // of the peer's file channel. Never fails.
  [[nodiscard]] static FileSession start(boost::asio::any_io_executor executor, bool files_allowed,
                                         bool peer_supports_files, std::uint64_t size_limit, FileSessionWiring wiring);

  FileSession(FileSession&&) noexcept = default;

  // A copy with its own sending end, for the API's file handle.
  [[nodiscard]] FileSession clone() const;
  // Queues the stop command and returns at once; dropped without a word when the task has ended.
  void stop() const;
  // Queues a command; false when the task has ended.
  bool send(FileCommand command) const { return commands_.send(std::move(command)); }

  // The queue that the session's control targets feed with the peer's file messages.
  [[nodiscard]] const std::shared_ptr<FileControlQueue>& control_queue() const noexcept { return control_; }
  // Every event in the order published; closed once the file task has ended.
  [[nodiscard]] const std::shared_ptr<FileEvents>& events() const noexcept { return events_; }
  [[nodiscard]] std::uint64_t size_limit() const noexcept { return size_limit_; }
  [[nodiscard]] bool files_allowed() const noexcept { return files_allowed_; }
  [[nodiscard]] bool peer_supports_files() const noexcept { return peer_supports_files_; }
  // Files move only when both flags hold.
  [[nodiscard]] bool is_open() const noexcept { return files_allowed_ && peer_supports_files_; }

 private:
  FileSession(FileCommandSender commands, std::shared_ptr<FileEvents> events,
              std::shared_ptr<FileControlQueue> control, std::uint64_t size_limit, bool files_allowed,
              bool peer_supports_files);

  FileCommandSender commands_;
  std::shared_ptr<FileEvents> events_;
  std::shared_ptr<FileControlQueue> control_;
  std::uint64_t size_limit_;
  bool files_allowed_;
  bool peer_supports_files_;
};

}  // namespace varno::session::file_transfer
