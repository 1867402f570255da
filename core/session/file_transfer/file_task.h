#pragma once
// The tasks behind a session's FileSession: the file task that takes every decision, the reader of the peer's
// file channel, and the sending task of an accepted offer of this side. Only file_session.cpp starts them, all
// in one task group.
#include <boost/asio/awaitable.hpp>

#include <atomic>
#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

#include "async/clock.h"
#include "async/queue.h"
#include "async/task_group.h"
#include "async/wake.h"
#include "media/pace_limit.h"
#include "protocol-share/secure/shared_control_sender.h"
#include "protocol-share/secure/connection.h"
#include "protocol-share/secure/record_stream.h"
#include "session/control/control_targets.h"
#include "session/file_transfer/file_commands.h"
#include "session/file_transfer/file_session.h"
#include "session/channels/session_channels.h"
#include "varno/share/v1/files.pb.h"

namespace varno::session::inline file_transfer {

// What a sending task tells the file task when it ends: false when the sending failed; true when every file
// went out or the offer's cancel flag stopped it.
struct SendReport {
  std::uint32_t offer_id = 0;
  bool ok = false;
};

using FileCommandQueue = async::Queue<FileCommand>;
using FileChunkInbox = async::Queue<share::v1::FileChunk>;
using SendReports = async::Queue<SendReport>;

// The chunks of the peer's file channel waiting for the file task; while full, the channel is not read.
inline constexpr std::size_t chunk_inbox_capacity = 8;

// The write half of this side's file channel, opened by the first sending task and kept for every later one.
// One sending task holds it at a time, so the chunks of two transfers never interleave. Used on the file
// tasks' strand only.
class FileWriterSlot {
 public:
  class Held {
   public:
    explicit Held(FileWriterSlot& slot) : slot_(&slot) {}
    Held(Held&& other) noexcept : slot_(std::exchange(other.slot_, nullptr)) {}
    Held& operator=(Held&&) = delete;
    ~Held() {
      if (slot_) slot_->release();
    }
    std::optional<secure::RecordWriter>& writer() { return slot_->writer_; }

   private:
    FileWriterSlot* slot_;
  };

  // Waits until no other sending task holds the slot.
  [[nodiscard]] boost::asio::awaitable<Held> hold();

 private:
  void release();

  std::optional<secure::RecordWriter> writer_;
  bool held_ = false;
  async::Wake freed_;
};

// One accepted offer of this side on its way out.
struct SendJob {
  std::uint32_t offer_id = 0;
  std::vector<OutgoingFile> files;
  secure::SecureConnection connection;
  std::shared_ptr<FileWriterSlot> writer;
  // The sharer's pacing; none on the viewer's side, which then sends without holding back.
  std::shared_ptr<varno::media::PaceLimit> pace;
  std::shared_ptr<std::atomic<bool>> cancelled;
  std::shared_ptr<FileEvents> events;
  std::shared_ptr<SendReports> reports;
};

// Sends the files in chunks of at most 65,536 bytes on the files channel, publishes progress and reports its
// end.
[[nodiscard]] boost::asio::awaitable<void> send_files(SendJob job);

// Takes the peer's file channel and hands every chunk to the inbox, in order; closes the inbox when the channel
// cannot be taken, ends or carries what is not a chunk.
[[nodiscard]] boost::asio::awaitable<void> read_file_chunks(std::shared_ptr<SessionChannels> channels,
                                                            std::shared_ptr<FileChunkInbox> inbox);

struct FileTaskSetup {
  std::uint64_t size_limit = 0;
  // Both flags of the session hold.
  bool open = false;
  secure::SecureConnection connection;
  std::shared_ptr<secure::SharedControlSender> control;
  std::shared_ptr<varno::media::PaceLimit> pace;
  std::shared_ptr<FileCommandQueue> commands;
  std::shared_ptr<FileControlQueue> peer_messages;
  // None when file transfer is not open.
  std::shared_ptr<FileChunkInbox> chunks;
  std::shared_ptr<SendReports> reports;
  // Notified by the command, control, chunk and report queues with every item and at their close.
  std::shared_ptr<async::Wake> inputs;
  std::shared_ptr<FileEvents> events;
  // Where sending tasks start; the file task does not keep the group alive.
  std::weak_ptr<async::TaskGroup> group;
  std::shared_ptr<const async::Clock> clock;
};

// The file task: runs until the stop command, until the command or control queue has ended, or until the
// group stops it. On its end an offer being received is dropped with its part files, and the events close.
[[nodiscard]] boost::asio::awaitable<void> run_file_task(FileTaskSetup setup);

}  // namespace varno::session::file_transfer
