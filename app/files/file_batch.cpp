#include "files/file_batch.h"

#include <algorithm>
#include <limits>

#include "files/file_texts.h"

namespace varno::app {

std::int64_t FileBatch::total() const {
  std::int64_t sum = 0;
  for (const api::OfferedFile& file : files) {
    const std::int64_t size = saturated(file.size);
    if (size > std::numeric_limits<std::int64_t>::max() - sum) return std::numeric_limits<std::int64_t>::max();
    sum += size;
  }
  return sum;
}

bool FileBatch::finished() const {
  return state == FileBatchState::done || state == FileBatchState::declined || state == FileBatchState::stopped;
}

namespace {

QString status(const FileBatch& batch) {
  const int n = static_cast<int>(batch.files.size());
  switch (batch.state) {
    case FileBatchState::asking:
      return qtTrId("filesWaitingForYou");
    case FileBatchState::waiting:
      return qtTrId("filesWaitingForThem", n);
    case FileBatchState::moving: {
      const int percent = batchPercent(batch.moved, batch.total());
      return (batch.incoming ? qtTrId("filesReceiving", n) : qtTrId("filesSending", n)).arg(percent);
    }
    case FileBatchState::done:
      return batch.incoming ? qtTrId("filesReceived", n) : qtTrId("filesSent", n);
    case FileBatchState::declined:
      return declineText(batch.decline_reason.value_or(api::FileDeclineReason::declined));
    case FileBatchState::stopped:
      return stopText(batch.stop_reason.value_or(api::FileStopReason::failed), batch.incoming);
  }
  return {};
}

}  // namespace

FileCard file_card(const FileBatch* batch) {
  if (!batch) return {};
  FileCard card;
  card.shown = true;
  card.offer = batch->incoming && batch->state == FileBatchState::asking;
  card.incoming = batch->incoming;
  for (const api::OfferedFile& file : batch->files) {
    card.names.append(QString::fromStdString(file.name));
    card.sizes.append(formatBytes(saturated(file.size)));
  }
  const std::int64_t total = batch->total();
  card.title = card.offer ? qtTrId("filesOffered", static_cast<int>(batch->files.size())).arg(formatBytes(total))
                          : status(*batch);
  card.moving = batch->state == FileBatchState::moving;
  card.progress = total == 0 ? -1 : std::clamp(static_cast<double>(batch->moved) / static_cast<double>(total), 0.0, 1.0);
  card.open = batch->state == FileBatchState::waiting || card.moving;
  card.revealable = batch->incoming && batch->state == FileBatchState::done;
  return card;
}

}  // namespace varno::app
