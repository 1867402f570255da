#include "files/core_file_link.h"

#include "files/file_texts.h"
#include "sharing/core_outcome.h"

namespace varno::app {

bool CoreFileLink::isOpen() const { return valueOr(handle_.isOpen(), false); }

std::int64_t CoreFileLink::maxFileSize() const { return saturated(valueOr<std::uint64_t>(handle_.maxFileSize(), 0)); }

void CoreFileLink::send(const PickedFiles& files,
                        std::function<void(std::expected<std::uint32_t, api::FileOfferFailure>)> done) {
  std::vector<api::PickedFile> picked;
  for (const PickedLocalFile& file : files) {
    api::PickedFile p;
    p.name = file.name.toStdString();
    if (file.path) p.path = file.path->toStdString();
    p.descriptor = file.descriptor;
    picked.push_back(std::move(p));
  }
  handle_.send(picked, [done = std::move(done)](Outcome<std::uint32_t, api::FileOfferFailure> outcome) {
    if (outcome) return done(*outcome);
    if (const auto* failure = std::get_if<api::FileOfferFailure>(&outcome.error()))
      return done(std::unexpected(*failure));
    noteCallPanic(std::get<CallLayerPanic>(outcome.error()));
    done(std::unexpected(api::FileOfferFailure::off));
  });
}

void CoreFileLink::nextUpdate(std::function<void(std::optional<api::FileUpdate>)> done) {
  handle_.nextUpdate([done = std::move(done)](Outcome<std::optional<api::FileUpdate>, NoFailure> outcome) {
    done(valueOr<std::optional<api::FileUpdate>>(std::move(outcome), std::nullopt));
  });
}

bool CoreFileLink::acceptIntoFolder(std::uint32_t offer_id, const QString& folder, const QStringList& names) {
  std::vector<std::string> targets;
  for (const QString& name : names) targets.push_back(name.toStdString());
  return valueOr(handle_.acceptIntoFolder(offer_id, folder.toStdString(), targets), false);
}

void CoreFileLink::decline(std::uint32_t offer_id, api::FileDeclineReason reason) {
  if (auto r = handle_.decline(offer_id, reason); !r) noteCallPanic(r.error());
}

void CoreFileLink::cancel(std::uint32_t offer_id, bool incoming) {
  if (auto r = handle_.cancel(offer_id, incoming); !r) noteCallPanic(r.error());
}

std::optional<std::int64_t> CoreFileLink::freeSpace(const QString& folder) const {
  const std::optional<std::uint64_t> free =
      valueOr<std::optional<std::uint64_t>>(varno::app::freeSpace(folder.toStdString()), std::nullopt);
  if (!free) return std::nullopt;
  return saturated(*free);
}

}  // namespace varno::app
