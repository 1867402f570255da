#pragma once
// The sharer's side of the share benchmarks: starting a share from this process and letting the viewer in.
#include <functional>
#include <string>

#include "api_client.h"
#include "call_loop.h"
#include "share_viewer.h"

namespace varno::bench {

// Starts the share, lets the viewer in and waits for its first picture.
app::ShareHandleImpl start_share(ReplyLoop& loop, const std::string& url, ViewerProcess& viewer);

// Starts the core of this process and a share the viewer is let into, runs `during`, then stops the share.
void while_sharing(const std::string& url, ViewerProcess& viewer, const std::function<void()>& during);

}  // namespace varno::bench
