#pragma once
// The file transfer of one running session, on either side: the batch this side offered last and the batch the
// peer offered last, each with its state and progress. It offers picked or dropped files (at most five a batch),
// follows the core's file events while the session's file channel is open, answers and ends batches, and turns
// every refusal into a text in the user's language. Listeners hear of every change through `changed`.
#include <QObject>
#include <QPointer>
#include <QString>
#include <QtQml/qqmlregistration.h>

#include <functional>
#include <memory>
#include <optional>

#include "files/device_files.h"
#include "files/file_batch.h"
#include "files/file_link.h"

namespace varno::app {

inline constexpr int max_files_per_batch = 5;

using TextDone = std::function<void(std::optional<QString>)>;

class SessionFiles : public QObject {
  Q_OBJECT
  QML_ELEMENT
  QML_UNCREATABLE("made with a session")
  Q_PROPERTY(varno::app::FileCard incomingCard READ incomingCard NOTIFY changed)
  Q_PROPERTY(varno::app::FileCard outgoingCard READ outgoingCard NOTIFY changed)
  Q_PROPERTY(bool isOpen READ isOpen NOTIFY changed)
  Q_PROPERTY(bool canSend READ canSend NOTIFY changed)
  Q_PROPERTY(bool offerWaiting READ offerWaiting NOTIFY changed)
  Q_PROPERTY(QString saveNote READ saveNote NOTIFY changed)
  // Files are being dragged over the window while this session takes drops.
  Q_PROPERTY(bool dragging READ dragging NOTIFY draggingChanged)

 public:
  SessionFiles(std::unique_ptr<FileLink> link, DeviceFiles& device, QObject* parent = nullptr);

  [[nodiscard]] bool isOpen() const;
  [[nodiscard]] bool canSend() const;
  [[nodiscard]] bool offerWaiting() const;
  [[nodiscard]] std::int64_t maxFileSize() const { return link_->maxFileSize(); }
  [[nodiscard]] const FileBatch* incoming() const { return incoming_ ? &*incoming_ : nullptr; }
  [[nodiscard]] const FileBatch* outgoing() const { return outgoing_ ? &*outgoing_ : nullptr; }
  [[nodiscard]] bool ended() const { return ended_; }
  [[nodiscard]] FileCard incomingCard() const { return file_card(incoming()); }
  [[nodiscard]] FileCard outgoingCard() const { return file_card(outgoing()); }
  // Where received files go and that they do not open by themselves. Like the cards, it is read anew when the
  // language changes.
  [[nodiscard]] QString saveNote() const;
  [[nodiscard]] bool dragging() const { return dragging_; }

  // Run when the peer offers files (the sharer's side brings its window to the front).
  void onOffer(std::function<void()> offered) { on_offer_ = std::move(offered); }

  // Follows the core's file events until the file channel closes; `closed` runs then. Nothing happens when the
  // channel is not open at the start.
  void follow(std::function<void()> closed = {});
  // Offers the files; answers none when they were offered, else why not.
  void send(PickedFiles files, TextDone done);
  // Lets the user pick files and offers them; none also when nothing was picked.
  void pickAndSend(TextDone done);
  // Accepts the incoming offer into the Downloads folder; answers why not when it cannot. Only an offer still
  // waiting for an answer is accepted, once, however often this is called.
  void accept(TextDone done);

  // The verbs of the file cards. A text for the user arrives as `told`.
  Q_INVOKABLE void acceptOffer();
  Q_INVOKABLE void decline();
  Q_INVOKABLE void pickAndOffer();
  Q_INVOKABLE void cancel(bool incoming);
  Q_INVOKABLE void dismiss(bool incoming);
  Q_INVOKABLE void revealReceived();
  // While on, files dropped on the window are offered, and files dragged over it are told as `dragging`.
  Q_INVOKABLE void takeDrops(bool on);

 signals:
  void changed();
  void draggingChanged();
  void told(const QString& text);

 private:
  void next(std::function<void()> closed);
  void apply(const api::FileUpdate& update);
  FileBatch* batch_for(const api::FileUpdate& update);
  void end_batches();
  void clean_up(const FileBatch& batch);
  void decline_incoming(api::FileDeclineReason reason);
  void placed(std::uint32_t offer_id, std::optional<SavePlace> place, TextDone done);
  void tell(std::optional<QString> text);
  void setDragging(bool on);

  std::unique_ptr<FileLink> link_;
  DeviceFiles& device_;
  std::function<void()> on_offer_;
  std::optional<FileBatch> outgoing_;
  std::optional<FileBatch> incoming_;
  bool ended_ = false;
  // The offer whose accept waits for its save place; a second accept of it does nothing meanwhile.
  std::optional<std::uint32_t> accepting_;
  bool dragging_ = false;
};

}  // namespace varno::app
