#pragma once
// The sharer's side of the share benchmarks: starting a share from this process and letting the viewer in.
#include <string>

#include "api_client.h"
#include "call_loop.h"
#include "share_viewer.h"

namespace varno::bench {

// Starts the share, lets the viewer in and waits for its first picture.
app::ShareHandleImpl start_share(ReplyLoop& loop, const std::string& url, ViewerProcess& viewer);

}  // namespace varno::bench
