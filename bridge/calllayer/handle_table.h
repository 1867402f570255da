#pragma once
// The handle tables: per handle type, the objects that the UI holds by id (u64, counted from 1) with the
// number of references it holds on each. A call that takes a handle holds one reference of its own (the UI
// adds it before the call) and gives it back when the call has ended; the object goes with the last reference.
#include <cstdint>
#include <memory>
#include <shared_mutex>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>

namespace varno::calllayer {

class HandleTable {
 public:
  // Ids run from 1 to this value and then start at 1 again, skipping ids still in the table.
  static constexpr std::uint64_t last_id = 0x7FFFFFD0;

  explicit HandleTable(std::string_view type_name) : type_name_(type_name) {}

  // Enters a new object with one reference and answers its id.
  [[nodiscard]] std::uint64_t insert(std::shared_ptr<void> object);
  // The object of an id, or null when the table does not hold it.
  [[nodiscard]] std::shared_ptr<void> find(std::uint64_t id) const;
  // False when the table does not hold the id.
  [[nodiscard]] bool count_up(std::uint64_t id);
  // Takes one reference; the last one removes the entry and drops the table's pointer after the table's lock is
  // released, so that the object's own clean-up never runs under it. False when the table does not hold the id.
  [[nodiscard]] bool count_down(std::uint64_t id);

  // The references held on an id, 0 when it is not in the table.
  [[nodiscard]] std::uint32_t references(std::uint64_t id) const;
  void set_next_id(std::uint64_t id);
  [[nodiscard]] std::string_view type_name() const noexcept { return type_name_; }

 private:
  struct Entry {
    std::shared_ptr<void> object;
    std::uint32_t references = 0;
  };

  std::string type_name_;
  mutable std::shared_mutex lock_;
  std::unordered_map<std::uint64_t, Entry> entries_;
  std::uint64_t next_id_ = 1;
};

// The count exports: an id the table does not hold ends the process.
void count_up(HandleTable& table, std::uint64_t id) noexcept;
void count_down(HandleTable& table, std::uint64_t id) noexcept;

// The handle argument of one call: the object and the call's reference on it, given back on release or
// destruction (after the call's pointer to the object has gone).
class CallHandle {
 public:
  CallHandle() = default;
  CallHandle(HandleTable& table, std::uint64_t id, std::shared_ptr<void> object) noexcept
      : table_(&table), id_(id), object_(std::move(object)) {}
  CallHandle(CallHandle&& other) noexcept
      : table_(std::exchange(other.table_, nullptr)), id_(other.id_), object_(std::move(other.object_)) {}
  CallHandle& operator=(CallHandle&& other) noexcept;
  ~CallHandle() { release(); }

  template <class T>
  [[nodiscard]] T& object() const noexcept {
    return *static_cast<T*>(object_.get());
  }
  template <class T>
  [[nodiscard]] std::shared_ptr<T> shared() const noexcept {
    return std::static_pointer_cast<T>(object_);
  }

  void release() noexcept;
  // The handle's id, 0 for a call without a handle.
  [[nodiscard]] std::uint64_t id() const noexcept { return table_ != nullptr ? id_ : 0; }

 private:
  HandleTable* table_ = nullptr;
  std::uint64_t id_ = 0;
  std::shared_ptr<void> object_;
};

// Whether a decoder looks handle ids up (a call) or only reads them (checking a message on its own).
enum class Lookup { resolve, skip };

}  // namespace varno::calllayer
