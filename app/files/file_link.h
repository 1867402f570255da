#pragma once
// One session's file transfer as the UI reaches it: the core's FileHandle in the program (CoreFileLink), a fake
// in tests. Every operation but `send` and `nextUpdate` answers at once.
#include <QString>
#include <QStringList>

#include <cstdint>
#include <expected>
#include <functional>
#include <optional>

#include "api_types.h"
#include "files/device_files.h"

namespace varno::app {

class FileLink {
 public:
  virtual ~FileLink() = default;
  [[nodiscard]] virtual bool isOpen() const = 0;
  // The largest file the session sends.
  [[nodiscard]] virtual std::int64_t maxFileSize() const = 0;
  // Offers the files; answers the offer's id.
  virtual void send(const PickedFiles& files,
                    std::function<void(std::expected<std::uint32_t, api::FileOfferFailure>)> done) = 0;
  // The next event of the transfer; none once the file channel has closed.
  virtual void nextUpdate(std::function<void(std::optional<api::FileUpdate>)> done) = 0;
  // False when the folder or a target could not be used; the core has then declined the offer itself. The
  // names go to the core as offered: it makes each one safe and numbers clashes.
  [[nodiscard]] virtual bool acceptIntoFolder(std::uint32_t offer_id, const QString& folder,
                                              const QStringList& names) = 0;
  virtual void decline(std::uint32_t offer_id, api::FileDeclineReason reason) = 0;
  virtual void cancel(std::uint32_t offer_id, bool incoming) = 0;
  // The free bytes of the folder's volume, or none when the core cannot tell.
  [[nodiscard]] virtual std::optional<std::int64_t> freeSpace(const QString& folder) const = 0;
};

}  // namespace varno::app
