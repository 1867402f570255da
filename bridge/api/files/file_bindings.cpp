// The FileHandle functions of the call layer.
#include "api_bodies.h"
#include "api/files/file_handle.h"

namespace varno::api {

bool FileHandle_accept_into_descriptors(FileHandle& self, std::uint32_t offer_id, std::vector<std::int32_t> targets) {
  return self.accept_into_descriptors(offer_id, targets);
}

bool FileHandle_accept_into_folder(FileHandle& self, std::uint32_t offer_id, std::string folder,
                                   std::vector<std::string> names) {
  return self.accept_into_folder(offer_id, folder, names);
}

void FileHandle_cancel(FileHandle& self, std::uint32_t offer_id, bool incoming) { self.cancel(offer_id, incoming); }

void FileHandle_decline(FileHandle& self, std::uint32_t offer_id, FileDeclineReason reason) {
  self.decline(offer_id, reason);
}

bool FileHandle_is_open(FileHandle& self) { return self.is_open(); }

std::uint64_t FileHandle_max_file_size(FileHandle& self) { return self.max_file_size(); }

// Called on the asking thread by the dispatch, so the place in line is taken in the order of the calls.
boost::asio::awaitable<std::optional<FileUpdate>> FileHandle_next_update(std::shared_ptr<FileHandle> self) {
  return self->next_update();
}

boost::asio::awaitable<std::expected<std::uint32_t, FileOfferFailure>> FileHandle_send(
    std::shared_ptr<FileHandle> self, std::vector<PickedFile> files) {
  auto sending = self->send(std::move(files));
  co_return co_await std::move(sending);
}

}  // namespace varno::api
