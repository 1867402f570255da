#pragma once
// A write to a pipe or stream socket whose reader has gone raises SIGPIPE, which by default ends the process
// at once, with nothing said. The X server, the capture helper, the service or a peer program can go away at any
// moment, and not every write can ask for no signal (libxcb's, for one): the programs and the core library set
// the signal aside so that such a write fails with EPIPE and is handled like any other failed write.
namespace varno::platform {

// From now on, a write to a broken pipe fails with EPIPE instead of ending the process. A handler the process
// set up itself is left in place.
void ignore_broken_pipes() noexcept;

}  // namespace varno::platform
