#include "api/files/file_update.h"

namespace varno::api {

namespace {

using Kind = session::FileEvent::Kind;

FileUpdateKind kind_of(Kind kind) {
  switch (kind) {
    case Kind::offered: return FileUpdateKind::offered;
    case Kind::progress: return FileUpdateKind::progress;
    case Kind::declined: return FileUpdateKind::declined;
    case Kind::received: return FileUpdateKind::received;
    case Kind::delivered: return FileUpdateKind::delivered;
    case Kind::stopped: return FileUpdateKind::stopped;
  }
  return FileUpdateKind::stopped;
}

}  // namespace

FileUpdate file_update_from_event(session::FileEvent event) {
  FileUpdate update;
  update.kind = kind_of(event.kind);
  update.offer_id = event.offer_id;
  update.decline_reason = FileDeclineReason::declined;
  update.stop_reason = FileStopReason::failed;
  switch (event.kind) {
    case Kind::offered:
      update.incoming = true;
      for (auto& file : event.files) update.files.push_back({std::move(file.name), file.size});
      break;
    case Kind::progress:
      update.incoming = event.incoming;
      update.done = event.done;
      update.total = event.total;
      break;
    case Kind::declined:
      update.decline_reason = static_cast<FileDeclineReason>(event.decline_reason);
      break;
    case Kind::received:
      update.incoming = true;
      update.saved_paths = std::move(event.saved_paths);
      break;
    case Kind::delivered:
      break;
    case Kind::stopped:
      update.incoming = event.incoming;
      update.stop_reason = static_cast<FileStopReason>(event.stop_reason);
      break;
  }
  return update;
}

session::FileDeclineReason session_decline_reason(FileDeclineReason reason) {
  return static_cast<session::FileDeclineReason>(reason);
}

}  // namespace varno::api
