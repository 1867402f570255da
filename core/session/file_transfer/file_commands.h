#pragma once
// What the API's file handle asks of a session's file transfer, and what the transfer tells it back.
#include <cstdint>
#include <expected>
#include <string>
#include <variant>
#include <vector>

#include "async/one_shot.h"
#include "files/outgoing_file.h"
#include "files/receive_target.h"

namespace varno::session::inline file_transfer {

using files::OutgoingFile;
using files::ReceiveTarget;

// Why an offer is declined. The number crosses the call layer as it is and goes to the peer plus 1: never
// renumber.
enum class FileDeclineReason : std::uint8_t { declined = 0, no_space = 1, too_large = 2, not_allowed = 3, busy = 4 };
// Why an offer ended before its end. The number crosses the call layer as it is: never renumber.
enum class FileStopReason : std::uint8_t { cancelled_here = 0, cancelled_there = 1, failed = 2 };
// Why a send request put no offer out: this side's earlier offer is still outstanding, or the offer could not
// reach the peer (also when the file task has ended).
enum class FileSendRefusal : std::uint8_t { Busy, Ended };

// The new offer's id, or why no offer went out.
using FileSendAnswer = std::expected<std::uint32_t, FileSendRefusal>;

// 1 to 5 opened files; the task answers through the reply slot.
struct SendFiles {
  std::vector<OutgoingFile> files;
  async::OneShot<FileSendAnswer>::Sender reply;
};
// One target per offered file, in offer order.
struct AcceptOffer {
  std::uint32_t offer_id = 0;
  std::vector<ReceiveTarget> targets;
};
struct DeclineOffer {
  std::uint32_t offer_id = 0;
  FileDeclineReason reason = FileDeclineReason::declined;
};
// `incoming`: the offer came from the peer.
struct CancelOffer {
  std::uint32_t offer_id = 0;
  bool incoming = false;
};
struct StopFiles {};

using FileCommand = std::variant<SendFiles, AcceptOffer, DeclineOffer, CancelOffer, StopFiles>;

// One of the peer's offered files, its name already made safe.
struct OfferedFile {
  std::string name;
  std::uint64_t size = 0;
};

// One step of a transfer as the UI learns it; which fields count depends on the kind.
struct FileEvent {
  enum class Kind : std::uint8_t { offered, progress, declined, received, delivered, stopped };
  Kind kind = Kind::offered;
  std::uint32_t offer_id = 0;
  bool incoming = false;
  std::vector<OfferedFile> files;
  std::uint64_t done = 0;
  std::uint64_t total = 0;
  FileDeclineReason decline_reason = FileDeclineReason::declined;
  std::vector<std::string> saved_paths;
  FileStopReason stop_reason = FileStopReason::failed;

  [[nodiscard]] static FileEvent offered(std::uint32_t id, std::vector<OfferedFile> files) {
    FileEvent event(Kind::offered, id, true);
    event.files = std::move(files);
    return event;
  }
  [[nodiscard]] static FileEvent progress(std::uint32_t id, bool incoming, std::uint64_t done, std::uint64_t total) {
    FileEvent event(Kind::progress, id, incoming);
    event.done = done;
    event.total = total;
    return event;
  }
  [[nodiscard]] static FileEvent declined(std::uint32_t id, FileDeclineReason reason) {
    FileEvent event(Kind::declined, id, false);
    event.decline_reason = reason;
    return event;
  }
  [[nodiscard]] static FileEvent received(std::uint32_t id, std::vector<std::string> saved_paths) {
    FileEvent event(Kind::received, id, true);
    event.saved_paths = std::move(saved_paths);
    return event;
  }
  [[nodiscard]] static FileEvent delivered(std::uint32_t id) { return FileEvent(Kind::delivered, id, false); }
  [[nodiscard]] static FileEvent stopped(std::uint32_t id, bool incoming, FileStopReason reason) {
    FileEvent event(Kind::stopped, id, incoming);
    event.stop_reason = reason;
    return event;
  }

  FileEvent() = default;

 private:
  FileEvent(Kind k, std::uint32_t id, bool in) : kind(k), offer_id(id), incoming(in) {}
};

}  // namespace varno::session::file_transfer
