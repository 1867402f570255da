#pragma once
// The history of entries without approval into the account's devices, as the account page lists it: who entered
// which device, when and how it ended. It reloads when a new entry notice arrives, so a fresh entry shows while
// the page is open. Deleting history takes a code from the authenticator app, asked by `DeleteEntries`.
#include <QAbstractListModel>
#include <QDateTime>
#include <QStringList>
#include <QtQml/qqmlregistration.h>

#include <optional>

#include "account/account_session.h"
#include "devices/my_devices.h"

namespace varno::app {

// The length of an entry in whole minutes, rounded up and held between 1 and 1,048,576.
[[nodiscard]] qint64 entryMinutes(const QDateTime& at, const QDateTime& endedAt);
// How an entry ended, in words; an outcome word not known here reads as an entry the device did not confirm.
[[nodiscard]] QString entryOutcomeText(const UnattendedEntry& entry);
// Whether the outcome kept the device closed (the row shows the block sign instead of the entry arrow).
[[nodiscard]] bool entryBlocked(const QString& outcome);
// A device's name, or "A device of the account" when the service knows none.
[[nodiscard]] QString entryDeviceName(const QString& name);
// The entry's time on this computer's clock: the language's short date and the time of day on the 24-hour clock.
[[nodiscard]] QString entryTimeText(const QDateTime& at);

class EntryHistory : public QAbstractListModel {
  Q_OBJECT
  QML_ELEMENT
  QML_UNCREATABLE("made by the entry notices")
  Q_PROPERTY(Load load READ load NOTIFY changed)
  Q_PROPERTY(QString failure READ failure NOTIFY changed)

 public:
  enum class Load { Loading, Failed, Empty, Listed };
  Q_ENUM(Load)
  enum Role {
    EntryIdRole = Qt::UserRole + 1,
    FromNameRole,
    ToNameRole,
    NamesRole,
    WhenRole,
    OutcomeRole,
    BlockedRole,
    NotMeRole,
    IntoThisDeviceRole,
  };

  // The session and the devices belong to the caller and outlive the model. Starts the first load at once.
  EntryHistory(AccountSession& session, MyDevices& devices, QObject* parent = nullptr);

  // Reads the list again; until it answers, what was shown stays.
  Q_INVOKABLE void reload();

  [[nodiscard]] Load load() const { return load_; }
  [[nodiscard]] QString failure() const { return failure_; }
  [[nodiscard]] int rowCount(const QModelIndex& parent = {}) const override;
  [[nodiscard]] QVariant data(const QModelIndex& index, int role) const override;
  [[nodiscard]] QHash<int, QByteArray> roleNames() const override;

 signals:
  void changed();

 private:
  void followNotices();

  AccountSession& session_;
  MyDevices& devices_;
  QList<UnattendedEntry> entries_;
  Load load_ = Load::Loading;
  QString failure_;
  // Each load replaces the one before; only the newest one's answer counts.
  quint64 loadTurn_ = 0;
  quint64 noticeSeen_ = 0;
};

// The dialog that deletes one entry or the whole history with a code from the authenticator app.
class DeleteEntries : public QObject {
  Q_OBJECT
  QML_ELEMENT
  QML_UNCREATABLE("made by the entry notices")
  Q_PROPERTY(QString code READ code WRITE setCode NOTIFY changed)
  Q_PROPERTY(bool busy READ busy NOTIFY changed)
  Q_PROPERTY(QString error READ error NOTIFY changed)
  Q_PROPERTY(bool canDelete READ canDelete NOTIFY changed)
  Q_PROPERTY(bool all READ all CONSTANT)

 public:
  // None deletes the whole history.
  DeleteEntries(AccountSession& session, std::optional<QStringList> ids, QObject* parent = nullptr);

  [[nodiscard]] QString code() const { return code_; }
  void setCode(const QString& code);
  [[nodiscard]] bool busy() const { return busy_; }
  [[nodiscard]] QString error() const { return error_; }
  [[nodiscard]] bool canDelete() const { return !busy_ && code_.size() == 6; }
  [[nodiscard]] bool all() const { return !ids_; }

  // Does nothing unless the code has 6 characters and no deletion runs; a refusal empties the code.
  Q_INVOKABLE void submit();

 signals:
  void changed();
  void deleted();

 private:
  AccountSession& session_;
  std::optional<QStringList> ids_;
  QString code_;
  bool busy_ = false;
  QString error_;
};

}  // namespace varno::app
