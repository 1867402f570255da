#include "api/files/file_handle.h"

#include <filesystem>
#include <system_error>

#include "async/one_shot.h"
#include "api/files/file_update.h"
#include "files/outgoing_file.h"
#include "files/receive_target.h"

namespace varno::api {

namespace {

constexpr std::size_t most_files = 5;

boost::asio::awaitable<std::optional<FileUpdate>> update_in_turn(std::shared_ptr<session::FileEvents> events,
                                                                 session::FileEvents::Turn turn) {
  auto next = events->pop_in_turn(std::move(turn));
  auto event = co_await std::move(next);
  if (!event) co_return std::nullopt;
  co_return file_update_from_event(std::move(*event));
}

}  // namespace

FileHandle::FileHandle(session::FileSession files) : files_(std::move(files)) {}

std::shared_ptr<FileHandle> FileHandle::over(const session::FileSession& files) {
  return std::make_shared<FileHandle>(files.clone());
}

bool FileHandle::accept_into_descriptors(std::uint32_t offer_id, const std::vector<std::int32_t>& targets) const {
  // This platform cannot write a received file into a descriptor.
  if (!targets.empty()) {
    decline(offer_id, FileDeclineReason::noSpace);
    return false;
  }
  (void)files_.send(session::AcceptOffer{offer_id, {}});
  return true;
}

bool FileHandle::accept_into_folder(std::uint32_t offer_id, const std::string& folder,
                                    const std::vector<std::string>& names) const {
  std::error_code error;
  std::filesystem::create_directories(folder, error);
  std::vector<session::ReceiveTarget> targets;
  if (!error) {
    for (const auto& name : names) {
      auto target = files::create_receive_target(folder, name);
      if (!target) {
        error = target.error();
        break;
      }
      targets.push_back(std::move(*target));
    }
  }
  if (error) {
    // The part files made so far go with their targets.
    targets.clear();
    decline(offer_id, FileDeclineReason::noSpace);
    return false;
  }
  (void)files_.send(session::AcceptOffer{offer_id, std::move(targets)});
  return true;
}

void FileHandle::cancel(std::uint32_t offer_id, bool incoming) const {
  (void)files_.send(session::CancelOffer{offer_id, incoming});
}

void FileHandle::decline(std::uint32_t offer_id, FileDeclineReason reason) const {
  (void)files_.send(session::DeclineOffer{offer_id, session_decline_reason(reason)});
}

boost::asio::awaitable<std::optional<FileUpdate>> FileHandle::next_update() const {
  // Not a coroutine itself: the turn is taken now, on the asking thread, so that waits are served in the order
  // they were asked whatever order their tasks start in.
  auto turn = files_.events()->take_turn();
  return update_in_turn(files_.events(), std::move(turn));
}

boost::asio::awaitable<std::expected<std::uint32_t, FileOfferFailure>> FileHandle::send(
    std::vector<PickedFile> picked) const {
  std::vector<session::OutgoingFile> opened;
  for (auto& file : picked) {
    if (!file.path) co_return std::unexpected(FileOfferFailure::unreadable);
    auto outgoing = files::open_outgoing_file(*file.path, std::move(file.name));
    if (!outgoing) co_return std::unexpected(FileOfferFailure::unreadable);
    opened.push_back(std::move(*outgoing));
  }
  if (!is_open()) co_return std::unexpected(FileOfferFailure::off);
  if (opened.empty()) co_return std::unexpected(FileOfferFailure::noFiles);
  if (opened.size() > most_files) co_return std::unexpected(FileOfferFailure::tooMany);
  for (const auto& file : opened) {
    if (file.size > max_file_size()) co_return std::unexpected(FileOfferFailure::tooLarge);
  }
  auto [reply, answer] = async::OneShot<session::FileSendAnswer>::make();
  if (!files_.send(session::SendFiles{std::move(opened), std::move(reply)})) {
    co_return std::unexpected(FileOfferFailure::ended);
  }
  auto waiting = answer.receive();
  auto got = co_await std::move(waiting);
  if (!got) co_return std::unexpected(FileOfferFailure::ended);
  if (!*got) {
    co_return std::unexpected(got->error() == session::FileSendRefusal::Busy ? FileOfferFailure::busy
                                                                              : FileOfferFailure::ended);
  }
  co_return **got;
}

}  // namespace varno::api
