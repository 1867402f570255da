#pragma once
// The UI's grip on one session's file transfer: offers picked files, answers the peer's offers, cancels, and
// hands out the transfer's updates. Every handle holds its own copy of the session's FileSession, so a handle
// keeps the transfer running after the session let go of it, and its functions never wait for each other.
#include <boost/asio/awaitable.hpp>

#include <cstdint>
#include <expected>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "api_types.h"
#include "session/file_transfer/file_session.h"

namespace varno::api {

class FileHandle {
 public:
  explicit FileHandle(session::FileSession files);

  // What ShareHandle_files and JoinHandle_files give: a new handle over the session's file transfer.
  [[nodiscard]] static std::shared_ptr<FileHandle> over(const session::FileSession& files);

  [[nodiscard]] bool accept_into_descriptors(std::uint32_t offer_id, const std::vector<std::int32_t>& targets) const;
  [[nodiscard]] bool accept_into_folder(std::uint32_t offer_id, const std::string& folder,
                                        const std::vector<std::string>& names) const;
  void cancel(std::uint32_t offer_id, bool incoming) const;
  void decline(std::uint32_t offer_id, FileDeclineReason reason) const;
  [[nodiscard]] bool is_open() const noexcept { return files_.is_open(); }
  [[nodiscard]] std::uint64_t max_file_size() const noexcept { return files_.size_limit(); }
  // The next update in the order published; none once the transfer has ended and every update was taken.
  // Waits are served in the order of the calls, across every handle over the session's transfer.
  [[nodiscard]] boost::asio::awaitable<std::optional<FileUpdate>> next_update() const;
  [[nodiscard]] boost::asio::awaitable<std::expected<std::uint32_t, FileOfferFailure>> send(
      std::vector<PickedFile> picked) const;

 private:
  session::FileSession files_;
};

}  // namespace varno::api
