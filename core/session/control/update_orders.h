#pragma once
// The viewer's update orders to a sharer session (an UpdateNow that names the offered version), for the sharing
// API, which hands each order out once: an order repeated after it was handed out is a new order. Shared by
// reference counting between the session's control dispatch and the sharing API; any method may be called from
// any thread.
#include <boost/asio/awaitable.hpp>

#include <mutex>
#include <optional>
#include <string>

#include "async/wake.h"

namespace varno::session::inline control {

class UpdateOrders {
 public:
  // Keeps the version as the order to hand out, in place of one not handed out yet, then wakes every waiter.
  void order(std::string version);
  // Ends every wait, those running and those to come: the session is over.
  void close();

  // The version of the last order, handed out or not.
  [[nodiscard]] std::optional<std::string> latest() const;

  // The latest order, once there is one that was not handed out; none once closed. A cancelled wait ends with
  // operation_aborted and hands nothing out.
  [[nodiscard]] boost::asio::awaitable<std::optional<std::string>> next();

 private:
  // The order to hand out now, if any; the caller holds the lock.
  std::optional<std::string> take_locked();

  mutable std::mutex lock_;
  std::optional<std::string> latest_;
  bool waiting_ = false;  // the latest order was not handed out yet
  bool closed_ = false;
  async::Wake changed_;
};

}  // namespace varno::session::control
