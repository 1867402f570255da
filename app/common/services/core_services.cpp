#include "common/services/core_services.h"

#include "api_client.h"

namespace varno::app {

void ask_note(const QString& text) { (void)askNote(text.toStdString()); }

void snapshot(std::vector<std::uint8_t> rgba, std::uint32_t width, std::uint32_t height,
              std::function<void(std::optional<QByteArray>)> done) {
  encodeJpeg(rgba, width, height, snapshot_limit,
             [done = std::move(done)](Outcome<std::optional<std::vector<std::uint8_t>>, NoFailure> jpeg) {
               if (!jpeg || !*jpeg) return done(std::nullopt);
               done(QByteArray(reinterpret_cast<const char*>((*jpeg)->data()), qsizetype((*jpeg)->size())));
             });
}

}  // namespace varno::app
