#pragma once
// How the API asks an open share for a join code. Requests wait in a queue of at most 4 until the share reads
// them, which it does only while it waits for server messages; each request carries the reply that the share
// answers once the server has issued a prefix.
#include <boost/asio/awaitable.hpp>

#include <cstddef>
#include <expected>
#include <memory>
#include <string>

#include "async/one_shot.h"
#include "session/session_error.h"
#include "async/queue.h"

namespace varno::session::inline sharing {

inline constexpr std::size_t code_request_capacity = 4;

// A whole join code, or why the share could not get one. The share keeps the reply while the server works on
// the request; dropping it unanswered tells the requester that no code will come.
using CodeResult = SessionResult<std::string>;
using CodeReply = async::OneShot<CodeResult>::Sender;
using CodeReplyReceiver = async::OneShot<CodeResult>::Receiver;

using CodeRequestQueue = async::Queue<CodeReply>;

// A sending end of a share's code request queue; copies may be handed to any task.
class CodeRequester {
 public:
  explicit CodeRequester(std::shared_ptr<CodeRequestQueue> queue) : queue_(std::move(queue)) {}

  // Queues a request, waiting while 4 others wait to be taken, and returns where its answer arrives. A request
  // that finds the share gone, or sees it go while it waits for room, sees its reply closed.
  [[nodiscard]] boost::asio::awaitable<CodeReplyReceiver> request_code() const;

 private:
  std::shared_ptr<CodeRequestQueue> queue_;
};

// The share's receiving end. When the share goes, the queue closes and every request still in it sees its
// reply closed.
class CodeRequestInbox {
 public:
  CodeRequestInbox() : queue_(std::make_shared<CodeRequestQueue>(code_request_capacity)) {}
  CodeRequestInbox(CodeRequestInbox&&) noexcept = default;
  CodeRequestInbox& operator=(CodeRequestInbox&&) noexcept = default;
  ~CodeRequestInbox();

  [[nodiscard]] CodeRequester requester() const { return CodeRequester(queue_); }
  CodeRequestQueue& queue() { return *queue_; }

 private:
  std::shared_ptr<CodeRequestQueue> queue_;
};

}  // namespace varno::session::sharing
