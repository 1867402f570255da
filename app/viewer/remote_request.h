#pragma once
// The wait between joining a share and entering it: the request goes out once the page is on screen, and the
// answer either opens a session or closes the page with the reason. Closing before entering ends the join, which
// withdraws the request at the sharer; the request is never sent again by itself.
#include <QObject>
#include <QString>
#include <QtQml/qqmlregistration.h>

#include <functional>
#include <memory>
#include <optional>

#include "api_types.h"
#include "viewer/joining_handle.h"

namespace varno::app {

// The lock-out text for a sharer that keeps this viewer out for `seconds`, counted in whole minutes rounded up.
[[nodiscard]] QString lockOutText(std::uint32_t seconds);

class RemoteRequest : public QObject {
  Q_OBJECT
  QML_ELEMENT
  QML_UNCREATABLE("made by the remote asker")
  Q_PROPERTY(Stage stage READ stage NOTIFY changed)
  Q_PROPERTY(Ending ending READ ending NOTIFY changed)
  Q_PROPERTY(QString endingText READ endingText NOTIFY changed)
  // What the page says as it closes: the lock-out, the refusal's or the broken call's text; empty for none.
  Q_PROPERTY(QString closingText READ closingText NOTIFY changed)
  // Who the sharer is, for its card.
  Q_PROPERTY(QString sharerName READ sharerName CONSTANT)
  Q_PROPERTY(QString sharerDevice READ sharerDevice CONSTANT)
  Q_PROPERTY(QString sharerKind READ sharerKind CONSTANT)
  Q_PROPERTY(QString sharerOs READ sharerOs CONSTANT)
  Q_PROPERTY(QString sharerAppVersion READ sharerAppVersion CONSTANT)
  // A round picture's address of the sharer's photo; empty for none.
  Q_PROPERTY(QString sharerPhoto READ sharerPhoto CONSTANT)
  // The last picture of the own device being entered; empty for none.
  Q_PROPERTY(QString snapshot READ snapshot NOTIFY changed)

 public:
  enum class Stage { Ready, Waiting, Entered, Closed };
  Q_ENUM(Stage)
  // Why the page closed: SessionOpened, Cancelled (by the user, or withdrawn on this side: no text),
  // LockedOut (too many wrong passwords: the minutes in `endingText`), Refused (the sharer's side said no or the
  // join failed: the text of `failure()`), Broken (the core could not answer: `endingText`).
  // QML sees the values of both enums in one scope, so no name is in both.
  enum class Ending { None, SessionOpened, Cancelled, LockedOut, Refused, Broken };
  Q_ENUM(Ending)

  struct Unlock {
    QString secret;
    QString ticket;
  };
  // What the request hands on when the sharer let this viewer in.
  struct Entry {
    std::shared_ptr<JoiningHandle> joining;
    bool control;
    std::optional<QString> own_device_id;
  };
  // This side's description, asked for when the request is sent.
  using MeStep = std::function<void(std::move_only_function<void(api::PeerInfo)> done)>;

  // `enter` opens the session tab (and notes the approved session); it runs at most once.
  RemoteRequest(std::shared_ptr<JoiningHandle> joining, MeStep me, std::optional<Unlock> unlock,
                std::optional<QString> own_device_id, std::function<void(Entry)> enter, QObject* parent = nullptr);
  // A page that goes away before entering ends the join.
  ~RemoteRequest() override;

  // Sends the request; the page calls it once it has been shown. Later calls do nothing.
  Q_INVOKABLE void send();
  // The user's cancel or back: closes without a text and ends the join.
  Q_INVOKABLE void cancel();

  [[nodiscard]] Stage stage() const { return stage_; }
  [[nodiscard]] Ending ending() const { return ending_; }
  [[nodiscard]] QString endingText() const { return ending_text_; }
  [[nodiscard]] std::optional<api::ShareFailure> failure() const { return failure_; }
  [[nodiscard]] QString closingText() const;
  [[nodiscard]] QString sharerName() const;
  [[nodiscard]] QString sharerDevice() const;
  [[nodiscard]] QString sharerKind() const;
  [[nodiscard]] QString sharerOs() const;
  [[nodiscard]] QString sharerAppVersion() const;
  [[nodiscard]] QString sharerPhoto() const;
  [[nodiscard]] QString snapshot() const { return snapshot_; }
  // The address of the own device's last picture.
  void setSnapshot(const QString& address);

 signals:
  void changed();

 private:
  void sendAs(const api::PeerInfo& me);
  void answered(JoinOutcome<bool> answer);
  void close(Ending ending, QString text = {});
  void stopJoin();

  std::shared_ptr<JoiningHandle> joining_;
  MeStep me_;
  std::optional<Unlock> unlock_;
  std::optional<QString> own_device_id_;
  std::function<void(Entry)> enter_;
  Stage stage_ = Stage::Ready;
  Ending ending_ = Ending::None;
  QString ending_text_;
  std::optional<api::ShareFailure> failure_;
  bool stopped_ = false;
  QString snapshot_;
};

}  // namespace varno::app
