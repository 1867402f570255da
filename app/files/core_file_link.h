#pragma once
// A session's file transfer over the call layer: the core's FileHandle. A panic of a call is written to the debug
// log and reads as a closed or refusing transfer.
#include "api_client.h"
#include "files/file_link.h"

namespace varno::app {

class CoreFileLink final : public FileLink {
 public:
  explicit CoreFileLink(FileHandleImpl handle) : handle_(std::move(handle)) {}

  [[nodiscard]] bool isOpen() const override;
  [[nodiscard]] std::int64_t maxFileSize() const override;
  void send(const PickedFiles& files,
            std::function<void(std::expected<std::uint32_t, api::FileOfferFailure>)> done) override;
  void nextUpdate(std::function<void(std::optional<api::FileUpdate>)> done) override;
  [[nodiscard]] bool acceptIntoFolder(std::uint32_t offer_id, const QString& folder,
                                      const QStringList& names) override;
  void decline(std::uint32_t offer_id, api::FileDeclineReason reason) override;
  void cancel(std::uint32_t offer_id, bool incoming) override;
  [[nodiscard]] std::optional<std::int64_t> freeSpace(const QString& folder) const override;

 private:
  FileHandleImpl handle_;
};

}  // namespace varno::app
