#include "daemon/helper_list.h"

namespace varno::service::inline daemon {

void HelperList::reap() {
  std::erase_if(entries_, [](Entry& e) { return e.process.reap(); });
}

bool HelperList::has_room() {
  std::lock_guard lock(lock_);
  reap();
  return entries_.size() < capacity_;
}

void HelperList::add(ChildProcess helper, SessionInfo session) {
  std::lock_guard lock(lock_);
  entries_.push_back({std::move(helper), std::move(session)});
}

std::optional<SessionInfo> HelperList::running_helper(pid_t pid) {
  std::lock_guard lock(lock_);
  reap();
  for (const auto& e : entries_)
    if (e.process.pid() == pid) return e.session;
  return std::nullopt;
}

std::size_t HelperList::size() {
  std::lock_guard lock(lock_);
  reap();
  return entries_.size();
}

}  // namespace varno::service::daemon
