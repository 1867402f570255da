#pragma once
// The one-shot answer to a request for a join code: the share keeps the sending end while the server works on
// the request, the requester waits on the receiving end. Dropping the sending end unanswered closes the reply,
// which the requester sees as no answer.
#include <boost/asio/awaitable.hpp>

#include <expected>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <utility>

#include "session/session_error.h"
#include "transport/async_signal.h"

namespace varno::session {

// A whole join code, or why the share could not get one.
using CodeResult = std::expected<std::string, SessionError>;

namespace detail {

struct CodeReplyState {
  std::mutex mutex;
  std::optional<CodeResult> result;
  bool closed = false;
  AsyncSignal ready;
};

}  // namespace detail

class CodeReply {
 public:
  explicit CodeReply(std::shared_ptr<detail::CodeReplyState> state) : state_(std::move(state)) {}
  CodeReply(CodeReply&& other) noexcept : state_(std::exchange(other.state_, nullptr)) {}
  CodeReply& operator=(CodeReply&& other) noexcept;
  ~CodeReply() { close(); }

  // Answers the requester; the reply is used up. An answer nobody waits for any more is dropped.
  void send(CodeResult result) &&;

 private:
  void close();

  std::shared_ptr<detail::CodeReplyState> state_;
};

class CodeReplyReceiver {
 public:
  explicit CodeReplyReceiver(std::shared_ptr<detail::CodeReplyState> state) : state_(std::move(state)) {}

  // The answer; none when the reply was closed unanswered (or the wait was cancelled).
  [[nodiscard]] boost::asio::awaitable<std::optional<CodeResult>> receive();

 private:
  std::shared_ptr<detail::CodeReplyState> state_;
};

[[nodiscard]] std::pair<CodeReply, CodeReplyReceiver> make_code_reply();

}  // namespace varno::session
