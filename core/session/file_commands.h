#pragma once
// What the API's file handle asks of a session's file transfer, and what the transfer tells it back.
#include <cstdint>
#include <cstdio>
#include <expected>
#include <filesystem>
#include <memory>
#include <string>
#include <variant>
#include <vector>

#include "async/one_shot.h"

namespace varno::session {

struct CloseFile {
  void operator()(std::FILE* file) const noexcept { std::fclose(file); }
};
using OpenFile = std::unique_ptr<std::FILE, CloseFile>;

// Why an offer is declined; the index goes to the UI, the index plus 1 to the peer.
enum class FileDeclineReason : std::uint8_t { declined, no_space, too_large, not_allowed, busy };
// Why an offer ended before its end.
enum class FileStopReason : std::uint8_t { cancelled_here, cancelled_there, failed };

// One opened file of a send request; dropping it closes the file.
struct OutgoingFile {
  std::string name;
  std::uint64_t size = 0;
  OpenFile handle;
};

// One file of an accepted offer: its open part file and where the file goes once it has arrived whole.
struct ReceiveTarget {
  OpenFile part_file;
  std::filesystem::path part_path;
  std::filesystem::path folder;
  std::string safe_name;
};

// The new offer's id, or why no offer went out.
using FileSendAnswer = std::expected<std::uint32_t, std::string>;

struct SendFiles {
  std::vector<OutgoingFile> files;
  async::OneShot<FileSendAnswer>::Sender reply;
};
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
  FileStopReason stop_reason = FileStopReason::cancelled_here;
};

}  // namespace varno::session
