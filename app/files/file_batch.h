#pragma once
// One offer of files in one direction, as the UI follows it, and what its card shows.
#include <QMetaType>
#include <QString>
#include <QStringList>
#include <QtQml/qqmlregistration.h>

#include <cstdint>
#include <optional>
#include <vector>

#include "api_types.h"
#include "files/device_files.h"

namespace varno::app {

// asking: the peer offered files that this side has not answered; waiting: this side offered files that the
// peer has not answered; the last three are finished.
enum class FileBatchState { asking, waiting, moving, done, declined, stopped };

struct FileBatch {
  std::uint32_t offer_id = 0;
  bool incoming = false;
  std::vector<api::OfferedFile> files;
  FileBatchState state = FileBatchState::asking;
  std::int64_t moved = 0;
  std::optional<api::FileDeclineReason> decline_reason;
  std::optional<api::FileStopReason> stop_reason;
  // Where the core saved the received files; the only paths the UI ever hands on for them.
  QStringList saved_paths;
  PickedFiles picked;
  std::optional<SavePlace> place;

  // The sum of the sizes, the largest signed value when it does not fit.
  [[nodiscard]] std::int64_t total() const;
  [[nodiscard]] bool finished() const;
};

// What a file card shows of a batch, in the language in force. The names are the peer's words: they are shown
// as plain text and never used as paths.
class FileCard {
  Q_GADGET
  QML_VALUE_TYPE(fileCard)
  Q_PROPERTY(bool shown MEMBER shown)
  Q_PROPERTY(bool offer MEMBER offer)
  Q_PROPERTY(bool incoming MEMBER incoming)
  Q_PROPERTY(QString title MEMBER title)
  Q_PROPERTY(QStringList names MEMBER names)
  Q_PROPERTY(QString namesLine READ namesLine)
  Q_PROPERTY(QStringList sizes MEMBER sizes)
  Q_PROPERTY(bool moving MEMBER moving)
  Q_PROPERTY(double progress MEMBER progress)
  Q_PROPERTY(bool open MEMBER open)
  Q_PROPERTY(bool revealable MEMBER revealable)

 public:
  bool shown = false;
  // An incoming offer waiting for this user's answer: the offer card instead of the batch card.
  bool offer = false;
  bool incoming = false;
  // The offer's title, or the batch's status.
  QString title;
  QStringList names;
  // The size of each file, formatted.
  QStringList sizes;
  bool moving = false;
  // Moved ÷ total while moving; -1 when the total is 0 (a bar without a value).
  double progress = 0;
  // Waiting or moving: it can be cancelled; otherwise closed.
  bool open = false;
  // A received batch that can be shown in its folder.
  bool revealable = false;

  // The names joined by ", ".
  [[nodiscard]] QString namesLine() const { return names.join(QStringLiteral(", ")); }

  bool operator==(const FileCard&) const = default;
};

[[nodiscard]] FileCard file_card(const FileBatch* batch);

}  // namespace varno::app
