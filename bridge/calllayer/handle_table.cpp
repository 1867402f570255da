#include "calllayer/handle_table.h"

#include <limits>
#include <mutex>

#include "calllayer/fault.h"

namespace varno::calllayer {

std::uint64_t HandleTable::insert(std::shared_ptr<void> object) {
  std::unique_lock guard(lock_);
  // A counter that has gone round may reach an id that is still live; such ids are skipped.
  for (std::uint64_t tried = 0; tried < last_id; ++tried) {
    const std::uint64_t id = next_id_;
    next_id_ = id >= last_id ? 1 : id + 1;
    if (entries_.contains(id)) continue;
    entries_.emplace(id, Entry{std::move(object), 1});
    return id;
  }
  throw Fault("no free " + type_name_ + " id");
}

std::shared_ptr<void> HandleTable::find(std::uint64_t id) const {
  std::shared_lock guard(lock_);
  const auto it = entries_.find(id);
  return it == entries_.end() ? nullptr : it->second.object;
}

bool HandleTable::count_up(std::uint64_t id) {
  std::unique_lock guard(lock_);
  const auto it = entries_.find(id);
  if (it == entries_.end()) return false;
  if (it->second.references == std::numeric_limits<std::uint32_t>::max())
    die("too many references to one " + type_name_);
  ++it->second.references;
  return true;
}

bool HandleTable::count_down(std::uint64_t id) {
  std::shared_ptr<void> last;
  {
    std::unique_lock guard(lock_);
    const auto it = entries_.find(id);
    if (it == entries_.end()) return false;
    if (--it->second.references == 0) {
      last = std::move(it->second.object);
      entries_.erase(it);
    }
  }
  return true;  // `last` drops the object here, outside the lock
}

std::uint32_t HandleTable::references(std::uint64_t id) const {
  std::shared_lock guard(lock_);
  const auto it = entries_.find(id);
  return it == entries_.end() ? 0 : it->second.references;
}

void HandleTable::set_next_id(std::uint64_t id) {
  std::unique_lock guard(lock_);
  next_id_ = id;
}

void count_up(HandleTable& table, std::uint64_t id) noexcept {
  if (!table.count_up(id)) die("no " + std::string(table.type_name()) + " " + std::to_string(id) + " to count up");
}

void count_down(HandleTable& table, std::uint64_t id) noexcept {
  if (!table.count_down(id))
    die("no " + std::string(table.type_name()) + " " + std::to_string(id) + " to count down");
}

CallHandle& CallHandle::operator=(CallHandle&& other) noexcept {
  if (this != &other) {
    release();
    table_ = std::exchange(other.table_, nullptr);
    id_ = other.id_;
    object_ = std::move(other.object_);
  }
  return *this;
}

void CallHandle::release() noexcept {
  object_.reset();
  if (HandleTable* table = std::exchange(table_, nullptr)) count_down(*table, id_);
}

}  // namespace varno::calllayer
