#pragma once
// glibc gives a thread that allocates while the arenas are busy an arena of its own, up to eight per processor.
// The core hands buffers from thread to thread: a blocking job, on any of the pool's two threads per processor,
// makes buffers of a transfer that another thread frees. Each of those threads' arenas then grows to a transfer's
// working set the first time a job lands on it, page fault by page fault: a first transfer took some twenty
// thousand page faults more than the next. The programs that run the core keep to two arenas, so that every
// thread but the first shares one that stays grown.
namespace varno::platform {

// From now on, the process's threads share at most two heap arenas; a thread that holds one keeps it.
void share_heap_arenas() noexcept;

}  // namespace varno::platform
