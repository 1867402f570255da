#pragma once
// Notices of entries without approval into the account's devices: their words, the banner on the home page that
// shows the latest one until it is closed, one system notification for each new notice, and "Not me", which
// disowns an entry. It also makes the entry history's models, which work over the same session and devices.
#include <QObject>
#include <QStringList>
#include <QtQml/qqmlregistration.h>

#include <functional>

#include "account/entry_history.h"
#include "devices/my_devices.h"

namespace varno::app {

struct NoticeWords {
  QString heading;
  QString body;
  bool operator==(const NoticeWords&) const = default;
};

// The heading and the body of a notice in the language in force; unknown devices read "A device of the account".
[[nodiscard]] NoticeWords entryNoticeTexts(const EntryNotice& notice);

class EntryNotices : public QObject {
  Q_OBJECT
  QML_ELEMENT
  QML_UNCREATABLE("made at start-up")
  Q_PROPERTY(bool shown READ shown NOTIFY changed)
  Q_PROPERTY(QString heading READ heading NOTIFY changed)
  Q_PROPERTY(QString body READ body NOTIFY changed)
  Q_PROPERTY(bool notMeOffered READ notMeOffered NOTIFY changed)
  Q_PROPERTY(QString entryId READ entryId NOTIFY changed)
  Q_PROPERTY(QString fromName READ fromName NOTIFY changed)
  Q_PROPERTY(QString toName READ toName NOTIFY changed)
  Q_PROPERTY(bool intoThisDevice READ intoThisDevice NOTIFY changed)

 public:
  // Shows a notification of the system with a title and a text; not awaited.
  using ShowNotice = std::function<void(const QString& title, const QString& text)>;

  // The session and the devices belong to the caller and outlive this object. A notice that stands when it is
  // made is shown on the banner but never announced.
  EntryNotices(AccountSession& session, MyDevices& devices, ShowNotice showNotice, QString supportEmail,
               QObject* parent = nullptr);

  [[nodiscard]] bool shown() const { return devices_.notice().has_value(); }
  [[nodiscard]] QString heading() const;
  [[nodiscard]] QString body() const;
  [[nodiscard]] bool notMeOffered() const { return shown() && devices_.notice()->kind != OwnNotice::notMe; }
  [[nodiscard]] QString entryId() const { return shown() ? devices_.notice()->entryId : QString(); }
  [[nodiscard]] QString fromName() const { return shown() ? devices_.notice()->fromName : QString(); }
  [[nodiscard]] QString toName() const { return shown() ? devices_.notice()->toName : QString(); }
  [[nodiscard]] bool intoThisDevice() const { return shown() && devices_.notice()->toThisDevice; }

  Q_INVOKABLE void close() { devices_.closeNotice(); }
  // The question of "This wasn't you?" about an entry from `fromName` into `toName`.
  Q_INVOKABLE QString notMeQuestion(const QString& fromName, const QString& toName) const;
  // Disowns the entry; `disowned` on success (with the text to show for 10 s), else `said` with why not.
  Q_INVOKABLE void disown(const QString& entryId, bool intoThisDevice);

  // The history's models, owned by `owner` (the section or the dialog that shows them).
  Q_INVOKABLE varno::app::EntryHistory* history(QObject* owner);
  // None of `ids` with `all` set deletes the whole history.
  Q_INVOKABLE varno::app::DeleteEntries* deleting(QObject* owner, const QStringList& ids, bool all);

 signals:
  void changed();
  void disowned(const QString& entryId, const QString& text);
  void said(const QString& text);

 private:
  void announce();

  AccountSession& session_;
  MyDevices& devices_;
  ShowNotice showNotice_;
  QString supportEmail_;
  quint64 announced_ = 0;
};

}  // namespace varno::app
