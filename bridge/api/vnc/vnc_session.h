#pragma once
// The tasks of a running VNC session: the writer sends queued client messages, the session task reads the
// server and hands finished pictures to the picture store, the clipboard task sends new local clipboard texts.
// Each stops at its next wait once the session's end is recorded, and records an end itself when it stops.
#include <chrono>
#include <memory>

#include "api/vnc/vnc_outgoing.h"
#include "api/vnc/vnc_shared.h"
#include "protocol-vnc/vnc_client.h"
#include "async/task_group.h"

namespace varno::vnc {

struct VncTiming {
  // Until the first picture is complete nothing is shown; after this long it is shown as it stands.
  std::chrono::milliseconds first_picture_wait{5000};
  std::chrono::milliseconds clipboard_period{500};
};

// Starts the tasks in the group. The client's screen size is the one that follows DesktopSize at once.
void start_session_tasks(async::TaskGroup& tasks, std::unique_ptr<VncClient> client,
                         SharedScreenSize client_size, std::shared_ptr<OutgoingQueue> queue,
                         const OutgoingSender& sender, std::shared_ptr<VncShared> shared, VncTiming timings);

}  // namespace varno::vnc
