#pragma once
// Tells the tasks of a sharer session to stop, or that the viewer ordered an update. Shared by reference
// counting between the session, its tasks and the sharing API.
#include <boost/asio/awaitable.hpp>

#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

#include "media/shared_flag.h"
#include "async/wake.h"

namespace varno::session {

class StopSignal {
 public:
  // Sets the stop flag, then wakes every waiter. Raising again wakes them again.
  void raise();
  // Keeps the version as the update order in place of any earlier one, then wakes every waiter.
  void order_update(std::string version);

  [[nodiscard]] bool is_raised() const noexcept { return stop_flag_->is_raised(); }
  [[nodiscard]] const std::shared_ptr<SharedFlag>& stop_flag() const noexcept { return stop_flag_; }
  [[nodiscard]] std::optional<std::string> update_order() const;

  // Completes at once when `done` holds (for example the flag is raised, or an update order is there), else
  // at the next raise or update order; a raise or order given before the wait is not kept for it. False when
  // the wait was cancelled.
  [[nodiscard]] boost::asio::awaitable<bool> wait(std::function<bool()> done);

 private:
  mutable std::mutex order_lock_;
  std::optional<std::string> update_order_;
  async::Wake wake_;
  std::shared_ptr<SharedFlag> stop_flag_ = std::make_shared<SharedFlag>();
};

}  // namespace varno::session
